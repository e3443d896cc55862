/*
 * Drives the shop's tab shell, built with its real root screens, against a fake server that
 * answers every request with an empty success. The tests check which screen roots each tab, what
 * the home's title bar shows for the stored merchant, and when the home reloads its figures. They
 * also cover the log-in guard on the signed-out bar, where the offline strip sits and that the
 * home is freed with the shell. SetUp must run before showShell, which builds the shell, makes it
 * the window's root and pumps the driver. tabRoot and home then read the bottom of each tab's
 * navigation stack.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/login_view_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "operations/home_view_controller.h"
#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/data/defaults.h"
#include "platform/net/reachability.h"
#include "platform/base/settings.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "support/fake_server.h"
#include "platform/testing/driver.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/screen_fixture.h"
#include "support/signed_in.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;

// The tab shell over the real stand-ins.
class StandInsTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        operations::registerScreens();
        // The first figures load of a launch shows a touch-blocking status; these checks start after it.
        platform::defaults().setFlag(foundation::kFirstLogin, true);
        // Every request is answered with an empty success, so the screen shows the same at every run.
        server.setFallback(testsupport::Answer::json(R"({"result":"000","desc":"成功"})"));
        // Pointing the service host at the fake server sends every request of the shell to it,
        // where the fallback reply answers it.
        environment().settings().set(foundation::kServiceHostSetting, server.baseUrl());
    }
    // Drops the fixture's own hold on the shell when the base fixture asks for held objects to be
    // let go.
    void releaseHeld() override { shell.reset(); }
    // Flips the shared reachability status between WiFi and not reachable; the offline strip and
    // the offline golden depend on it.
    void setOnline(bool online) {
        environment().get<platform::Reachability>().setStatus(online ? platform::Reachability::ReachableViaWiFi
                                                                      : platform::Reachability::NotReachable);
    }
    void showShell() {
        shell = ShopTabBarController::create();
        window->setRootViewController(shell);
        driver->pump();
    }
    // Each tab holds a navigation controller, and the front of its stack is the tab's root even
    // while other screens are pushed over it; at() throws for a tab index past the last.
    std::shared_ptr<ui::ViewController> tabRoot(int index) {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(shell->viewControllers().at(index));
        return navigation->viewControllers().front();
    }
    // Null when tab 0's root is not a HomeViewController.
    std::shared_ptr<HomeViewController> home() { return std::dynamic_pointer_cast<HomeViewController>(tabRoot(0)); }

    testsupport::FakeServer server;
    std::shared_ptr<ShopTabBarController> shell;
};

// Tab 2 is left out of these checks.
TEST_F(StandInsTest, RootScreensOfTheShell) {
    showShell();
    EXPECT_EQ(tabRoot(0)->className(), "HomeViewController");
    EXPECT_EQ(tabRoot(1)->className(), "StatisticsViewController");
    EXPECT_EQ(tabRoot(1)->title(), "统计");
    EXPECT_EQ(tabRoot(3)->className(), "ManageViewController");
    EXPECT_EQ(tabRoot(3)->title(), "管理");
    EXPECT_TRUE(home()->prefersNavigationBarHidden());
}

TEST_F(StandInsTest, HomeShowsTheShopNameOfTheStoredMerchant) {
    struct Case {
        bool stored;
        std::optional<std::string> token, phone;
        const char* shown;
    };
    // The phone shows only when a merchant is stored with both a token and a phone; an empty token
    // still counts as present, while a missing token or phone gives the log-in prompt.
    const Case cases[] = {
        {false, std::nullopt, std::nullopt, "请登录"},
        {true, std::nullopt, std::string("13800000001"), "请登录"},
        {true, std::string("tok"), std::string("13800000001"), "13800000001"},
        {true, std::string(""), std::string("13800000001"), "13800000001"},
        {true, std::string("tok"), std::nullopt, "请登录"},
    };
    showShell();
    for (const auto& c : cases) {
        // Cleared first so one case's stored merchant does not carry into the next.
        UserTool::removeUser();
        if (c.stored) testsupport::signInStored("77", c.token, c.phone);
        // Called directly, with no tab tap, so the label is read right after the load.
        home()->loadData();
        EXPECT_EQ(home()->shopNameLabel()->text(), c.shown);
    }
}

TEST_F(StandInsTest, HomeReloadsOnAppearanceOrderChangeAndTabTapAndClearsOnLogOut) {
    testsupport::signInStored("77", "tok", "13800000001");
    showShell();
    auto h = home();
    // Counts run: 1 after showing; a tap on the already selected home tab makes 2; the other two
    // tabs add none; going back to the home adds its appearance and its tap, 4; the order
    // notification makes 5.
    int afterShow = h->loadDataCount();
    EXPECT_EQ(afterShow, 1);  // its appearance
    EXPECT_TRUE(driver->exists(by::text("13800000001")));

    ASSERT_TRUE(driver->tap(by::text("首页")));  // selected already: a reload all the same
    EXPECT_EQ(h->loadDataCount(), afterShow + 1);
    ASSERT_TRUE(driver->tap(by::text("统计")));
    ASSERT_TRUE(driver->tap(by::text("管理")));
    EXPECT_EQ(h->loadDataCount(), afterShow + 1);
    ASSERT_TRUE(driver->tap(by::text("首页")));  // appears again, and the tap reloads too
    EXPECT_EQ(h->loadDataCount(), afterShow + 3);

    environment().notifications().post(operations::kOrderStatusChange);
    EXPECT_EQ(h->loadDataCount(), afterShow + 4);

    // Log-out clears the name back to the prompt without another load, so the count stays where
    // the notification left it.
    UserTool::removeUser();
    environment().notifications().post(foundation::kLogoutNotification);
    EXPECT_EQ(h->shopNameLabel()->text(), "请登录");
    EXPECT_EQ(h->loadDataCount(), afterShow + 4);
}

TEST_F(StandInsTest, AnOrderStatusChangeReloadsTheFiguresWhileAnotherTabShows) {
    testsupport::signInStored("77", "tok", "13800000001");
    showShell();
    waitForReplies();
    ASSERT_TRUE(driver->tap(by::text("统计")));
    waitForReplies();
    ASSERT_FALSE(home()->view()->window()) << "the home is off screen";
    // Cleared so only what the notification itself sets off is counted.
    server.clearRequests();

    environment().notifications().post(operations::kOrderStatusChange);
    waitForReplies();
    EXPECT_EQ(server.requestsTo(operations::kOrderCountPath).size(), 1u);
    EXPECT_EQ(server.requests().size(), 1u) << "the figures only";
}

// The home tab's looks signed out, signed in, and offline with the strip under the title bar: the
// white title bar and the shop's name in its colour under the greeting among them.
TEST_F(StandInsTest, HomeLooks) {
    showShell();
    waitForReplies();
    EXPECT_TRUE(screenMatchesGolden("signed_out", testsupport::kStyled));

    testsupport::signInStored("77", "tok", "13800000001");
    home()->loadData();
    waitForReplies();
    EXPECT_TRUE(screenMatchesGolden("signed_in", testsupport::kStyled));

    // Going offline, then leaving and coming back to the home, makes it appear again under the
    // offline status before the third golden.
    setOnline(false);
    ASSERT_TRUE(driver->tap(by::text("统计")));
    ASSERT_TRUE(driver->tap(by::text("首页")));
    waitForReplies();
    EXPECT_TRUE(screenMatchesGolden("offline", testsupport::kStyled));
}

TEST_F(StandInsTest, HomeTitleBarShowsTheShopNameUnderTheGreeting) {
    showShell();
    auto bar = home()->titleView();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(driver->exists(by::text("欢迎您，").in(bar)));
    // Its texts, frames and colours are in the looks' goldens.
    EXPECT_TRUE(home()->shopNameLabel()->isDescendantOf(bar.get()));
}

TEST_F(StandInsTest, SignedOutTitleBarTapOpensTheLogInOnceWithinTheGuard) {
    showShell();
    auto navigation = home()->navigationController();
    ASSERT_TRUE(driver->tap(by::text("请登录")));
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto login = std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController());
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->isPresent());
    EXPECT_EQ(login->title(), "登录");
    // Drops the test's reference to the log-in screen before it is popped.
    login.reset();

    // Back and at the bar again within half a second: the guard holds.
    navigation->popViewController(false);
    driver->pump();
    // At once after the pop, with no time advanced, the guard still refuses the push.
    ASSERT_TRUE(driver->tap(by::text("请登录")));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // Advancing the clock by half a second is enough for the next tap to push again.
    driver->advance(0.5);
    ASSERT_TRUE(driver->tap(by::text("请登录")));
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(StandInsTest, SignedInTitleBarShowsThePhoneAndATapAsksForTheAccountCentre) {
    int asked = 0;
    // Replaces the account-centre factory with one that counts its calls, so the tap's request is
    // seen without the real screen.
    foundation::screenRegistry().add(operations::kMyCenterScreen, [&] {
        ++asked;
        return ui::make<ShopBaseViewController>();
    });
    testsupport::signInStored("77", "tok", "13800000001");
    showShell();
    ASSERT_TRUE(driver->tap(by::text("13800000001")));
    // The clock moves a second before the count is checked, so a push that comes after a delay is
    // still seen.
    driver->advance(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(home()->navigationController()->viewControllers().size(), 2u);
}

TEST_F(StandInsTest, HomeShowsTheNewStateWhenTheLogInClosesOverIt) {
    showShell();
    ASSERT_TRUE(driver->tap(by::text("请登录")));
    auto navigation = home()->navigationController();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // What a normal log-in leaves behind, then its pop.
    testsupport::signInStored("77", "tok", "13800000001");
    // The animated pop is pumped through, and the home's reappearance must pick up the merchant
    // stored meanwhile.
    navigation->popViewController(true);
    driver->pump();
    EXPECT_EQ(home()->shopNameLabel()->text(), "13800000001");
}

TEST_F(StandInsTest, OfflineStripSitsBelowTheBarAreaOnHome) {
    setOnline(false);
    showShell();
    auto strip = home()->lostView();
    ASSERT_TRUE(strip);
    // On the home, whose navigation bar is hidden, the strip starts at 64; on the statistics tab,
    // which keeps its bar, it starts at 0.
    EXPECT_EQ(strip->frame().y(), 64);
    ASSERT_TRUE(driver->tap(by::text("统计")));
    auto stats = std::dynamic_pointer_cast<ShopBaseViewController>(tabRoot(1));
    ASSERT_TRUE(stats->lostView());
    EXPECT_EQ(stats->lostView()->frame().y(), 0);
}

TEST_F(StandInsTest, HomeIsFreedWithTheShell) {
    showShell();
    std::weak_ptr<HomeViewController> weak = home();
    // Both the fixture's pointer and the window's root are released; anything else still holding
    // the home keeps the weak pointer alive and fails the check.
    shell.reset();
    window->setRootViewController(nullptr);
    driver->pump();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
