// Base screens through the driver: the offline strip, the retry view, the double-tap guard, the tab
// bar, the bar line, the shared GIF size, freeing and the application-wide bar looks.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/helpers/color_helpers.h"
#include "platform/base/notifications.h"
#include "platform/media/image.h"
#include "platform/ui/appearance.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using platform::Color;

// The lines the base screens put on a bar.
std::vector<std::shared_ptr<ui::View>> barLines(const std::shared_ptr<ui::NavigationBar>& bar) {
    // Keeps the subviews that are not item views and sit at exactly (0, 43.5, 375, 0.5): a
    // half-point line whose bottom edge, 43.5 + 0.5, falls at 44 on a bar 375 wide.
    std::vector<std::shared_ptr<ui::View>> lines;
    for (const auto& subview : bar->subviews())
        if (!bar->isItemView(*subview) && subview->frame() == Rect(0, 43.5, 375, 0.5)) lines.push_back(subview);
    return lines;
}

// ---- Loading -----------------------------------------------------------------------------------------

using BaseScreenLoad = ShellTest;

TEST_F(BaseScreenLoad, StylesTheHudsTheBarAndTheScreen) {
    auto screen = ui::make<SampleScreen>();
    auto navigation = showInNavigation(screen);

    // The bar's colour, the line the screen laid on it and the screen's own background.
    EXPECT_TRUE(screenMatchesGolden("", testsupport::kStyled));
    auto bar = navigation->navigationBar();
    // Exactly one line, the same view that the screen holds.
    ASSERT_EQ(barLines(bar).size(), 1u);
    EXPECT_EQ(barLines(bar)[0], screen->lineView());
    ASSERT_NE(bar->backIndicatorImage(), nullptr);
    EXPECT_EQ(bar->backIndicatorImage()->name(), "nav_back_btn");
    // The same image serves as the indicator and as the transition mask.
    EXPECT_EQ(bar->backIndicatorTransitionMaskImage(), bar->backIndicatorImage());
    ASSERT_NE(screen->navigationItem()->backBarButtonItem(), nullptr);
    // The back item has an empty title, so a pushed screen shows only the arrow.
    EXPECT_EQ(screen->navigationItem()->backBarButtonItem()->title(), "");
    EXPECT_EQ(screen->navigationItem()->backBarButtonItem()->style(), ui::BarItem::Style::Plain);
    EXPECT_FALSE(screen->automaticallyAdjustsScrollViewInsets());
    EXPECT_EQ(screen->edgesForExtendedLayout(), ui::RectEdge::All);

    // The shared ProgressHUD is styled by the load.
    auto& hud = environment().get<ui::ProgressHUD>();
    EXPECT_EQ(hud.style(), ui::ProgressHUD::Style::Custom);
    // Black at 0.7 alpha behind white content.
    EXPECT_EQ(hud.backgroundColor(), (Color{0, 0, 0, 0.7}));
    EXPECT_EQ(hud.foregroundColor(), Color::white());
    EXPECT_EQ(hud.minimumDismissTime(), 0.3);
    EXPECT_EQ(driver->statusBarStyle(), ui::StatusBarStyle::LightContent);

    // The shared GIF HUD is white, its GIF ratio is 0.1, and its image view carries the size key.
    auto gifHud = PTSProgressHUD::shareView();
    EXPECT_EQ(gifHud->bgColor(), Color::white());
    EXPECT_DOUBLE_EQ(gifHud->gifImgRatio(), 0.1);
    EXPECT_TRUE(gifHud->gifImageView()->hasAssociated(ShopBaseViewController::kGifSizeKey));

    // A pushed screen shows the arrow alone: the back item below it has an empty title.
    push(navigation, ui::make<SampleScreen>("DetailScreen"));
    EXPECT_TRUE(bar->isBackButtonShown());
    EXPECT_EQ(bar->backButtonTitle(), "");
}

// A screen set as the window's root has no navigation controller, so it gets no line and only its
// white background.
TEST_F(BaseScreenLoad, AScreenWithoutANavigationControllerGetsNoLineAndNoBarColour) {
    auto screen = ui::make<SampleScreen>();
    window->setRootViewController(screen);
    driver->pump();
    EXPECT_EQ(screen->lineView(), nullptr);
    EXPECT_EQ(screen->view()->backgroundColor(), Color::white());
    // A navigation controller made later is untouched by that load.
    auto navigation = ui::make<PTSBaseNavigationController>();
    EXPECT_FALSE(navigation->navigationBar()->barBackgroundColor().has_value());
    EXPECT_TRUE(barLines(navigation->navigationBar()).empty());
}

