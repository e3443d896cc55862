// The count-down run on its own: titles per second, hooks, one run per button, a run that outlives
// whoever started it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/sms_code.h"
#include "platform/ui/button.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "support/environment_fixture.h"

namespace {

namespace ui = platform::ui;
using account::CodeCountDown;

// Every test gets a fresh system button with a normal title and collects UI misuse reports. The
// count-down is expected to write only the disabled-state title and to report no misuse.
class CodeCountDownTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        // Misuse reports are collected here instead of passing unseen, and TearDown fails the test
        // if any arrived.
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
        button = ui::make<ui::Button>(ui::ButtonType::System);
        button->setTitle(std::string("获取验证码"));
    }
    void TearDown() override {
        // Releasing the button before the check lets any report raised while it is torn down still
        // reach the list below.
        button.reset();
        // gtest streams the message only when the expectation fails, so misuse.front() is read
        // only when the list is non-empty.
        EXPECT_TRUE(misuse.empty()) << misuse.front();
        EnvironmentTest::TearDown();
    }
    // The count-down writes its titles to the disabled state, so this is where they are read; a
    // state with no title reads as "".
    std::string disabledTitle() const { return button->titleForState(ui::ControlStates::Disabled).value_or(""); }

    std::shared_ptr<ui::Button> button;
    std::vector<std::string> misuse;
};

TEST_F(CodeCountDownTest, FormatsFillTheCountAsPlainDecimal) {
    EXPECT_EQ(account::formatCodeTitle(account::kCodeTitleSecondsAgain, 120), "120s后重新获取");
    EXPECT_EQ(account::formatCodeTitle(account::kCodeTitleBareNumber, 7), "7");
    EXPECT_EQ(account::formatCodeTitle(account::kCodeTitleAgainInBrackets, 1), "重新获取(1)");
    EXPECT_EQ(account::formatCodeTitle("%d%%", 5), "5%");
}

TEST_F(CodeCountDownTest, CountsDownOncePerSecondAndEnablesAtTheEnd) {
    struct Case {
        const char* format;
        const char* at0;
        const char* at1;
        const char* at119;
    };
    // Every format starts at 120. After 1 s the title shows 119, after 119 s it shows 1, and the
    // 120th second ends the run.
    const Case cases[] = {
        {account::kCodeTitleSecondsAgain, "120s后重新获取", "119s后重新获取", "1s后重新获取"},
        {account::kCodeTitleBareNumber, "120", "119", "1"},
        {account::kCodeTitleAgainInBrackets, "重新获取(120)", "重新获取(119)", "重新获取(1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<int> ticks;
        int ends = 0;
        // The tick hook receives each remaining count and the end hook counts completions, so both
        // can be checked after the run.
        CodeCountDown::start(button, c.format, [&](int n, const std::string&) { ticks.push_back(n); }, [&] { ++ends; });
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(disabledTitle(), c.at0);
        advance(1);
        EXPECT_EQ(disabledTitle(), c.at1);
        // 1 + 118 = 119 seconds have passed, so one second is left and the button must still be
        // disabled.
        advance(118);
        EXPECT_EQ(disabledTitle(), c.at119);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(ends, 0);
        // The 120th second re-enables the button and calls the end hook exactly once. The ticks
        // ran 120 down to 1, which is 120 calls.
        advance(1);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->currentTitle(), "获取验证码") << "the normal title is never touched";
        EXPECT_EQ(ends, 1);
        ASSERT_EQ(ticks.size(), 120u);
        EXPECT_EQ(ticks.front(), 120);
        EXPECT_EQ(ticks.back(), 1);
        EXPECT_FALSE(CodeCountDown::runningOn(*button));
        // Five more seconds show the run really stopped: no second end call and no timer left on
        // the run loop.
        advance(5);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(environment().runLoop().activeTimerCount(), 0u);
    }
}

TEST_F(CodeCountDownTest, ANewRunOnTheButtonStopsTheEarlierOneForGood) {
    std::vector<int> firstTicks;
    int firstEnds = 0, secondEnds = 0;
    auto first = CodeCountDown::start(button, account::kCodeTitleSecondsAgain,
                                      [&](int n, const std::string&) { firstTicks.push_back(n); }, [&] { ++firstEnds; });
    advance(30);
    EXPECT_EQ(disabledTitle(), "90s后重新获取");
    // The second run passes an empty tick hook, so a run needs no tick callback.
    auto second = CodeCountDown::start(button, account::kCodeTitleSecondsAgain, {}, [&] { ++secondEnds; });
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(CodeCountDown::runningOn(*button), second);
    EXPECT_EQ(disabledTitle(), "120s后重新获取");
    // This count is kept so that later checks prove the stopped run's hook received no further
    // ticks.
    auto firstTickCount = firstTicks.size();

    advance(90);  // when the first run would have ended
    EXPECT_FALSE(button->isEnabled());
    // The second run began 90 s ago: 120 - 90 = 30, while the first run's end time passed without
    // effect.
    EXPECT_EQ(disabledTitle(), "30s后重新获取");
    advance(29);
    EXPECT_EQ(disabledTitle(), "1s后重新获取");
    EXPECT_FALSE(button->isEnabled());
    advance(1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(firstTicks.size(), firstTickCount);
    EXPECT_EQ(firstEnds, 0);
    EXPECT_EQ(secondEnds, 1);
}

TEST_F(CodeCountDownTest, TheRunKeepsItsButtonUntilItEnds) {
    // The test keeps only a weak reference, so the button lives on only through the run's own hold
    // on it.
    std::weak_ptr<ui::Button> weakButton = button;
    CodeCountDown::start(button, account::kCodeTitleBareNumber);
    button.reset();
    // 60 of the 120 seconds have passed, leaving the bare count "60" on the disabled title.
    advance(60);
    ASSERT_FALSE(weakButton.expired());
    EXPECT_EQ(weakButton.lock()->titleForState(ui::ControlStates::Disabled), "60");
    advance(60);
    EXPECT_TRUE(weakButton.expired()) << "the ended run lets its button go";
}

TEST_F(CodeCountDownTest, AStoppedRunLeavesTheButtonAsItIs) {
    int ends = 0;
    auto run = CodeCountDown::start(button, account::kCodeTitleBareNumber, {}, [&] { ++ends; });
    advance(10);
    // After 10 s the title reads 120 - 10 = 110. stop() freezes that title and the disabled state,
    // and never calls the end hook.
    run->stop();
    advance(200);
    EXPECT_EQ(disabledTitle(), "110");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(ends, 0);
}

}  // namespace
