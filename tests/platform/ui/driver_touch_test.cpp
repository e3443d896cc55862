// Finding views and touching them through the driver: what a search matches, and why a tap is refused.
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/ui/animation.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/text_field.h"
#include "platform/ui/toolbar.h"

namespace drivertest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class DriverTouchTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        screen = showScreen();
        // The screen is 375 points wide, as the overlay case shows, so this frame lies on screen.
        button = add<ui::Button>(screen, {100, 300, 100, 44});
        button->setTitle("提交");
        // Every TouchUpInside bumps taps. Refusal cases check that it stays 0.
        button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++taps; });
    }

    std::shared_ptr<ui::View> screen;
    std::shared_ptr<ui::Button> button;
    int taps = 0;
};

// ---- Finding --------------------------------------------------------------------------------------------

TEST_F(DriverTouchTest, ButtonIsFoundOnceByItsTitleNotAgainThroughItsTitleLabel) {
    // The button matches once by its title. Its title label does not count as a second match.
    auto found = driver->find(by::text("提交"));
    ASSERT_TRUE(found) << found;
    EXPECT_EQ(found.get(), button);
    auto typed = driver->find<ui::Button>(by::text("提交"));
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed.get(), button);
    // The title label is a part of the button, never a match of its own.
    EXPECT_EQ(driver->find<ui::Label>(by::text("提交")).refusal(), Refusal::NotFound);
}

TEST_F(DriverTouchTest, MissingAndAmbiguousSearchesListWhatTheScreenShows) {
    auto label = add<ui::Label>(screen, {10, 100, 100, 20});
    label->setText("提交");
    // The label and the button now share the title, so the search is ambiguous.
    auto ambiguous = driver->find(by::text("提交"));
    EXPECT_EQ(ambiguous.refusal(), Refusal::Ambiguous);
    // The reason gives the match count and names each matching class.
    EXPECT_THAT(ambiguous.reason(), HasSubstr("2 views match text \"提交\""));
    EXPECT_THAT(ambiguous.reason(), HasSubstr("Label"));
    EXPECT_THAT(ambiguous.reason(), HasSubstr("Button"));
    // A failed search handed to an action refuses the action with the same reason.
    EXPECT_EQ(driver->tap(by::text("提交")).reason(), ambiguous.reason());

    auto missing = driver->find(by::text("保存"));
    EXPECT_EQ(missing.refusal(), Refusal::NotFound);
    EXPECT_THAT(missing.reason(), HasSubstr("no view matches text \"保存\""));
    // A missing search lists what the screen shows, with each view's text.
    EXPECT_THAT(missing.reason(), HasSubstr("Button \"提交\""));
    EXPECT_THAT(missing.reason(), HasSubstr("Label \"提交\""));
}

TEST_F(DriverTouchTest, SearchesSkipHiddenAndTransparentSubtrees) {
    auto box = add<ui::View>(screen, {0, 400, 375, 100});
    auto inner = add<ui::Label>(box, {10, 10, 100, 20});
    inner->setText("说明");
    ASSERT_TRUE(driver->find(by::text("说明")));
    // Hiding the container removes its whole subtree from searches.
    box->setHidden(true);
    EXPECT_EQ(driver->find(by::text("说明")).refusal(), Refusal::NotFound);
    box->setHidden(false);
    // An alpha this low also skips the subtree, and the label inside is no longer found.
    box->setAlpha(0.005);
    EXPECT_EQ(driver->find(by::text("说明")).refusal(), Refusal::NotFound);
}

