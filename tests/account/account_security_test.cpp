// The account-security menu, the login-password and phone changes, and the pay-password set-up and
// recovery screens against a fake service host.
#include "account/account_area_fixture.h"

#include "account/forget_pay_password_view_controller.h"
#include "account/forget_pw_view_controller.h"
#include "account/modify_the_password_view_controller.h"
#include "account/mv_change_pay_password_view_controller.h"
#include "account/personal_rows.h"
#include "account/setup_pay_password_view_controller.h"
#include "account/user_safe_view_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_view.h"
#include "service_api/account_endpoints.h"

namespace accounttest {
namespace {

// Adds helpers for the account-security menu to the account-area fixture.
class AccountSecurityTest : public AccountAreaTest {
protected:
    std::shared_ptr<UserSafeViewController> openMenu() {
        auto menu = open<UserSafeViewController>("UserSafeViewController");
        // Like openInfo: the menu's rows load after the push.
        EXPECT_TRUE(waitUntil([&] { return !menu->personalArray().empty(); }));
        settle();
        return menu;
    }
    std::string nameAt(const std::shared_ptr<UserSafeViewController>& menu, int section, int row) {
        auto cell = std::dynamic_pointer_cast<PersonalCell>(menu->tableView()->cellForRow({section, row}));
        return cell && cell->nameLabel() ? cell->nameLabel()->text() : std::string("<none>");
    }
    // Taps a row of the menu; what it pushed, or "" when it pushed nothing.
    std::string tapRow(const std::shared_ptr<UserSafeViewController>& menu, int section, int row) {
        auto selected = driver->selectRow(menu->tableView(), ui::IndexPath{section, row});
        EXPECT_TRUE(selected) << selected.reason();
        settle();
        auto top = navigation->topViewController();
        // The top screen's class name is recorded, then the stack goes back to the menu, so each
        // tap starts from the menu.
        std::string pushed = top == menu ? std::string() : top->className();
        if (top != menu) {
            navigation->popToViewController(menu, false);
            settle();
        }
        return pushed;
    }
};

TEST_F(AccountSecurityTest, TheMenuOffersSetUpOrChangeByTheRecordWhenTapped) {
    // With setPayPassword "0", section 1 offers setting up the pay password, and its recovery row
    // pushes nothing but shows an alert.
    storeUser(kPhone, "0");
    auto menu = openMenu();
    EXPECT_EQ(menu->tableView()->numberOfSections(), 2);
    EXPECT_EQ(menu->tableView()->numberOfRows(0), 1);
    EXPECT_EQ(menu->tableView()->numberOfRows(1), 2);
    EXPECT_TRUE(screenMatchesGolden("without"));
    EXPECT_EQ(nameAt(menu, 1, 0), "设置支付密码");
    EXPECT_EQ(tapRow(menu, 0, 0), "ModifyThePasswordViewController");
    EXPECT_EQ(tapRow(menu, 1, 0), "SetupPayPasswordViewController");
    EXPECT_EQ(tapRow(menu, 1, 1), "");
    EXPECT_EQ(alertMessage(), "您还没有设置支付密码，先去设置支付密码~");
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();

    // A flow above the menu sets the pay password; the menu reads it on return and when tapped.
    storeUser(kPhone, "1");
    navigation->pushViewController(ui::make<testsupport::RootScreen>(), false);
    settle();
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(nameAt(menu, 1, 0), "修改支付密码");
    EXPECT_TRUE(screenMatchesGolden("with"));
    EXPECT_EQ(tapRow(menu, 1, 0), "MVChangePayPasswordViewController");
    EXPECT_EQ(tapRow(menu, 1, 1), "ForgetPayPasswordViewController");
}

// The checks run in table order: empty phone, then either empty password, then a mismatch. None of
// these sends a request.
TEST_F(AccountSecurityTest, ChangePasswordChecksInOrderThenSendsTheDigest) {
    storeUser();
    auto screen = open<ModifyThePasswordViewController>("ModifyThePasswordViewController");
    EXPECT_EQ(screen->phoneNum()->text(), kPhone);
    EXPECT_TRUE(screenMatchesGolden());
    struct Case {
        const char* phone;
        const char* password;
        const char* repeat;
        const char* error;
    };
    const Case cases[] = {
        {"", "654321", "654321", "手机号码为空!"},
        {kPhone, "", "654321", "密码不能为空"},
        {kPhone, "654321", "", "密码不能为空"},
        {kPhone, "654321", "654322", "密码不一致"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        fill(screen->phoneNum(), c.phone);
        fill(screen->passwordNew(), c.password);
        fill(screen->passwordNewSure(), c.repeat);
        // The size before the tap marks where this tap's HUD records begin.
        const auto from = hud().history().size();
        ASSERT_TRUE(driver->tap(screen->configBtn()));
        EXPECT_EQ(waitForOutcome(from), c.error);
    }
    EXPECT_EQ(server.requestCount(), 0u);

    server.enqueue(account::kFindPasswordPath, ok());
    fill(screen->phoneNum(), kPhone);
    fill(screen->passwordNew(), "654321");
    fill(screen->passwordNewSure(), "654321");
    const auto from = hud().history().size();
    ASSERT_TRUE(driver->tap(screen->configBtn()));
    // The first record after the tap is the Info "正在修改", shown before the request's outcome.
    EXPECT_EQ(shownSince(from).front().text, "正在修改");
    EXPECT_EQ(shownSince(from).front().kind, Kind::Info);
    EXPECT_EQ(waitForOutcome(from), "密码修改成功!");
    EXPECT_EQ(sentTo(account::kFindPasswordPath),
              (ordered_json{{"phone", kPhone}, {"code", ""}, {"password", UserTool::md5("654321")}}));
    settle();
    // A successful change pops back to the root.
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));
}

// Reset rule: the typed phone always goes into kPhoneStr. A typed phone equal to the record's
// updates the record and the stored digest. Another phone updates neither. With no record, only
// the stored digest changes.
TEST_F(AccountSecurityTest, ChangePasswordStoresByTheResetRule) {
    struct Case {
        const char* name;
        bool record;
        const char* typedPhone;
        bool recordChanges;
        bool pwChanges;
    };
    const Case cases[] = {
        {"same phone", true, kPhone, true, true},
        {"another phone", true, "13800000002", false, false},
        {"no record", false, "13800000002", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no record and a stored password of "old", so the digest comparison
        // shows whether this case wrote it.
        UserTool::removeUser();
        platform::defaults().setText(foundation::kPwStr, "old");
        if (c.record) storeUser();
        auto screen = open<ModifyThePasswordViewController>("ModifyThePasswordViewController");
        server.enqueue(account::kFindPasswordPath, ok());
        fill(screen->phoneNum(), c.typedPhone);
        fill(screen->passwordNew(), "654321");
        fill(screen->passwordNewSure(), "654321");
        const auto from = hud().history().size();
        ASSERT_TRUE(driver->tap(screen->configBtn()));
        EXPECT_EQ(waitForOutcome(from), "密码修改成功!");
        const std::string digest = UserTool::md5("654321");
        EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), c.typedPhone);
        EXPECT_EQ(platform::defaults().text(foundation::kPwStr) == digest, c.pwChanges);
        if (c.record) {
            auto user = UserTool::user();
            EXPECT_EQ(user->phone == c.typedPhone && user->pw == digest, c.recordChanges);
        }
        // Back to the root, so the next case pushes a fresh screen.
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(AccountSecurityTest, TheCodeButtonsCountDownWithTheirOwnTitles) {
    storeUser();
    server.setDefault(account::kSendSmsPath, ok());
    auto password = open<ModifyThePasswordViewController>("ModifyThePasswordViewController");
    fill(password->phoneNum(), "");
    auto from = hud().history().size();
    // The HUD shows "正在发送验证码" before the phone is checked, so even an empty phone produces that
    // Info record first.
    ASSERT_TRUE(driver->tap(password->codeBtn()));
    EXPECT_EQ(shownSince(from).front().text, "正在发送验证码");
    EXPECT_EQ(shownSince(from).front().mask, ui::ProgressHUD::Mask::None);
    EXPECT_EQ(waitForOutcome(from), "手机号码为空!");
    // "123" is accepted and sent, so the check is for emptiness only.
    fill(password->phoneNum(), "123");  // only emptiness is checked
    from = hud().history().size();
    ASSERT_TRUE(driver->tap(password->codeBtn()));
    EXPECT_EQ(waitForOutcome(from), "验证码已发送!");
    EXPECT_EQ(sentTo(account::kSendSmsPath), (ordered_json{{"phone", "123"}, {"status", "CODE"}}));
    // The change-password button's disabled title reads "120s后重新获取", while the change-phone button
    // below shows the bare "120".
    EXPECT_EQ(password->codeBtn()->titleForState(ui::ControlStates::Disabled), "120s后重新获取");

    auto phone = push(ui::make<ChangePhoneViewController>());
    fill(phone->phoneNum(), "13800000009");
    from = hud().history().size();
    ASSERT_TRUE(driver->tap(phone->codeNum()));
    EXPECT_EQ(waitForOutcome(from), "验证码已发送!");
    EXPECT_EQ(phone->codeNum()->titleForState(ui::ControlStates::Disabled), "120");
}

TEST_F(AccountSecurityTest, ChangePhoneChecksThenStoresTheNewPhone) {
    storeUser();
    auto screen = push(ui::make<ChangePhoneViewController>());
    EXPECT_TRUE(screenMatchesGolden());
    // An empty phone and a ten-digit number are both refused before any request is made.
    for (auto [phone, error] : {std::pair{"", "手机号码不能为空!"}, std::pair{"1380000000", "请输入正确的手机号码"}}) {
        fill(screen->phoneNum(), phone);
        const auto from = hud().history().size();
        ASSERT_TRUE(driver->tap(screen->configBtn()));
        EXPECT_EQ(waitForOutcome(from), error);
    }
    EXPECT_EQ(server.requestCount(), 0u);
    server.enqueue(account::kUpdatePhonePath, ok());
    fill(screen->phoneNum(), "13800000009");
    fill(screen->verificationCode(), "888888");
    const auto from = hud().history().size();
    ASSERT_TRUE(driver->tap(screen->configBtn()));
    EXPECT_EQ(shownSince(from).front().text, "正在更换手机");
    EXPECT_EQ(waitForOutcome(from), "手机更换成功!");
    EXPECT_EQ(sentTo(account::kUpdatePhonePath),
              (ordered_json{{"userId", "10001"}, {"phone", "13800000009"}, {"code", "888888"}}));
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), "13800000009");
    // On success, both the defaults entry and the record take the new phone.
    EXPECT_EQ(UserTool::user()->phone, "13800000009");
    settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));

    // Without a record the id is left out for the service to judge.
    UserTool::removeUser();
    screen = push(ui::make<ChangePhoneViewController>());
    server.enqueue(account::kUpdatePhonePath, refused("9002", "登录已失效，请重新登录"));
    fill(screen->phoneNum(), "13800000008");
    const auto again = hud().history().size();
    ASSERT_TRUE(driver->tap(screen->configBtn()));
    EXPECT_EQ(waitForOutcome(again), "登录已失效，请重新登录");
    // Index 1 is this test's second update request; it has no "userId" key and "code" is ""
    // because the code field was left empty.
    EXPECT_EQ(sentTo(account::kUpdatePhonePath, 1), (ordered_json{{"phone", "13800000008"}, {"code", ""}}));
}

