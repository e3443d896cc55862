// The account area end to end: signed in from the home title bar, "个人中心" and every flow behind it,
// driven like a merchant would against the sandbox on 127.0.0.1 with the virtual clock.
#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/account_screens.h"
#include "account/forget_pay_password_view_controller.h"
#include "account/setup_pay_password_view_controller.h"
#include "account/modify_the_password_view_controller.h"
#include "account/mv_change_pay_password_view_controller.h"
#include "account/personal_message_view_controller.h"
#include "account/pocky_money_view_controller.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "operations/home_view_controller.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/media/image.h"
#include "platform/services/device_info.h"
#include "platform/services/image_picker.h"
#include "platform/services/photo_album.h"
#include "platform/testing/driver.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "sandbox/account_routes.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "support/sandbox_app_fixture.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using nlohmann::ordered_json;

// kPhone1 starts without a pay password, while kPhone3 already has one, as the first security
// menus in the tests show.
constexpr const char* kPhone1 = "13800000001";
constexpr const char* kPhone3 = "13800000003";

class AccountFlowsTest : public testsupport::SandboxAppTest {
protected:
    // With web.engine set to "http", the feedback screen loads its page over HTTP.
    void configure(platform::Environment::Options& options) override {
        // The feedback page is fetched from the sandbox's H5 role.
        options.settings["web.engine"] = "http";
    }
    void TearDown() override {
        // Nothing secret reaches the log: passwords, their digests and encodings, tokens, SMS codes.
        std::vector<std::string> secrets = {sandbox::kSmsCode};
        // Each password used here is checked in three forms: plain, as its md5 digest, and in the
        // pay-password base64 encoding.
        for (const char* password : {"123456", "654321", "135790", "246802", "112358", "246810"}) {
            secrets.push_back(password);
            secrets.push_back(UserTool::md5(password));
            secrets.push_back(UserTool::useBase64WithPayPassword(password));
        }
        expectNoSecretsInLog(secrets);
        SandboxAppTest::TearDown();
    }

    // Pumping on each poll lets queued UI work run between checks of the condition.
    bool waitUntil(const std::function<bool()>& condition) {
        return driver->waitFor([&] {
            driver->pump();
            return condition();
        });
    }
    // These are the class names of the home navigation stack, from bottom to top.
    std::vector<std::string> stackNames() {
        std::vector<std::string> names;
        for (auto& screen : homeStack()->viewControllers()) names.push_back(screen->className());
        return names;
    }
    void tapText(const std::string& text) {
        // Marking before the tap makes later outcome checks start from this tap. A failed tap
        // reports the driver's reason along with the rendered screen.
        markOutcomes();
        auto tapped = driver->tap(by::text(text).in(top()->view()));
        ASSERT_TRUE(tapped) << text << ": " << tapped.reason() << "\n" << driver->render();
        settle();
    }

