// The interface-file buttons on a 375 × 667 screen, pressed through the driver on the virtual clock:
// the press and enable springs, the state colours, the spinner, and the image-and-title arrangement.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/controls/pts_button.h"
#include "foundation/controls/pts_change_button.h"
#include "platform/base/environment.h"
#include "platform/media/image.h"
#include "platform/testing/driver.h"
#include "platform/ui/animation.h"
#include "platform/ui/make.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/geometry.h"
#include "support/screen_fixture.h"

namespace {

namespace ui = platform::ui;
using platform::Color;
using platform::Point;
using platform::Rect;

using testsupport::expectRect;

// A blank image of the given size. The arrangement table uses only its width and height; for
// example, 20 × 20 gives an image frame 20 wide and contentWith 30 + 20 = 50.
std::shared_ptr<const platform::Image> imageOfPoints(int width, int height) {
    return platform::Image::fromPixels(platform::Pixels(width, height));
}

// Colours are compared by exact value. kRed is the background every placed PTSButton starts with,
// so a case expecting kRed means no state colour was applied.
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

// ScreenTest supplies the window, driver, advance and environment. SetUp makes a plain view
// controller the window's root and pumps once, so its view is in place before any button is added.
class AnimatedButtonsTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen = ui::make<ui::ViewController>();
        window->setRootViewController(screen);
        driver->pump();
    }
    // Drops the fixture's own hold on the screen when ScreenTest asks for held objects to be
    // released.
    void releaseHeld() override { screen.reset(); }

    // As the screen's interface file would place it.
    std::shared_ptr<PTSButton> placeButton(const std::function<void(PTSButton&)>& properties = {}) {
        // The properties run inside the interface-file callback, after the default title and red
        // background, so a case can override either and is seen before awake. The pump lets
        // awake-time work and layout run. The given origin (100, 300) is not where the button ends
        // up; see the first test.
        auto button = PTSButton::fromInterfaceFile(Rect(100, 300, 120, 40), [&](PTSButton& b) {
            b.setTitle(std::string("提交"));
            b.setBackgroundColor(kRed);
            if (properties) properties(b);
        });
        screen->view()->addSubview(button);
        driver->pump();
        return button;
    }

    std::shared_ptr<PTSChangeButton> placeChangeButton(Rect frame,
                                                       const std::function<void(PTSChangeButton&)>& properties) {
        // The same as placeButton, except the caller gives the frame and every property; no
        // default title is set.
        auto button = PTSChangeButton::fromInterfaceFile(frame, properties);
        screen->view()->addSubview(button);
        driver->pump();
        return button;
    }

    // Spring records, in the order the springs started. Tests clear them per case so index 0 is
    // that case's first spring.
    const std::vector<std::shared_ptr<ui::SpringRecord>>& springs() { return environment().get<ui::Animations>().springs(); }

    std::shared_ptr<ui::ViewController> screen;
};

// ---- PTSButton -------------------------------------------------------------------------------------

TEST_F(AnimatedButtonsTest, AwakeFromNibSwitchesAnimationOnAndCentresTheLayerAsGiven) {
    // The callback still sees animationSwitch false, so awake is what turns it on, after the
    // interface-file properties.
    auto button = placeButton([](PTSButton& b) { EXPECT_FALSE(b.animationSwitch()); });
    EXPECT_TRUE(button->animationSwitch());
    ASSERT_TRUE(button->activity());
    EXPECT_FALSE(button->activity()->isAnimating());
    EXPECT_TRUE(button->activity()->isHidden());
    EXPECT_EQ(button->layer()->anchorPoint(), (Point{0.5, 0.5}));
    // The position is half the frame's size, so the button lands at its superview's corner.
    EXPECT_EQ(button->layer()->position(), (Point{60, 20}));
    // Derived from the layer: a position of (60, 20) with anchor (0.5, 0.5) puts the origin at 60
    // − 120 × 0.5 = 0 and 20 − 40 × 0.5 = 0.
    expectRect(button->frame(), Rect(0, 0, 120, 40), "frame after awake");
}

