// The offline strip, the retry view and the drawn navigation bar: their parts, their one-time layout
// and their taps.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/helpers/color_helpers.h"
#include "foundation/shell/fake_nav_view.h"
#include "foundation/shell/lost_net_view.h"
#include "foundation/shell/net_error_view.h"
#include "platform/media/image.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using platform::Color;
using platform::Font;

// Each test starts from a plain view controller as the window's root, and places the views under
// test into its view.
class ShellViews : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        screen = ui::make<ui::ViewController>();
        window->setRootViewController(screen);
        // The pump lets the screen load and attach its view before any test adds subviews to it.
        driver->pump();
    }
    void TearDown() override {
        // The fixture's own reference to the screen is dropped before the base teardown runs.
        screen.reset();
        ShellTest::TearDown();
    }
    // The frame is set before the view is added, and the pump runs layout. A null parent means the
    // screen's view, so a test can nest one view in another.
    template <class V>
    std::shared_ptr<V> place(Rect frame, const std::shared_ptr<ui::View>& parent = nullptr) {
        auto view = ui::make<V>();
        view->setFrame(frame);
        (parent ? parent : screen->view())->addSubview(view);
        driver->pump();
        return view;
    }
    std::shared_ptr<ui::ViewController> screen;
};

// ---- Retry view ----------------------------------------------------------------------------------

struct ErrorViewCase {
    const char* name;
    Rect container;  // where the retry view's parent sits
    Rect frame;      // the retry view's own frame in it
};

// The expected frames below are the same for every row, so the retry view's layout depends on
// neither its own frame nor its parent's.
class NetErrorViewLayout : public ShellViews, public ::testing::WithParamInterface<ErrorViewCase> {};

// Placed by the main screen's size, measured from the view's own top, whatever its size and place.
TEST_P(NetErrorViewLayout, PlacesItsPartsByTheScreenSize) {
    const auto& c = GetParam();
    auto container = place<ui::View>(c.container);
    auto view = place<NetErrorView>(c.frame, container);
    // The icon is centred on the 375-wide screen: (375 − 89.5) / 2 = 142.75. The label starts at
    // the icon's bottom edge, 194.25 + 78.5 = 272.75. The button starts 10 below the label, 272.75
    // + 50 + 10 = 332.75, and is centred at (375 − 124) / 2 = 125.5.
    EXPECT_EQ(view->warningIcon()->frame(), Rect(142.75, 194.25, 89.5, 78.5));
    EXPECT_EQ(view->warningLabel()->frame(), Rect(0, 272.75, 375, 50));
    EXPECT_EQ(view->refreshBtn()->frame(), Rect(125.5, 332.75, 124, 40));
    EXPECT_TRUE(view->hasSubViews());

    // Laid out once: a new frame moves nothing.
    view->setFrame({0, 0, 200, 100});
    // Pumping after the new frame gives layout a chance to run again. The unchanged frames then
    // show that the parts are placed only once.
    driver->pump();
    EXPECT_EQ(view->warningIcon()->frame(), Rect(142.75, 194.25, 89.5, 78.5));
    EXPECT_EQ(view->refreshBtn()->frame(), Rect(125.5, 332.75, 124, 40));
}

// Each test is named from its row's name, so every name must be unique and usable in a test name.
INSTANTIATE_TEST_SUITE_P(Table, NetErrorViewLayout,
                         ::testing::Values(ErrorViewCase{"FullScreen", {0, 0, 375, 667}, {0, 0, 375, 667}},
                                           ErrorViewCase{"InsideALowerView", {0, 100, 375, 400}, {0, 0, 375, 400}},
                                           ErrorViewCase{"NarrowAndShort", {20, 100, 200, 120}, {0, 0, 200, 120}}),
                         [](const auto& p) { return std::string(p.param.name); });

// The icon at its own size, the sentence and the button, in their colours and fonts.
TEST_F(ShellViews, NetErrorViewShowsItsIconSentenceAndButton) {
    auto view = place<NetErrorView>({0, 0, 375, 667});
    // The empty variant name compares against the view's single golden image.
    EXPECT_TRUE(viewMatchesGolden(view, "", testsupport::kStyled));
    ASSERT_NE(view->warningIcon()->image(), nullptr);
    // The image's size equals the icon's frame size, so the icon is drawn at its own size.
    EXPECT_EQ(view->warningIcon()->image()->size(), (platform::Size{89.5, 78.5}));
}

