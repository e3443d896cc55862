// Sign-in, registration and password reset end to end: the real tab shell and screens, driven like a
// merchant would, against the sandbox on 127.0.0.1 with the virtual clock.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/account_screens.h"
#include "account/login_text.h"
#include "account/login_view_controller.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/startup/app_delegate.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "operations/home_view_controller.h"
#include "platform/base/notifications.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/data/files.h"
#include "platform/net/reachability.h"
#include "platform/testing/driver.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "sandbox/account_routes.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "wholesaler_onboarding/wholesaler_screens.h"
#include "support/sandbox_app_fixture.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using Kind = ui::ProgressHUD::Kind;

// Seeded sandbox phones: as the tests below expect, the first belongs to signed merchant 10001 and
// the second to seller 10002, who has not signed yet.
constexpr const char* kSignedPhone = "13800000001";
constexpr const char* kUnsignedPhone = "13800000002";

// Builds on the sandbox app fixture, which supplies openLogIn, logIn, signIn, fill, tapButton,
// settle, the outcome helpers, the driver and the server.
class SignInFlowsTest : public testsupport::SandboxAppTest {
protected:
    // The log check runs first, before the base class tears the fixture down.
    void TearDown() override {
        // Nothing secret reaches the log: passwords, their digests, issued tokens, SMS codes.
        expectNoSecretsInLog({kSeedPassword, UserTool::md5(kSeedPassword), "654321", UserTool::md5("654321"),
                              "abc12345", UserTool::md5("abc12345"), sandbox::kSmsCode});
        SandboxAppTest::TearDown();
    }

    // From the log-in screen: the code sent and the form filled on the registration or reset screen.
    void fillForm(const std::string& phone, const std::string& password) {
        fill(by::text("请输入手机号码"), phone);
        // Outcomes are marked before the tap, so the outcome read next comes from this tap and not
        // from an earlier message.
        markOutcomes();
        // The code button is looked up only inside the top screen's view, so a button with the
        // same title on a screen underneath is not matched.
        ASSERT_TRUE(driver->tap(by::text("获取验证码").type<ui::Button>().in(top()->view())));
        waitForOutcome();
        EXPECT_EQ(lastOutcome(), "验证码已发送!");
        // The sandbox's fixed code is entered, and the password goes in twice to fill the
        // confirmation field.
        fill(by::text("请输入验证码"), sandbox::kSmsCode);
        fill(by::text("请输入密码"), password);
        fill(by::text("请再次输入密码"), password);
    }
};

TEST_F(SignInFlowsTest, SignInFromTheHomeTitleBarStoresTheIssuedTokenAndShowsTheShopName) {
    openLogIn();
    logIn(kSignedPhone, kSeedPassword);

    EXPECT_EQ(lastOutcome(), "登录成功");
    EXPECT_EQ(topName(), "HomeViewController");
    auto user = UserTool::user();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->phone, kSignedPhone);
    ASSERT_TRUE(user->token);
    // The stored token must be one the sandbox issued for user 10001, not just any string.
    EXPECT_EQ(server->tokens().userFor(*user->token), "10001");
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), kSignedPhone);
    // The phone until the figures reply names the shop.
    EXPECT_TRUE(driver->waitFor([&] {
        driver->pump();
        return driver->exists(by::text("示例汽配店"));
    })) << driver->render();
}

TEST_F(SignInFlowsTest, WrongPasswordShowsTheServersMessageAndStoresNothing) {
    openLogIn();
    logIn(kSignedPhone, "654321");

    EXPECT_EQ(lastOutcome(), "账号或密码错误");
    // The refusal shows as an error HUD, and neither a user nor the password key is stored.
    EXPECT_EQ(hud().current()->kind, Kind::Error);
    EXPECT_EQ(topName(), "LoginViewController");
    EXPECT_FALSE(UserTool::user());
    EXPECT_FALSE(platform::defaults().text(foundation::kPwStr));
}