    void openMyCenter() {
        ASSERT_EQ(topName(), "HomeViewController");
        // The cast fails, and the assertion stops the test, when home is not the top screen.
        auto home = std::dynamic_pointer_cast<HomeViewController>(top());
        ASSERT_TRUE(home);
        auto tapped = driver->tap(home->titleView()->myMessageButton());
        ASSERT_TRUE(tapped) << tapped.reason() << "\n" << driver->render();
        settle();
        ASSERT_EQ(topName(), "MyCenterViewController");
    }
    // A row of a menu whose rows come in from a list.
    void openRow(const std::string& title, const std::string& screen) {
        // The menu rows arrive asynchronously, so the title must exist before the tap; the class
        // name on top then proves the row led to the right screen.
        ASSERT_TRUE(waitUntil([&] { return driver->exists(by::text(title).in(top()->view())); })) << driver->render();
        tapText(title);
        ASSERT_EQ(topName(), screen) << driver->render();
    }
    void openSecurity() {
        openMyCenter();
        openRow("账号安全", "UserSafeViewController");
        // The "忘记支付密码" row appearing shows that the security menu has loaded its rows.
        ASSERT_TRUE(waitUntil([&] { return driver->exists(by::text("忘记支付密码")); }));
    }
    // This returns null whenever the top screen is not a pay-password entry.
    std::shared_ptr<MVChangePayPasswordViewController> entry() {
        return std::dynamic_pointer_cast<MVChangePayPasswordViewController>(top());
    }
    // Six digits into the entry on top, as the keyboard types them.
    void typePayPassword(const std::string& digits) {
        ASSERT_TRUE(entry()) << topName();
        // Typed text goes to the first responder, so the entry's field must hold the keyboard.
        ASSERT_EQ(driver->firstResponder(), entry()->passWordField()) << "the entry holds the keyboard";
        markOutcomes();
        ASSERT_TRUE(driver->typeText(digits));
        // The rendered screen must never contain the typed digits.
        EXPECT_EQ(driver->render().find(digits), std::string::npos) << "the digits never show";
        settle();
    }
    // Until a check or update reply has pushed, popped or put up an alert.
    void waitForEntryReply(const std::shared_ptr<ui::ViewController>& from) {
        // The reply has arrived once the top screen changes or an alert appears.
        ASSERT_TRUE(waitUntil([&] { return top() != from || driver->currentAlert(); })) << driver->render();
        settle();
    }
    std::string alertMessage() {
        auto alert = driver->currentAlert();
        // This returns an empty string when there is no alert, or when the alert has no message.
        return alert && alert->message() ? *alert->message() : std::string();
    }
    // The silent log-in's view of the account now.
    std::optional<LoginMember> logInAgain(const std::string& phone, const std::string& password) {
        std::optional<LoginMember> member;
        bool done = false;
        bool ok = false;
        // This signs in directly with the md5 of the password, without going through any screen.
        // rememberToken runs whether or not the log-in succeeded, and a failure returns nullopt.
        UserTool::loginWithUserName(phone, UserTool::md5(password),
                                    [&](bool success, const std::string&, const std::optional<std::string>&,
                                        const std::optional<LoginMember>& m) {
                                        ok = success;
                                        member = m;
                                        done = true;
                                    });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        rememberToken();
        if (!ok) return std::nullopt;
        return member;
    }
    // Requests the sandbox answered on a path, by its request log.
    std::size_t sandboxRequests(const std::string& path) {
        std::size_t count = 0;
        for (const auto& line : logLines()) {
            // A line counts only if it starts with "sandbox[" and contains " POST ", then the
            // path, then a space. The spaces on both sides keep a path such as "/a" from matching
            // "/ab".
            if (line.rfind("sandbox[", 0) == 0 && line.find(" POST " + path + " ") != std::string::npos) ++count;
        }
        return count;
    }
    ordered_json merchant(const std::string& phone) {
        for (const auto& m : server->collection(sandbox::kMerchantsCollection)) {
            if (m.value("phone", "") == phone) return m;
        }
        // A JSON null is returned when no merchant has this phone.
        return nullptr;
    }
    // From the menu: first set-up through the login-password check and the SMS code.
    void setUpPayPassword(const std::string& digits) {
        openRow("设置支付密码", "SetupPayPasswordViewController");
        // The order matters. The login-password check sends the SMS code, the verified code opens
        // the New entry, six digits push a Repeat entry, and the same digits again submit. The
        // result alert is left up for the caller.
        fill(by::text("请输入登录密码"), kSeedPassword);
        tapButton("下一步");
        EXPECT_EQ(waitForOutcome(), "验证码已发送!");
        ASSERT_EQ(topName(), "ImportVerificatonController");
        fill(by::text("请输入验证码"), sandbox::kSmsCode);
        tapButton("下一步");
        EXPECT_EQ(waitForOutcome(), "验证码验证成功，请设置支付密码!");
        ASSERT_TRUE(entry());
        typePayPassword(digits);
        auto repeat = entry();
        ASSERT_TRUE(repeat && repeat->isRepy());
        typePayPassword(digits);
        waitForEntryReply(repeat);
    }
};