// The set-up screen keeps four leading characters and the recovery screen keeps three. Only
// characters that exist are starred: "12345" becomes "1234*" and "123**", and "" stays "".
TEST_F(AccountSecurityTest, PhonesAreMaskedOnBothScreens) {
    struct Case {
        const char* phone;
        const char* setUp;     // units 5-8
        const char* recovery;  // units 4-7
    };
    const Case cases[] = {
        {"13800000001", "1380****001", "138****0001"},
        {"12345678", "1234****", "123****8"},
        {"1234567", "1234***", "123****"},
        {"12345", "1234*", "123**"},
        {"", "", ""},
    };
    storeUser();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        platform::defaults().setText(foundation::kPhoneStr, c.phone);
        auto setUp = push(ui::make<ImportVerificatonController>());
        EXPECT_EQ(setUp->phoneNum()->text(), c.setUp);
        auto recovery = push(ui::make<ForgetPayPasswordViewController>());
        EXPECT_EQ(recovery->phoneLabel()->text(),
                  std::string("重设支付密码需要短信确认，验证码已发送至手机：") + c.recovery + "，请按指示操作");
        navigation->popToRootViewController(false);
        settle();
    }
    platform::defaults().remove(foundation::kPhoneStr);
    auto recovery = push(ui::make<ForgetPayPasswordViewController>());
    // With no phone stored at all, the recovery text contains no "(null)".
    EXPECT_EQ(recovery->phoneLabel()->text().find("(null)"), std::string::npos);
}