TEST_F(SignInFlowsTest, UnsignedMerchantIsHandedToTheAgreementScreenUnsaved) {
    openLogIn();
    // Log-in fields are found by tag: 0 is the phone and 1 is the password.
    fill(by::type<LoginText>().tag(0), kUnsignedPhone);
    fill(by::type<LoginText>().tag(1), kSeedPassword);
    tapButton("登录");
    // A merchant that has not signed lands on the agreement screen instead of the home screen.
    ASSERT_TRUE(driver->waitFor([&] { return topName() == "EnterBussinessViewController"; })) << topName();
    settle();

    auto agreement = std::dynamic_pointer_cast<EnterBussinessViewController>(top());
    ASSERT_TRUE(agreement);
    EXPECT_EQ(agreement->sellerId(), "10002");
    EXPECT_EQ(agreement->shopType(), "2");
    ASSERT_TRUE(agreement->member());
    EXPECT_EQ(agreement->member()->phone, kUnsignedPhone);
    if (agreement->member()->token) tokens.insert(*agreement->member()->token);
    // No user file is written for such a merchant, and the loading HUD is gone by the time the
    // screen settles.
    EXPECT_FALSE(platform::files().exists(UserTool::kUserFile));
    EXPECT_FALSE(hud().isVisible());
}

TEST_F(SignInFlowsTest, RegisterWithTheSmsCodeThenSignInAsTheNewMerchant) {
    const std::string phone = "13900000009";
    openLogIn();
    tapButton("注册帐号");
    settle();
    ASSERT_EQ(topName(), "RegisterViewController");
    fillForm(phone, "abc12345");
    // Once the code is sent, exactly one button on this screen shows the count-down text, and it
    // stays disabled while the count-down runs.
    auto codeButton = driver->findAll(by::type<ui::Button>().textContaining("后重新获取").in(top()->view()));
    ASSERT_EQ(codeButton.size(), 1u) << driver->render();
    EXPECT_FALSE(std::dynamic_pointer_cast<ui::Button>(codeButton.front())->isEnabled());

    tapButton("注册");
    // A fifth of a second of virtual time passes before the test waits for the registration reply.
    settle(0.2);
    waitForOutcome();
    EXPECT_EQ(lastOutcome(), "注册成功!");
    EXPECT_EQ(topName(), "LoginViewController");
    // Registering keeps only the phone for the log-in form; it does not sign anyone in.
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), phone);
    EXPECT_FALSE(UserTool::user());

    // The count-down outlives its screen and ends on its own.
    settle(121);
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::Button>(codeButton.front())->isEnabled());

    fill(by::type<LoginText>().tag(0), phone);
    fill(by::type<LoginText>().tag(1), "abc12345");
    tapButton("登录");
    // The new account has not signed either, so it also goes to the agreement screen, and nothing
    // is saved to the user file.
    ASSERT_TRUE(driver->waitFor([&] { return topName() == "EnterBussinessViewController"; })) << topName();
    settle();
    EXPECT_FALSE(platform::files().exists(UserTool::kUserFile));
}

TEST_F(SignInFlowsTest, ResetPasswordThenTheNewOneSignsInAndTheOldOneIsRefused) {
    openLogIn();
    tapButton("忘记密码");
    settle();
    ASSERT_EQ(topName(), "ForgetPwViewController");
    // The reset form is filled the same way as registration's, with the signed phone and a new
    // password.
    fillForm(kSignedPhone, "654321");
    tapButton("密码找回");
    waitForOutcome();
    EXPECT_EQ(lastOutcome(), "密码修改成功!");
    ASSERT_EQ(topName(), "LoginViewController");

    // After the reset the seeded password is refused and no user is stored; the new password then
    // signs in.
    logIn(kSignedPhone, kSeedPassword);
    EXPECT_EQ(lastOutcome(), "账号或密码错误");
    EXPECT_FALSE(UserTool::user());

    logIn(kSignedPhone, "654321");
    EXPECT_EQ(lastOutcome(), "登录成功");
    EXPECT_EQ(topName(), "HomeViewController");
    ASSERT_TRUE(UserTool::user());
}