TEST_F(AnimatedButtonsTest, PressPlaysTheScaleSpringWithItsDefaults) {
    struct Case {
        const char* name;
        double bounciness, speed;
        bool animationSwitch;
        // expectedSpring carries bounciness in x and speed in y.
        std::optional<Point> expectedSpring;  // (bounciness, speed); none when no spring plays
    };
    // Zero for bounciness and speed reads as unset, so the first case expects the defaults 8 and
    // 5; non-zero values from the interface file pass through unchanged.
    const std::vector<Case> cases = {
        {"unset values take 8 and 5", 0, 0, true, Point{8, 5}},
        {"values from the interface file", 14, 3, true, Point{14, 3}},
        {"animation switched off", 0, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        environment().get<ui::Animations>().clearRecords();
        auto button = placeButton([&](PTSButton& b) {
            b.setSpringBounciness(c.bounciness);
            b.setSpringSpeed(c.speed);
        });
        // The switch is set after placement because awake turns it on; a false value set inside
        // the properties callback would be overwritten.
        button->setAnimationSwitch(c.animationSwitch);

        ASSERT_TRUE(driver->touchDown(button));
        EXPECT_TRUE(button->isHighlighted());
        // With the switch off, the press still highlights but records no spring. The finger is
        // lifted and the button removed before the next case, so the driver and screen start
        // clean.
        if (!c.expectedSpring) {
            EXPECT_TRUE(springs().empty());
            EXPECT_TRUE(driver->release()) << "no finger to lift";
            button->removeFromSuperview();
            continue;
        }
        ASSERT_EQ(springs().size(), 1u);
        const auto& spring = *springs()[0];
        EXPECT_EQ(spring.key, "scaleAnimation");
        EXPECT_EQ(spring.property, ui::SpringProperty::LayerScaleXY);
        EXPECT_EQ(spring.layer.lock(), button->layer());
        // The scale runs from half to full size on both axes. Below, the transform's a is 0.5 at
        // once and 1 after the nominal duration on the virtual clock.
        EXPECT_EQ(spring.fromValue, (Point{0.5, 0.5}));
        EXPECT_EQ(spring.toValue, (Point{1.0, 1.0}));
        EXPECT_DOUBLE_EQ(spring.bounciness, c.expectedSpring->x);
        EXPECT_DOUBLE_EQ(spring.speed, c.expectedSpring->y);
        // Half size at once, full size when the spring lands.
        EXPECT_DOUBLE_EQ(button->transform().a, 0.5);
        advance(ui::kNominalSpringDuration);
        EXPECT_DOUBLE_EQ(button->transform().a, 1.0);
        EXPECT_DOUBLE_EQ(button->transform().d, 1.0);
        // The release plays nothing more.
        EXPECT_TRUE(driver->release()) << "no finger to lift";
        EXPECT_EQ(springs().size(), 1u);
        button->removeFromSuperview();
    }
}

TEST_F(AnimatedButtonsTest, StateColoursApplyOnlyWhenAStateTurnsOn) {
    // Steps are applied in order to a freshly placed button; expected is the background after the
    // last step.
    enum class Step { Press, Release, Select, Deselect, Disable, Enable };
    struct Case {
        const char* name;
        std::optional<Color> highlighted, selected, enabled;
        std::vector<Step> steps;
        Color expected;
        std::vector<std::string> springKeys;
    };
    // The optional colours are passed as highlighted, selected, enabled. Read across, a colour
    // applies only when its own state turns on and the colour is set. Turning a state off leaves
    // the colour in place: Press then Release with kBlue stays kBlue. Pressing or selecting
    // records scaleAnimation, disabling records nothing, and enabling records center.
    const std::vector<Case> cases = {
        {"highlight without a colour keeps the background", std::nullopt, kBlue, kGreen, {Step::Press}, kRed,
         {"scaleAnimation"}},
        {"highlight with a colour", kBlue, std::nullopt, std::nullopt, {Step::Press}, kBlue, {"scaleAnimation"}},
        {"the highlight colour stays after release", kBlue, std::nullopt, std::nullopt, {Step::Press, Step::Release},
         kBlue, {"scaleAnimation"}},
        {"selection with a colour", std::nullopt, kBlue, std::nullopt, {Step::Select}, kBlue, {"scaleAnimation"}},
        {"selection without a colour", std::nullopt, std::nullopt, kGreen, {Step::Select}, kRed, {"scaleAnimation"}},
        {"deselection changes nothing", std::nullopt, kBlue, std::nullopt, {Step::Select, Step::Deselect}, kBlue,
         {"scaleAnimation"}},
        {"disabling changes nothing", kBlue, kBlue, kGreen, {Step::Disable}, kRed, {}},
        {"enabling applies the enabled colour and the centre spring", std::nullopt, std::nullopt, kGreen,
         {Step::Disable, Step::Enable}, kGreen, {"center"}},
        {"enabling without a colour keeps the background", std::nullopt, kBlue, std::nullopt,
         {Step::Disable, Step::Enable}, kRed, {"center"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        environment().get<ui::Animations>().clearRecords();
        auto button = placeButton([&](PTSButton& b) { b.setuphighLightedColor(c.highlighted, c.selected, c.enabled); });
        for (Step step : c.steps) {
            switch (step) {
                case Step::Press: ASSERT_TRUE(driver->touchDown(button)); break;
                case Step::Release: ASSERT_TRUE(driver->release()); break;
                case Step::Select: button->setSelected(true); break;
                case Step::Deselect: button->setSelected(false); break;
                case Step::Disable: button->setEnabled(false); break;
                case Step::Enable: button->setEnabled(true); break;
            }
        }
        EXPECT_EQ(button->backgroundColor(), c.expected);
        std::vector<std::string> keys;
        // Keys are collected in start order, so the comparison also checks there is no extra
        // spring.
        for (auto& s : springs()) keys.push_back(s->key);
        EXPECT_EQ(keys, c.springKeys);
        // Lifts a finger still down from a press; the cases without one have nothing to lift.
        (void)driver->release();
        // Lets any spring started by the steps land before the button is removed, so none runs on
        // into the next case.
        advance(ui::kNominalSpringDuration);
        button->removeFromSuperview();
    }
}

// Disabling records no spring (see the table), so after disable then enable the only record is the
// centre spring.
TEST_F(AnimatedButtonsTest, EnablingSpringsTheCentreToTheMiddleOfTheBounds) {
    auto button = placeButton();
    button->setEnabled(false);
    button->setEnabled(true);
    ASSERT_EQ(springs().size(), 1u);
    const auto& spring = *springs()[0];
    EXPECT_EQ(spring.key, "center");
    EXPECT_EQ(spring.property, ui::SpringProperty::ViewCenter);
    EXPECT_EQ(spring.view.lock(), button);
    // The target (60, 20) is the middle of the 120 × 40 bounds. Velocity, bounciness 25 and speed
    // 20 belong to this spring alone, not to the press defaults 8 and 5.
    EXPECT_EQ(spring.toValue, (Point{60, 20}));
    EXPECT_EQ(spring.velocity, (Point{200, 10}));
    EXPECT_DOUBLE_EQ(spring.bounciness, 25);
    EXPECT_DOUBLE_EQ(spring.speed, 20);
    // No fromValue: the spring starts from wherever the centre already is.
    EXPECT_FALSE(spring.fromValue);
    advance(ui::kNominalSpringDuration);
    // The button's centre was already (60, 20) after awake, so the spring lands where it started;
    // finished is set on landing.
    EXPECT_EQ(button->center(), (Point{60, 20}));
    EXPECT_EQ(spring.finished, true);
}

TEST_F(AnimatedButtonsTest, LoadingHidesTheTitleBehindTheSpinnerAndRestoresIt) {
    auto button = placeButton();
    auto spinner = button->activity();
    ASSERT_TRUE(spinner);
    // Centred on the button by its two constraints.
    EXPECT_EQ(spinner->frame().center(), button->bounds().center());

    button->startLoading();
    driver->pump();
    // BtnTitle keeps the title while the Normal-state title and the label are emptied, which is
    // what lets stopLoading restore it; the driver finds no such text on screen meanwhile.
    EXPECT_EQ(button->BtnTitle(), "提交");
    EXPECT_EQ(button->titleForState(ui::ControlStates::Normal), "");
    EXPECT_EQ(button->titleLabel()->text(), "");
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_FALSE(driver->exists(platform::testing::by::text("提交")));

    button->stopLoading();
    driver->pump();
    EXPECT_EQ(button->titleForState(ui::ControlStates::Normal), "提交");
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_TRUE(driver->exists(platform::testing::by::text("提交")));
}

// stopLoading with no load in progress leaves the Normal title as placed rather than emptying it.
TEST_F(AnimatedButtonsTest, StoppingWithoutLoadingKeepsTheTitle) {
    auto button = placeButton();
    button->stopLoading();
    EXPECT_EQ(button->titleForState(ui::ControlStates::Normal), "提交");
}

// ---- PTSChangeButton -------------------------------------------------------------------------------

TEST_F(AnimatedButtonsTest, ChangeButtonAwakesInArrangementZeroClipped) {
    // Mode 2 set inside the interface-file callback does not survive awake: afterwards the mode
    // reads 0, the button clips to its bounds and animation is on.
    auto button = placeChangeButton(Rect(20, 100, 120, 40), [](PTSChangeButton& b) {
        b.setTitle(std::string("领取"));
        b.setChangeImageAndTitle(2);
    });
    EXPECT_EQ(button->changeImageAndTitle(), 0u);
    EXPECT_TRUE(button->clipsToBounds());
    EXPECT_TRUE(button->animationSwitch());
    EXPECT_EQ(button->className(), "PTSChangeButton");
}

// Read across the table: mode 0 puts image and title side by side, centred on their joint width
// contentWith = 30 + image width. With a 20-wide image the left edge is (120 − 50) / 2 = 35 and
// the title starts at 35 + 20 = 55; the title's y is (40 − 18) / 2 = 11. An image taller than 40
// gets the frame's height at y 0. With no image the image rect is 0 × 0 at (45, 20). Modes 1 and 2
// stack full-width bands, the title 12 high and the image 28. Any other mode arranges as 0.
TEST_F(AnimatedButtonsTest, ChangeButtonArrangementTable) {
    // A 120 × 40 button; "领取" at 15 pt measures 30 × 18.
    struct Case {
        const char* name;
        int imageWidth, imageHeight;  // 0: no image
        unsigned long mode;           // set after awake
        Rect image;
        Rect title;
    };
    const std::vector<Case> cases = {
        {"mode 0, image taller than the frame: frame height at y 0", 30, 60, 0, Rect(30, 0, 30, 40),
         Rect(60, 11, 30, 18)},
        {"mode 0, image fits: centred vertically", 20, 20, 0, Rect(35, 10, 20, 20), Rect(55, 11, 30, 18)},
        {"mode 0, image exactly the frame's height", 20, 40, 0, Rect(35, 0, 20, 40), Rect(55, 11, 30, 18)},
        {"mode 0, no image: title centred", 0, 0, 0, Rect(45, 20, 0, 0), Rect(45, 11, 30, 18)},
        {"mode 2: image above, title below", 20, 20, 2, Rect(0, 0, 120, 28), Rect(0, 28, 120, 12)},
        {"mode 1: title above, image below", 20, 20, 1, Rect(0, 12, 120, 28), Rect(0, 0, 120, 12)},
        {"another mode arranges as 0", 20, 20, 7, Rect(35, 10, 20, 20), Rect(55, 11, 30, 18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = placeChangeButton(Rect(0, 0, 120, 40), [&](PTSChangeButton& b) {
            b.setTitle(std::string("领取"));
            if (c.imageWidth > 0) b.setImage(imageOfPoints(c.imageWidth, c.imageHeight));
        });
        // Mode 0 is what awake leaves, so only other modes are set afterwards, and they need a
        // fresh layout and a pump to take effect.
        if (c.mode != 0) {
            button->setChangeImageAndTitle(c.mode);
            button->setNeedsLayout();
            driver->pump();
        }
        ASSERT_TRUE(button->first());
        EXPECT_DOUBLE_EQ(button->contentWith(), 30 + c.imageWidth);
        expectRect(button->imageView()->frame(), c.image, "image");
        expectRect(button->titleLabel()->frame(), c.title, "title");
        button->removeFromSuperview();
    }
}

// Alignment follows mode and image. The title is left-aligned in mode 0 with an image, and centred
// in the stacked modes or with no image. The image's content mode is on the side next to the
// title: bottom when the image is above (mode 2), top when it is below (mode 1).
TEST_F(AnimatedButtonsTest, ChangeButtonAlignsItsTitleByModeAndImage) {
    auto withImage = placeChangeButton(Rect(0, 0, 120, 40), [](PTSChangeButton& b) {
        b.setTitle(std::string("领取"));
        b.setImage(imageOfPoints(20, 20));
    });
    EXPECT_EQ(withImage->titleLabel()->textAlignment(), ui::TextAlignment::Left);
    withImage->setChangeImageAndTitle(2);
    EXPECT_EQ(withImage->imageView()->contentMode(), ui::ContentMode::Bottom);
    EXPECT_EQ(withImage->titleLabel()->textAlignment(), ui::TextAlignment::Center);
    withImage->setChangeImageAndTitle(1);
    EXPECT_EQ(withImage->imageView()->contentMode(), ui::ContentMode::Top);

    auto titleOnly = placeChangeButton(Rect(0, 50, 120, 40), [](PTSChangeButton& b) { b.setTitle(std::string("领取")); });
    EXPECT_EQ(titleOnly->titleLabel()->textAlignment(), ui::TextAlignment::Center);
}

// titleSize and imageSize are taken at the first layout and kept. A longer title and a 40 × 30
// image afterwards change the label's text but not the stored sizes, so contentWith stays 30 + 20
// = 50 and the frames equal the table's mode-0, 20 × 20 row.
TEST_F(AnimatedButtonsTest, ChangeButtonKeepsTheSizesOfItsFirstLayout) {
    auto button = placeChangeButton(Rect(0, 0, 120, 40), [](PTSChangeButton& b) {
        b.setTitle(std::string("领取"));
        b.setImage(imageOfPoints(20, 20));
    });
    EXPECT_EQ(button->titleSize(), (platform::Size{30, 18}));
    EXPECT_EQ(button->imageSize(), (platform::Size{20, 20}));

    button->setTitle(std::string("立即领取奖励"));
    button->setImage(imageOfPoints(40, 30));
    driver->pump();
    EXPECT_EQ(button->titleLabel()->text(), "立即领取奖励");
    EXPECT_EQ(button->titleSize(), (platform::Size{30, 18}));
    EXPECT_EQ(button->imageSize(), (platform::Size{20, 20}));
    EXPECT_DOUBLE_EQ(button->contentWith(), 50);
    // Still placed with the first sizes: the image keeps 20 × 20, the title 30 wide.
    expectRect(button->imageView()->frame(), Rect(35, 10, 20, 20), "image");
    expectRect(button->titleLabel()->frame(), Rect(55, 11, 30, 18), "title");
}

// The font in use at the first layout (system 15) is stored. After each title placement it is
// queued to be set back on the next run-loop turn, so a font set from outside lasts only until the
// driver pumps.
TEST_F(AnimatedButtonsTest, ChangeButtonPutsItsFirstFontBackAfterEveryTitlePlacement) {
    auto button = placeChangeButton(Rect(0, 0, 120, 40), [](PTSChangeButton& b) { b.setTitle(std::string("领取")); });
    ASSERT_TRUE(button->titleFont());
    EXPECT_EQ(*button->titleFont(), platform::Font::system(15));

    button->titleLabel()->setFont(platform::Font::boldSystem(20));
    // The next layout computes the title rect, which queues the font back for the next turn.
    button->setNeedsLayout();
    // layoutIfNeeded runs the pending layout now, but the queued font reset waits for the pump, so
    // the bold font is still in place just after.
    button->layoutIfNeeded();
    EXPECT_EQ(button->titleLabel()->font(), platform::Font::boldSystem(20));
    driver->pump();
    EXPECT_EQ(button->titleLabel()->font(), platform::Font::system(15));
    // Measured once: the font change did not measure again.
    EXPECT_EQ(button->titleSize(), (platform::Size{30, 18}));
}

}  // namespace