TEST_F(AccountFlowsTest, SetThePayPasswordThroughTheLoginPasswordAndAnSmsCode) {
    signIn(kPhone1);
    openSecurity();
    EXPECT_TRUE(driver->exists(by::text("设置支付密码")));
    tapText("忘记支付密码");
    // kPhone1 has no pay password yet, so the recovery row only alerts.
    EXPECT_EQ(alertMessage(), "您还没有设置支付密码，先去设置支付密码~");
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();

    openRow("设置支付密码", "SetupPayPasswordViewController");
    fill(by::text("请输入登录密码"), "000000");
    tapButton("下一步");
    EXPECT_EQ(waitForOutcome(), "登录密码错误");
    // A wrong login password keeps the set-up screen on top.
    EXPECT_EQ(topName(), "SetupPayPasswordViewController");

    fill(by::text("请输入登录密码"), kSeedPassword);
    tapButton("下一步");
    EXPECT_EQ(waitForOutcome(), "验证码已发送!");
    ASSERT_EQ(topName(), "ImportVerificatonController");
    // 13800000001 is masked as its first four digits, four stars and its last three. The recovery
    // screen further on shows 13800000003 with its first three and last four instead.
    EXPECT_TRUE(driver->exists(by::text("1380****001"))) << driver->render();
    auto button = std::dynamic_pointer_cast<ImportVerificatonController>(top())->getCodeBtn();
    EXPECT_FALSE(button->isEnabled());
    // After sending, the button is disabled and counts down from 120.
    EXPECT_EQ(button->titleForState(ui::ControlStates::Disabled), "120");

    fill(by::text("请输入验证码"), sandbox::kSmsCode);
    tapButton("下一步");
    EXPECT_EQ(waitForOutcome(), "验证码验证成功，请设置支付密码!");
    ASSERT_TRUE(entry());
    EXPECT_EQ(entry()->mode(), MVChangePayPasswordViewController::Mode::New);
    typePayPassword("135790");
    auto repeat = entry();
    ASSERT_TRUE(repeat && repeat->mode() == MVChangePayPasswordViewController::Mode::Repeat);
    typePayPassword("135790");
    waitForEntryReply(repeat);
    EXPECT_EQ(alertMessage(), "支付密码修改成功");
    EXPECT_EQ(UserTool::user()->setPayPassword, "1") << "stored before the alert is answered";
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    EXPECT_EQ(topName(), "UserSafeViewController");
    EXPECT_TRUE(driver->exists(by::text("修改支付密码"))) << driver->render();

    // A fresh log-in reporting "1" shows that the server stored the new pay password.
    auto again = logInAgain(kPhone1, kSeedPassword);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->setPayPassword, "1");
}

TEST_F(AccountFlowsTest, TheHomeEntryOpensMyCentreOnlyWhenSignedIn) {
    auto home = std::dynamic_pointer_cast<HomeViewController>(top());
    ASSERT_TRUE(home);
    ASSERT_TRUE(driver->tap(home->titleView()->myMessageButton()));
    settle();
    // Signed out, the entry leads to the login screen, and left bar item 0 goes back home.
    EXPECT_EQ(topName(), "LoginViewController");
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left, 0));
    settle(1);
    EXPECT_EQ(topName(), "HomeViewController");

    signIn(kPhone1);
    ASSERT_TRUE(driver->tap(home->titleView()->myMessageButton()));
    // The direct second call lands within the button's guard, so the stack gains only one
    // MyCenterViewController.
    home->titleView()->myMessageDidClick();  // a second press within the guard
    settle();
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"HomeViewController", "MyCenterViewController"}));
}

