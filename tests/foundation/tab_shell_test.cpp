/*
 * Drives the shop's tab shell through a visible key window and the test driver. Construction must
 * build the drawn bar and four navigation-wrapped root screens before the tap completion exists.
 * The tests then check how the drawn buttons look and react to touches, how badges follow their
 * tab items, and which taps reload the home and overview tabs. The registry tests show that
 * screens are made by name, that tryMake answers null where no screen comes out, and that named
 * inputs reach a screen only through its registration's receiver, with aborts naming the root or
 * input at fault.
 */
#include <optional>
#include <string>

#include "foundation/helpers/color_helpers.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/base/settings.h"
#include "platform/services/web_engine.h"
#include "platform/services/web_engine_scripted.h"
#include "platform/testing/renderer.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/tab_bar.h"
#include "service_api/app_config.h"
#include "support/golden.h"
#include "tab_shell_fixture.h"

namespace tabshelltest {
namespace {

// Records what stands when the tabs are set up.
class RecordingShell : public ShopTabBarController {
public:
    std::string className() const override { return "RecordingShell"; }
    // Runs during construction (the test reads the flags right after make), so the three captures
    // show what stands before the base class builds the tabs.
    void setupRootController() override {
        drawnBarExisted = tabBarView() != nullptr;
        tapsOpen = openItemClick();
        completionSet = static_cast<bool>(clickCompleted());
        ShopTabBarController::setupRootController();
    }
    // completionSet starts true so that the false the test expects can only come from the capture
    // in setupRootController.
    bool drawnBarExisted = false, tapsOpen = false, completionSet = true;
};

class ShopTabBarTest : public TabShellTest {
protected:
    // Every test gets a visible key window and a driver, made after the fixture's registrations.
    void SetUp() override {
        TabShellTest::SetUp();
        makeWindow();
    }
    // Making the shell the window root and pumping once lets its layout and appearance run before
    // any test touches the bar.
    std::shared_ptr<ShopTabBarController> showShell() {
        auto shell = ShopTabBarController::create();
        window->setRootViewController(shell);
        driver->pump();
        return shell;
    }
    // Buttons come from the drawn bar, not the system tab bar; at() throws for an index outside
    // the four buttons.
    std::shared_ptr<PTSTabBarButton> button(const ShopTabBarController& shell, int index) {
        return shell.tabBarView()->btnArray().at(static_cast<std::size_t>(index));
    }
};

// No window is needed: setupRootController already runs inside make, before the shell is shown
// anywhere.
TEST_F(ShopTabBarTest, DrawnBarComesBeforeTheTabsAndTheCompletionAfterThem) {
    auto shell = ui::make<RecordingShell>();
    EXPECT_TRUE(shell->drawnBarExisted);
    EXPECT_TRUE(shell->tapsOpen);
    EXPECT_FALSE(shell->completionSet);
    EXPECT_TRUE(shell->clickCompleted());

    auto bar = shell->tabBarView();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), shell->tabBar());
    ASSERT_EQ(bar->btnArray().size(), 4u);
    EXPECT_EQ(bar->selectedBtn(), bar->btnArray()[0]);
    EXPECT_EQ(shell->selectedIndex(), 0);
    // Selecting tab 0 during set-up ran no completion.
    ASSERT_EQ(homes.size(), 1u);
    EXPECT_EQ(homes[0]->loads, 0);

    std::vector<std::string> titles, roots;
    // Each tab's root is the first screen of its navigation controller; tab 2's root is checked by
    // the overview tests instead.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bar->btnArray()[i]->tag(), static_cast<int>(i));
        titles.push_back(bar->btnArray()[i]->titleForState(ui::ControlStates::Normal).value_or(""));
        // The cast must succeed for every tab, so each root is wrapped in a
        // PTSBaseNavigationController.
        auto navigation = std::dynamic_pointer_cast<PTSBaseNavigationController>(shell->viewControllers()[i]);
        ASSERT_TRUE(navigation);
        roots.push_back(navigation->viewControllers().front()->className());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"首页", "统计", "经营概况", "管理"}));
    EXPECT_EQ(roots[0], "HomeViewController");
    EXPECT_EQ(roots[1], "StatisticsViewController");
    EXPECT_EQ(roots[3], "ManageViewController");
}

