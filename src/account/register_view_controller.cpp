#include "account/register_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/login_text.h"
#include "account/sms_code.h"
#include "foundation/config/app_config.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/data/defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

void RegisterViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setupNav();
    setupLoginScrollView();
    setupBackView();
}

void RegisterViewController::setupNav() {
    view()->setBackgroundColor(UIColorMy::colorFormHexRGB("F3F4F6"));
    setTitle("注册");
}

void RegisterViewController::setupLoginScrollView() {
    auto form = ui::make<RegisterScrollView>();
    form->setIsRegist(true);
    form->setAddmitDelegate(weakAs<RegisterViewController>());
    std::weak_ptr<RegisterViewController> weakSelf = weakAs<RegisterViewController>();
    form->setCompletedBlock([weakSelf](ordered_json params) {
        platform::runLoop().postAfter(account::kRegisterSubmitDelay, [weakSelf, params = std::move(params)] {
            // The user left within the delay: nothing was shown yet, so nothing is sent.
            if (weakSelf.expired()) return;
            platform::env().get<ui::ProgressHUD>().showStatus("正在注册", ui::ProgressHUD::Mask::Clear);
            postDataToDatebase(params, weakSelf);
        });
    });
    form->setFrame(view()->bounds());
    platform::env().get<ui::KeyboardAvoidance>().registerView(form);
    view()->addSubview(form);
    scrollView_ = form;
    addSubViewsTarget();
}

void RegisterViewController::addSubViewsTarget() {
    auto form = scrollView();
    auto button = form ? form->codeBtn() : nullptr;
    if (!button) return;
    std::weak_ptr<RegisterViewController> weakSelf = weakAs<RegisterViewController>();
    button->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control& sender) {
            if (auto self = weakSelf.lock()) self->didClickCodeBtn(sender.sharedAs<ui::Button>());
        },
        weakSelf);
}

void RegisterViewController::didClickCodeBtn(const std::shared_ptr<ui::Button>& button) {
    view()->endEditing(true);
    auto form = scrollView();
    auto phone = form ? form->phoneText() : nullptr;
    if (!account::checkPhoneForCode(phone ? phone->text() : std::string())) return;
    requestCodeMessage(button);
}

void RegisterViewController::requestCodeMessage(const std::shared_ptr<ui::Button>& button) {
    auto form = scrollView();
    auto phone = form ? form->phoneText() : nullptr;
    account::requestCodeMessage(phone ? phone->text() : std::string(), button, &setupCountDownWithCodeBtn);
}

void RegisterViewController::setupCountDownWithCodeBtn(const std::shared_ptr<ui::Button>& button) {
    account::CodeCountDown::start(button, account::kCodeTitleSecondsAgain);
}

void RegisterViewController::postDataToDatebase(const ordered_json& params,
                                                std::weak_ptr<RegisterViewController> screen) {
    const std::string phone = params.value("phone", std::string());
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + account::kRegisterPath, false, MVManageTool::tranformParameter(params),
        [phone, screen](const ordered_json& reply) {
            auto& defaults = platform::defaults();
            defaults.setText(foundation::kPhoneStr, phone);
            defaults.synchronize();
            std::string desc = NSStringHelpers::nullWithStr(reply, "desc");
            platform::env().get<ui::ProgressHUD>().showSuccess(desc.empty() ? std::string("注册成功!") : desc);
            account::popIfOnTop(screen.lock());
        },
        [](const std::string& message, const std::string& /*code*/) {
            platform::env().get<ui::ProgressHUD>().showError(message);
        });
}

void RegisterViewController::RegisterScrollViewDelegateAddmit() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto web = ui::make<LoadingWebViewController>();
    web->setSubTitleStr(account::kRegisterAgreementTitle);
    web->setRequestURLstr(foundation::config().h5Host() + account::kRegisterAgreementPath);
    navigation->pushViewController(web, true);
}
