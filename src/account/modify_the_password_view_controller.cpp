/*
 * Builds and runs two SMS-code screens laid out in code: one sets a new login password for a
 * phone, the other moves the account to a new phone. Each loadView places its fields and buttons
 * on a scroll view that fills the root and keeps them only by weak reference. viewDidLoad then
 * registers keyboard avoidance, rounds the confirm button and paints the bar. On both screens the
 * code button goes through sendCode, which requests a code and starts the countdown on that
 * button. The confirm button checks the fields, posts to the service, updates the local store on
 * success and then goes back through popIfTop.
 */
#include "account/modify_the_password_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/account_helpers.h"
#include "account/forget_pw_view_controller.h"
#include "account/register_scroll_view.h"
#include "account/sms_code.h"
#include "account/stand_in.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/text.h"
#include "platform/data/defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "service_api/account_endpoints.h"
#include "service_api/reply_envelope.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

namespace {

std::shared_ptr<ui::ScrollView> fillingScrollView(ui::View& root) {
    // Sized to the root's bounds now and resized with it later, so the form follows the root
    // however it is laid out after loading.
    auto scroll = ui::make<ui::ScrollView>(root.bounds());
    scroll->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    root.addSubview(scroll);
    return scroll;
}

// The code button of both screens: editing ends, the sending status shows, and an empty phone is
// the only check.
void sendCode(ui::View& root, const std::string& phone, const std::shared_ptr<ui::Button>& sender, const char* format) {
    root.endEditing(true);
    // The status goes up before the phone check, so an empty phone just replaces it with the
    // error.
    ui::hud().showStatus(account::kSendingCodeStatus, ui::ProgressHUD::Mask::None);
    if (phone.empty()) {
        ui::hud().showError("手机号码为空!");
        return;
    }
    // The format is copied into a string the closure owns, so the countdown does not rely on the
    // caller's pointer after sendCode returns.
    std::string titleFormat = format;
    account::requestCodeMessage(phone, sender, [titleFormat](const std::shared_ptr<ui::Button>& button) {
        // A null button from the reply starts no countdown.
        if (button) account::CodeCountDown::start(button, titleFormat);
    });
}

}  // namespace

// ---- Change password -----------------------------------------------------------------------------

void ModifyThePasswordViewController::loadView() {
    ShopBaseViewController::loadView();
    auto& root = *view();
    root.setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    auto scroll = fillingScrollView(root);
    scrollView_ = scroll;
    // Every control callback captures this weak reference, so late taps on a closed screen do
    // nothing.
    std::weak_ptr<ModifyThePasswordViewController> weakSelf = weakAs<ModifyThePasswordViewController>();
    // Fixed positions: the fields are 44 high at 54-point steps (y 80, 134, 188, 242). The code
    // button shares the second row, to the right of a 180-wide field.
    phoneNum_ = account::stand_in::field(*scroll, "请输入手机号码", platform::Rect(15, 80, 290, 44),
                                         ui::KeyboardType::PhonePad);
    codeNum_ = account::stand_in::field(*scroll, "请输入验证码", platform::Rect(15, 134, 180, 44),
                                        ui::KeyboardType::NumberPad);
    codeBtn_ = account::stand_in::button(
        *scroll, "获取验证码", platform::Rect(205, 134, 100, 44),
        [weakSelf](const std::shared_ptr<ui::Button>& sender) {
            if (auto self = weakSelf.lock()) self->getCode(sender);
        },
        weakSelf);
    passwordNew_ = account::stand_in::field(*scroll, "请输入新密码", platform::Rect(15, 188, 290, 44),
                                            ui::KeyboardType::Default, true);
    passwordNewSure_ = account::stand_in::field(*scroll, "请再次输入新密码", platform::Rect(15, 242, 290, 44),
                                                ui::KeyboardType::Default, true);
    configBtn_ = account::stand_in::button(
        *scroll, "确定", platform::Rect(15, 306, 290, 44),
        [weakSelf](const std::shared_ptr<ui::Button>&) {
            if (auto self = weakSelf.lock()) self->config();
        },
        weakSelf);
}

void ModifyThePasswordViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    // Each stored control is locked before use; a control already gone is skipped.
    if (auto scroll = scrollView_.lock()) platform::env().get<ui::KeyboardAvoidance>().registerView(scroll);
    if (auto button = configBtn_.lock()) button->layer()->setCornerRadius(5);
    if (auto field = phoneNum_.lock()) {
        auto user = UserTool::user();
        // The field is filled from the stored user; with no stored user it is left empty.
        field->setText(user ? NSStringHelpers::nullWithStr(user->phone) : std::string());
    }
    if (auto button = codeBtn_.lock()) button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    account::paintBar(*this);
    setTitle("修改密码");
    setupBackView();
}

void ModifyThePasswordViewController::getCode(const std::shared_ptr<ui::Button>& sender) {
    auto phone = phoneNum_.lock();
    sendCode(*view(), phone ? phone->text() : std::string(), sender, account::kCodeTitleSecondsAgain);
}