// Each button's images and title colours by state: what a selection switches between.
TEST_F(ShopTabBarTest, ButtonsImagesAndColoursByState) {
    auto shell = showShell();
    // Indexed by button tag: home, statistics, overview, manage, the order the first test checks.
    const char* normal[] = {"Home", "统计2", "money", "Folders"};
    const char* selected[] = {"Home_pre", "统计", "money_pre", "Folders_pre"};
    for (int i = 0; i < 4; ++i) {
        auto b = button(*shell, i);
        EXPECT_EQ(b->imageNameForState(ui::ControlStates::Normal), normal[i]);
        EXPECT_EQ(b->imageNameForState(ui::ControlStates::Selected), selected[i]);
        // Only the normal image is checked for presence in the bundle; the selected one is checked
        // by name only.
        EXPECT_TRUE(b->imageForState(ui::ControlStates::Normal)) << normal[i] << " is in the bundle";
        EXPECT_EQ(b->titleColorForState(ui::ControlStates::Normal), UIColorMy::colorFormHexRGB("666666"));
        EXPECT_EQ(b->titleColorForState(ui::ControlStates::Selected), UIColorMy::colorFormHexRGB("ff5252"));
    }
}

// The drawn bar on a 375-point screen with the home tab selected: its place, line, buttons and colours.
TEST_F(ShopTabBarTest, TheDrawnBarLooks) {
    auto shell = showShell();
    auto bar = shell->tabBarView();
    EXPECT_TRUE(testsupport::matchesGolden(platform::testing::renderView(bar, testsupport::kStyled)));
    auto b = button(*shell, 0);
    // With four buttons on 375 points each is 93.75 wide; the 35-wide image is centred, so x =
    // (93.75 − 35) / 2 = 29.375, and the title band starting at y 27 overlaps the 30-point image
    // by 3.
    EXPECT_EQ(b->imageRectForContentRect(Rect(0, 0, 93.75, 48.9)), Rect((93.75 - 35) / 2, 0, 35, 30));
    EXPECT_EQ(b->titleRectForContentRect(Rect(0, 0, 93.75, 48.9)), Rect(0, 27, 93.75, 20));
    // Each tab's bar sits at y 20; the system's own tab buttons are gone, the drawn bar stays.
    for (auto& tab : shell->viewControllers()) {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(tab);
        EXPECT_EQ(navigation->navigationBar()->frame().y(), 20);
    }
    // Both the view tree and the bar's own list of system buttons are checked.
    for (auto& v : shell->tabBar()->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<ui::TabBarButton>(v));
    EXPECT_TRUE(shell->tabBar()->systemButtons().empty());
    EXPECT_EQ(bar->superview(), shell->tabBar());
}

// Selection happens on touch-down, before release; the pressed button shows no highlight, and
// release keeps the selection.
TEST_F(ShopTabBarTest, TabsSwitchOnTouchDown) {
    auto shell = showShell();
    ASSERT_TRUE(driver->touchDown(button(*shell, 3)));
    EXPECT_EQ(shell->selectedIndex(), 3);
    EXPECT_TRUE(button(*shell, 3)->isSelected());
    EXPECT_FALSE(button(*shell, 0)->isSelected());
    EXPECT_FALSE(button(*shell, 3)->isHighlighted());
    ASSERT_TRUE(driver->release());
    EXPECT_EQ(shell->selectedIndex(), 3);
    EXPECT_EQ(shell->tabBarView()->selectedBtn(), button(*shell, 3));
}

// Only tab 0's screen is a CountingHome implementing HomeDataLoading, so taps on tabs 1 and 3,
// repeated or not, leave the count at 2.
TEST_F(ShopTabBarTest, OnlyTheHomeTabReloadsOnATap) {
    auto shell = showShell();
    auto& home = *homes.at(0);
    ASSERT_TRUE(driver->tap(button(*shell, 0)));  // already selected: the same road
    EXPECT_EQ(home.loads, 1);
    ASSERT_TRUE(driver->tap(button(*shell, 0)));
    EXPECT_EQ(home.loads, 2);
    ASSERT_TRUE(driver->tap(button(*shell, 1)));
    ASSERT_TRUE(driver->tap(button(*shell, 3)));
    ASSERT_TRUE(driver->tap(button(*shell, 3)));
    EXPECT_EQ(home.loads, 2);
    // Coming back to home from another tab also reloads, not only tapping it while selected.
    ASSERT_TRUE(driver->tap(button(*shell, 0)));
    EXPECT_EQ(home.loads, 3);
    EXPECT_EQ(shell->selectedIndex(), 0);
}