TEST_F(DriverTouchTest, CriteriaCombineAndSearchesCanStayInsideAView) {
    auto panel = add<ui::View>(screen, {0, 400, 375, 200});
    auto icon = add<ui::ImageView>(panel, {10, 10, 20, 20});
    icon->setImageNamed("icon_star");
    icon->setTag(7);
    icon->setAccessibilityIdentifier("star");
    auto other = add<ui::Button>(panel, {100, 10, 60, 30});
    other->setTitle("提交");
    // Both views share tag 7, so a search by tag alone is ambiguous.
    other->setTag(7);

    EXPECT_EQ(driver->find(by::image("icon_star")).get(), icon);
    EXPECT_EQ(driver->find(by::id("star")).get(), icon);
    EXPECT_EQ(driver->find(by::tag(7)).refusal(), Refusal::Ambiguous);
    // A type or class-name criterion added to the tag narrows the search to one view.
    EXPECT_EQ(driver->find(by::tag(7).type<ui::ImageView>()).get(), icon);
    EXPECT_EQ(driver->find(by::tag(7).className("Button")).get(), other);
    // Searching inside the panel skips the fixture's button, which shares the title.
    EXPECT_EQ(driver->find(by::text("提交").in(panel)).get(), other);
    // The fixture's button and the panel's button make two.
    EXPECT_EQ(driver->findAll(by::type<ui::Button>()).size(), 2u);
    EXPECT_EQ(driver->find(by::textContaining("交").in(panel)).get(), other);
}

// ---- Refusals -------------------------------------------------------------------------------------------

struct RefusalCase {
    // Used as the generated test name.
    const char* name;
    // Changes the screen or the button before the tap.
    std::function<void(ui::View& screen, ui::Button& button)> arrange;
    Refusal expected;
    // A substring the refusal reason must contain.
    const char* mentions;
};

