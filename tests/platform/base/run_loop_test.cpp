/*
 * Drives the main run loop and the dispatch queues on the fixture's virtual clock. advance moves
 * time and fires due timers, pump runs queued and posted work until none is left, and waitFor
 * polls in real time. Timers due at the same instant fire in scheduling order, and each handler's
 * main-thread hop runs before the next timer, so results never depend on thread timing. The tests
 * also cover closure lifetimes when timers fire or are invalidated, serial queue order,
 * main-thread checks, and how timers and queued work behave after shutdown.
 */
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "support/environment_fixture.h"

namespace {

using platform::Micros;
using platform::Timer;
using testsupport::EnvironmentTest;

class RunLoopTest : public EnvironmentTest {
protected:
    platform::RunLoop& loop() { return environment().runLoop(); }
    platform::Queues& queues() { return environment().queues(); }
    // Virtual time in microseconds, moved only by advance.
    Micros now() { return environment().clock().now(); }
};

// ---- main-thread timers --------------------------------------------------------------------------

TEST_F(RunLoopTest, TimersDueTogetherFireInSchedulingOrder) {
    // b is due at 0.5 s and fires first. a, c, d and e are all due at 1 s and fire in the order
    // they were scheduled. late is posted with no delay from d's handler at 1 s, so it queues
    // behind e.
    std::vector<std::string> fired;
    auto a = loop().postAfter(1.0, [&] { fired.push_back("a"); });
    auto b = loop().postAfter(0.5, [&] { fired.push_back("b"); });
    auto c = loop().scheduleTimer(1.0, false, [&](Timer&) { fired.push_back("c"); });
    auto d = loop().postAfter(1.0, [&] {
        fired.push_back("d");
        // Due at the same instant as e, but scheduled after it: fires after it.
        loop().postAfter(0, [&] { fired.push_back("late"); });
    });
    auto e = loop().postAfter(1.0, [&] { fired.push_back("e"); });
    advance(1.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"b", "a", "c", "d", "e", "late"}));
}

TEST_F(RunLoopTest, EachFireIsPumpedBeforeTheNextTimer) {
    // A task posted by one timer's handler runs before a timer due at the same time.
    std::vector<std::string> order;
    // first posts hop and then records itself, so hop runs only after first's handler returns. It
    // still runs before second, although both timers are due at 2 s.
    auto first = loop().postAfter(2.0, [&] { loop().post([&] { order.push_back("hop"); }); order.push_back("first"); });
    auto second = loop().postAfter(2.0, [&] { order.push_back("second"); });
    advance(3.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "hop", "second"}));
}

TEST_F(RunLoopTest, CountDownFires120TimesOnTheSecondAndCancelsFromItsHandler) {
    std::vector<Micros> fireTimes;
    const Micros start = now();
    // A repeating 1 s timer that fires at 1, 2, ... s after start and invalidates itself on its
    // 130th fire.
    auto timer = loop().scheduleTimer(1.0, true, [&](Timer& t) {
        fireTimes.push_back(now() - start);
        if (fireTimes.size() == 130) t.invalidate();
    });
    advance(120);
    ASSERT_EQ(fireTimes.size(), 120u);
    // Fire i, counting from 0, must land exactly at (i + 1) s, with no drift over 120 repeats.
    for (std::size_t i = 0; i < fireTimes.size(); ++i) EXPECT_EQ(fireTimes[i], static_cast<Micros>(i + 1) * 1000000);
    EXPECT_TRUE(timer->isValid());
    // After the fire at 120 s, the timer is already rescheduled for 121 s.
    EXPECT_EQ(timer->fireDate() - start, 121 * 1000000);

    advance(100);
    // The next 100 s bring only fires 121 to 130. The invalidation on the 130th stops the rest and
    // leaves no active timers.
    EXPECT_EQ(fireTimes.size(), 130u);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop().activeTimerCount(), 0u);
}

