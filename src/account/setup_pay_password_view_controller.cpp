/*
 * Runs the two screens of the first pay-password set-up. SetupPayPasswordViewController posts the
 * stored user id and the typed login password. On success it asks for an SMS code to the stored
 * phone, and only a successful send pushes ImportVerificatonController. That screen starts the
 * count-down on its code button as soon as it loads, lets the user send the code again, and posts
 * the stored phone with the typed code. A successful check pushes
 * MVChangePayPasswordViewController::newEntry(). Each screen builds its views in loadView and
 * configures them in viewDidLoad. Every handler captures only a weak pointer, so a pending reply
 * never keeps a closed screen alive.
 */
#include "account/setup_pay_password_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/account_helpers.h"
#include "account/mv_change_pay_password_view_controller.h"
#include "account/register_scroll_view.h"
#include "account/sms_code.h"
#include "account/stand_in.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "service_api/account_endpoints.h"
#include "service_api/reply_envelope.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

// ---- Login-password check ------------------------------------------------------------------------

void SetupPayPasswordViewController::loadView() {
    // The base call comes first because the next line dereferences view() and the code below adds
    // subviews to it.
    ShopBaseViewController::loadView();
    auto& root = *view();
    root.setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    std::weak_ptr<SetupPayPasswordViewController> weakSelf = weakAs<SetupPayPasswordViewController>();
    // Frames are fixed numbers and do not follow the root's size.
    account::stand_in::label(root, "请输入登录密码，以验证身份", platform::Rect(15, 80, 290, 20));
    password_ = account::stand_in::field(root, "请输入登录密码", platform::Rect(15, 110, 290, 44),
                                         ui::KeyboardType::Default, true);
    account::stand_in::label(root, "显示密码", platform::Rect(15, 164, 80, 31));
    auto toggle = ui::make<ui::Switch>();
    toggle->setFrame(platform::Rect(100, 164, 51, 31));
    toggle->addAction(
        ui::ControlEvent::ValueChanged,
        [weakSelf](ui::Control&) {
            // The lock turns a toggle that fires after the screen is gone into a no-op.
            if (auto self = weakSelf.lock()) self->showPassword();
        },
        weakSelf);
    root.addSubview(toggle);
    // Only a weak reference is kept. showPassword locks it and treats a missing switch as off.
    switchBtn_ = toggle;
    account::stand_in::button(
        root, "下一步", platform::Rect(15, 215, 290, 44),
        [weakSelf](const std::shared_ptr<ui::Button>&) {
            if (auto self = weakSelf.lock()) self->nextBtnClick();
        },
        weakSelf);
}

void SetupPayPasswordViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    auto field = password_.lock();
    if (field) field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    account::paintBar(*this);
    setTitle(account::kSetPayPasswordTitle);
    if (field) platform::env().get<ui::KeyboardAvoidance>().registerView(field);
    // The switch is set off and showPassword is called directly, so the field starts hidden and
    // matches the switch from the first frame.
    if (auto toggle = switchBtn_.lock()) toggle->setOn(false);
    showPassword();
}

void SetupPayPasswordViewController::showPassword() {
    auto field = password_.lock();
    auto toggle = switchBtn_.lock();
    // The field is secure unless the switch exists and is on. A missing switch therefore keeps the
    // text hidden.
    if (field) field->setSecureTextEntry(!(toggle && toggle->isOn()));
}

void SetupPayPasswordViewController::nextBtnClick() {
    // The status HUD goes up before the empty check. An empty field then replaces it at once with
    // the error HUD, and no request is sent.
    ui::hud().showStatus(account::kCheckingLoginPassword, ui::ProgressHUD::Mask::Clear);
    auto field = password_.lock();
    const std::string typed = field ? field->text() : std::string();
    if (typed.empty()) {
        ui::hud().showError(account::kEmptyLoginPassword);
        return;
    }
    ordered_json params;
    // Without a stored user id the request carries only the password.
    if (auto userId = account::storedUserId()) params["userId"] = *userId;
    // The service checks the password as typed; it goes on the wire only.
    params["password"] = typed;
    std::weak_ptr<SetupPayPasswordViewController> weakSelf = weakAs<SetupPayPasswordViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kIsLoginPasswordPath), true, MVManageTool::tranformParameter(params),
        [weakSelf](const ordered_json&) {
            // When the screen still lives, requestCodeMessage replaces this status with the
            // sending status. Otherwise nothing follows, so the status is dismissed here.
            if (auto self = weakSelf.lock()) {
                self->requestCodeMessage();
            } else {
                ui::hud().dismiss();
            }
        },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); });
}