// Five loads on one navigation controller: one line, one GIF size; the line is every screen's.
TEST_F(BaseScreenLoad, FiveLoadsLeaveOneLineAndOneGifSize) {
    auto root = ui::make<SampleScreen>();
    auto navigation = showInNavigation(root);
    auto gif = PTSProgressHUD::shareView()->gifImageView();
    // Counted after the first load; the four pushes that follow must not add constraints.
    const std::size_t sizeConstraints = gif->constraints().size();

    std::vector<std::shared_ptr<SampleScreen>> screens{root};
    for (int i = 0; i < 4; ++i) {
        screens.push_back(ui::make<SampleScreen>("Screen" + std::to_string(i)));
        push(navigation, screens.back());
    }
    auto lines = barLines(navigation->navigationBar());
    ASSERT_EQ(lines.size(), 1u);
    // All five screens point to the same single line.
    for (const auto& screen : screens) EXPECT_EQ(screen->lineView(), lines[0]) << screen->className();
    EXPECT_EQ(PTSProgressHUD::shareView()->gifImageView(), gif);
    EXPECT_EQ(gif->constraints().size(), sizeConstraints);

    // A hidden line is shown again by the next load.
    root->setIshiden(true);
    push(navigation, ui::make<SampleScreen>("AfterHidden"));
    EXPECT_FALSE(lines[0]->isHidden());
    EXPECT_EQ(barLines(navigation->navigationBar()).size(), 1u);
}

// The dismissal makes a new GIF view: the next load gives it the size, once.
TEST_F(BaseScreenLoad, ANewGifViewGetsTheSizeAtTheNextLoad) {
    auto navigation = showInNavigation(ui::make<SampleScreen>());
    auto first = PTSProgressHUD::shareView()->gifImageView();
    PTSProgressHUD::show();
    driver->pump();
    PTSProgressHUD::hide();
    // 0.6 ticks after the hide, the shared view holds a new GIF image view.
    driver->advance(0.6);
    auto second = PTSProgressHUD::shareView()->gifImageView();
    ASSERT_NE(second, first);
    EXPECT_FALSE(second->hasAssociated(ShopBaseViewController::kGifSizeKey));
    // The constraint count before any load has touched the new view.
    const std::size_t bare = second->constraints().size();

    push(navigation, ui::make<SampleScreen>("Second"));
    push(navigation, ui::make<SampleScreen>("Third"));
    EXPECT_TRUE(second->hasAssociated(ShopBaseViewController::kGifSizeKey));
    // The two loads add two constraints in all: once a load has marked the view with the size key,
    // the next load adds none.
    EXPECT_EQ(second->constraints().size(), bare + 2);
}

// ---- The bar line flag ---------------------------------------------------------------------------

struct IshidenCase {
    // Used as the test's name suffix.
    const char* name;
    // Whether the flag is set before the screen is shown.
    bool setBeforeLoad;
    // The value given to setIshiden.
    bool hidden;
    // Whether the line is expected to be hidden afterwards.
    bool lineHidden;
};

class Ishiden : public ShellTest, public ::testing::WithParamInterface<IshidenCase> {};

TEST_P(Ishiden, HidesTheLineOnlyOnceItExists) {
    const auto& c = GetParam();
    auto screen = ui::make<SampleScreen>();
    // Before the load there is no line yet, so only the flag is recorded.
    if (c.setBeforeLoad) screen->setIshiden(c.hidden);
    auto navigation = showInNavigation(screen);
    if (!c.setBeforeLoad) screen->setIshiden(c.hidden);
    // The getter returns the flag whether or not there was a line to hide.
    EXPECT_EQ(screen->ishiden(), c.hidden);
    ASSERT_NE(screen->lineView(), nullptr);
    EXPECT_EQ(screen->lineView()->isHidden(), c.lineHidden);
    // After the load, clearing the flag shows the line again.
    if (!c.setBeforeLoad) {
        screen->setIshiden(false);
        EXPECT_FALSE(screen->lineView()->isHidden());
    }
}

