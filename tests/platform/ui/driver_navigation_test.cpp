// Bars, stacks, tabs, presented screens and modal panels through the driver, and what it reads back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/base/log.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"

namespace drivertest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The name becomes the screen's className, which the dump prints, and the title appears next to it
// in quotes.
std::shared_ptr<PlainScreen> titled(const std::string& name, const std::string& title) {
    auto screen = ui::make<PlainScreen>(name);
    screen->setTitle(title);
    return screen;
}

class DriverNavigationTest : public DriverTest {
protected:
    // Each test starts with HomeScreen "首页" as the only screen on a navigation stack at the
    // window's root.
    void SetUp() override {
        DriverTest::SetUp();
        home = titled("HomeScreen", "首页");
        navigation = ui::make<ui::NavigationController>(home);
        window->setRootViewController(navigation);
        driver->pump();
    }

    // The screen is pushed with animation and then pumped, so it is on top before the test goes
    // on.
    std::shared_ptr<PlainScreen> push(const std::string& name, const std::string& title) {
        auto screen = titled(name, title);
        navigation->pushViewController(screen, true);
        driver->pump();
        return screen;
    }

    std::shared_ptr<PlainScreen> home;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(DriverNavigationTest, BarItemsByTitleOrSideWithDisabledOnesRefused) {
    auto detail = push("DetailScreen", "详情");
    std::vector<std::string> pressed;
    // Each action records its title, so the order of taps can be checked.
    auto save = ui::BarItem::withTitle("保存", ui::BarItem::Style::Done, [&](ui::BarItem&) { pressed.push_back("保存"); });
    auto share = ui::BarItem::withTitle("分享", ui::BarItem::Style::Plain, [&](ui::BarItem&) { pressed.push_back("分享"); });
    // The right items are save then share, so index 0 on the right side is "保存".
    detail->navigationItem()->setRightBarButtonItems({save, share});
    driver->pump();

    ASSERT_TRUE(driver->tapBarItem("分享"));
    // Right side, index 0 presses save, so pressed becomes "分享" and then "保存".
    ASSERT_TRUE(driver->tapBarItem(pt::BarSide::Right, 0));
    EXPECT_THAT(pressed, ElementsAre("分享", "保存"));
    save->setEnabled(false);
    driver->pump();
    EXPECT_EQ(driver->tapBarItem("保存").refusal(), Refusal::Disabled);
    // The detail screen has no left items, so the left side has nothing at index 0.
    EXPECT_EQ(driver->tapBarItem(pt::BarSide::Left, 0).refusal(), Refusal::Unavailable);
    EXPECT_EQ(driver->tapBarItem("编辑").refusal(), Refusal::NotFound);
    // The dump shows the back button with the title of the screen below, the top screen's title,
    // and the right items, with disabled ones marked.
    EXPECT_THAT(driver->render(),
                HasSubstr("navigation bar: back \"首页\" title \"详情\" right [\"保存\" disabled, \"分享\"]"));

    // A left item replaces the back button: tapBack has nothing to tap.
    detail->navigationItem()->setLeftBarButtonItem(ui::BarItem::withTitle("取消"));
    driver->pump();
    EXPECT_EQ(driver->tapBack().refusal(), Refusal::Unavailable);
    // The refused tapBack left both screens on the stack.
    EXPECT_EQ(driver->navigationStack().size(), 2u);
}

TEST_F(DriverNavigationTest, BarHiddenByTheTopScreenShowsAsHiddenAndOffersNoBack) {
    auto full = titled("GalleryScreen", "图片");
    full->setPrefersNavigationBarHidden(true);
    navigation->pushViewController(full, true);
    driver->pump();
    // With the bar hidden the dump shows "navigation bar: hidden" and no bar items.
    EXPECT_EQ(driver->render(),
              "status bar: default\n"
              "navigation bar: hidden\n"
              "GalleryScreen \"图片\"\n");
    EXPECT_EQ(driver->tapBack().refusal(), Refusal::Unavailable);
    // The full-screen swipe still goes back.
    ASSERT_TRUE(driver->swipeBack());
    EXPECT_EQ(driver->topScreen(), home);
}

TEST_F(DriverNavigationTest, SwipeBackPopsWhenAScreenLiesBelowAndNotPastAnAlert) {
    // Only the home screen is on the stack, so there is nothing to swipe back to.
    EXPECT_EQ(driver->swipeBack().refusal(), Refusal::Unavailable);
    push("DetailScreen", "详情");
    ui::Alert::make("提示", "网络错误", {}, "好")->show();
    auto blocked = driver->swipeBack();
    // The showing alert blocks the swipe, and the stack stays at two screens.
    EXPECT_EQ(blocked.refusal(), Refusal::Blocked);
    EXPECT_EQ(driver->navigationStack().size(), 2u);
    // Pressing the alert's button 0 lets the next swipe through.
    ASSERT_TRUE(driver->pressAlertButton(0));
    ASSERT_TRUE(driver->swipeBack());
    // After the swipe only the home screen remains.
    EXPECT_EQ(driver->navigationStack(), (std::vector<pt::ScreenInfo>{{"HomeScreen", "首页"}}));
}

TEST_F(DriverNavigationTest, AScreenThatTurnsTheSwipeOffIsNotSwipedAwayButTheOneBelowIs) {
    push("DetailScreen", "详情");
    auto locked = titled("LockedScreen", "锁定");
    locked->setAllowsBackSwipe(false);
    navigation->pushViewController(locked, true);
    driver->pump();
    // The navigation controller refuses on its own, and the driver reports this as Refused rather
    // than Unavailable.
    EXPECT_FALSE(navigation->canSwipeBack());
    EXPECT_FALSE(navigation->swipeBack());
    EXPECT_EQ(driver->swipeBack().refusal(), Refusal::Refused);
    EXPECT_EQ(driver->topScreen(), locked);
    // Its own back button still pops; then the screen below may be swiped again.
    navigation->popViewController(false);
    driver->pump();
    EXPECT_TRUE(navigation->canSwipeBack());
    ASSERT_TRUE(driver->swipeBack());
    EXPECT_EQ(driver->topScreen(), home);
}

TEST_F(DriverNavigationTest, PresentedScreenIsOnTopAndTheDumpShowsIt) {
    auto sheet = titled("PickerScreen", "选择城市");
    auto modal = ui::make<ui::NavigationController>(sheet);
    home->present(modal, true);
    driver->pump();
    // The presented screen is the navigation controller, while topScreen is the screen on top of
    // its stack.
    EXPECT_EQ(driver->presentedScreen(), modal);
    EXPECT_EQ(driver->topScreen(), sheet);
    // The stack read back is the presented controller's stack, not the home stack beneath it.
    EXPECT_EQ(driver->navigationStack(), (std::vector<pt::ScreenInfo>{{"PickerScreen", "选择城市"}}));
    auto label = ui::make<ui::Label>(Rect{20, 100, 200, 30});
    label->setText("北京");
    sheet->view()->addSubview(label);
    // The label was added after the last pump and still appears, so the dump reflects views added
    // since then.
    EXPECT_EQ(driver->render(),
              "status bar: default\n"
              "navigation bar: title \"选择城市\"\n"
              "PickerScreen \"选择城市\"\n"
              "  Label \"北京\"\n");
}

TEST_F(DriverNavigationTest, ActionSheetButtonsByTitleAndIndex) {
    struct Sheet : ui::ActionSheetDelegate {
        std::vector<int> clicked;
        void actionSheetClicked(ui::ActionSheet&, int index) override { clicked.push_back(index); }
    };
    auto delegate = std::make_shared<Sheet>();
    // The dump lists "删除" first, then the other titles, then "取消"; the test expects a tap on "拍照"
    // to report index 1.
    ui::ActionSheet::make("更换头像", delegate, "取消", "删除", {"拍照", "从相册选择"})->showInView(home->view());
    ASSERT_NE(driver->currentSheet(), nullptr);
    EXPECT_THAT(driver->render(),
                HasSubstr("action sheet \"更换头像\" buttons: \"删除\" | \"拍照\" | \"从相册选择\" | \"取消\""));
    auto missing = driver->pressAlertButton("录像");
    EXPECT_EQ(missing.refusal(), Refusal::NotFound);
    EXPECT_THAT(missing.reason(), HasSubstr("\"从相册选择\""));
    // A failed find mentions the sheet that covers the screen, along with its buttons.
    EXPECT_THAT(driver->find(by::text("录像")).reason(), HasSubstr("over it action sheet \"更换头像\" with buttons"));
    // A tap on a title of the sheet presses it.
    ASSERT_TRUE(driver->tap(by::text("拍照")));
    // Pressing a button dismisses the sheet, so a later pressAlertButton has nothing to press.
    EXPECT_EQ(driver->currentSheet(), nullptr);
    EXPECT_EQ(driver->pressAlertButton(0).refusal(), Refusal::Unavailable);
    EXPECT_THAT(delegate->clicked, ElementsAre(1));
}

TEST_F(DriverNavigationTest, ReadsUrlsStatusBarHudAndTimeOutDumps) {
    auto& app = environment().get<ui::Application>();
    app.openURL("tel:4000000000");
    app.setStatusBarStyle(ui::StatusBarStyle::LightContent);
    // The driver reads back each URL the application was asked to open.
    EXPECT_THAT(driver->openedURLs(), ElementsAre("tel:4000000000"));
    EXPECT_EQ(driver->statusBarStyle(), ui::StatusBarStyle::LightContent);

    driver->hud().showStatus("正在提交", ui::ProgressHUD::Mask::Clear);
    std::string dump = driver->render();
    EXPECT_THAT(dump, HasSubstr("status bar: light\n"));
    // The HUD's status text and mask both show in the dump.
    EXPECT_THAT(dump, HasSubstr("HUD: status \"正在提交\" mask clear\n"));

    // A wait that cannot succeed gives up at its real deadline with the screen in the log.
    EXPECT_FALSE(driver->waitFor([] { return false; }, 0.02));
    // Nothing changed after the timeout, so the dump saved at the deadline equals a fresh render.
    EXPECT_EQ(driver->lastTimeoutDump(), driver->render());
    // The timeout also wrote the dump to the log, HUD line included.
    EXPECT_TRUE(logContains("HUD: status \"正在提交\""));
    driver->hud().dismiss();
    // The history keeps one entry for the single status that was shown, even after it is
    // dismissed.
    EXPECT_EQ(driver->hud().history().size(), 1u);
}

class DriverTabTest : public DriverTest {
protected:
    // Two tabs, each a navigation stack with one titled screen; the dump later shows the home tab
    // selected before any tap.
    void SetUp() override {
        DriverTest::SetUp();
        home = titled("HomeScreen", "首页");
        orders = titled("OrdersScreen", "订单");
        homeStack = ui::make<ui::NavigationController>(home);
        homeStack->setTabBarItem(std::make_shared<ui::TabItem>("首页", nullptr, nullptr));
        auto ordersStack = ui::make<ui::NavigationController>(orders);
        ordersStack->setTabBarItem(std::make_shared<ui::TabItem>("订单", nullptr, nullptr));
        tabs = ui::make<ui::TabBarController>();
        tabs->setViewControllers({homeStack, ordersStack});
        window->setRootViewController(tabs);
        driver->pump();
    }