TEST_F(ShopTabBarTest, BadgeFollowsItsTabItem) {
    auto shell = showShell();
    auto item = shell->viewControllers()[1]->tabBarItem();
    auto badge = button(*shell, 1)->badge();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isHidden());  // hidden until set
    EXPECT_FALSE(badge->isUserInteractionEnabled());
    struct Case {
        std::optional<std::string> value;
        std::optional<std::string> shown;  // nullopt: hidden
    };
    // A value shows only when it reads as a non-zero number: nil, empty, "0" and "abc" hide the
    // badge, anything over 99 shows "99", and negative numbers show as given.
    const Case cases[] = {{std::nullopt, std::nullopt}, {"", std::nullopt},  {"0", std::nullopt},
                          {"abc", std::nullopt},        {"5", "5"},          {"98", "98"},
                          {"99", "99"},                 {"150", "99"},       {"-3", "-3"}};
    for (const auto& c : cases) {
        item->setBadgeValue(c.value);
        SCOPED_TRACE(c.value.value_or("nil"));
        // The badge keeps the raw value even when it is hidden.
        EXPECT_EQ(badge->badgeValue(), c.value);
        EXPECT_EQ(badge->isHidden(), !c.shown.has_value());
        if (c.shown) {
            EXPECT_EQ(badge->currentTitle(), c.shown);
        }
        // The frame stays fixed whatever the text: 18 by 18, 5 points in from the button's right
        // and top, so x = 93.75 − 18 − 5 = 70.75.
        EXPECT_TRUE(nearRect(badge->frame(), Rect(93.75 - 18 - 5, 5, 18, 18)));
    }
    EXPECT_EQ(badge->backgroundImageNameForState(ui::ControlStates::Normal), "point_red");
}

// The button observes its item; after the block destroys the button, a change on the still-living
// item must reach nothing.
TEST_F(ShopTabBarTest, BadgeObserverEndsWithItsButton) {
    auto item = std::make_shared<ui::TabItem>();
    {
        auto b = ui::make<PTSTabBarButton>();
        b->setItem(item);
        item->setBadgeValue(std::string("5"));
        EXPECT_FALSE(b->badge()->isHidden());
    }
    item->setBadgeValue(std::string("6"));  // nobody listens, nothing breaks
    SUCCEED();
}

// Pushing onto tab 0 hides the system tab bar that holds the drawn bar, so the driver's tap on a
// button reports false until the pop shows the bar again.
TEST_F(ShopTabBarTest, PushedScreensHideTheBar) {
    auto shell = showShell();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(shell->viewControllers()[0]);
    navigation->pushViewController(ui::make<RootScreen>("DetailScreen"), true);
    driver->pump();
    EXPECT_TRUE(shell->tabBar()->isHidden());
    EXPECT_FALSE(driver->tap(button(*shell, 1)));
    navigation->popViewController(true);
    driver->pump();
    EXPECT_FALSE(shell->tabBar()->isHidden());
    EXPECT_TRUE(driver->tap(button(*shell, 1)));
}

// The fixture's homes list keeps the home screen alive, so it is cleared before the last pump; the
// weak pointer expiring shows nothing else holds the shell after the root changes.
TEST_F(ShopTabBarTest, ShellIsFreedWithTheWindowRoot) {
    std::weak_ptr<ShopTabBarController> weak;
    {
        auto shell = showShell();
        weak = shell;
        window->setRootViewController(ui::make<RootScreen>("Other"));
        driver->pump();
    }
    homes.clear();
    driver->pump();
    EXPECT_TRUE(weak.expired());
}

// Tab 2's root is a CompanyStateViewController set up as a base page with the hidden flag on and
// the business page on the configured h5 host, with no query part in the URL.
TEST_F(ShopTabBarTest, OverviewTabIsTheBusinessPageWithoutAShopId) {
    auto shell = showShell();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(shell->viewControllers()[2]);
    auto overview = std::dynamic_pointer_cast<CompanyStateViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->subTitleStr(), "经营状况");
    EXPECT_TRUE(overview->isBase());
    EXPECT_TRUE(overview->ishiden());
    EXPECT_EQ(overview->requestURLstr(), foundation::config().h5Host() + "/morvenlife/html/business.html");
}