// Before the load true hides nothing; after the load true hides the line; after the load false
// leaves it shown.
INSTANTIATE_TEST_SUITE_P(Table, Ishiden,
                         ::testing::Values(IshidenCase{"BeforeLoadChangesNoLine", true, true, false},
                                           IshidenCase{"AfterLoadHidesTheLine", false, true, true},
                                           IshidenCase{"AfterLoadNoKeepsItShown", false, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Offline strip -------------------------------------------------------------------------------

struct StripCase {
    const char* name;
    bool online;
    bool prefersHiddenBar;
    bool stripShown;
    // The expected top of the 44-point strip.
    double stripY;
};

class OfflineStrip : public ShellTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(OfflineStrip, FollowsReachabilityWhenTheScreenComesOn) {
    const auto& c = GetParam();
    setOnline(c.online);
    auto screen = ui::make<SampleScreen>();
    // A hidden bar moves the strip down to y 64.
    screen->setPrefersNavigationBarHidden(c.prefersHiddenBar);
    showInNavigation(screen);

    auto strip = screen->lostView();
    // The strip exists only when offline.
    ASSERT_EQ(strip != nullptr, c.stripShown);
    if (!strip) {
        EXPECT_FALSE(driver->exists(by::type<LostNetView>()));
        return;
    }
    EXPECT_EQ(strip->frame(), Rect(0, c.stripY, 375, 44));
    EXPECT_EQ(strip->superview(), screen->view());
    // The last subview is the one in front.
    EXPECT_EQ(screen->view()->subviews().back(), strip) << "the strip is in front";
    EXPECT_TRUE(driver->exists(by::type<LostNetView>()));
}

// Offline, the strip sits at y 0 under a visible bar and at y 64 when the bar is hidden; online
// there is none.
INSTANTIATE_TEST_SUITE_P(Table, OfflineStrip,
                         ::testing::Values(StripCase{"OfflineAtTheTop", false, false, true, 0},
                                           StripCase{"OfflineBelowAHiddenBar", false, true, true, 64},
                                           StripCase{"OnlineNone", true, false, false, 0},
                                           StripCase{"OnlineHiddenBarNone", true, true, false, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

using OfflineStripLifecycle = ShellTest;

TEST_F(OfflineStripLifecycle, ComingOnScreenOnlineRemovesItAndEveryLoadAddsIt) {
    setOnline(false);
    auto root = ui::make<SampleScreen>();
    auto navigation = showInNavigation(root);
    ASSERT_NE(root->lostView(), nullptr);

    setOnline(true);
    // Every load adds it; the appearance right after removes it again.
    auto detail = ui::make<SampleScreen>("DetailScreen");
    // Loading without showing adds the strip even while online.
    detail->loadViewIfNeeded();
    EXPECT_NE(detail->lostView(), nullptr);
    push(navigation, detail);
    // Coming on screen online removes it.
    EXPECT_EQ(detail->lostView(), nullptr);

    ASSERT_TRUE(driver->tapBack());
    driver->pump();
    // The root appears again while online, so its strip is removed.
    EXPECT_EQ(root->lostView(), nullptr);
    EXPECT_FALSE(driver->exists(by::type<LostNetView>()));

    // Going offline shows it at the next appearance.
    setOnline(false);
    // A push and a pop make the root appear again while offline.
    push(navigation, ui::make<SampleScreen>("Again"));
    ASSERT_TRUE(driver->tapBack());
    driver->pump();
    ASSERT_NE(root->lostView(), nullptr);
    // At y 0 under the visible bar.
    EXPECT_EQ(root->lostView()->frame(), Rect(0, 0, 375, 44));
}

TEST_F(OfflineStripLifecycle, TheStripStaysInFrontOfARetryViewOverTheWholeScreen) {
    setOnline(false);
    auto screen = ui::make<SampleScreen>();
    showInNavigation(screen);
    // With no target view the retry view goes on the screen's own view, at full height.
    screen->startRefreshViewOpenWithView(nullptr, [] {});
    auto errorView = screen->errorView();
    ASSERT_NE(errorView, nullptr);
    EXPECT_EQ(errorView->superview(), screen->view());
    EXPECT_EQ(errorView->frame(), Rect(0, 0, 375, screen->view()->bounds().height()));
    // The offline strip is still the last subview.
    EXPECT_EQ(screen->view()->subviews().back(), screen->lostView());
}

// ---- Retry view ----------------------------------------------------------------------------------

class RetryView : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        screen = ui::make<SampleScreen>();
        showInNavigation(screen);
        table = ui::make<ui::View>();
        // 300 wide and 400 tall with touches off, so the checks can see the retry view's width and
        // touch handling.
        table->setFrame({0, 100, 300, 400});
        table->setUserInteractionEnabled(false);
        screen->view()->addSubview(table);
        other = ui::make<ui::View>();
        other->setFrame({0, 64, 375, 200});
        screen->view()->addSubview(other);
        driver->pump();
    }
    void TearDown() override {
        screen.reset();
        table.reset();
        other.reset();
        ShellTest::TearDown();
    }
    // Taps whatever shows NetErrorView's refresh title; the reason is streamed only on failure.
    void tapRetry() {
        auto outcome = driver->tap(by::text(NetErrorView::kRefreshTitle));
        ASSERT_TRUE(outcome) << outcome.reason();
    }

    std::shared_ptr<SampleScreen> screen;
    std::shared_ptr<ui::View> table;
    std::shared_ptr<ui::View> other;
    // Records which retry action has run.
    std::vector<std::string> ran;
};

TEST_F(RetryView, TwoFailuresInARowKeepTheFirstPlaceAndTheSecondAction) {
    screen->startRefreshViewOpenWithView(table, [this] { ran.push_back("first"); });
    auto errorView = screen->errorView();
    // A second failure while the first retry view is up: the view stays where the first call put
    // it, the action is replaced and toView records the latest view.
    screen->startRefreshViewOpenWithView(other, [this] { ran.push_back("second"); });
    driver->pump();

    ASSERT_EQ(screen->errorView(), errorView);
    EXPECT_EQ(errorView->superview(), table);
    // The screen's width, the first view's height, whatever the first view's own width.
    EXPECT_EQ(errorView->frame(), Rect(0, 0, 375, 400));
    // Touches on the target view are turned back on so that the retry view can be tapped.
    EXPECT_TRUE(table->isUserInteractionEnabled());
    EXPECT_EQ(errorView->alpha(), 1);
    EXPECT_EQ(errorView->backgroundColor(), UIColorMy::colorFormHexRGB("ecedf1"));
    EXPECT_EQ(screen->toView(), other);

    // Only the second action runs; the view is removed, faded to alpha 0 and the stored action
    // cleared.
    tapRetry();
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_EQ(screen->errorView(), nullptr);
    EXPECT_FALSE(screen->option());
    EXPECT_EQ(errorView->superview(), nullptr);
    EXPECT_EQ(errorView->alpha(), 0);
    EXPECT_FALSE(driver->exists(by::text(NetErrorView::kRefreshTitle)));
}

// A retry that fails in the same turn shows the retry view again, with its new action.
TEST_F(RetryView, ARetryThatFailsAtOnceShowsTheRetryViewAgain) {
    int attempts = 0;
    std::function<void()> load;
    std::weak_ptr<SampleScreen> weakScreen = screen;
    // Each retry calls load again, which at once reopens the retry view; the weak pointer keeps
    // the closure from owning the screen.
    load = [this, &attempts, &load, weakScreen] {
        ++attempts;
        if (auto s = weakScreen.lock()) s->startRefreshViewOpenWithView(table, [&load] { load(); });
    };
    load();
    driver->pump();
    ASSERT_NE(screen->errorView(), nullptr);

    // The first tap makes attempt 2, which opens a fresh retry view with the new action in the
    // same place.
    tapRetry();
    EXPECT_EQ(attempts, 2);
    ASSERT_NE(screen->errorView(), nullptr);
    EXPECT_EQ(screen->errorView()->superview(), table);
    EXPECT_EQ(screen->errorView()->alpha(), 1);
    EXPECT_TRUE(screen->option());
    EXPECT_TRUE(driver->exists(by::text(NetErrorView::kMessage)));

    tapRetry();
    EXPECT_EQ(attempts, 3);
    EXPECT_NE(screen->errorView(), nullptr);
    // Clears the stored action, whose closure refers to the local load, before load goes out of
    // scope.
    screen->setOption(nullptr);
}

TEST_F(RetryView, HiddenErrorViewsShowNothingButRecordTheView) {
    screen->setHasHideErrorView(true);
    screen->startRefreshViewOpenWithView(table, [this] { ran.push_back("dropped"); });
    EXPECT_EQ(screen->errorView(), nullptr);
    EXPECT_FALSE(screen->option());
    EXPECT_EQ(screen->toView(), table);
    // The table's touches stay off, because nothing turned them on.
    EXPECT_FALSE(table->isUserInteractionEnabled());
    EXPECT_FALSE(driver->exists(by::type<NetErrorView>()));
    EXPECT_TRUE(ran.empty());
}

TEST_F(RetryView, ARetryTurnsTheFakeViewsTouchesOffAndANilBlockStillRemovesTheView) {
    auto fake = ui::make<ui::View>();
    screen->view()->addSubview(fake);
    // Registered as the fake view; tapping retry turns its touches off.
    screen->setFakeView(fake);
    // A null block: the tap still removes the retry view.
    screen->startRefreshViewOpenWithView(nullptr, nullptr);
    driver->pump();
    ASSERT_NE(screen->errorView(), nullptr);
    EXPECT_EQ(screen->errorView()->superview(), screen->view());
    tapRetry();
    EXPECT_EQ(screen->errorView(), nullptr);
    EXPECT_FALSE(fake->isUserInteractionEnabled());
}

// ---- Double-tap guard ----------------------------------------------------------------------------

using DoubleTap = ShellTest;

TEST_F(DoubleTap, TapsWithinHalfASecondOpenOneScreen) {
    auto root = ui::make<SampleScreen>("ListScreen");
    auto navigation = showInNavigation(root);

    // The first tap opens a screen, making two controllers.
    ASSERT_TRUE(driver->tap(root->openButton));
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    ASSERT_TRUE(driver->tapBack());
    driver->pump();
    // Still within 0.5 s of the first tap: ignored.
    ASSERT_TRUE(driver->tap(root->openButton));
    // opened counts only the first tap.
    EXPECT_EQ(root->opened, 1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // The refused tap leaves a cell selected until the guard's 0.5 ticks have passed.
    EXPECT_TRUE(root->hasSelectedCell());

    // After 0.5 the selection is cleared and taps go through again.
    driver->advance(0.5);
    EXPECT_FALSE(root->hasSelectedCell());
    ASSERT_TRUE(driver->tap(root->openButton));
    EXPECT_EQ(root->opened, 2);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(DoubleTap, TheGuardsResetHoldsNoScreen) {
    std::weak_ptr<SampleScreen> watch;
    {
        auto screen = ui::make<SampleScreen>();
        watch = screen;
        // The first guarded tap runs and returns true; the second, within the window, is refused.
        EXPECT_TRUE(screen->guardedTap([] {}));
        EXPECT_FALSE(screen->guardedTap([] { ADD_FAILURE() << "a second tap ran"; }));
    }
    // The screen is freed although the guard's reset is still pending; advancing afterwards runs
    // that reset with no screen left.
    EXPECT_TRUE(watch.expired());
    driver->advance(0.5);
}

// ---- Tab bar -------------------------------------------------------------------------------------

using TabBarHiding = ShellTest;

TEST_F(TabBarHiding, ARootKeepsTheTabBarAndAPushedScreenHidesIt) {
    auto root = ui::make<SampleScreen>("HomeScreen");
    auto navigation = ui::make<PTSBaseNavigationController>(root);
    auto second = ui::make<PTSBaseNavigationController>(ui::make<SampleScreen>("ManageScreen"));
    auto tabs = ui::make<ui::TabBarController>();
    tabs->setViewControllers({navigation, second});
    // The app's own drawn bar over the system one.
    auto drawnBar = ui::make<ui::View>();
    tabs->tabBar()->addSubview(drawnBar);
    window->setRootViewController(tabs);
    driver->pump();

    // The base screen took the system buttons off the bar, and only them.
    EXPECT_TRUE(tabs->tabBar()->systemButtons().empty());
    ASSERT_EQ(tabs->tabBar()->subviews().size(), 1u);
    EXPECT_EQ(tabs->tabBar()->subviews()[0], drawnBar);
    EXPECT_TRUE(tabs->isTabBarShown());
    // The root keeps the bar; the pushed detail hides it.
    EXPECT_FALSE(root->hidesBottomBarWhenPushed());

    auto detail = ui::make<SampleScreen>("DetailScreen");
    push(navigation, detail);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    EXPECT_FALSE(tabs->isTabBarShown());

    ASSERT_TRUE(driver->tapBack());
    driver->pump();
    // Back at the root, the tab bar is shown again.
    EXPECT_TRUE(tabs->isTabBarShown());
}

// ---- Swipe guard ---------------------------------------------------------------------------------

// Dormant (no recogniser names a screen as its delegate), but built: one swipe may begin, the next
// only after a screen has appeared.
TEST_F(TabBarHiding, TheSwipeGuardLetsOneSwipeBeginPerAppearance) {
    auto root = ui::make<SampleScreen>();
    auto navigation = showInNavigation(root);
    auto pan = ui::make<ui::PanGestureRecognizer>();
    auto tap = ui::make<ui::TapGestureRecognizer>();
    // The first request lets the pan begin; the second is refused until a screen appears.
    EXPECT_EQ(root->gestureRecognizerShouldBegin(*pan), true);
    EXPECT_EQ(root->gestureRecognizerShouldBegin(*pan), false);
    // Answers false, yet records the pan as required to fail before the tap.
    EXPECT_EQ(root->gestureRecognizerShouldRequireFailureOf(*pan, *tap), false);
    ASSERT_EQ(tap->requiredToFail().size(), 1u);
    EXPECT_EQ(tap->requiredToFail()[0].lock(), pan);

    push(navigation, ui::make<SampleScreen>("DetailScreen"));
    ASSERT_TRUE(driver->tapBack());
    driver->pump();
    // After the root appears again, isPoping is false and the pan may begin once more.
    EXPECT_FALSE(root->isPoping());
    EXPECT_EQ(root->gestureRecognizerShouldBegin(*pan), true);
}

// ---- Push back button ----------------------------------------------------------------------------

using PushBack = ShellTest;

TEST_F(PushBack, TheWhiteBackButtonPopsTheScreen) {
    auto navigation = showInNavigation(ui::make<SampleScreen>());
    auto form = ui::make<SampleScreen>("FormScreen");
    push(navigation, form);
    // After the push, setupPushBack replaces the back button with a custom left button.
    form->setupPushBack();
    driver->pump();

    auto item = form->navigationItem()->leftBarButtonItem();
    ASSERT_NE(item, nullptr);
    auto button = std::dynamic_pointer_cast<ui::Button>(item->customView());
    ASSERT_NE(button, nullptr);
    // 60 by 30, the white arrow image, left aligned.
    EXPECT_EQ(button->frame().size, (platform::Size{60, 30}));
    EXPECT_EQ(button->imageNameForState(ui::ControlStates::Normal), "white_nav_back_btn");
    EXPECT_EQ(button->contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Left);
    // The system back button is no longer shown.
    EXPECT_FALSE(navigation->navigationBar()->isBackButtonShown());

    // Tapping the left item pops back to the root.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    driver->pump();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// ---- Freeing and observers -----------------------------------------------------------------------

class ObservingScreen : public SampleScreen {
public:
    ObservingScreen() : SampleScreen("ObservingScreen") {}
    void viewDidLoad() override {
        SampleScreen::viewDidLoad();
        // Two observers, one through a member function and one through a function object; each
        // increments heard.
        observe<ObservingScreen>("kLogoutNotification", &ObservingScreen::loggedOut);
        observe<ObservingScreen>("kLoginNotification",
                                 std::function<void(ObservingScreen&, const platform::Notification&)>(
                                     [](ObservingScreen& self, const platform::Notification&) { ++self.heard; }));
    }
    void loggedOut(const platform::Notification&) { ++heard; }
    int heard = 0;
};

using Freeing = ShellTest;

TEST_F(Freeing, APoppedScreenIsFreedItsObserversStopAndItSaysSo) {
    auto navigation = showInNavigation(ui::make<SampleScreen>());
    std::weak_ptr<ObservingScreen> watch;
    {
        auto screen = ui::make<ObservingScreen>();
        watch = screen;
        push(navigation, screen);
        platform::notifications().post("kLogoutNotification");
        platform::notifications().post("kLoginNotification");
        EXPECT_EQ(screen->heard, 2);
        // Both observers are counted on the screen.
        EXPECT_EQ(screen->observerCount(), 2u);
        // Failures and guards in flight hold nothing either.
        screen->startRefreshViewOpenWithView(nullptr, [] {});
        screen->guardedTap([] {});
        screen->setupPushBack();
    }
    // The white back button of the screen pops it.
    auto back = driver->tapBarItem(platform::testing::BarSide::Left);
    ASSERT_TRUE(back) << back.reason();
    // One tick to finish the pop and release the screen.
    driver->advance(1);
    EXPECT_TRUE(watch.expired());
    // Only the freed screen logs its class name; the root, still on the stack, logs nothing.
    EXPECT_TRUE(logContains("ObservingScreen已经销毁"));
    EXPECT_FALSE(logContains("SampleScreen已经销毁"));
    // Posting after the screen is gone reaches nothing.
    platform::notifications().post("kLogoutNotification");
    platform::notifications().post("kLoginNotification");
}

// ---- Application-wide looks ----------------------------------------------------------------------

using NavigationLooks = ShellTest;

TEST_F(NavigationLooks, SetOnceWithTheNavCaps) {
    auto& appearance = environment().get<ui::Appearance>();
    // Before any base navigation controller there is no background image.
    EXPECT_EQ(appearance.navigationBar.backgroundImage, nullptr);

    // The first creation sets the application-wide looks.
    auto first = ui::make<PTSBaseNavigationController>(ui::make<SampleScreen>());
    const auto& bar = appearance.navigationBar;
    ASSERT_NE(bar.backgroundImage, nullptr);
    EXPECT_EQ(bar.backgroundImage->name(), "nav");
    // 20 × 64 pt, stretched about its middle.
    EXPECT_EQ(bar.backgroundImage->capInsets().left, 10);
    EXPECT_EQ(bar.backgroundImage->capInsets().top, 32);
    EXPECT_EQ(bar.backgroundImage->capInsets().right, 9);
    EXPECT_EQ(bar.backgroundImage->capInsets().bottom, 31);
    ASSERT_NE(bar.shadowImage, nullptr);
    // The shadow image's pixel is transparent.
    EXPECT_FALSE(bar.shadowImage->pixels()->colorAt(0, 0).a > 0) << "the shadow image draws nothing";
    EXPECT_EQ(bar.tintColor, Color::white());
    EXPECT_EQ(bar.titleTextAttributes, (ui::TextAttributes{platform::Font::system(18), Color::white()}));
    EXPECT_EQ(appearance.barItem.titleAttributesFor(ui::ControlStates::Normal),
              (ui::TextAttributes{platform::Font::system(14), Color::white()}));
    EXPECT_EQ(appearance.barItem.tintColor, Color::white());
    // The first controller's bar uses that same image.
    EXPECT_EQ(first->navigationBar()->backgroundImage(), bar.backgroundImage);

    // A later controller does not set them again.
    appearance.navigationBar.tintColor = Color::black();
    appearance.barItem.titleTextAttributes.clear();
    auto second = ui::make<PTSBaseNavigationController>();
    EXPECT_EQ(appearance.navigationBar.tintColor, Color::black());
    EXPECT_TRUE(appearance.barItem.titleTextAttributes.empty());
}

// A fresh environment sets them again (the once-guard lives in the environment).
TEST_F(NavigationLooks, AFreshEnvironmentSetsThemAgain) {
    // Made and released only so that the once-guard is used before the restart.
    auto first = ui::make<PTSBaseNavigationController>();
    first.reset();
    // The driver and window are released before the restart so they hold nothing from the old
    // environment.
    driver.reset();
    window.reset();
    restartEnvironment();
    // Collects diagnostics in the new environment, as the fixture does.
    environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
    // The looks start empty in the new environment.
    EXPECT_EQ(environment().get<ui::Appearance>().navigationBar.backgroundImage, nullptr);
    auto again = ui::make<PTSBaseNavigationController>();
    EXPECT_NE(environment().get<ui::Appearance>().navigationBar.backgroundImage, nullptr);
}

}  // namespace
}  // namespace shelltest