TEST_F(AccountFlowsTest, ChangeThePayPasswordAfterCheckingTheOldOne) {
    signIn(kPhone1);
    openSecurity();
    setUpPayPassword("135790");
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();

    // The row now opens the check.
    openRow("修改支付密码", "MVChangePayPasswordViewController");
    EXPECT_EQ(entry()->mode(), MVChangePayPasswordViewController::Mode::Check);
    auto check = entry();
    typePayPassword("135790");
    waitForEntryReply(check);
    ASSERT_EQ(entry()->mode(), MVChangePayPasswordViewController::Mode::New);
    typePayPassword("246802");
    auto repeat = entry();
    typePayPassword("246802");
    waitForEntryReply(repeat);
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    EXPECT_EQ(topName(), "UserSafeViewController");

    openRow("修改支付密码", "MVChangePayPasswordViewController");
    check = entry();
    // The old password 135790 is now wrong. Cancelling the alert clears the field, and the same
    // check screen then accepts the new password.
    typePayPassword("135790");
    waitForEntryReply(check);
    EXPECT_EQ(alertMessage(), "支付密码输入错误");
    ASSERT_TRUE(driver->pressAlertButton("取消"));
    settle();
    EXPECT_EQ(check->passWordField()->text(), "");
    typePayPassword("246802");
    waitForEntryReply(check);
    EXPECT_EQ(entry()->mode(), MVChangePayPasswordViewController::Mode::New);
}

TEST_F(AccountFlowsTest, RecoverThePayPasswordWithAnSmsCode) {
    signIn(kPhone3);
    openSecurity();
    EXPECT_TRUE(driver->exists(by::text("修改支付密码")));
    openRow("修改支付密码", "MVChangePayPasswordViewController");
    auto check = entry();
    // A wrong password on kPhone3 brings up an alert whose "忘记密码" button opens recovery.
    typePayPassword("000000");
    waitForEntryReply(check);
    EXPECT_EQ(alertMessage(), "支付密码输入错误");
    ASSERT_TRUE(driver->pressAlertButton("忘记密码"));
    settle();
    ASSERT_EQ(topName(), "ForgetPayPasswordViewController");
    EXPECT_TRUE(driver->exists(by::textContaining("138****0003"))) << driver->render();

    markOutcomes();
    ASSERT_TRUE(driver->tap(std::dynamic_pointer_cast<ForgetPayPasswordViewController>(top())->sendSMSBtn()));
    EXPECT_EQ(waitForOutcome(), "验证码已发送");
    // One virtual second after sending, the recovery countdown reads "(59)".
    driver->advance(1);
    driver->pump();
    EXPECT_TRUE(driver->exists(by::text("(59)"))) << driver->render();

    fill(by::text("填写验证码"), sandbox::kSmsCode);
    tapButton("下一步");
    // The wait is for a new entry that is distinct from the check screen underneath it.
    ASSERT_TRUE(waitUntil([&] { return entry() && entry() != check; }));
    settle();
    typePayPassword("112358");
    auto repeat = entry();
    typePayPassword("112358");
    waitForEntryReply(repeat);
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    EXPECT_EQ(topName(), "UserSafeViewController");

    // The menu's own recovery row leads the same way.
    openRow("忘记支付密码", "ForgetPayPasswordViewController");
    ASSERT_TRUE(driver->tapBack());
    settle();
    openRow("修改支付密码", "MVChangePayPasswordViewController");
    check = entry();
    typePayPassword("112358");
    waitForEntryReply(check);
    EXPECT_EQ(entry()->mode(), MVChangePayPasswordViewController::Mode::New);
}

