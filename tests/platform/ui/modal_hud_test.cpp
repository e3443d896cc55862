// The progress HUD: message durations on the clock, replacement, the bounded history, handles to one
// showing, the process-wide default mask, and which masks refuse touches.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace uitest {
namespace {

namespace ui = platform::ui;
using Hud = ui::ProgressHUD;
using platform::secondsToMicros;

// Every test reaches the HUD through the fixture's environment, and advance moves that
// environment's clock, which is what hides timed messages in these tests.
class HudTest : public testsupport::EnvironmentTest {
protected:
    Hud& hud() { return environment().get<Hud>(); }
};

// The cases fit duration = max(minimum, min(1.5 + 0.05 × UTF-16 units, 5)) seconds: five units
// give 1.5 + 0.25 = 1.75, while 100 units would give 6.5 and are cut to 5 unless the minimum is
// higher.
TEST_F(HudTest, DurationFollowsTheTextLengthBetweenTheMinimumAndFiveSeconds) {
    struct Case {
        std::string text;
        double minimum;
        double expected;
    };
    const Case cases[] = {
        {"", 0, 1.5},
        {"上传成功!", 0, 1.75},             // 5 UTF-16 units
        {"上传成功!", 4, 4},                // a 4-s minimum wins over a short text
        {std::string(100, 'x'), 0, 5},      // capped
        {std::string(100, 'x'), 6, 6},      // the minimum beats the cap
        {"😀😀", 0, 1.7},                   // 2 units each
    };
    // The minimum is set anew on each pass, so one case's minimum never carries into the next.
    for (auto& c : cases) {
        hud().setMinimumDismissTime(c.minimum);
        EXPECT_DOUBLE_EQ(hud().displayDuration(c.text), c.expected) << c.text;
    }
}

TEST_F(HudTest, SuccessMessageHidesAfterItsDurationAndStaysInTheHistory) {
    hud().showSuccess("已发送");  // 3 units: 1.65 s
    ASSERT_TRUE(hud().isVisible());
    EXPECT_EQ(hud().current()->kind, Hud::Kind::Success);
    // 1.64 s is one hundredth short of the 1.65 s duration, so the message must still show; the
    // next hundredth reaches it exactly.
    advance(1.64);
    EXPECT_TRUE(hud().isVisible());
    advance(0.01);
    EXPECT_FALSE(hud().isVisible());
    ASSERT_EQ(hud().history().size(), 1u);
    auto& record = hud().history()[0];
    EXPECT_EQ(record.text, "已发送");
    // shownAt and hiddenAt are in microseconds from the clock's start, hence the secondsToMicros
    // conversion for the expected hide time.
    EXPECT_EQ(record.shownAt, 0);
    EXPECT_EQ(record.hiddenAt, secondsToMicros(1.65));
}

TEST_F(HudTest, FourSecondMinimumKeepsAShortMessageFourSeconds) {
    hud().setMinimumDismissTime(4);
    hud().showError("失败");
    advance(3.99);
    EXPECT_TRUE(hud().isVisible());
    advance(0.01);
    EXPECT_FALSE(hud().isVisible());
    EXPECT_EQ(hud().history()[0].hiddenAt, secondsToMicros(4));
}

TEST_F(HudTest, AShowReplacesTheCurrentOneAndAStatusStaysUntilDismissed) {
    hud().showInfo("info");
    advance(0.5);
    hud().showStatus("正在提交");
    // Replacing a showing closes its history record at the moment of replacement, not at its own
    // expiry.
    EXPECT_EQ(hud().history()[0].hiddenAt, secondsToMicros(0.5)) << "replaced";
    advance(30);
    ASSERT_TRUE(hud().isVisible()) << "the info's timer must not hide the status";
    EXPECT_EQ(hud().current()->text, "正在提交");
    // A plain show() replaces the status with a busy indicator and adds a third record;
    // endActivity then hides it.
    hud().show();
    EXPECT_EQ(hud().current()->kind, Hud::Kind::Busy);
    hud().endActivity();
    EXPECT_FALSE(hud().isVisible());
    EXPECT_EQ(hud().history().size(), 3u);
    hud().dismiss();  // nothing shown: nothing happens
    EXPECT_EQ(hud().history().size(), 3u);
}

TEST_F(HudTest, KeepsOnlyTheLatestShowingsAndTheCurrentOneIsStillHiddenOnTime) {
    // Ten more than the cap, plus the final message, makes eleven showings too many, so the oldest
    // kept record is the status numbered 11.
    const std::size_t shown = Hud::kKeptRecords + 10;
    for (std::size_t i = 0; i < shown; ++i) hud().showStatus(std::to_string(i));
    hud().showSuccess("done");  // 4 units: 1.7 s
    ASSERT_EQ(hud().history().size(), Hud::kKeptRecords);
    EXPECT_EQ(hud().history().front().text, "11");
    // The next-to-last record is the last status, replaced by "done" before the clock moved, so
    // its hide time is zero.
    EXPECT_EQ(hud().history()[hud().history().size() - 2].hiddenAt, 0) << "replaced at once";
    advance(1.7);
    EXPECT_FALSE(hud().isVisible());
    EXPECT_EQ(hud().history().back().text, "done");
    EXPECT_EQ(hud().history().back().hiddenAt, secondsToMicros(1.7));
}

TEST_F(HudTest, AHandleTakesDownItsOwnShowingAndNothingShownSince) {
    // Each show returns a distinct handle; dismissing by handle takes down only the showing it
    // names, and does nothing once that showing has been replaced or hidden.
    const auto status = hud().showStatus("正在加载");
    const auto other = hud().showStatus("正在加载");  // the same text, another showing
    EXPECT_NE(status, other);
    hud().dismiss(status);
    ASSERT_TRUE(hud().isVisible()) << "a later showing of the same text is not the first one's";
    hud().dismiss(other);
    EXPECT_FALSE(hud().isVisible());
    hud().dismiss(other);  // already down: nothing happens
    EXPECT_EQ(hud().history().size(), 2u);
}

TEST_F(HudTest, DefaultMaskIsOneSettingThatPersists) {
    // The default mask is held by the HUD itself, so it outlives the showings and applies to any
    // later show that passes no mask.
    hud().setDefaultMask(Hud::Mask::Clear);
    hud().showStatus("a");
    EXPECT_EQ(hud().current()->mask, Hud::Mask::Clear);
    hud().showStatus("b", Hud::Mask::Gradient);
    EXPECT_EQ(hud().current()->mask, Hud::Mask::Gradient);
    hud().showSuccess("c");
    EXPECT_EQ(hud().current()->mask, Hud::Mask::Clear) << "messages use the default mask";
    hud().dismiss();
    EXPECT_EQ(hud().defaultMask(), Hud::Mask::Clear);

    hud().setStyle(Hud::Style::Custom);
    hud().setBackgroundColor(platform::Color::gray(0, 0.7));
    hud().setForegroundColor(platform::Color::white());
    // An alpha of 0.7 becomes 0.7 × 255 = 178.5, which rounds to 179, hex B3, on black.
    EXPECT_EQ(hud().backgroundColor().hex(), "#000000B3");
}

// Runs the touch test once for each mask value listed in the instantiation below.
class HudTouchTest : public HudTest, public ::testing::WithParamInterface<Hud::Mask> {};

TEST_P(HudTouchTest, BlockingMasksRefuseTouchesUntilTheMessageExpires) {
    auto window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    auto button = ui::make<ui::Button>(ui::ButtonType::System, platform::Rect(0, 0, 200, 200));
    window->addSubview(button);

    hud().setDefaultMask(GetParam());
    hud().showError("手机号码错误");  // 6 units: 1.8 s
    // Only Mask::None lets touches through to the views underneath; both other masks refuse them.
    bool blocks = GetParam() != Hud::Mask::None;
    auto touch = window->beginTouch({100, 100});
    EXPECT_EQ(touch->view() == nullptr, blocks);
    if (blocks) {
        EXPECT_EQ(touch->refusal(), hud().describe());
    }
    window->endTouch(touch);
    // modalTouchBlocker still reports a blocker after the refused touch has ended, for as long as
    // a blocking mask is showing.
    EXPECT_EQ(ui::modalTouchBlocker(environment()).has_value(), blocks);

    // Six units give 1.5 + 0.3 = 1.8 s, after which the message is gone and the same point reaches
    // the button.
    advance(1.8);
    auto after = window->beginTouch({100, 100});
    EXPECT_EQ(after->view(), button);
    window->endTouch(after);
}

INSTANTIATE_TEST_SUITE_P(Masks, HudTouchTest, ::testing::Values(Hud::Mask::None, Hud::Mask::Clear, Hud::Mask::Gradient));

}  // namespace
}  // namespace uitest