TEST_F(RunLoopTest, FractionalAdvancesAddUpExactly) {
    bool fired = false;
    auto t = loop().postAfter(0.5, [&] { fired = true; });
    advance(0.3);
    EXPECT_FALSE(fired);
    // 0.3 s plus 0.2 s reaches the 0.5 s deadline exactly.
    advance(0.2);
    EXPECT_TRUE(fired);

    // 0.1 + 0.2 is not 0.3 in doubles; on the clock it is.
    bool second = false;
    auto u = loop().postAfter(0.3, [&] { second = true; });
    advance(0.1);
    // The clock adds 100000 µs and then 200000 µs, so the total meets the 300000 µs deadline
    // exactly.
    advance(0.2);
    EXPECT_TRUE(second);
}

TEST_F(RunLoopTest, CancelledPostAfterNeverRunsAndReleasesItsClosure) {
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    bool fired = false;
    auto timer = loop().postAfter(1.0, [&fired, held] { fired = true; });
    held.reset();
    // The timer still holds the closure, and with it the only remaining reference to held.
    EXPECT_FALSE(watch.expired());
    timer->invalidate();
    // Invalidating drops the closure at once, not when its due time passes.
    EXPECT_TRUE(watch.expired());
    advance(2.0);
    EXPECT_FALSE(fired);
}

TEST_F(RunLoopTest, TimerKeepsItsClosureUntilInvalidatedOrFired) {
    auto owner = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owner;
    int ticks = 0;
    auto repeating = loop().scheduleTimer(1.0, true, [&ticks, owner](Timer&) { ++ticks; });
    owner.reset();
    // Five seconds give five fires of the repeating timer, which keeps owner alive through its
    // closure.
    advance(5);
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(watch.expired());  // a count-down holds its screen while it runs
    repeating->invalidate();
    EXPECT_TRUE(watch.expired());

    auto once = std::make_shared<int>(2);
    std::weak_ptr<int> watchOnce = once;
    auto oneShot = loop().scheduleTimer(1.0, false, [once](Timer&) {});
    once.reset();
    advance(1);
    EXPECT_TRUE(watchOnce.expired());  // released once fired, though the timer object lives on
    EXPECT_FALSE(oneShot->isValid());
}

TEST_F(RunLoopTest, TimerInvalidatedInsideItsHandlerReleasesItsClosureAfterTheHandler) {
    auto owner = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owner;
    bool aliveDuringHandler = false;
    auto timer = loop().scheduleTimer(1.0, true, [&, owner](Timer& t) {
        t.invalidate();
        // invalidate has already run, yet the captured owner must still be alive here, because the
        // closure is freed only after the handler returns.
        aliveDuringHandler = !watch.expired() && *owner == 1;
    });
    owner.reset();
    advance(1);
    EXPECT_TRUE(aliveDuringHandler);
    // Once advance returns, the handler is done and the closure, with its reference to owner, is
    // gone.
    EXPECT_TRUE(watch.expired());
}

TEST_F(RunLoopTest, RunReturnsOnStopPostedFromAQueue) {
    bool ran = false;
    // The queue task hops to main with post. run keeps processing main-thread work until that hop
    // calls stop.
    platform::globalQueue()->async([&] {
        loop().post([&] {
            ran = true;
            loop().stop();
        });
    });
    loop().run();
    EXPECT_TRUE(ran);
}

// ---- queues and dispatch timers ------------------------------------------------------------------

TEST_F(RunLoopTest, SerialQueueRunsInOrderAndItsMainHopsKeepThatOrder) {
    // A serial queue runs one task at a time in submission order. Each task posts a hop to main,
    // and those hops must run in the same order.
    auto queue = platform::makeSerialQueue("test.serial");
    std::vector<int> onQueue, onMain;
    for (int i = 0; i < 200; ++i) {
        queue->async([&, i] {
            onQueue.push_back(i);  // serial: never two at once
            loop().post([&, i] { onMain.push_back(i); });
        });
    }
    // pump returns only when the queue has drained and all 200 hops have run.
    pump();
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(onQueue, expected);
    EXPECT_EQ(onMain, expected);
}