TEST_F(AccountSecurityTest, TheLoginPasswordCheckSendsTheTypedTextAndShowPasswordSwitchesSecureEntry) {
    storeUser();
    auto screen = push(ui::make<SetupPayPasswordViewController>());
    EXPECT_TRUE(screenMatchesGolden());
    EXPECT_TRUE(screen->password()->isSecureTextEntry());
    // Each tap on the switch flips secure entry on the password field, so two taps bring it back.
    ASSERT_TRUE(driver->tap(screen->switchBtn()));
    EXPECT_FALSE(screen->password()->isSecureTextEntry());
    ASSERT_TRUE(driver->tap(screen->switchBtn()));
    EXPECT_TRUE(screen->password()->isSecureTextEntry());

    auto from = hud().history().size();
    ASSERT_TRUE(driver->tap(button("下一步")));
    // An empty password is refused locally, with no request made.
    EXPECT_EQ(waitForOutcome(from), "请输入登录密码!");
    EXPECT_EQ(server.requestCount(), 0u);

    // Two answers are queued in the order the screen makes its requests: the password check first,
    // then the SMS send.
    server.enqueue(account::kIsLoginPasswordPath, ok());
    server.enqueue(account::kSendSmsPath, ok());
    fill(screen->password(), " 12 3456 ");
    from = hud().history().size();
    ASSERT_TRUE(driver->tap(button("下一步")));
    EXPECT_EQ(shownSince(from).front().text, "正在验证信息");
    ASSERT_TRUE(waitUntil([&] { return navigation->topViewController() != screen; }));
    // The password goes exactly as typed, spaces included, with the record's userId.
    EXPECT_EQ(sentTo(account::kIsLoginPasswordPath), (ordered_json{{"userId", "10001"}, {"password", " 12 3456 "}}));
    // After the check passes, a code is sent to the record's phone and the screen moves on to the
    // code entry screen.
    EXPECT_EQ(sentTo(account::kSendSmsPath), (ordered_json{{"phone", kPhone}, {"status", "CODE"}}));
    settle();
    EXPECT_EQ(navigation->topViewController()->className(), "ImportVerificatonController");
}