void ModifyThePasswordViewController::config() {
    // A field that no longer exists reads as the empty string, so it fails the checks below like
    // an empty one.
    auto text = [](const std::weak_ptr<ui::TextField>& field) {
        auto f = field.lock();
        return f ? f->text() : std::string();
    };
    const std::string phone = text(phoneNum_), code = text(codeNum_);
    const std::string password = text(passwordNew_), repeat = text(passwordNewSure_);
    // Checks run in this order: phone, then both passwords, then whether they match. The code is
    // sent even when it is empty.
    if (phone.empty()) {
        ui::hud().showError("手机号码为空!");
        return;
    }
    if (password.empty() || repeat.empty()) {
        ui::hud().showError("密码不能为空");
        return;
    }
    if (password != repeat) {
        ui::hud().showError("密码不一致");
        return;
    }
    ui::hud().showInfo(account::kChangingPassword);
    // The digest is computed once and used both in the request and in storeReset, so the stored
    // value matches what the service got.
    const std::string digest = UserTool::md5(password);
    ordered_json params;
    params["phone"] = phone;
    params["code"] = code;
    params["password"] = digest;
    std::weak_ptr<ModifyThePasswordViewController> weakSelf = weakAs<ModifyThePasswordViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kFindPasswordPath), false, MVManageTool::tranformParameter(params),
        [weakSelf, phone, digest](const ordered_json& reply) {
            // Another phone's password changed: this merchant's record and password stay.
            ForgetPwViewController::storeReset(phone, digest);
            ui::hud().showSuccess(foundation::replyDesc(reply, account::kPasswordChanged));
            // The screen is locked only here, so a screen freed before the reply is passed on as
            // null.
            account::popIfTop(weakSelf.lock());
        },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); });
}

// ---- Change phone --------------------------------------------------------------------------------

void ChangePhoneViewController::loadView() {
    ShopBaseViewController::loadView();
    auto& root = *view();
    root.setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    auto scroll = fillingScrollView(root);
    scrollView_ = scroll;
    std::weak_ptr<ChangePhoneViewController> weakSelf = weakAs<ChangePhoneViewController>();
    phoneNum_ = account::stand_in::field(*scroll, "请输入新手机号码", platform::Rect(15, 80, 180, 44),
                                         ui::KeyboardType::PhonePad);
    // On this screen codeNum_ holds the code button, not a field; the code itself is typed into
    // verificationCode_.
    codeNum_ = account::stand_in::button(
        *scroll, "获取验证码", platform::Rect(205, 80, 100, 44),
        [weakSelf](const std::shared_ptr<ui::Button>& sender) {
            if (auto self = weakSelf.lock()) self->getCode(sender);
        },
        weakSelf);
    verificationCode_ = account::stand_in::field(*scroll, "请输入验证码", platform::Rect(15, 134, 290, 44),
                                                 ui::KeyboardType::NumberPad);
    configBtn_ = account::stand_in::button(
        *scroll, "确定更换", platform::Rect(15, 198, 290, 44),
        [weakSelf](const std::shared_ptr<ui::Button>&) {
            if (auto self = weakSelf.lock()) self->config();
        },
        weakSelf);
}

void ChangePhoneViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    account::paintBar(*this);
    setTitle("更换手机");
    if (auto scroll = scrollView_.lock()) platform::env().get<ui::KeyboardAvoidance>().registerView(scroll);
    if (auto button = configBtn_.lock()) button->layer()->setCornerRadius(5);
    setupBackView();
}

void ChangePhoneViewController::getCode(const std::shared_ptr<ui::Button>& sender) {
    auto phone = phoneNum_.lock();
    // Same flow as the password screen, but with the bare-number countdown title format.
    sendCode(*view(), phone ? phone->text() : std::string(), sender, account::kCodeTitleBareNumber);
}

void ChangePhoneViewController::config() {
    auto phoneField = phoneNum_.lock();
    auto codeField = verificationCode_.lock();
    const std::string phone = phoneField ? phoneField->text() : std::string();
    const std::string code = codeField ? codeField->text() : std::string();
    if (phone.empty()) {
        ui::hud().showError("手机号码不能为空!");
        return;
    }
    // Length is counted in UTF-16 units. "12345678901" has 11 and passes; a 10-digit entry, or one
    // with an added space, fails.
    if (platform::text::utf16Length(phone) != 11) {
        ui::hud().showError("请输入正确的手机号码");
        return;
    }
    ordered_json params;
    // userId is added only when one is stored; otherwise the request carries just phone and code.
    if (auto userId = account::storedUserId()) params["userId"] = *userId;
    params["phone"] = phone;
    params["code"] = code;
    ui::hud().showInfo(account::kChangingPhone);
    std::weak_ptr<ChangePhoneViewController> weakSelf = weakAs<ChangePhoneViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kUpdatePhonePath), true, MVManageTool::tranformParameter(params),
        [weakSelf, phone](const ordered_json& reply) {
            ui::hud().showSuccess(foundation::replyDesc(reply, account::kPhoneChanged));
            auto& defaults = platform::defaults();
            // The new phone is written both to the defaults key and into the stored user record,
            // so readers of either see it. A missing user record only skips the second write.
            defaults.setText(foundation::kPhoneStr, phone);
            if (auto user = UserTool::user()) {
                user->phone = phone;
                UserTool::addUser(user);
            }
            (void)defaults.synchronize();  // a failed write is logged and retried with the next change
            account::popIfTop(weakSelf.lock());
        },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); });
}