TEST_F(ShopTabBarTest, OverviewTabReloadsOnlyOnceItsFirstLoadHasEnded) {
    // The scripted engine is chosen by setting before the shell is made, so the overview page
    // loads through it and its log can be counted.
    environment().settings().set(platform::services::kWebEngineSetting, "scripted");
    auto& engine = environment().get<platform::services::ScriptedWebEngine>();
    // Counts the log lines that record a loadRequest.
    auto loads = [&] {
        int n = 0;
        for (auto& line : engine.log()) n += line.find(" loadRequest ") != std::string::npos;
        return n;
    };
    auto shell = showShell();
    ASSERT_TRUE(driver->tap(button(*shell, 2)));
    ASSERT_EQ(loads(), 1);
    ASSERT_TRUE(driver->tap(button(*shell, 2)));  // still loading: nothing
    EXPECT_EQ(loads(), 1);
    auto pending = engine.pendingLoads();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].url, foundation::config().h5Host() + "/morvenlife/html/business.html");
    // Finishing the only pending load ends the first load; after a pump the next tap on tab 2
    // loads again.
    engine.finish(pending[0].id, std::string("经营概况"));
    driver->pump();
    ASSERT_TRUE(driver->tap(button(*shell, 2)));
    EXPECT_EQ(loads(), 2);
    // Taps on other tabs never load the overview page.
    ASSERT_TRUE(driver->tap(button(*shell, 1)));
    ASSERT_TRUE(driver->tap(button(*shell, 3)));
    EXPECT_EQ(loads(), 2);
}

// The lookup for screens that may not be there yet answers null instead of aborting.
TEST_F(ShopTabBarTest, TryMakeAnswersNullForWhatNobodyMade) {
    auto& registry = foundation::screenRegistry();
    EXPECT_EQ(registry.tryMake("NoSuchViewController"), nullptr);
    // A factory that returns null counts the same as no factory.
    registry.add("EmptyFactory", [] { return std::shared_ptr<ShopBaseViewController>(); });
    EXPECT_EQ(registry.tryMake("EmptyFactory"), nullptr);
    // Adding under a name already registered replaces its factory.
    registry.add("EmptyFactory", [] { return platform::ui::make<ShopBaseViewController>(); });
    auto made = registry.tryMake("EmptyFactory");
    ASSERT_TRUE(made);
    EXPECT_NE(made, registry.tryMake("EmptyFactory"));  // a new screen each time
}

// A screen of a layer above, opened from below with inputs handed over by name: its registration's
// receiver sets them on the screen the factory made.
class InputScreen : public ShopBaseViewController {
public:
    std::optional<std::string> shopType;
    bool isPresent = false;
};

// Registered only with InputScreen's factory, so the static_cast relies on the registry calling it
// for screens that factory made. An absent shop type becomes "none" and an absent flag false, but
// with no input at all the receiver does not run and shopType stays nullopt.
void receiveInputs(ShopBaseViewController& screen, const foundation::ScreenInput& input) {
    auto& made = static_cast<InputScreen&>(screen);
    made.shopType = foundation::inputValue<std::optional<std::string>>(input, foundation::kShopTypeInput).value_or("none");
    made.isPresent = foundation::inputValue<bool>(input, foundation::kIsPresentInput).value_or(false);
}

TEST_F(ShopTabBarTest, InputsHandedOverByNameReachTheScreen) {
    auto& registry = foundation::screenRegistry();
    registry.add("InputScreen", [] { return platform::ui::make<InputScreen>(); }, receiveInputs);
    auto given = std::dynamic_pointer_cast<InputScreen>(foundation::makeScreen(
        "InputScreen", {{foundation::kShopTypeInput, std::optional<std::string>("1")}, {foundation::kIsPresentInput, true}}));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->shopType, "1");
    EXPECT_TRUE(given->isPresent);
    auto plain = std::dynamic_pointer_cast<InputScreen>(foundation::makeScreen("InputScreen"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->shopType, std::nullopt) << "no input: the receiver does not run";
}

using ShopTabBarDeathTest = ShopTabBarTest;

TEST_F(ShopTabBarDeathTest, AMissingRootScreenAbortsWithItsName) {
    // The threadsafe style re-runs the test binary for the dying statement instead of forking the
    // current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A null factory for the manage root makes create abort, and the message must name
    // ManageViewController.
    foundation::screenRegistry().add(foundation::kManageScreen, nullptr);
    EXPECT_DEATH(ShopTabBarController::create(), "ManageViewController");
}

TEST_F(ShopTabBarDeathTest, AnInputNobodyReceivesOrOfAnotherTypeAbortsWithItsName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto& registry = foundation::screenRegistry();
    registry.add("PlainScreen", [] { return platform::ui::make<ShopBaseViewController>(); });
    registry.add("InputScreen", [] { return platform::ui::make<InputScreen>(); }, receiveInputs);
    // PlainScreen has no receiver, so any input makes the call abort with the screen's name.
    EXPECT_DEATH(foundation::makeScreen("PlainScreen", {{foundation::kIsPresentInput, true}}), "PlainScreen");
    // Text handed in for an input the receiver reads as bool aborts with the field's name.
    EXPECT_DEATH(foundation::makeScreen("InputScreen", {{foundation::kIsPresentInput, std::string("yes")}}), "isPresent");
}

}  // namespace
}  // namespace tabshelltest