// Each parameter gets its own fixture, so one case's changes never reach the next.
class DriverTouchRefusalTest : public DriverTouchTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DriverTouchRefusalTest, TapIsRefusedWithItsReasonAndDeliversNothing) {
    const auto& c = GetParam();
    c.arrange(*screen, *button);
    auto outcome = driver->tap(button);
    EXPECT_EQ(outcome.refusal(), c.expected) << outcome;
    EXPECT_THAT(outcome.reason(), HasSubstr(c.mentions));
    // A refused tap delivers nothing: no action runs and no control event is recorded.
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(button->sentEvents().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverTouchRefusalTest,
    ::testing::Values(
        RefusalCase{"Hidden", [](ui::View&, ui::Button& b) { b.setHidden(true); }, Refusal::Hidden,
                    "Button \"提交\" is hidden"},
        RefusalCase{"AlmostTransparent", [](ui::View&, ui::Button& b) { b.setAlpha(0.005); },
                    Refusal::Transparent, "is transparent"},
        RefusalCase{"TransparentAncestor",
                    [](ui::View& s, ui::Button&) { s.setAlpha(0.005); }, Refusal::Transparent,
                    "its ancestor"},
        RefusalCase{"TouchesOff", [](ui::View&, ui::Button& b) { b.setUserInteractionEnabled(false); },
                    Refusal::TouchesOff, "touches off"},
        RefusalCase{"Disabled", [](ui::View&, ui::Button& b) { b.setEnabled(false); }, Refusal::Disabled,
                    "Button \"提交\" is disabled"},
        RefusalCase{"Covered",
                    [](ui::View& s, ui::Button&) {
                        // The overlay covers the whole screen. Added last, it lies above the
                        // button.
                        auto overlay = ui::make<ui::View>(Rect{0, 0, 375, 667});
                        overlay->setAccessibilityIdentifier("overlay");
                        s.addSubview(overlay);
                    },
                    Refusal::Covered, "covered by View frame=(0, 0, 375, 667) id=overlay"},
        RefusalCase{"OffScreen", [](ui::View&, ui::Button& b) { b.setFrame({400, 300, 100, 44}); },
                    Refusal::OffScreen, "lies outside"},
        RefusalCase{"Animating",
                    [](ui::View&, ui::Button& b) {
                        // The animation block holds an owning pointer, so the button outlives it.
                        auto keep = b.sharedAs<ui::Button>();
                        // A 0.3-second animation is still running when the tap comes, which
                        // refuses it.
                        ui::animate(0.3, [keep] { keep->setAlpha(0.5); });
                    },
                    Refusal::Animating, "animating"}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

TEST_F(DriverTouchTest, ButtonInTouchesOffImageViewIsTappableOnceTheImageViewTakesTouches) {
    auto picture = add<ui::ImageView>(screen, {0, 400, 375, 200});
    picture->setImageNamed("banner_bg");
    auto inner = add<ui::Button>(picture, {10, 10, 100, 44});
    inner->setTitle("查看");
    int innerTaps = 0;
    inner->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++innerTaps; });

    // The image view's touches are off at first, and the button inherits the refusal from its
    // ancestor.
    auto refused = driver->tap(by::text("查看"));
    EXPECT_EQ(refused.refusal(), Refusal::TouchesOff);
    // The reason names the ancestor by class and image.
    EXPECT_THAT(refused.reason(), HasSubstr("its ancestor ImageView image=banner_bg is touches off"));

    // Once the ancestor takes touches, the same tap reaches the inner button.
    picture->setUserInteractionEnabled(true);
    auto tapped = driver->tap(by::text("查看"));
    ASSERT_TRUE(tapped) << tapped;
    EXPECT_EQ(innerTaps, 1);
}

TEST_F(DriverTouchTest, AnimationThatAllowsTouchesDoesNotRefuse) {
    ui::AnimationOptions options;
    options.allowUserInteraction = true;
    auto keep = button;
    // With allowUserInteraction set, the running animation does not block the tap.
    ui::animate(0.3, 0, options, [keep] { keep->setAlpha(0.5); });
    ASSERT_TRUE(driver->tap(button));
    EXPECT_EQ(taps, 1);
}

TEST_F(DriverTouchTest, ClearMaskHUDBlocksUntilItsMessageExpiresNoneMaskDoesNot) {
    auto& hud = driver->hud();
    // A Clear mask blocks touches while the HUD shows.
    hud.setDefaultMask(ui::ProgressHUD::Mask::Clear);
    hud.showSuccess("已发送");
    auto blocked = driver->tap(button);
    EXPECT_EQ(blocked.refusal(), Refusal::Blocked);
    EXPECT_THAT(blocked.reason(), HasSubstr("progress HUD"));
    // The blocked reason names the HUD and the message it is showing.
    EXPECT_THAT(blocked.reason(), HasSubstr("已发送"));
    EXPECT_EQ(taps, 0);

    // Advancing 0.01 past the message's display duration hides the HUD.
    driver->advance(hud.displayDuration("已发送") + 0.01);
    EXPECT_FALSE(hud.isVisible());
    ASSERT_TRUE(driver->tap(button));
    EXPECT_EQ(taps, 1);

    // With the None mask, taps pass through while the HUD shows.
    hud.setDefaultMask(ui::ProgressHUD::Mask::None);
    hud.showSuccess("已保存");
    auto through = driver->tap(button);
    ASSERT_TRUE(through) << through;
    EXPECT_EQ(taps, 2);
}

// ---- Touch phases and gestures --------------------------------------------------------------------------

TEST_F(DriverTouchTest, TouchDownAloneHighlightsAndReleaseSendsUpInside) {
    // touchDown alone sends TouchDown and highlights the button, without finishing the tap.
    ASSERT_TRUE(driver->touchDown(button));
    EXPECT_EQ(button->sentEvents(), (std::vector<ui::ControlEvents>{ui::ControlEvent::TouchDown}));
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_THAT(driver->render(), HasSubstr("Button \"提交\" highlighted"));
    // Release ends the touch inside the button, which sends TouchUpInside and bumps taps.
    ASSERT_TRUE(driver->release());
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(taps, 1);
    // With no touch held, release has nothing to end.
    EXPECT_EQ(driver->release().refusal(), Refusal::Unavailable);
}

TEST_F(DriverTouchTest, TouchUpOutsideSendsNoUpInside) {
    // The touch starts on the button but lifts outside it. TouchUpInside is never sent, so taps
    // stays 0.
    ASSERT_TRUE(driver->tapUpOutside(button));
    auto& sent = button->sentEvents();
    EXPECT_EQ(sent.front(), ui::ControlEvent::TouchDown);
    EXPECT_EQ(sent.back(), ui::ControlEvent::TouchUpOutside);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ui::ControlEvent::TouchUpInside), 0);
    EXPECT_EQ(taps, 0);
}