// The raw pointers are kept only to compare identity with the view and the button. They are never
// dereferenced.
class RecordingErrorDelegate : public NetErrorViewDelegate {
public:
    void netErrorViewDidClickRefreshBtn(NetErrorView& view, ui::Button& button) override {
        ++calls;
        lastView = &view;
        lastButton = &button;
    }
    int calls = 0;
    NetErrorView* lastView = nullptr;
    ui::Button* lastButton = nullptr;
};
// A delegate that implements none of the calls.
class SilentErrorDelegate : public NetErrorViewDelegate {};

struct RetryTapCase {
    const char* name;
    // In case 3 the delegate is set, then the test's only strong reference is dropped before the
    // tap.
    int delegate;  // 0 none, 1 recording, 2 silent, 3 recording but gone
};

class NetErrorViewTap : public ShellViews, public ::testing::WithParamInterface<RetryTapCase> {};

TEST_P(NetErrorViewTap, TellsOnlyALiveDelegateThatImplementsTheCall) {
    const auto& c = GetParam();
    auto view = place<NetErrorView>({0, 0, 375, 667});
    auto recording = std::make_shared<RecordingErrorDelegate>();
    auto silent = std::make_shared<SilentErrorDelegate>();
    // Case 3 gives the view a delegate and then releases it. The expiry check at the end passes
    // only if the view does not keep its delegate alive.
    if (c.delegate == 1 || c.delegate == 3) view->setDelegate(recording);
    if (c.delegate == 2) view->setDelegate(silent);
    std::weak_ptr<RecordingErrorDelegate> watch = recording;
    if (c.delegate == 3) recording.reset();

    // The button is found by its title text. ASSERT stops the test if the tap finds nothing, so
    // the checks below never run against an untapped view.
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    if (c.delegate == 1) {
        EXPECT_EQ(recording->calls, 1);
        EXPECT_EQ(recording->lastView, view.get());
        EXPECT_EQ(recording->lastButton, view->refreshBtn().get());
    } else if (recording) {
        EXPECT_EQ(recording->calls, 0);
    }

    // A tap must not remove the retry view from its parent.
    EXPECT_EQ(view->superview(), screen->view()) << "the view stays where it was";
    if (c.delegate == 3) {
        EXPECT_TRUE(watch.expired());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NetErrorViewTap,
                         ::testing::Values(RetryTapCase{"NoDelegateDoesNothing", 0},
                                           RetryTapCase{"Delegate", 1},
                                           RetryTapCase{"DelegateWithoutTheCall", 2},
                                           RetryTapCase{"DelegateGone", 3}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Offline strip -------------------------------------------------------------------------------

TEST_F(ShellViews, TheStripImageIsPlacedOnceAtTheLeft) {
    auto strip = place<LostNetView>({0, 0, 375, 44});
    EXPECT_TRUE(viewMatchesGolden(strip, "", testsupport::kStyled));
    EXPECT_TRUE(strip->hasLayout());

    // A new frame moves nothing inside.
    strip->setFrame({0, 64, 375, 80});
    driver->pump();
    ASSERT_NE(strip->errorImage(), nullptr);
    // The image is centred vertically in the strip's first 44-high frame: (44 − 27) / 2 = 8.5. It
    // keeps that place after the strip grows to 80.
    EXPECT_EQ(strip->errorImage()->frame(), Rect(15, 8.5, 285, 27));
}

// ---- Drawn navigation bar ------------------------------------------------------------------------

struct FakeNavCase {
    const char* name;
    // This chooses whether the title is set before or after the frame, covering both orders a
    // caller may use.
    bool titleBeforeFrame;
};

class FakeNavLayout : public ShellViews, public ::testing::WithParamInterface<FakeNavCase> {};

// As the wholesale-market chooser sets it up, in its order.
TEST_P(FakeNavLayout, TitleCentredOnTheScreenAndButtonPlacedOnce) {
    const auto& c = GetParam();
    auto bar = ui::make<FakeNavView>();
    // The colours and the frame are set in a fixed order between the two points where the title
    // may be set.
    if (c.titleBeforeFrame) bar->setTitleName("选择商城");
    bar->setBottomLineColor(UIColorMy::colorFormHexRGB("e1e1e1"));
    bar->setNavColor(UIColorMy::colorFormHexRGB("333333"));
    bar->setBackgroundColor(UIColorMy::colorFormHexRGB("fafafa"));
    bar->setFrame({0, 0, 375, 64});
    if (!c.titleBeforeFrame) bar->setTitleName("选择商城");
    screen->view()->addSubview(bar);
    driver->pump();

    EXPECT_EQ(bar->titleLabel()->text(), "选择商城");
    auto title = bar->titleLabel()->frame();
    // The title is centred on the screen: (375 − 68) / 2 = 153.5. Its y and height come from
    // arithmetic, so they are compared within a tolerance.
    EXPECT_DOUBLE_EQ(title.x(), 153.5);
    EXPECT_NEAR(title.y(), 31.55, 1e-9);
    EXPECT_DOUBLE_EQ(title.width(), 68);
    EXPECT_NEAR(title.height(), 20.4, 1e-9);
    // The button shares the title's centre line: 26.75 + 30 / 2 = 41.75, and 31.55 + 20.4 / 2 =
    // 41.75.
    EXPECT_EQ(bar->backButton()->frame(), Rect(15, 26.75, 60, 30));
    // The 0.5-high line sits on the bar's bottom edge, 64 − 0.5 = 63.5.
    EXPECT_EQ(bar->lineView()->frame(), Rect(0, 63.5, 375, 0.5));

    // With a 100-high frame, the line stays at 63.5 rather than moving to 99.5. This shows it was
    // placed once, against the first frame.
    bar->setFrame({0, 0, 375, 100});
    driver->pump();
    EXPECT_EQ(bar->backButton()->frame(), Rect(15, 26.75, 60, 30));
    EXPECT_EQ(bar->lineView()->frame(), Rect(0, 63.5, 375, 0.5));
}

INSTANTIATE_TEST_SUITE_P(Table, FakeNavLayout,
                         ::testing::Values(FakeNavCase{"TitleAfterFrame", false}, FakeNavCase{"TitleBeforeFrame", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// White as made; the nav colour repaints the arrow (a template image tinted with it) and the title, and
// the line takes its own colour.
TEST_F(ShellViews, FakeNavColoursTheArrowTheTitleAndTheLine) {
    auto bar = place<FakeNavView>({0, 0, 375, 64});
    bar->setTitleName("选择商城");
    driver->pump();
    // The bar is checked against its golden image before any colour is set.
    EXPECT_TRUE(viewMatchesGolden(bar, "white", testsupport::kStyled));
    EXPECT_EQ(bar->backButton()->contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Left);

    const Color dark = UIColorMy::colorFormHexRGB("333333");
    // Setting the nav colour tints the arrow and the title. The line colour is set separately, and
    // both show in the "coloured" golden image.
    bar->setNavColor(dark);
    bar->setBottomLineColor(UIColorMy::colorFormHexRGB("e1e1e1"));
    driver->pump();
    EXPECT_TRUE(viewMatchesGolden(bar, "coloured", testsupport::kStyled));
    EXPECT_EQ(bar->navColor(), dark);
}

class RecordingNavDelegate : public FakeNavViewDelegate {
public:
    void fakeNavViewDidClickBackBtn(FakeNavView& view, ui::Button& button) override {
        ++calls;
        lastView = &view;
        lastButton = &button;
    }
    int calls = 0;
    FakeNavView* lastView = nullptr;
    ui::Button* lastButton = nullptr;
};
class SilentNavDelegate : public FakeNavViewDelegate {};

TEST_F(ShellViews, FakeNavBackTapReachesOnlyADelegateThatImplementsIt) {
    auto bar = place<FakeNavView>({0, 0, 375, 64});
    // ASSERT checks only that the button was found and tapped. With no delegate, the tap must
    // simply not fail.
    ASSERT_TRUE(driver->tap(bar->backButton()));  // no delegate: nothing

    auto silent = std::make_shared<SilentNavDelegate>();
    bar->setDelegate(silent);
    // A delegate that overrides nothing must also be tapped without failing.
    ASSERT_TRUE(driver->tap(bar->backButton()));

    auto recording = std::make_shared<RecordingNavDelegate>();
    bar->setDelegate(recording);
    ASSERT_TRUE(driver->tap(bar->backButton()));
    // The count is exactly 1 because the two earlier taps happened before this delegate was set.
    EXPECT_EQ(recording->calls, 1);
    EXPECT_EQ(recording->lastView, bar.get());
    EXPECT_EQ(recording->lastButton, bar->backButton().get());
}

}  // namespace
}  // namespace shelltest