TEST_F(AccountFlowsTest, ChangeTheLoginPasswordThenOnlyTheNewOneSignsIn) {
    signIn(kPhone1);
    openSecurity();
    openRow("修改登录密码", "ModifyThePasswordViewController");
    auto screen = std::dynamic_pointer_cast<ModifyThePasswordViewController>(top());
    EXPECT_EQ(screen->phoneNum()->text(), kPhone1);
    tapButton("获取验证码");
    EXPECT_EQ(waitForOutcome(), "验证码已发送!");
    EXPECT_EQ(screen->codeBtn()->titleForState(ui::ControlStates::Disabled), "120s后重新获取");
    fill(by::text("请输入验证码"), sandbox::kSmsCode);
    fill(by::text("请输入新密码"), "654321");
    fill(by::text("请再次输入新密码"), "654321");
    tapButton("确定");
    EXPECT_EQ(waitForOutcome(), "密码修改成功!");
    EXPECT_EQ(topName(), "UserSafeViewController");
    // Both the stored defaults and the current user hold the md5 of the new password.
    EXPECT_EQ(platform::defaults().text(foundation::kPwStr), UserTool::md5("654321"));
    EXPECT_EQ(UserTool::user()->pw, UserTool::md5("654321"));

    EXPECT_TRUE(logInAgain(kPhone1, "654321"));
    // After the change, only the new password signs in.
    EXPECT_FALSE(logInAgain(kPhone1, kSeedPassword));
}

TEST_F(AccountFlowsTest, ChangeTheNicknameToTheServicesTrimmedForm) {
    signIn(kPhone1);
    openMyCenter();
    openRow("商家信息", "PersonalMessageViewController");
    ASSERT_TRUE(waitUntil([&] { return driver->exists(by::text("示例汽配店")); })) << driver->render();
    tapText("昵称");
    ASSERT_EQ(topName(), "ChangeNicknameViewController");
    // "坏!名字" is rejected, and the screen stays open.
    fill(by::type<ui::TextField>(), "坏!名字");
    tapButton("保存");
    EXPECT_EQ(waitForOutcome(), "昵称格式不正确");
    EXPECT_EQ(topName(), "ChangeNicknameViewController");

    // The surrounding spaces are trimmed, and the trimmed name reaches the user and the screen.
    fill(by::type<ui::TextField>(), " 新的店名 ");
    tapButton("保存");
    EXPECT_EQ(waitForOutcome(), "修改成功");
    EXPECT_EQ(topName(), "PersonalMessageViewController");
    EXPECT_EQ(UserTool::user()->nickName, "新的店名");
    EXPECT_TRUE(waitUntil([&] { return driver->exists(by::text("新的店名")); })) << driver->render();
}

TEST_F(AccountFlowsTest, UploadAnAvatarFromTheAlbum) {
    // With the camera setting off, the sheet offers only the album.
    environment().settings().set(platform::services::kDeviceCameraSetting, "false");
    signIn(kPhone1);
    openMyCenter();
    openRow("商家信息", "PersonalMessageViewController");
    tapText("头像");
    auto sheet = driver->currentSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "选择");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"取消", "从相册中选取"}));
    ASSERT_TRUE(driver->pressAlertButton("从相册中选取"));
    settle();
    auto picker = driver->visiblePicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->source(), platform::services::ImagePickerSource::SavedPhotosAlbum);
    EXPECT_TRUE(picker->allowsEditing());
    markOutcomes();
    ASSERT_TRUE(driver->pickSamplePhoto());
    EXPECT_EQ(waitForOutcome(), "上传成功!");
    EXPECT_TRUE(std::any_of(hud().history().begin(), hud().history().end(),
                            [](const auto& r) { return r.text == "正在上传头像" && r.mask == ui::ProgressHUD::Mask::Clear; }));

    const std::string path = merchant(kPhone1).value("userImage", "");
    // The stored path starts with the UserLogo upload folder. The stored image is 100 by 100, and
    // the cell loads it from the image host's base URL plus the path.
    EXPECT_EQ(path.rfind("/upload/images/UserLogo/", 0), 0u) << path;
    auto stored = server->uploads().find(path);
    ASSERT_TRUE(stored);
    auto image = platform::Image::decodeNow(std::vector<std::uint8_t>(stored->bytes.begin(), stored->bytes.end()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 100);
    EXPECT_EQ(image->pixelHeight(), 100);
    auto cell = driver->find<PersonalIconCell>(by::type<PersonalIconCell>());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell.get()->loadedAddress(), server->baseUrl(sandbox::Role::ImageHost) + path);
    EXPECT_TRUE(waitUntil([&] { return platform::defaults().bytes(foundation::kUserImage).has_value(); }));
    auto cached = platform::defaults().bytes(foundation::kUserImage);
    ASSERT_TRUE(cached);
    // The cached avatar bytes start with 0xFF, 0xD8.
    EXPECT_EQ((*cached)[0], 0xFF);
    EXPECT_EQ((*cached)[1], 0xD8);
}