TEST_F(RunLoopTest, PumpWaitsForQueueWorkAndItsMainHop) {
    std::atomic<int> done{0};
    std::vector<int> hops;
    for (int i = 0; i < 50; ++i) {
        platform::globalQueue()->async([&, i] {
            ++done;
            loop().post([&, i] { hops.push_back(i); });
        });
    }
    pump();
    EXPECT_EQ(done.load(), 50);
    EXPECT_EQ(hops.size(), 50u);
    // No queue work is left pending once pump has returned.
    EXPECT_FALSE(queues().busy());
}

TEST_F(RunLoopTest, GlobalQueueTimerHopsToMainDeterministically) {
    std::vector<int> ticks;
    std::atomic<int> onQueue{0};
    // A dispatch timer runs its handler on a queue thread. It fires once as soon as it is made,
    // then every second, and the third fire invalidates it.
    auto timer = queues().global()->makeTimer(1.0, [&](Timer& t) {
        EXPECT_FALSE(platform::isMainThread());
        int n = ++onQueue;
        if (n == 3) t.invalidate();
        loop().post([&ticks, n] { ticks.push_back(n); });
    });
    pump();  // a dispatch timer fires at once
    EXPECT_EQ(ticks, (std::vector<int>{1}));
    advance(1.0);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2}));
    // Within these 5 s only the fire at 2 s happens, because it is the third and invalidates the
    // timer.
    advance(5.0);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, DispatchTimersDueTogetherHopToMainInSchedulingOrder) {
    // Two global-queue timers and a main timer due at the same instants: each handler and its hop
    // finish before the next timer fires, so the order never depends on thread scheduling.
    std::vector<std::string> hops;
    // Builds a global-queue timer whose handler only hops to main to record its name, so the order
    // in hops is the order in which the hops ran.
    auto makeTicker = [&](const std::string& name) {
        return queues().global()->makeTimer(1.0, [&, name](Timer&) {
            loop().post([&, name] { hops.push_back(name); });
        });
    };
    auto a = makeTicker("a");
    auto b = makeTicker("b");
    auto c = loop().scheduleTimer(1.0, true, [&](Timer&) { hops.push_back("main"); });
    auto d = makeTicker("d");
    advance(40);
    // a, b and d each fire once on creation, then each of the 40 seconds brings four fires, giving
    // 3 + 160 = 163 entries. The main timer does not fire on creation.
    ASSERT_EQ(hops.size(), 3u + 40u * 4u);
    EXPECT_EQ((std::vector<std::string>(hops.begin(), hops.begin() + 3)), (std::vector<std::string>{"a", "b", "d"}));
    for (std::size_t i = 3; i < hops.size(); i += 4) {
        // A repeating timer is rescheduled when it fires, so later rounds keep the first round's
        // order, with the main timer (first due at 1 s, scheduled before a's reschedule) ahead.
        EXPECT_EQ((std::vector<std::string>(hops.begin() + i, hops.begin() + i + 4)),
                  (std::vector<std::string>{"main", "a", "b", "d"}))
            << "round at " << i;
    }
    // The repeating timers are invalidated at the end so none keeps firing.
    for (auto* t : {&a, &b, &c, &d}) (*t)->invalidate();
}

TEST_F(RunLoopTest, DispatchTimerCancelledFromItsOwnHandlerOnAGlobalQueueReleasesItsClosure) {
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owner;
    std::atomic<int> fires{0};
    auto timer = queues().global()->makeTimer(1.0, [&fires, owner](Timer& t) {
        // The count is atomic because the handler runs on a queue thread while the test reads the
        // count on main.
        if (++fires == 120) t.invalidate();
    });
    owner.reset();
    advance(200);
    EXPECT_EQ(fires.load(), 120);  // the immediate fire plus 119 over 119 s
    EXPECT_FALSE(timer->isValid());
    // Invalidating from inside the queue handler still frees the closure and its owner reference,
    // and no timer stays registered with the main loop.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(loop().activeTimerCount(), 0u);
}

