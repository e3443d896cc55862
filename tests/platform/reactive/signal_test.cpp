/*
 * Tests the reactive types in use. A Signal is cold: its subscribe function runs again for each
 * subscriber. A Subscriber stops delivering after completion, an error or disposal, and runs its
 * cleanup once. A Subject fans events out to its current subscribers and replays its end to late
 * ones. Notification signals observe a notification until disposed. A Command runs a
 * signal-producing function, refuses overlapping runs unless built as concurrent, and streams
 * results, errors and its executing flag.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/notifications.h"
#include "platform/reactive/command.h"
#include "platform/reactive/notification_signal.h"
#include "platform/reactive/signal.h"
#include "support/environment_fixture.h"

using namespace platform;

namespace {

// Records what one subscription receives.
template <class T>
struct Recorder {
    // Each callback pushes into this recorder by way of `this`, so the recorder must stay alive
    // and in place while its subscription can still deliver.
    std::vector<T> values;
    std::vector<Error> errors;
    int completions = 0;

    // The Disposable returned can end the subscription. Most callers drop it and rely on the
    // signal ending instead.
    Disposable subscribeTo(const Signal<T>& signal) {
        return signal.subscribe([this](const T& v) { values.push_back(v); },
                                [this](const Error& e) { errors.push_back(e); }, [this] { ++completions; });
    }
};

class SignalTest : public testsupport::EnvironmentTest {};

}  // namespace

TEST_F(SignalTest, FactoriesDeliverTheirEvents) {
    Recorder<int> just, failed, empty;
    just.subscribeTo(Signal<int>::just(7));
    // The error's description() comes from the "description" entry of its user info, as the last
    // check on it shows.
    failed.subscribeTo(Signal<int>::error(Error("test", 42, {{"description", "boom"}})));
    empty.subscribeTo(Signal<int>::empty());
    EXPECT_EQ(just.values, std::vector<int>{7});
    EXPECT_EQ(just.completions, 1);
    ASSERT_EQ(failed.errors.size(), 1u);
    EXPECT_EQ(failed.errors[0].domain(), "test");
    EXPECT_EQ(failed.errors[0].code(), 42);
    EXPECT_EQ(failed.errors[0].userInfo()["description"], "boom");
    EXPECT_EQ(failed.errors[0].description(), "boom");
    EXPECT_TRUE(failed.values.empty());
    EXPECT_EQ(empty.completions, 1);
    EXPECT_TRUE(empty.values.empty());
}

TEST_F(SignalTest, ColdSignalRunsOncePerSubscriber) {
    int subscriptions = 0;
    // The counter grows inside the subscribe function, so each subscriber sees its own run: "x1"
    // for the first and "x2" for the second.
    Signal<std::string> signal([&](const auto& s) {
        ++subscriptions;
        s->sendNext("x" + std::to_string(subscriptions));
        s->sendCompleted();
    });
    EXPECT_EQ(subscriptions, 0);
    Recorder<std::string> a, b;
    a.subscribeTo(signal);
    b.subscribeTo(signal);
    EXPECT_EQ(subscriptions, 2);
    EXPECT_EQ(a.values, std::vector<std::string>{"x1"});
    EXPECT_EQ(b.values, std::vector<std::string>{"x2"});
}

TEST_F(SignalTest, NothingAfterTerminationAndCleanupRunsOnce) {
    struct Case {
        const char* what;
        std::function<void(Subscriber<int>&)> terminate;
    };
    // Each case ends the subscription a different way. The sends that follow must then all be
    // ignored.
    const Case cases[] = {
        {"completed", [](Subscriber<int>& s) { s.sendCompleted(); }},
        {"error", [](Subscriber<int>& s) { s.sendError(Error("test", 1)); }},
        {"disposed", [](Subscriber<int>& s) { s.dispose(); }},
    };
    for (const auto& c : cases) {
        std::shared_ptr<Subscriber<int>> held;
        int cleanups = 0;
        // The subscribe function keeps the subscriber so the test can send through it later. It
        // returns a Disposable as cleanup, which must run exactly once whichever way the
        // subscription ends.
        Signal<int> signal([&](const std::shared_ptr<Subscriber<int>>& s) {
            held = s;
            return Disposable([&] { ++cleanups; });
        });
        Recorder<int> r;
        r.subscribeTo(signal);
        held->sendNext(1);
        c.terminate(*held);
        held->sendNext(2);
        held->sendCompleted();
        held->sendError(Error("test", 2));
        EXPECT_EQ(r.values, std::vector<int>{1}) << c.what;
        // Disposal delivers neither a completion nor an error. The other two deliver exactly one
        // terminal event.
        EXPECT_EQ(r.completions + static_cast<int>(r.errors.size()), std::string(c.what) == "disposed" ? 0 : 1)
            << c.what;
        EXPECT_EQ(cleanups, 1) << c.what;
        EXPECT_TRUE(held->isTerminated());
    }
}

TEST_F(SignalTest, DisposeStopsDeliveryAndReleasesCallbacks) {
    std::shared_ptr<Subscriber<int>> held;
    Signal<int> signal([&](const std::shared_ptr<Subscriber<int>>& s) { held = s; });
    // After owner.reset(), only the callback's capture keeps the int alive. The weak_ptr shows
    // when the callback itself is destroyed.
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owner;
    Disposable d = signal.subscribe([owner](const int& v) { *owner += v; });
    owner.reset();
    held->sendNext(5);
    ASSERT_FALSE(watch.expired()) << "the callback holds its capture while subscribed";
    EXPECT_EQ(*watch.lock(), 5);
    d.dispose();
    EXPECT_TRUE(d.isDisposed());
    EXPECT_TRUE(watch.expired()) << "dispose releases the callbacks";
    held->sendNext(5);  // nothing to deliver to, no crash
    d.dispose();        // twice is fine
}

TEST_F(SignalTest, CompletionReleasesCallbacks) {
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owner;
    Subject<int> subject;
    // All three callbacks hold the object, so it expires only if completion drops every one of
    // them.
    subject.subscribe([owner](const int&) {}, [owner](const Error&) {}, [owner] {});
    owner.reset();
    EXPECT_FALSE(watch.expired());
    subject.sendCompleted();
    EXPECT_TRUE(watch.expired());
}

TEST_F(SignalTest, ScopedDisposableEndsTheSubscription) {
    Subject<int> subject;
    Recorder<int> r;
    {
        // The ScopedDisposable disposes when the block ends, so the later sendNext(2) is not
        // delivered.
        ScopedDisposable scoped = r.subscribeTo(subject.signal());
        subject.sendNext(1);
    }
    subject.sendNext(2);
    EXPECT_EQ(r.values, std::vector<int>{1});
}

TEST_F(SignalTest, SubjectFansOutAndRemembersItsEnd) {
    Subject<int> subject;
    Recorder<int> a, b;
    a.subscribeTo(subject.signal());
    subject.sendNext(1);
    // b joins after 1 has gone out and leaves before 3, so it sees only 2 and never the error.
    Disposable bSub = b.subscribeTo(subject.signal());
    subject.sendNext(2);
    bSub.dispose();
    subject.sendNext(3);
    subject.sendError(Error("test", 9));
    subject.sendNext(4);
    EXPECT_EQ(a.values, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(a.errors.size(), 1u);
    EXPECT_EQ(b.values, std::vector<int>{2});
    EXPECT_TRUE(b.errors.empty());

    Recorder<int> late;
    // After the error, a new subscriber gets no values but gets the stored error at once.
    late.subscribeTo(subject.signal());
    EXPECT_TRUE(late.values.empty());
    ASSERT_EQ(late.errors.size(), 1u);
    EXPECT_EQ(late.errors[0].code(), 9);
}

TEST_F(SignalTest, SubjectCallbackHoldingTheSubjectDoesNotLeakOnceEnded) {
    // A subscriber that captures its own subject forms a cycle only until the subject ends.
    Subject<int> subject;
    // The lambda holds a copy of the subject, which refers back to the callback. sendCompleted
    // releases the callbacks and ends that cycle.
    subject.subscribe([subject](const int&) {});
    subject.sendCompleted();
}

TEST_F(SignalTest, NotificationSignalObservesUntilDisposed) {
    const int sender = 0;
    Recorder<Notification> all;
    Disposable d = all.subscribeTo(signalForNotification("ThingChanged"));
    Recorder<Notification> fromSender;
    // The second argument limits delivery to posts whose sender is `sender`. The plain post below
    // has no sender, so this recorder sees only the first post.
    ScopedDisposable scoped = fromSender.subscribeTo(signalForNotification("ThingChanged", &sender));

    environment().notifications().post("ThingChanged", std::any(3), &sender, {{"k", "v"}});
    environment().notifications().post("OtherThing");
    environment().notifications().post("ThingChanged");
    d.dispose();
    environment().notifications().post("ThingChanged");

    // `all` got the first and third "ThingChanged" posts. The fourth came after d.dispose(), and
    // "OtherThing" never matched.
    ASSERT_EQ(all.values.size(), 2u);
    EXPECT_EQ(std::any_cast<int>(all.values[0].object), 3);
    EXPECT_EQ(all.values[0].userInfo()["k"], "v");
    EXPECT_EQ(fromSender.values.size(), 1u);
}

TEST_F(SignalTest, CommandRefusesWhileExecuting) {
    std::vector<std::shared_ptr<Subscriber<std::string>>> runs;
    std::vector<int> inputs;
    // The factory logs each input and returns a signal that only stores its subscriber. Each run
    // therefore stays open until the test sends through runs[i].
    Command<int, std::string> command([&](const int& input) {
        inputs.push_back(input);
        return Signal<std::string>([&runs](const auto& s) { runs.push_back(s); });
    });
    std::vector<bool> executing;
    // Subscribing to executing() delivers the current value, false, first. That is why the
    // expected sequence below starts with false before true.
    ScopedDisposable watch = command.executing().subscribe([&](const bool& v) { executing.push_back(v); });
    Recorder<std::string> results;
    ScopedDisposable resultsSub = results.subscribeTo(command.results());

    Recorder<std::string> first;
    first.subscribeTo(command.execute(1));
    EXPECT_TRUE(command.isExecuting());

    Recorder<std::string> refused;
    // While run 1 is open, this non-concurrent command answers with a not-enabled error and never
    // calls the factory.
    refused.subscribeTo(command.execute(2));
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0].domain(), kCommandErrorDomain);
    EXPECT_EQ(refused.errors[0].code(), kCommandErrorNotEnabled);
    EXPECT_EQ(refused.errors[0].description(), "not enabled");
    EXPECT_EQ(inputs, std::vector<int>{1}) << "a refused execute starts nothing";

    runs[0]->sendNext("done");
    runs[0]->sendCompleted();
    EXPECT_FALSE(command.isExecuting());
    EXPECT_EQ(first.values, std::vector<std::string>{"done"});
    EXPECT_EQ(first.completions, 1);
    EXPECT_EQ(results.values, std::vector<std::string>{"done"});
    // false on subscribe, true when run 1 started, false when it completed. The refused execute
    // added nothing.
    EXPECT_EQ(executing, (std::vector<bool>{false, true, false}));

    // Free again; a late subscriber to a finished run gets its replay.
    Signal<std::string> second = command.execute(3);
    EXPECT_EQ(inputs, (std::vector<int>{1, 3}));
    runs[1]->sendError(Error("test", 5));
    Recorder<std::string> late;
    late.subscribeTo(second);
    ASSERT_EQ(late.errors.size(), 1u);
    EXPECT_EQ(late.errors[0].code(), 5);
    EXPECT_FALSE(command.isExecuting());
}

TEST_F(SignalTest, ConcurrentCommandRunsSideBySide) {
    std::vector<std::shared_ptr<Subscriber<int>>> runs;
    Command<int, int> command(
        [&](const int&) { return Signal<int>([&runs](const auto& s) { runs.push_back(s); }); }, true);
    Recorder<int> errors;
    command.execute(1);
    command.execute(2);
    EXPECT_EQ(runs.size(), 2u);
    runs[0]->sendCompleted();
    EXPECT_TRUE(command.isExecuting());
    runs[1]->sendCompleted();
    EXPECT_FALSE(command.isExecuting());
}

TEST_F(SignalTest, CommandRunsAndErrorsStream) {
    Command<int, int> command([](const int& input) {
        // A negative input gives an error signal, and any other input gives its double.
        return input < 0 ? Signal<int>::error(Error("test", input)) : Signal<int>::just(input * 2);
    });
    Recorder<int> results;
    Recorder<Error> errors;
    ScopedDisposable a = results.subscribeTo(command.results());
    ScopedDisposable b = errors.subscribeTo(command.errors());
    Recorder<int> direct;
    direct.subscribeTo(command.execute(4));
    // These runs are started with nobody subscribed to their signals. Even so, 10 reaches
    // results() and -3 reaches errors(), so execute starts its run at once.
    command.execute(-3);
    command.execute(5);
    EXPECT_EQ(direct.values, std::vector<int>{8});
    // The error from -3 goes only to errors(), which is why results() holds just 8 and 10.
    EXPECT_EQ(results.values, (std::vector<int>{8, 10}));
    ASSERT_EQ(errors.values.size(), 1u);
    EXPECT_EQ(errors.values[0].code(), -3);
}