TEST_F(SignInFlowsTest, SignedInElsewhereThenOutThenBackInThroughTheModalLogIn) {
    openLogIn();
    logIn(kSignedPhone, kSeedPassword);
    ASSERT_TRUE(UserTool::user());
    settle(3);

    // A fresh AppDelegate on the test's window listens for session notifications. Posting the
    // other-user notification makes it show the sign-out alert.
    auto delegate = std::make_shared<AppDelegate>();
    delegate->window = window;
    delegate->addSessionNotification();
    platform::notifications().post(foundation::kOtherUserLoginNotification);
    settle();
    ASSERT_TRUE(driver->currentAlert());
    EXPECT_EQ(driver->currentAlert()->title(), "下线通知");
    // Pressing the exit button clears the stored user and presents the log-in screen modally,
    // inside a navigation controller over the shell.
    ASSERT_TRUE(driver->pressAlertButton("退出"));
    settle();

    EXPECT_FALSE(UserTool::user());
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(shell->presentedViewController());
    ASSERT_TRUE(presented);
    auto login = std::dynamic_pointer_cast<LoginViewController>(presented->topViewController());
    ASSERT_TRUE(login);
    // This log-in screen is the presented kind, unlike the one pushed in the other tests.
    EXPECT_TRUE(login->isPresent());

    // Only the password is typed, because the phone field already holds the phone.
    fill(by::type<LoginText>().tag(1), kSeedPassword);
    markOutcomes();
    ASSERT_TRUE(driver->tap(by::text("登录").type<ui::Button>().in(login->view())));
    waitForOutcome();
    EXPECT_EQ(lastOutcome(), "登录成功");
    // A successful modal log-in dismisses itself, so nothing is left presented on the shell.
    EXPECT_FALSE(shell->presentedViewController());
    ASSERT_TRUE(UserTool::user());
    rememberToken();
}

// The next launch over a data folder that holds a signed-in merchant, as the text driver starts it:
// the sandbox knows the stored session, the home asks for its figures with it, and the launch's
// silent log-in gets the merchant a new one. The figures request is held at the sandbox until the
// log-in has answered, so it is judged once the newer session exists; the first home screen still
// shows the shop's name, figures and badges.
TEST_F(SignInFlowsTest, ASignedInLaunchShowsTheFiguresWhenTheSilentLogInAnswersFirst) {
    ASSERT_NO_FATAL_FAILURE(signIn(kSignedPhone));
    const std::string stored = UserTool::user()->token.value();
    platform::defaults().setText(foundation::kBundleShortVersion, foundation::config().appVersion());
    // The hold fault keeps the figures request at the sandbox unanswered until it is released.
    server->setFault(operations::kOrderCountPath, sandbox::Fault{.delaySeconds = 0, .status = std::nullopt, .drop = false, .hold = true});

    auto delegate = std::make_shared<AppDelegate>();
    environment().get<ui::Application>().setDelegate(delegate);
    ASSERT_TRUE(environment().get<ui::Application>().launch());
    auto launched = std::dynamic_pointer_cast<ShopTabBarController>(delegate->window->rootViewController());
    ASSERT_TRUE(launched) << "the launch did not open the tab shell";
    // The loop pumps events until the stored user has a token that differs from the stored one.
    // That shows the silent log-in has answered.
    ASSERT_TRUE(driver->waitFor([&] {
        driver->pump();
        auto user = UserTool::user();
        return user && user->token && *user->token != stored;
    })) << "the silent log-in did not answer";
    rememberToken();
    // The figures request is let go only now, so its reply is handled after the newer session
    // exists.
    server->release(operations::kOrderCountPath);
    settleReplies();

    std::optional<std::string> asked;
    // The whole header list is scanned, so if several sessionId headers are sent, the last one
    // wins.
    for (const auto& [name, value] : server->lastHeaders(operations::kOrderCountPath)) {
        if (name == "sessionId") asked = value;
    }
    // The figures were asked for with the old token, even though a newer one now exists.
    EXPECT_EQ(asked, stored) << "the figures were asked for with the stored session";
    const std::string screen = driver->render();
    // The rendered tree must show the shop name, the figures amount and a badge of 15 on the first
    // home screen.
    for (const char* shown : {"Label \"示例汽配店\"", "Label \"1234567.89\"", "BadgeView \"15\""}) {
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
    }
    EXPECT_FALSE(driver->currentAlert()) << "no signed-out alert";
    launched.reset();
}

}  // namespace