TEST_F(AccountSecurityTest, AnEmptyCodeIsSentOnlyFromRecovery) {
    storeUser();
    auto setUp = push(ui::make<ImportVerificatonController>());
    auto from = hud().history().size();
    ASSERT_TRUE(driver->tap(button("下一步")));
    // The set-up code screen refuses an empty code locally.
    EXPECT_EQ(waitForOutcome(from), "请输入验证码");
    EXPECT_EQ(server.requestCount(), 0u);

    server.enqueue(account::kEqualsSmsPath, ok());
    fill(setUp->codeNum(), "888888");
    from = hud().history().size();
    ASSERT_TRUE(driver->tap(button("下一步")));
    EXPECT_EQ(waitForOutcome(from), "验证码验证成功，请设置支付密码!");
    settle();
    EXPECT_EQ(navigation->topViewController()->className(), "MVChangePayPasswordViewController");
    // No log line may contain the code or the phone.
    for (const auto& line : logLines()) {
        EXPECT_EQ(line.find("888888"), std::string::npos) << line;
        EXPECT_EQ(line.find(kPhone), std::string::npos) << line;
    }

    navigation->popToRootViewController(false);
    settle();
    auto recovery = push(ui::make<ForgetPayPasswordViewController>());
    server.enqueue(account::kEqualsSmsPath, refused("1004", "验证码错误"));
    from = hud().history().size();
    ASSERT_TRUE(driver->tap(button("下一步")));
    EXPECT_EQ(waitForOutcome(from), "验证码错误");
    // Request 0 was the set-up screen's check. The recovery screen sends an empty code to the
    // service, and the refusal text is shown as the error.
    EXPECT_EQ(sentTo(account::kEqualsSmsPath, 1), (ordered_json{{"phone", kPhone}, {"code", ""}}));
}

