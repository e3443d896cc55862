/*
 * Drives the agreement screen against a running sandbox rather than canned answers. The fixture
 * starts a sandbox with the merchant routes, points the service host setting at it, and opens the
 * screen through the registry over a root screen. submitAndWait taps submit, confirms from the HUD
 * history that the submitting status appeared with a clear mask, then waits until another status
 * replaces it. The tests cover the agreement shown per shop type, a signing that stores the member
 * before the login notification and pops to the root, the default success text, a refusal for an
 * empty seller id, and the back alert.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/config/app_config.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/base/settings.h"
#include "platform/net/reachability.h"
#include "platform/testing/driver.h"
#include "platform/ui/alert.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/window.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "shop_onboarding/endpoints.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "foundation/stack_fixture.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;

// The agreement screen pushed over a root screen, as log-in leaves it, against the sandbox.
class AgreementStandInTest : public testsupport::StackScreenTest {
protected:
    // The sandbox is started and the service host setting points at it before any screen is built,
    // so every request goes to this server.
    void SetUp() override {
        StackScreenTest::SetUp();
        server = std::make_unique<sandbox::Server>(environment());
        sandbox::installMerchantRoutes(*server);
        server->start();
        environment().settings().set(foundation::kServiceHostSetting, server->baseUrl(sandbox::Role::Service));
        shop_onboarding::registerScreens();
    }
    void releaseHeld() override {
        // The server is reset after the base fixture has released its held objects.
        StackScreenTest::releaseHeld();
        server.reset();
    }

    // Opened the way log-in opens it: through the registry, inputs set before it shows.
    std::shared_ptr<ShopBaseViewController> open(std::optional<std::string> shopType,
                                                 std::optional<std::string> sellerId) {
        // The log-in HUD goes up first so the test can see the screen take it down.
        environment().get<ui::ProgressHUD>().showStatus("登录中", ui::ProgressHUD::Mask::Clear);
        auto screen = foundation::makeScreen(foundation::kAgreementScreen);
        auto inputs = std::dynamic_pointer_cast<foundation::AgreementScreenInputs>(screen);
        EXPECT_TRUE(inputs);
        inputs->setShopType(shopType);
        inputs->setSellerId(sellerId);
        inputs->setMember(member);
        navigation->pushViewController(screen, true);
        driver->pump();
        return screen;
    }
    void submitAndWait() {
        auto& hud = environment().get<ui::ProgressHUD>();
        // The count before the tap marks where this submit's entries start in the history.
        const std::size_t before = hud.history().size();
        ASSERT_TRUE(driver->tap(by::text("提交")));
        // A loopback reply can already have replaced the status by the end of the tap's turn, so the
        // status is read from the history rather than from what shows now.
        ASSERT_GT(hud.history().size(), before);
        EXPECT_EQ(hud.history()[before].text, "正在提交");
        EXPECT_EQ(hud.history()[before].mask, ui::ProgressHUD::Mask::Clear);
        // The submit is over once the current status is something other than the submitting one.
        ASSERT_TRUE(driver->waitFor([&] { return hud.current() && hud.current()->text != "正在提交"; }));
        driver->pump();
    }

    // Compared as a whole with the stored user after signing.
    LoginMember member = [] {
        LoginMember m;
        m.userId = "10002";
        m.token = "tok";
        m.phone = "13800000002";
        return m;
    }();
    std::unique_ptr<sandbox::Server> server;
};

TEST_F(AgreementStandInTest, ShowsTheAgreementOfTheShopTypeAndTakesDownTheLogInHud) {
    struct Case {
        std::optional<std::string> shopType;
        const char* agreement;
    };
    // Shop type "1" shows the auto-parts agreement, while "2" and no type show the store-type one.
    const Case cases[] = {{"1", "《汽配申请入驻协议》"}, {"2", "《专供店申请入驻协议》"}, {std::nullopt, "《专供店申请入驻协议》"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shopType.value_or("nil"));
        auto screen = open(c.shopType, "10002");
        EXPECT_EQ(screen->title(), "补充签署线上协议");
        EXPECT_FALSE(environment().get<ui::ProgressHUD>().isVisible());
        EXPECT_TRUE(driver->exists(by::text(c.agreement)));
        navigation->popToRootViewController(false);
        driver->pump();
    }
    // Opening the screen alone never stores a member.
    EXPECT_FALSE(UserTool::user());
}

TEST_F(AgreementStandInTest, SigningStoresTheMerchantBeforeAnnouncingTheLogInThenPopsToRoot) {
    auto screen = open("1", "10002");
    std::vector<std::optional<std::string>> storedAtNotice;
    const void* sender = nullptr;
    auto token = environment().notifications().addObserver(foundation::kLoginNotification,
                                                           [&](const platform::Notification& note) {
                                                               auto user = UserTool::user();
                                                               // One entry per notice, holding the stored user's id
                                                               // at that moment, or nullopt when none is stored.
                                                               storedAtNotice.push_back(user ? user->userId : std::nullopt);
                                                               sender = note.sender;
                                                           });
    submitAndWait();
    ASSERT_EQ(storedAtNotice.size(), 1u);
    EXPECT_EQ(storedAtNotice[0], std::optional<std::string>("10002"));
    // The notification is posted by the agreement screen itself.
    EXPECT_EQ(sender, screen.get());
    auto& hud = environment().get<ui::ProgressHUD>();
    EXPECT_EQ(hud.current()->kind, ui::ProgressHUD::Kind::Success);
    EXPECT_EQ(hud.current()->text, "成功签署入驻协议!");
    // The pop to the root finishes within this second.
    driver->advance(1);
    EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});
    auto user = UserTool::user();
    ASSERT_TRUE(user);
    EXPECT_EQ(*user, member);
}

TEST_F(AgreementStandInTest, EmptyDescShowsTheDefaultText) {
    // Replaces the sandbox route with a success whose desc is empty.
    server->route(sandbox::Role::Service, "POST", shop_onboarding::kSignInfoPath,
                  [](const sandbox::Request&) { return sandbox::replyOk(nlohmann::ordered_json::object(), ""); });
    open("2", "10002");
    submitAndWait();
    auto& hud = environment().get<ui::ProgressHUD>();
    EXPECT_EQ(hud.current()->kind, ui::ProgressHUD::Kind::Success);
    EXPECT_EQ(hud.current()->text, "成功签署入驻协议!");
}

TEST_F(AgreementStandInTest, RefusedSigningStaysAndStoresNothing) {
    int notices = 0;
    auto token = environment().notifications().addObserver(foundation::kLoginNotification,
                                                           [&](const platform::Notification&) { ++notices; });
    // An empty seller id makes the sandbox refuse the signing. The error text is shown, the screen
    // stays, and no member or notification follows.
    open("1", "");
    submitAndWait();
    auto& hud = environment().get<ui::ProgressHUD>();
    EXPECT_EQ(hud.current()->kind, ui::ProgressHUD::Kind::Error);
    EXPECT_EQ(hud.current()->text, "缺少商家编号");
    driver->advance(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "EnterBussinessViewController"}));
    EXPECT_FALSE(UserTool::user());
    EXPECT_EQ(notices, 0);
}

TEST_F(AgreementStandInTest, BackShowsTheAlertAndStays) {
    open("1", "10002");
    // The left bar item only shows the alert; pressing its single button leaves the screen on top.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    auto alert = driver->currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("提示"));
    EXPECT_EQ(alert->message(), std::optional<std::string>("需补充签署线上协议才可获取商家线上店铺信息"));
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"我知道了"});
    ASSERT_TRUE(driver->pressAlertButton("我知道了"));
    driver->advance(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "EnterBussinessViewController"}));
}

}  // namespace
