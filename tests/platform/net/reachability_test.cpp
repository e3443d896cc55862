/*
 * Tests the Reachability service taken from the test environment. They check when it posts change
 * notices. A notice goes out only between start() and stop(), and only when the status really
 * changes. It is delivered on the main thread at a later run-loop turn, never inside setStatus.
 * When probing is turned on in the settings, a timer calls the installed probe until a driver sets
 * the status itself.
 */
#include "platform/net/reachability.h"

#include <any>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "support/environment_fixture.h"
#include "support/recorders.h"

namespace {

using platform::Reachability;

constexpr const char* kChanged = Reachability::kDefaultChangedNotification;

class ReachabilityTest : public testsupport::EnvironmentTest {
protected:
    Reachability& reachability() { return environment().get<Reachability>(); }
};

TEST_F(ReachabilityTest, TestsStartReachableAndPostOnlyRealChangesOnceStarted) {
    testsupport::NotificationRecorder recorder({kChanged, "custom"});
    // The environment's Reachability starts out as ReachableViaWiFi, so the first setStatus(0)
    // below is a real change, yet it posts nothing because start() has not run.
    EXPECT_EQ(reachability().status(), Reachability::ReachableViaWiFi);

    reachability().setStatus(0);  // not started: no notice
    pump();
    EXPECT_EQ(recorder.size(), 0u);
    EXPECT_EQ(reachability().status(), 0);

    reachability().start();
    reachability().setStatus(0);  // no change
    pump();
    EXPECT_EQ(recorder.size(), 0u);

    // From 0 to 2 is a change, so a notice is queued. The assertion two lines down shows it is not
    // yet delivered.
    reachability().setStatus(2);
    EXPECT_EQ(reachability().status(), 2);
    EXPECT_EQ(recorder.size(), 0u);  // delivered on a later turn of main
    pump();
    ASSERT_EQ(recorder.size(), 1u);
    auto notice = recorder.notifications().at(0);
    EXPECT_EQ(notice.name, kChanged);
    // The notice's object is the service wrapped in a shared_ptr, so the cast must name exactly
    // that type.
    auto object = std::any_cast<std::shared_ptr<Reachability>>(notice.object);
    EXPECT_EQ(object.get(), &reachability());

    reachability().setStatus(1);
    reachability().setStatus(0);
    pump();
    // 0→2, 2→1 and 1→0 are three changes, giving three notices in all.
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{kChanged, kChanged, kChanged}));

    // Stopped, setStatus(1) posts nothing. start("custom") then posts the next change, 1→0, under
    // the given name instead of the default one, which is why the default count stays at 3.
    reachability().stop();
    reachability().setStatus(1);
    reachability().start("custom");
    reachability().setStatus(0);
    pump();
    EXPECT_EQ(recorder.count(kChanged), 3u);
    EXPECT_EQ(recorder.count("custom"), 1u);
}

TEST_F(ReachabilityTest, ChangeFromAnotherThreadArrivesOnMain) {
    reachability().start();
    std::atomic<bool> onMain{false};
    // The observer runs on whichever thread delivers the notice. It records whether that was main,
    // and pump() is what delivers it.
    auto token = environment().notifications().addObserver(
        kChanged, [&](const platform::Notification&) { onMain = environment().runLoop().isMainThread(); });
    // The change is made and the thread joined before pumping, so the notice can only arrive
    // through the main run loop.
    std::thread([&] { reachability().setStatus(0); }).join();
    pump();
    EXPECT_TRUE(onMain);
}

class ProbingReachabilityTest : public ReachabilityTest {
protected:
    void configure(platform::Environment::Options& options) override {
        // Settings are strings. "true" turns probing on, and "2" sets a two-second probe interval.
        options.settings["reachability.probe"] = "true";
        options.settings["reachability.interval"] = "2";
    }
};

TEST_F(ProbingReachabilityTest, ProbesOnTheTimerUntilTheStatusIsSet) {
    auto probed = std::make_shared<std::atomic<int>>(1);
    auto calls = std::make_shared<std::atomic<int>>(0);
    // The probe returns whatever `probed` holds and counts its calls. Both live in shared_ptrs, so
    // the timer's copy of the lambda stays valid.
    reachability().setProbe([probed, calls] {
        ++*calls;
        return probed->load();
    });
    reachability().start();
    pump();
    // Made after start() and pump(), the recorder misses any notice from the probing done at
    // start.
    testsupport::NotificationRecorder recorder({kChanged});
    int atStart = *calls;

    // One interval has passed, so there is exactly one more probe. It still reports 1, so nothing
    // is posted.
    advance(2);
    EXPECT_EQ(*calls, atStart + 1);
    EXPECT_EQ(recorder.size(), 0u);  // same status

    *probed = 0;
    // The next probe falls 2 s after the last one. At 1.9 s the old status 1 holds, and the extra
    // 0.1 s reaches the tick that reads 0.
    advance(1.9);
    EXPECT_EQ(reachability().status(), 1);
    advance(0.1);
    EXPECT_EQ(reachability().status(), 0);
    EXPECT_EQ(recorder.size(), 1u);

    // The driver takes over: probing stops.
    reachability().setStatus(2);
    int before = *calls;
    advance(10);
    EXPECT_EQ(*calls, before);
    EXPECT_EQ(reachability().status(), 2);
    // Two notices: one for 1→0 from the probe and one for 0→2 from setStatus.
    EXPECT_EQ(recorder.size(), 2u);
}

// Reads the real interfaces of the machine running the test, so only the range 0 to 2 is checked.
TEST(ReachabilityProbe, ReadsTheInterfaces) {
    int status = Reachability::probeInterfaces();
    EXPECT_GE(status, 0);
    EXPECT_LE(status, 2);
}

}  // namespace