TEST_F(DriverTouchTest, TapsAndPansReachGestureRecognisers) {
    auto pad = add<ui::View>(screen, {0, 400, 375, 200});
    auto tapRecognizer = std::make_shared<ui::TapGestureRecognizer>();
    int recognized = 0;
    tapRecognizer->addTarget([&](ui::GestureRecognizer& r) {
        // Only callbacks in the Recognized state are counted.
        if (r.state() == ui::GestureRecognized) ++recognized;
    });
    pad->addGestureRecognizer(tapRecognizer);
    auto panRecognizer = std::make_shared<ui::PanGestureRecognizer>();
    std::vector<ui::GestureState> panStates;
    Point translation;
    panRecognizer->addTarget([&](ui::GestureRecognizer& r) {
        panStates.push_back(r.state());
        // Records the latest translation within the pad.
        translation = static_cast<ui::PanGestureRecognizer&>(r).translationIn(pad);
    });
    pad->addGestureRecognizer(panRecognizer);

    // A tap fires the tap recognizer and never begins a pan.
    ASSERT_TRUE(driver->tap(pad));
    EXPECT_EQ(recognized, 1);
    EXPECT_TRUE(panStates.empty());

    // The steps add up: x is 0 + 0 + 10 = 10 and y is 20 + 20 + 0 = 40.
    ASSERT_TRUE(driver->pan(pad, {{0, 20}, {0, 20}, {10, 0}}));
    EXPECT_EQ(recognized, 1);
    ASSERT_FALSE(panStates.empty());
    EXPECT_EQ(panStates.front(), ui::GestureState::Began);
    EXPECT_EQ(panStates.back(), ui::GestureState::Ended);
    EXPECT_EQ(translation, (Point{10, 40}));
}

// A screen that ends editing when its background is touched, as many forms do.
class EndsEditingScreen : public ui::ViewController {
public:
    std::string className() const override { return "EndsEditingScreen"; }
    // Any touch that reaches the screen ends editing for its whole view.
    void touchesBegan(const ui::Touches&) override { view()->endEditing(true); }
};

TEST_F(DriverTouchTest, TouchingABlankSpotReachesTheScreen) {
    auto form = ui::make<EndsEditingScreen>();
    // The new controller replaces the root. Pumping lets its view load before views are added to
    // it.
    window->setRootViewController(form);
    driver->pump();
    auto field = add<ui::TextField>(form->view(), {20, 100, 300, 40});
    field->setPlaceholder("店铺名称");
    auto submit = add<ui::Button>(form->view(), {20, 160, 300, 44});
    submit->setTitle("保存");
    ASSERT_TRUE(driver->typeText(field, "小店"));
    ASSERT_EQ(driver->firstResponder(), field);

    // touchScreen touches a spot no view covers, so the controller's touchesBegan runs and resigns
    // the field.
    auto touched = driver->touchScreen();
    ASSERT_TRUE(touched) << touched;
    EXPECT_EQ(driver->firstResponder(), nullptr);
    // The blank touch reaches no control.
    EXPECT_TRUE(submit->sentEvents().empty());
}

TEST_F(DriverTouchTest, KeyboardAccessoryBarIsSearchedAndTapped) {
    auto field = add<ui::TextField>(screen, {20, 100, 300, 40});
    field->setPlaceholder("开户行");
    auto bar = ui::make<ui::Toolbar>(Rect{0, 0, 375, 44});
    int done = 0;
    bar->setItems({ui::BarItem::flexibleSpace(),
                   ui::BarItem::withTitle("完成", ui::BarItem::Style::Done, [&](ui::BarItem&) { ++done; })});
    field->setInputAccessoryView(bar);
    // Laying out gives the bar items frames before any search.
    bar->layoutIfNeeded();

    // The accessory bar is not on screen until its field has the keyboard.
    EXPECT_EQ(driver->find(by::text("完成")).refusal(), Refusal::NotFound);
    ASSERT_TRUE(driver->focus(field));
    ASSERT_TRUE(driver->tap(by::text("完成")));
    EXPECT_EQ(done, 1);
    // tapBarItem finds the item by title and fires it a second time.
    ASSERT_TRUE(driver->tapBarItem("完成"));
    EXPECT_EQ(done, 2);
}

}  // namespace
}  // namespace drivertest
