// What the screen fixtures add to a screen test. The end check: a screen that leaves a timer or
// delayed work behind once it is released fails the test that showed it; one that stops what it
// started, or an app-wide timer named in the list, does not (each case runs a whole screen test,
// set-up, body and tear-down, and collects what it reports). Golden files: named by the test and
// state, a mismatch shown as a unified diff.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "foundation/stack_fixture.h"
#include "platform/base/environment.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "support/golden.h"
#include "support/left_running.h"

namespace {

enum class Leaves { RepeatingTimer, DelayedTask, QueueWork, NothingItStopsWhenItGoes, AppWideTimer };

// Starts something that runs later when its view loads.
class StartingScreen : public ShopBaseViewController {
public:
    explicit StartingScreen(Leaves leaves) : leaves_(leaves) {}
    ~StartingScreen() override {
        if (leaves_ == Leaves::NothingItStopsWhenItGoes && timer_) timer_->invalidate();
    }
    std::string className() const override { return "StartingScreen"; }
    void viewDidLoad() override {
        ShopBaseViewController::viewDidLoad();
        std::weak_ptr<StartingScreen> weakSelf = weakAs<StartingScreen>();
        auto refresh = [weakSelf] {
            if (auto self = weakSelf.lock()) ++self->refreshes_;
        };
        auto& loop = platform::env().runLoop();
        switch (leaves_) {
            case Leaves::RepeatingTimer:
            case Leaves::NothingItStopsWhenItGoes:
                timer_ = loop.scheduleTimer(5, true, [refresh](platform::Timer&) { refresh(); });
                break;
            case Leaves::DelayedTask:
                loop.postAfter(30, refresh);
                break;
            case Leaves::QueueWork:
                platform::env().queues().global()->after(12, [] {});
                break;
            case Leaves::AppWideTimer:
                timer_ = loop.scheduleTimer(5, true, [refresh](platform::Timer&) { refresh(); });
                timer_->setLabel(testsupport::appWideTimers().front().label);
                break;
        }
    }

private:
    Leaves leaves_;
    platform::TimerPtr timer_;
    int refreshes_ = 0;
};

// A whole stack screen test that pushes a StartingScreen and ends.
class ProbeTest : public testsupport::StackScreenTest {
public:
    explicit ProbeTest(Leaves leaves) : leaves_(leaves) {}
    void TestBody() override {
        navigation->pushViewController(platform::ui::make<StartingScreen>(leaves_), false);
        driver->pump();
        driver->advance(1);
    }
    void run() {
        SetUp();
        TestBody();
        TearDown();
    }

private:
    Leaves leaves_;
};

// The failures the probe's run reports, instead of failing this test.
std::vector<std::string> failuresOfProbe(Leaves leaves) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        ProbeTest probe(leaves);
        probe.run();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

TEST(ScreenTestEndCheck, FailsForWhatAReleasedScreenLeftToRunAndNamesWhereItWasScheduled) {
    struct Case {
        const char* name;
        Leaves leaves;
        std::vector<std::string> fragments;  // empty: the test passes
    };
    const Case cases[] = {
        {"repeating timer", Leaves::RepeatingTimer,
         {"left running after the screens were released", "every 5 s", "tests/foundation/screen_fixture_test.cpp:"}},
        {"delayed task", Leaves::DelayedTask, {"next in 29 s", "tests/foundation/screen_fixture_test.cpp:"}},
        {"delayed queue work", Leaves::QueueWork, {"next in 11 s", "tests/foundation/screen_fixture_test.cpp:"}},
        {"timer stopped as the screen goes", Leaves::NothingItStopsWhenItGoes, {}},
        {"app-wide timer", Leaves::AppWideTimer, {}},
    };
    ASSERT_FALSE(testsupport::appWideTimers().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto failures = failuresOfProbe(c.leaves);
        if (c.fragments.empty()) {
            EXPECT_TRUE(failures.empty()) << failures.front();
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        for (const auto& fragment : c.fragments) {
            EXPECT_NE(failures[0].find(fragment), std::string::npos) << failures[0];
        }
    }
}

// Golden files of these tests: tests/golden/GoldenFiles/. Under UPDATE_GOLDEN=1 the two that compare
// other texts than their files hold would write those into them, so they stand aside.
bool updatingGoldens() { return std::getenv("UPDATE_GOLDEN") != nullptr; }

TEST(GoldenFiles, AreNamedByTheTestAndState) {
    if (updatingGoldens()) GTEST_SKIP() << "would write a file for a state that has none";
    const auto path = testsupport::goldenPath("signed_in");
    EXPECT_EQ(path.filename(), "AreNamedByTheTestAndState.signed_in.txt");
    EXPECT_EQ(path.parent_path().filename(), "GoldenFiles");
    EXPECT_EQ(path.parent_path().parent_path().filename(), "golden");
    EXPECT_TRUE(testsupport::matchesGolden("欢迎您，\n请登录\n"));
    auto missing = testsupport::matchesGolden("欢迎您，\n13800000001\n", "signed_in");
    EXPECT_FALSE(missing);
    EXPECT_THAT(missing.message(),
                ::testing::HasSubstr("no golden file tests/golden/GoldenFiles/AreNamedByTheTestAndState.signed_in.txt"));
}

TEST(GoldenFiles, AMismatchShowsAsAUnifiedDiff) {
    if (updatingGoldens()) GTEST_SKIP() << "would write what it compares into its file";
    auto differs = testsupport::matchesGolden("欢迎您，\n13800000001\n");
    EXPECT_FALSE(differs);
    EXPECT_THAT(differs.message(), ::testing::HasSubstr("--- tests/golden/GoldenFiles/AMismatchShowsAsAUnifiedDiff.txt\n"
                                                        "+++ what the test saw\n"
                                                        "@@ -1,2 +1,2 @@\n"
                                                        " 欢迎您，\n"
                                                        "-请登录\n"
                                                        "+13800000001\n"));
}

TEST(GoldenFiles, EachStateIsCheckedOnceAndNamedPlainly) {
    EXPECT_FALSE(testsupport::matchesGolden("", "signed/in"));
    EXPECT_TRUE(testsupport::matchesGolden("欢迎您，\n", "greeting"));
    auto twice = testsupport::matchesGolden("欢迎您，\n", "greeting");
    EXPECT_FALSE(twice);
    EXPECT_THAT(twice.message(), ::testing::HasSubstr("checked twice"));
}

}  // namespace