TEST_F(AccountFlowsTest, APhotoTakenWithTheCameraIsSavedWholeAndUploadedSmall) {
    signIn(kPhone1);
    openMyCenter();
    openRow("商家信息", "PersonalMessageViewController");
    tapText("头像");
    ASSERT_TRUE(driver->currentSheet());
    EXPECT_EQ(driver->currentSheet()->buttonTitles(), (std::vector<std::string>{"取消", "拍照", "从相册中选取"}));
    ASSERT_TRUE(driver->pressAlertButton("拍照"));
    settle();
    ASSERT_TRUE(driver->visiblePicker());
    EXPECT_EQ(driver->visiblePicker()->source(), platform::services::ImagePickerSource::Camera);
    markOutcomes();
    ASSERT_TRUE(driver->pickSamplePhoto());
    EXPECT_EQ(waitForOutcome(), "上传成功!");
    const auto& saves = environment().get<platform::services::PhotoAlbum>().saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_GT(saves[0].pixelWidth, 100);
    // The album receives the edited square at full size, larger than 100, while the upload is 100
    // pixels wide.
    EXPECT_EQ(saves[0].pixelWidth, saves[0].pixelHeight) << "the edited square, at full size";
    auto stored = server->uploads().find(merchant(kPhone1).value("userImage", ""));
    ASSERT_TRUE(stored);
    auto image = platform::Image::decodeNow(std::vector<std::uint8_t>(stored->bytes.begin(), stored->bytes.end()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 100);
}

TEST_F(AccountFlowsTest, TheSeededAvatarIsFetchedOnceAndThenKept) {
    signIn(kPhone3);
    openMyCenter();
    const auto before = sandboxRequests(account::kPersonInfoPath);
    openRow("商家信息", "PersonalMessageViewController");
    ASSERT_TRUE(waitUntil([&] { return platform::defaults().bytes(foundation::kUserImage).has_value(); }));
    // The first visit makes one person-info request. The second visit, at the end, makes none,
    // because the cached avatar and details are kept.
    EXPECT_EQ(sandboxRequests(account::kPersonInfoPath), before + 1);
    EXPECT_TRUE(driver->exists(by::text("示例轮胎店"))) << driver->render();
    ASSERT_TRUE(driver->tapBack());
    settle();
    openRow("商家信息", "PersonalMessageViewController");
    settle();
    EXPECT_EQ(sandboxRequests(account::kPersonInfoPath), before + 1);
}

TEST_F(AccountFlowsTest, LogOutFromMyCentre) {
    signIn(kPhone1);
    openMyCenter();
    // Seeding avatar bytes lets the test show that logging out removes them.
    platform::defaults().setBytes(foundation::kUserImage, {0xFF, 0xD8, 0xFF});
    tapButton("退出登录");
    auto alert = driver->currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "注意");
    EXPECT_EQ(alertMessage(), "是否要退出登录？");
    markOutcomes();
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    const auto& history = hud().history();
    ASSERT_GT(history.size(), outcomeFrom + 1);
    // The first HUD after the mark is "正在退出" with a gradient mask, and the next one is "已经退出帐号".
    EXPECT_EQ(history[outcomeFrom].text, "正在退出");
    EXPECT_EQ(history[outcomeFrom].mask, ui::ProgressHUD::Mask::Gradient);
    EXPECT_EQ(history[outcomeFrom + 1].text, "已经退出帐号");
    EXPECT_EQ(topName(), "HomeViewController");
    EXPECT_TRUE(waitUntil([&] { return driver->exists(by::text("请登录")); })) << driver->render();
    EXPECT_FALSE(UserTool::user());
    EXPECT_FALSE(platform::defaults().contains(foundation::kUserImage));
    EXPECT_FALSE(platform::defaults().contains(foundation::kPwStr));
    // Log-out clears the user, the avatar and the password but keeps the phone.
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), kPhone1);
}

