// The GIF HUD: placement, settings, status codes, and the three mends (a show during the dismiss fade,
// a freed target view, observers registered once per shown period).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/controls/pts_progress_hud.h"
#include "gif_hud_fixture.h"
#include "platform/media/image.h"
#include "platform/ui/animation.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "support/recorders.h"

namespace gifhudtest {
namespace {

using Codes = std::vector<std::int64_t>;

// Uses the environment's shared HUD, with a status block that records every code in order.
class HudTest : public GifHudTest {
protected:
    void SetUp() override {
        GifHudTest::SetUp();
        hud = PTSProgressHUD::shareView();
        hud->setStatusBlock([this](std::int64_t code) { codes.push_back(code); });
    }
    void TearDown() override {
        hud.reset();
        GifHudTest::TearDown();
    }

    std::shared_ptr<PTSProgressHUD> hud;
    Codes codes;
};

// showToView(nullptr) reuses the earlier target while that view is alive, since a hide keeps
// toView. The parts are rebuilt after each dismissal, so the overlay differs. Advancing 0.5 s lets
// the dismiss fade finish.
TEST_F(HudTest, ShowToViewWithoutAViewReusesTheEarlierLiveView) {
    auto screen = addView(window, Rect(0, 100, 375, 400));
    PTSProgressHUD::showToView(screen);
    driver->pump();
    auto first = hud->overlayView();
    EXPECT_EQ(first->superview(), screen);
    EXPECT_EQ(first->frame(), Rect(0, 0, 375, 400));
    EXPECT_TRUE(PTSProgressHUD::isVisible());

    PTSProgressHUD::hide();
    driver->advance(0.5);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_FALSE(PTSProgressHUD::isVisible());
    EXPECT_EQ(hud->toView(), screen) << "a hide does not clear the target";

    PTSProgressHUD::showToView(nullptr);
    driver->pump();
    auto second = hud->overlayView();
    EXPECT_NE(second, first) << "the parts are made afresh after a dismissal";
    EXPECT_EQ(second->superview(), screen);
    EXPECT_EQ(second->frame(), Rect(0, 0, 375, 400));
}

// The class setter clamps to [−1, 1], so 3 becomes 1 and −7 becomes −1. The instance setter stores
// any value as given.
TEST_F(HudTest, OnlyTheClassSetterClampsTheRatio) {
    struct Case {
        double given;
        double stored;
    };
    for (Case c : {Case{3, 1}, Case{-7, -1}, Case{0.1, 0.1}, Case{-1, -1}}) {
        PTSProgressHUD::setGifImgRatio(c.given);
        EXPECT_EQ(hud->gifImgRatio(), c.stored) << c.given;
    }
    hud->instanceSetGifImgRatio(3);
    EXPECT_EQ(hud->gifImgRatio(), 3);
    hud->instanceSetGifImgRatio(-7);
    EXPECT_EQ(hud->gifImgRatio(), -7);
}

TEST_F(HudTest, TheGifIsRaisedByItsOwnHeightTimesTheRatio) {
    struct Case {
        const char* gif;
        double ratio;
        double raise;
    };
    // default.gif is 40 px high; tall.gif 200 px.
    for (Case c : {Case{"tall.gif", 0.1, 20}, Case{"tall.gif", -0.5, -100}, Case{"default.gif", 0.2, 8}}) {
        // The raise is the image's pixel height times the ratio, stored negated as the centre-Y
        // constant: tall.gif at 0.1 gives 200 × 0.1 = 20 and a constant of −20, while −0.5 gives
        // +100, lowering the gif. The view stays 100 × 100 whatever the image size.
        PTSProgressHUD::setGifImgRatio(c.ratio);
        PTSProgressHUD::showWithGifImagePath(std::string(c.gif), std::nullopt);
        driver->pump();
        auto gif = hud->gifImageView();
        auto container = hud->hudView();
        ASSERT_NE(gif->image(), nullptr) << c.gif;
        EXPECT_EQ(hud->gitImageCenterY()->constant(), -c.raise) << c.gif;
        EXPECT_EQ(gif->frame().size, (Size{100, 100})) << c.gif;
        EXPECT_DOUBLE_EQ(gif->frame().midY(), container->frame().midY() - c.raise) << c.gif;
        EXPECT_DOUBLE_EQ(gif->frame().midX(), container->frame().midX()) << c.gif;
    }
    // With no target, the overlay lands in the fixture's window and fills its 375 × 667.
    EXPECT_EQ(hud->overlayView()->superview(), window) << "no target: the front-most normal window";
    EXPECT_EQ(hud->overlayView()->frame(), Rect(0, 0, 375, 667));
}

TEST_F(HudTest, SetGifNameAndTitleWinOverTheArguments) {
    // pixelHeight tells the gifs apart: 40 for default.gif, 200 for tall.gif.
    PTSProgressHUD::showWithGifImagePath(std::string("default.gif"), std::string("第一"));
    EXPECT_EQ(hud->titleLabel()->text(), "第一");
    EXPECT_EQ(hud->gifImageView()->image()->pixelHeight(), 40);
    // A missing title leaves the text as it is.
    PTSProgressHUD::showWithGifImagePath(std::nullopt, std::nullopt);
    EXPECT_EQ(hud->titleLabel()->text(), "第一");

    // Once set through the class, the name and title win over the arguments of every later show,
    // including showToView.
    PTSProgressHUD::setGifImageName(std::string("tall.gif"));
    PTSProgressHUD::setTitleStr(std::string("加载中"));
    PTSProgressHUD::showWithGifImagePath(std::string("default.gif"), std::string("别的"));
    EXPECT_EQ(hud->titleLabel()->text(), "加载中");
    EXPECT_EQ(hud->gifImageView()->image()->pixelHeight(), 200);
    EXPECT_TRUE(hud->gifImageView()->isAnimatingImages());
    PTSProgressHUD::showToView(nullptr);
    EXPECT_EQ(hud->titleLabel()->text(), "加载中");
    EXPECT_EQ(hud->gifImageView()->image()->pixelHeight(), 200);
}

TEST_F(HudTest, AMissingGifShowsAnEmptyGifViewAndReportsNothing) {
    // A gif that fails to load still shows the HUD, with no image, a constant of 0 (no height to
    // raise by) and no new log lines.
    const auto linesBefore = logLines().size();
    PTSProgressHUD::showWithGifImagePath(std::string("missing.gif"), std::string("稍候"));
    driver->pump();
    EXPECT_TRUE(PTSProgressHUD::isVisible());
    EXPECT_EQ(hud->gifImageView()->image(), nullptr);
    EXPECT_EQ(hud->gitImageCenterY()->constant(), 0);
    EXPECT_EQ(hud->overlayView()->superview(), window);
    EXPECT_EQ(logLines().size(), linesBefore);
}

TEST_F(HudTest, BackgroundColourRepaintsTheShownOverlay) {
    PTSProgressHUD::show();
    EXPECT_EQ(hud->overlayView()->backgroundColor(), platform::Color::white());
    const platform::Color red{1, 0, 0, 1};
    // setBgColor repaints the overlay already on screen as well as storing the colour.
    PTSProgressHUD::setBgColor(red);
    EXPECT_EQ(hud->overlayView()->backgroundColor(), red);
    EXPECT_EQ(hud->bgColor(), red);
}

TEST_F(HudTest, TheWindowWalkTakesTheFrontMostVisibleNormalWindow) {
    struct Case {
        const char* what;
        bool hidden;
        double alpha;
        double level;
        bool takesIt;
    };
    // Each case puts a new window in front of the fixture's. Only a visible, opaque, normal-level
    // window takes the overlay; otherwise it falls to the fixture's window. The fixture's window
    // is made key again after each case.
    for (Case c : {Case{"hidden", true, 1, ui::kWindowLevelNormal, false},
                   Case{"transparent", false, 0, ui::kWindowLevelNormal, false},
                   Case{"alert level", false, 1, ui::kWindowLevelAlert, false},
                   Case{"normal", false, 1, ui::kWindowLevelNormal, true}}) {
        auto front = ui::make<ui::Window>();
        front->setWindowLevel(c.level);
        front->makeKeyAndVisible();
        front->setHidden(c.hidden);
        front->setAlpha(c.alpha);
        PTSProgressHUD::show();
        EXPECT_EQ(hud->overlayView()->superview(), c.takesIt ? front : window) << c.what;
        PTSProgressHUD::hide();
        driver->advance(0.5);
        window->makeKeyAndVisible();
    }
}

TEST_F(HudTest, StatusCodesGoToTheDelegateFirstThenTheBlockWithTheTitle) {
    // Records each delegate call in the shared order list, so delegate and block calls can be
    // interleaved in one sequence.
    struct Listener : PTSProgressHUDDelegate {
        explicit Listener(std::vector<std::string>* order) : order_(order) {}
        void PTSProgressHUDGetHudViewStatus(std::int64_t status) override {
            order_->push_back("delegate " + std::to_string(status));
        }
        std::vector<std::string>* order_;
    };
    std::vector<std::string> order;
    auto listener = std::make_shared<Listener>(&order);
    hud->setDelegate(listener);
    hud->setStatusBlock([&order](std::int64_t status) { order.push_back("block " + std::to_string(status)); });
    // The recorder listens for these names exactly as the HUD posts them.
    testsupport::NotificationRecorder recorder({
        "PTSProgressHUDDidReceiveTouchEventNotification",
        "PTSProgressHUDDidTouchDownInsideNotification",
        "PTSProgressHUDWillShowAnimationNotificationn",
        "PTSProgressHUDDidShowAnimationNotificationn",
        "PTSProgressHUDWillDisappearNotificationn",
        "PTSProgressHUDDidDisappearNotificationn",
    });

    // Codes, as this test shows: 2 and 3 on show, 0 and 1 on a touch inside, 4 and 5 on hide, each
    // reaching the delegate before the block. Every notification posted during the show carries
    // the title under the status key.
    PTSProgressHUD::showWithGifImagePath(std::nullopt, std::string("加载中"));
    driver->pump();
    EXPECT_EQ(order, (std::vector<std::string>{"delegate 2", "block 2", "delegate 3", "block 3"}));
    for (const auto& n : recorder.notifications()) {
        EXPECT_EQ(n.userInfo(), (nlohmann::ordered_json{{"PTSProgressHUDStatusUserInfoKey", "加载中"}})) << n.name;
    }

    // A touch anywhere on the overlay; the container covers it all, so it is inside too.
    order.clear();
    ASSERT_TRUE(driver->tapAt({187, 300}));
    EXPECT_EQ(order, (std::vector<std::string>{"delegate 0", "block 0", "delegate 1", "block 1"}));
    auto touchEvents = recorder.notifications();
    // Index 2 is the first touch notification, following the two posted at show; its object is the
    // touch.
    EXPECT_NE(std::any_cast<std::shared_ptr<ui::Touch>>(touchEvents.at(2).object), nullptr);

    order.clear();
    listener.reset();  // held weakly: the block alone hears the rest
    PTSProgressHUD::hide();
    driver->advance(0.5);
    // Only the block is left to hear 4 and 5.
    EXPECT_EQ(order, (std::vector<std::string>{"block 4", "block 5"}));
    auto all = recorder.notifications();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[4].name, "PTSProgressHUDWillDisappearNotificationn");
    EXPECT_EQ(all[4].userInfo().size(), 1u);
    // The label is forgotten before the end is posted, so that one has no text to carry.
    EXPECT_EQ(all[5].name, "PTSProgressHUDDidDisappearNotificationn");
    EXPECT_TRUE(all[5].userInfo().empty());
}

// A second hide 0.1 s into the fade adds no codes. Title font, colour and margin set while hidden
// apply to the label made at the next show: its top is 30 below the gif's bottom, and it spans the
// full 375.
TEST_F(HudTest, HideDuringTheFadeDoesNothingAndSettingsReachTheNextLabel) {
    PTSProgressHUD::showWithGifImagePath(std::nullopt, std::string("一"));
    PTSProgressHUD::hide();
    driver->advance(0.1);
    PTSProgressHUD::hide();
    driver->advance(0.4);
    EXPECT_EQ(codes, (Codes{2, 3, 4, 5}));

    const platform::Color red{1, 0, 0, 1};
    PTSProgressHUD::setTitleSize(platform::Font::system(20));
    PTSProgressHUD::setTitleColor(red);
    PTSProgressHUD::setTitleMargin(30);
    PTSProgressHUD::showWithGifImagePath(std::nullopt, std::string("二"));
    driver->pump();
    auto label = hud->titleLabel();
    EXPECT_EQ(label->font(), platform::Font::system(20));
    EXPECT_EQ(label->textColor(), red);
    EXPECT_DOUBLE_EQ(label->frame().minY(), hud->gifImageView()->frame().maxY() + 30);
    EXPECT_EQ(label->frame().width(), 375);
}

// A show while already shown updates the title and moves the overlay in front of a newer subview,
// but sends no second 2 and 3.
TEST_F(HudTest, ShowingAgainWhileShownRefreshesWithoutNewCodes) {
    auto screen = addView(window, Rect(0, 0, 375, 667));
    PTSProgressHUD::showToView(screen);
    addView(screen, Rect(0, 0, 10, 10));
    PTSProgressHUD::showWithGifImagePath(std::string("tall.gif"), std::string("再次"));
    EXPECT_EQ(codes, (Codes{2, 3}));
    EXPECT_EQ(screen->subviews().back(), hud->overlayView()) << "brought back to the front";
    EXPECT_EQ(hud->titleLabel()->text(), "再次");
}

// Mend 1: the end of a fade that a new show interrupted leaves the new show alone.
TEST_F(HudTest, AShowDuringTheDismissFadeStays) {
    // A show 0.2 s into the fade yields 4, then a fresh 2 and 3, with no 5. When the first fade's
    // time ends, the overlay stays attached, opaque and observing.
    PTSProgressHUD::show();
    PTSProgressHUD::hide();
    driver->advance(0.2);
    PTSProgressHUD::show();
    driver->advance(0.5);
    auto overlay = hud->overlayView();
    EXPECT_EQ(overlay->superview(), window);
    EXPECT_TRUE(PTSProgressHUD::isVisible());
    EXPECT_EQ(overlay->alpha(), 1);
    EXPECT_TRUE(hud->isObserving());
    EXPECT_EQ(codes, (Codes{2, 3, 4, 2, 3}));

    PTSProgressHUD::hide();
    driver->advance(0.5);
    EXPECT_EQ(codes, (Codes{2, 3, 4, 2, 3, 4, 5}));
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_FALSE(hud->isObserving());
}

// Mend 2: the target is held weakly; once it is gone the next show finds a window.
TEST_F(HudTest, AFreedTargetViewIsNotKeptAndTheNextShowLandsInTheWindow) {
    // After the scope, nothing but the window held the screen, and it has been removed, so the
    // weak pointer expires and toView reads null.
    std::weak_ptr<ui::View> gone;
    {
        auto screen = addView(window, Rect(0, 64, 375, 603));
        gone = screen;
        PTSProgressHUD::showToView(screen);
        EXPECT_EQ(hud->overlayView()->superview(), screen);
        PTSProgressHUD::hide();
        driver->advance(0.5);
        screen->removeFromSuperview();
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(hud->toView(), nullptr);
    PTSProgressHUD::showToView(nullptr);
    EXPECT_EQ(hud->overlayView()->superview(), window);

    // Freed while shown: the overlay is placed anew at the next show.
    PTSProgressHUD::hide();
    driver->advance(0.5);
    {
        auto screen = addView(window, Rect(0, 64, 375, 603));
        PTSProgressHUD::showToView(screen);
        screen->removeFromSuperview();
    }
    // Removing the target while shown takes the overlay with it; the next show attaches it to the
    // window.
    EXPECT_EQ(hud->overlayView()->superview(), nullptr);
    PTSProgressHUD::show();
    EXPECT_EQ(hud->overlayView()->superview(), window);
}

// Mend 3: each code reaches the block once, however many shows came before.
TEST_F(HudTest, EachCodeIsDeliveredOncePerShow) {
    // Each round shows twice, then hides. The second show adds no codes, so each round gives 2, 3,
    // 4, 5 once, and observing stops at the end of each shown period.
    for (int round = 0; round < 3; ++round) {
        PTSProgressHUD::show();
        PTSProgressHUD::show();
        PTSProgressHUD::hide();
        driver->advance(0.5);
        EXPECT_FALSE(hud->isObserving());
    }
    EXPECT_EQ(codes, (Codes{2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5}));
    // Nobody listens between shown periods.
    hud->didReceiveTouchEvent(nullptr);
    EXPECT_EQ(codes.size(), 12u);
}

TEST_F(HudTest, TheInstanceIsOnePerEnvironment) {
    EXPECT_EQ(PTSProgressHUD::shareView(), hud);
    // The starting state of the shared instance: a full-screen frame, alpha 0, no interaction,
    // ratio 0.2, margin 10, system 17 font.
    EXPECT_EQ(hud->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(hud->alpha(), 0);
    EXPECT_FALSE(hud->isUserInteractionEnabled());
    EXPECT_EQ(hud->gifImgRatio(), 0.2);
    EXPECT_EQ(hud->titleMargin(), 10);
    EXPECT_EQ(hud->titleSize(), platform::Font::system(17));
    PTSProgressHUD::setGifImgRatio(0.5);
    PTSProgressHUD::show();
    std::weak_ptr<PTSProgressHUD> old = hud;
    // Every reference the test holds is dropped before the restart, so the expiry shows the old
    // environment owned the last one. The new instance is back at ratio 0.2, and the earlier 0.5
    // is gone.
    hud.reset();
    driver.reset();
    window.reset();
    restartEnvironment();
    EXPECT_TRUE(old.expired()) << "the shown HUD goes with its environment";
    auto fresh = PTSProgressHUD::shareView();
    EXPECT_EQ(fresh->gifImgRatio(), 0.2);
}

class NoWindowHudTest : public GifHudTest {
protected:
    void SetUp() override {
        // withWindow has to be cleared before GifHudTest::SetUp, which reads it.
        withWindow = false;
        GifHudTest::SetUp();
    }
};

TEST_F(NoWindowHudTest, WithoutAWindowNothingIsAttachedYetTheHudCountsAsVisible) {
    Codes codes;
    PTSProgressHUD::shareView()->setStatusBlock([&codes](std::int64_t code) { codes.push_back(code); });
    // Without a window the overlay has no superview, but the HUD sits inside the overlay and
    // counts as visible; the full code sequence still runs.
    PTSProgressHUD::show();
    auto hud = PTSProgressHUD::shareView();
    EXPECT_TRUE(PTSProgressHUD::isVisible());
    EXPECT_EQ(hud->overlayView()->superview(), nullptr);
    EXPECT_EQ(hud->superview(), hud->overlayView());
    PTSProgressHUD::hide();
    driver->advance(0.5);
    EXPECT_FALSE(PTSProgressHUD::isVisible());
    EXPECT_EQ(codes, (Codes{2, 3, 4, 5}));
}

}  // namespace
}  // namespace gifhudtest