// For each screen, the reply is held until after the screen has been left. Once it arrives, the
// stack must still be only the root.
TEST_F(AccountSecurityTest, RepliesForAScreenThatWasLeftPushNothing) {
    storeUser();
    server.setDefault(account::kSendSmsPath, ok());
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ShopBaseViewController>()> make;
        std::string heldPath;
        std::function<void(ShopBaseViewController&)> act;
    };
    const Case cases[] = {
        {"login-password check", [] { return ui::make<SetupPayPasswordViewController>(); }, account::kIsLoginPasswordPath,
         [this](ShopBaseViewController& screen) {
             fill(dynamic_cast<SetupPayPasswordViewController&>(screen).password(), "123456");
             ASSERT_TRUE(driver->tap(button("下一步")));
         }},
        {"SMS code check", [] { return ui::make<ImportVerificatonController>(); }, account::kEqualsSmsPath,
         [this](ShopBaseViewController& screen) {
             fill(dynamic_cast<ImportVerificatonController&>(screen).codeNum(), "888888");
             ASSERT_TRUE(driver->tap(button("下一步")));
         }},
        {"recovery code check", [] { return ui::make<ForgetPayPasswordViewController>(); }, account::kEqualsSmsPath,
         [this](ShopBaseViewController&) { ASSERT_TRUE(driver->tap(button("下一步"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply waits behind the gate named "late" until release("late").
        server.enqueue(c.heldPath, ok().heldUntilRelease("late"));
        auto screen = push(c.make());
        c.act(*screen);
        // Waiting until one request is held makes sure the request left before the screen is
        // popped.
        ASSERT_TRUE(server.waitForHeld(1));
        navigation->popToRootViewController(false);
        settle();
        server.release("late");
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 0; }));
        settle();
        EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));
        // The HUD is dismissed and the gate closed, so the next case's held reply waits again and
        // starts from a clear HUD.
        hud().dismiss();
        server.closeGate("late");
    }
}

TEST_F(AccountSecurityTest, EveryNoSmsTapOffersTheCallOnce) {
    storeUser();
    auto recovery = push(ui::make<ForgetPayPasswordViewController>());
    EXPECT_TRUE(screenMatchesGolden());
    for (int taps = 1; taps <= 2; ++taps) {
        ASSERT_TRUE(driver->tap(button("收不到验证码")));
        settle();
        auto opened = driver->openedURLs();
        // Each tap opens the same tel: URL once more, so after n taps it appears n times.
        EXPECT_EQ(std::count(opened.begin(), opened.end(), "tel:4000000000"), taps);
    }
}

TEST_F(AccountSecurityTest, TheRecoveryCountNeverGoesNegativeAndNeverSticks) {
    storeUser();
    auto recovery = push(ui::make<ForgetPayPasswordViewController>());
    auto smsButton = recovery->sendSMSBtn();
    server.enqueue(account::kSendSmsPath, refused("1003", "手机号码格式不正确"));
    auto from = hud().history().size();
    ASSERT_TRUE(driver->tap(smsButton));
    EXPECT_EQ(waitForOutcome(from), "手机号码格式不正确");
    // A refused send leaves the button enabled and shows the service's text.
    EXPECT_TRUE(smsButton->isEnabled()) << "a failed send gives the button back";

    server.setDefault(account::kSendSmsPath, ok());
    from = hud().history().size();
    ASSERT_TRUE(driver->tap(smsButton));
    EXPECT_EQ(waitForOutcome(from), "验证码已发送");
    struct Tick {
        double at;
        const char* shown;
        bool enabled;
    };
    double now = 0;
    // Each tick moves the clock by the difference from the previous tick. The label counts down
    // from 60, stays disabled while showing (0) at 60 s, and at 61 s shows (60) again and is
    // enabled.
    for (const Tick& t : {Tick{1, "(59)", false}, Tick{59, "(1)", false}, Tick{60, "(0)", false}, Tick{61, "(60)", true}}) {
        driver->advance(t.at - now);
        now = t.at;
        driver->pump();
        SCOPED_TRACE(t.at);
        EXPECT_EQ(smsButton->countdownLabel()->text(), t.shown);
        EXPECT_EQ(smsButton->isEnabled(), t.enabled);
    }
    // When the count ends, the timer is gone, not just paused.
    EXPECT_FALSE(recovery->timer());

    // Leaving mid-way stops the count; coming back goes on from there.
    ASSERT_TRUE(driver->tap(smsButton));
    waitForOutcome(hud().history().size() - 1);
    // Twenty seconds into a new count, the label reads (40).
    driver->advance(20);
    driver->pump();
    EXPECT_EQ(smsButton->countdownLabel()->text(), "(40)");
    navigation->pushViewController(ui::make<testsupport::RootScreen>(), false);
    settle();
    // Covering the screen removes its timer. The 10 s that pass while covered are followed by a
    // new timer on return.
    EXPECT_FALSE(recovery->timer());
    driver->advance(10);
    navigation->popViewController(false);
    settle();
    EXPECT_TRUE(recovery->timer());
    // Sixty seconds after returning, the count has ended: the button is enabled again and the
    // timer is gone.
    driver->advance(60);
    driver->pump();
    EXPECT_TRUE(smsButton->isEnabled());
    EXPECT_FALSE(recovery->timer());
}

}  // namespace
}  // namespace accounttest