TEST_F(RunLoopTest, QueueAfterRunsOnTheQueueOnTheVirtualClock) {
    auto queue = platform::makeSerialQueue();
    std::atomic<bool> ran{false};
    bool hopped = false;
    auto t = queue->after(0.1, [&] {
        ran = !platform::isMainThread();
        loop().post([&] { hopped = true; });
    });
    // The task is due at 100000 µs. 99000 µs falls short of it, and the next 1000 µs reaches it
    // exactly.
    advance(0.099);
    EXPECT_FALSE(ran.load());
    advance(0.001);
    EXPECT_TRUE(ran.load());
    // advance also ran the task's main-thread hop before returning.
    EXPECT_TRUE(hopped);
}

TEST_F(RunLoopTest, WaitForTimesOutWithoutMovingTheVirtualClock) {
    bool fired = false;
    auto t = loop().postAfter(0.01, [&] { fired = true; });
    Micros before = now();
    // waitFor waits 0.05 s of real time while the virtual clock stays put, so the 0.01 s timer
    // never comes due.
    EXPECT_FALSE(waitFor([] { return false; }, 0.05));
    EXPECT_EQ(now(), before);
    EXPECT_FALSE(fired);
}

TEST_F(RunLoopTest, WaitForSeesWorkFromAnotherThread) {
    std::atomic<bool> flag{false};
    // flag turns true only when the posted closure runs on main, so waitFor must run main-loop
    // work while it polls.
    std::thread other([&] { loop().post([&] { flag = true; }); });
    EXPECT_TRUE(waitFor([&] { return flag.load(); }));
    other.join();
}

TEST_F(RunLoopTest, AssertMainThreadReportsCallsFromOtherThreads) {
    std::vector<std::string> messages;
    std::mutex mutex;
    // The handler is called from a queue thread, so it appends under a mutex.
    platform::setMainThreadViolationHandler([&](const std::string& message) {
        std::lock_guard lock(mutex);
        messages.push_back(message);
    });
    // On the main thread this reports nothing. Only the queue call below adds a message, and that
    // message names the label passed in.
    platform::assertMainThread("on main");
    platform::globalQueue()->async([] { platform::assertMainThread("View::setFrame"); });
    pump();
    // The handler is cleared before the expectations, so later code does not call into this test's
    // locals.
    platform::setMainThreadViolationHandler(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("View::setFrame"), std::string::npos);
}

// ---- teardown ------------------------------------------------------------------------------------

TEST_F(RunLoopTest, PumpReturnsWhenWorkIsQueuedAfterTheQueuesShutDown) {
    auto serial = platform::makeSerialQueue();
    // Once the queues are shut down, later async calls drop their work instead of running it.
    queues().shutdown();
    bool ran = false;
    platform::globalQueue()->async([&] { ran = true; });
    serial->async([&] { ran = true; });
    EXPECT_FALSE(queues().busy());
    pump();  // would wait forever on work that can never finish
    EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, ShutdownDropsASerialBacklogThatHoldsItsQueue) {
    auto serial = platform::makeSerialQueue();
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> started{false}, backlogRan{false};
    // The first task blocks on the gate, keeping the serial queue busy so the second task stays in
    // its backlog.
    serial->async([gate, &started] {
        started = true;
        gate.wait();
    });
    // The backlog task holds the queue: a cycle unless shutdown drops it (leak detection).
    serial->async([serial, &backlogRan] { backlogRan = true; });
    ASSERT_TRUE(waitFor([&] { return started.load(); }));

    // shutdown is called from another thread so that the test can open the gate once isShutDown
    // reports true.
    std::thread stopper([&] { queues().shutdown(); });
    ASSERT_TRUE(waitFor([&] { return queues().isShutDown(); }));
    release.set_value();
    stopper.join();
    // The backlog task was dropped rather than run once the gate opened.
    EXPECT_FALSE(backlogRan.load());
}

TEST_F(RunLoopTest, TimersScheduledAfterShutdownAreInvalidAndReleased) {
    // After the loop shuts down, new main and queue timers come back already invalid.
    loop().shutdown();
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    auto timer = loop().postAfter(1.0, [held] {});
    auto queueTimer = platform::globalQueue()->makeTimer(1.0, [held](Timer&) {});
    held.reset();
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(queueTimer->isValid());
    // Neither timer kept its closure, so held's count dropped to zero at reset.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