TEST_F(AccountFlowsTest, FeedbackAndAbout) {
    signIn(kPhone1);
    openMyCenter();
    openRow("意见反馈", "LoadingWebViewController");
    EXPECT_TRUE(waitUntil([&] {
        // Each poll advances the virtual clock by 0.2 seconds until the page shows the shop.
        driver->advance(0.2);
        return driver->render().find("店铺: 10001") != std::string::npos;
    })) << driver->render();
    EXPECT_EQ(top()->title(), "意见反馈");
    ASSERT_TRUE(driver->tapBack());
    settle();
    openRow("关于我们", "AboutUsViewController");
    EXPECT_TRUE(driver->exists(by::text("MorvenV" + foundation::config().appVersion())));
    auto code = driver->findAll(by::type<ui::ImageView>().in(top()->view()));
    bool shown = std::any_of(code.begin(), code.end(), [](const auto& v) {
        auto image = std::dynamic_pointer_cast<ui::ImageView>(v);
        return image && image->frame().width() == 200 && image->image();
    });
    // A 200-wide image view with an image is shown exactly when the defaults hold the kQcode
    // bytes.
    EXPECT_EQ(shown, platform::defaults().bytes(foundation::kQcode).has_value());
}

TEST_F(AccountFlowsTest, ChangeThePhoneThenTheNewOneSignsIn) {
    signIn(kPhone1);
    openMyCenter();
    // The change-phone screen is pushed directly onto the home stack.
    homeStack()->pushViewController(ui::make<ChangePhoneViewController>(), true);
    settle();
    fill(by::text("请输入新手机号码"), "13800000009");
    tapButton("获取验证码");
    EXPECT_EQ(waitForOutcome(), "验证码已发送!");
    fill(by::text("请输入验证码"), sandbox::kSmsCode);
    tapButton("确定更换");
    EXPECT_EQ(waitForOutcome(), "手机更换成功!");
    EXPECT_EQ(topName(), "MyCenterViewController");
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), "13800000009");
    EXPECT_EQ(UserTool::user()->phone, "13800000009");
    EXPECT_TRUE(logInAgain("13800000009", kSeedPassword));
    // After the change, the new phone signs in with the same password and the old phone no longer
    // does.
    EXPECT_FALSE(logInAgain(kPhone1, kSeedPassword));
}

TEST_F(AccountFlowsTest, TheWalletShowsItsSampleFigures) {
    signIn(kPhone1);
    homeStack()->pushViewController(ui::make<PockyMoneyViewController>(), true);
    settle();
    EXPECT_EQ(top()->title(), "我的钱包");
    // The wallet shows the sample figure "123" three times.
    EXPECT_EQ(driver->findAll(by::text("123")).size(), 3u);
    for (const char* text : {"明细", "余额(元)", "积分", "优惠券", "银行卡", "提现", "充值"}) {
        EXPECT_TRUE(driver->exists(by::text(text))) << text << "\n" << driver->render();
    }
}

}  // namespace