    std::shared_ptr<PlainScreen> home;
    std::shared_ptr<PlainScreen> orders;
    std::shared_ptr<ui::NavigationController> homeStack;
    std::shared_ptr<ui::TabBarController> tabs;
};

TEST_F(DriverTabTest, TabsAreSelectedThroughTheirButtonsAndShowInTheDump) {
    // A badge on the second tab's item shows in the dump as badge "3".
    tabs->viewControllers()[1]->tabBarItem()->setBadgeValue("3");
    ASSERT_TRUE(driver->selectTab("订单"));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(driver->topScreen(), orders);
    EXPECT_EQ(driver->render(),
              "status bar: default\n"
              "navigation bar: title \"订单\"\n"
              "OrdersScreen \"订单\"\n"
              "tab bar: \"首页\" | \"订单\" selected badge \"3\"\n");
    EXPECT_EQ(driver->selectTab("我的").refusal(), Refusal::NotFound);
    // With only two tabs, index 2 does not exist.
    EXPECT_EQ(driver->selectTab(2).refusal(), Refusal::Unavailable);
}

TEST_F(DriverTabTest, HidingPushHidesTheTabBarAndRemovedTabButtonsAreNotTapped) {
    auto detail = titled("DetailScreen", "详情");
    detail->setHidesBottomBarWhenPushed(true);
    homeStack->pushViewController(detail, true);
    driver->pump();
    EXPECT_THAT(driver->render(), HasSubstr("tab bar: hidden\n"));
    // While the pushed screen hides the bar, tab selection is refused as Hidden.
    EXPECT_EQ(driver->selectTab(1).refusal(), Refusal::Hidden);
    ASSERT_TRUE(driver->tapBack());
    // Going back shows the tab bar again, with the home tab still selected.
    EXPECT_THAT(driver->render(), HasSubstr("tab bar: \"首页\" selected | \"订单\"\n"));

    tabs->tabBar()->systemButton(1)->removeFromSuperview();
    auto refused = driver->selectTab(1);
    EXPECT_EQ(refused.refusal(), Refusal::Unavailable);
    // The refusal explains that the button was replaced, and the selection stays at tab 0.
    EXPECT_THAT(refused.reason(), HasSubstr("replaced"));
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // Removed for good: badge changes, tab switches and layout never put it back.
    tabs->viewControllers()[1]->tabBarItem()->setBadgeValue("1");
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(0);
    driver->pump();
    EXPECT_EQ(driver->selectTab(1).refusal(), Refusal::Unavailable);
    // Tab 0's button is still in place, so selecting it works.
    ASSERT_TRUE(driver->selectTab(0));
}

}  // namespace
}  // namespace drivertest