void SetupPayPasswordViewController::requestCodeMessage() {
    ui::hud().showStatus(account::kSendingCodeStatus, ui::ProgressHUD::Mask::None);
    std::weak_ptr<SetupPayPasswordViewController> weakSelf = weakAs<SetupPayPasswordViewController>();
    // No button is passed because this screen has no code button. The callback runs only after a
    // successful send, and it pushes the code screen instead of starting a count-down. A failed
    // send leaves the user on this screen with the error HUD.
    account::requestCodeMessage(account::storedPhone(), nullptr, [weakSelf](const std::shared_ptr<ui::Button>&) {
        account::pushFrom(weakSelf.lock(), ui::make<ImportVerificatonController>());
    });
}

// ---- SMS code ------------------------------------------------------------------------------------

void ImportVerificatonController::loadView() {
    ShopBaseViewController::loadView();
    auto& root = *view();
    root.setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    std::weak_ptr<ImportVerificatonController> weakSelf = weakAs<ImportVerificatonController>();
    account::stand_in::label(root, "验证码已发送至手机", platform::Rect(15, 80, 140, 20));
    // The label stays empty until viewDidLoad fills it with the masked stored phone.
    phoneNum_ = account::stand_in::label(root, "", platform::Rect(160, 80, 145, 20));
    // account::kEmptyCode serves both as this placeholder and as the error text in gotoNext.
    codeNum_ = account::stand_in::field(root, account::kEmptyCode, platform::Rect(15, 110, 180, 44),
                                        ui::KeyboardType::NumberPad);
    getCodeBtn_ = account::stand_in::button(
        root, "获取验证码", platform::Rect(205, 110, 100, 44),
        [weakSelf](const std::shared_ptr<ui::Button>& sender) {
            if (auto self = weakSelf.lock()) self->getCode(sender);
        },
        weakSelf);
    account::stand_in::button(
        root, "下一步", platform::Rect(15, 170, 290, 44),
        [weakSelf](const std::shared_ptr<ui::Button>&) {
            if (auto self = weakSelf.lock()) self->gotoNext();
        },
        weakSelf);
}

void ImportVerificatonController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    account::paintBar(*this);
    setTitle("支付密码设置");
    if (auto label = phoneNum_.lock()) label->setText(account::maskPhone(account::storedPhone(), 4));
    // The code went out from the screen before; its count starts here.
    if (auto button = getCodeBtn_.lock()) account::CodeCountDown::start(button, account::kCodeTitleBareNumber);
}

void ImportVerificatonController::getCode(const std::shared_ptr<ui::Button>& sender) {
    ui::hud().showStatus(account::kSendingCodeStatus, ui::ProgressHUD::Mask::None);
    // The tapped button is passed through so that the count-down starts on it after a successful
    // send. Starting a run stops any earlier run on the same button. A failed send leaves a
    // running count untouched.
    account::requestCodeMessage(account::storedPhone(), sender, [](const std::shared_ptr<ui::Button>& button) {
        if (button) account::CodeCountDown::start(button, account::kCodeTitleBareNumber);
    });
}

void ImportVerificatonController::gotoNext() {
    auto field = codeNum_.lock();
    const std::string code = field ? field->text() : std::string();
    // An empty code is rejected locally, and no request goes out.
    if (code.empty()) {
        ui::hud().showError(account::kEmptyCode);
        return;
    }
    const std::string url = account::serviceUrl(account::kEqualsSmsPath);
    // The path only: the phone and its code stay off the console.
    platform::logLine(url);
    ordered_json params;
    // The phone comes from storage, not from the label, because the label shows only a masked
    // form.
    params["phone"] = account::storedPhone();
    params["code"] = code;
    std::weak_ptr<ImportVerificatonController> weakSelf = weakAs<ImportVerificatonController>();
    MVManageTool::mv_postWithURL(
        url, false, MVManageTool::tranformParameter(params),
        [weakSelf](const ordered_json& reply) {
            // The success HUD shows the reply's description, or the code-checked message when the
            // reply has none, and then the pay-password entry is pushed.
            ui::hud().showSuccess(foundation::replyDesc(reply, account::kCodeCheckedMessage));
            account::pushFrom(weakSelf.lock(), MVChangePayPasswordViewController::newEntry());
        },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); });
}
