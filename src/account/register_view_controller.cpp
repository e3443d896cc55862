/*
 * Wires the registration form to the service. The form's completed block waits
 * account::kRegisterSubmitDelay, shows the "正在注册" status and posts the dictionary. A successful
 * reply stores the phone and hands the screen to popIfOnTop. A failed reply shows its message. The
 * agreement tap pushes a web page built from the H5 host and the agreement path.
 */
#include "account/register_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/sms_code.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/base/run_loop.h"
#include "platform/data/defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "service_api/reply_envelope.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

void RegisterViewController::configureForm(RegisterScrollView& form) {
    form.setIsRegist(true);
    form.setAddmitDelegate(weakAs<RegisterViewController>());
    std::weak_ptr<RegisterViewController> weakSelf = weakAs<RegisterViewController>();
    // Only a weak pointer is captured, so the block the form stores does not keep this screen
    // alive.
    form.setCompletedBlock([weakSelf](ordered_json params) {
        platform::runLoop().postAfter(account::kRegisterSubmitDelay, [weakSelf, params = std::move(params)] {
            ui::hud().showStatus("正在注册", ui::ProgressHUD::Mask::Clear);
            // The post runs even if the screen closed during the delay: the request needs no
            // screen, and only the final pop looks at it.
            postDataToDatebase(params, weakSelf);
        });
    });
}

void RegisterViewController::postDataToDatebase(const ordered_json& params,
                                                std::weak_ptr<RegisterViewController> screen) {
    // Read before the post so the success handler can store it; a dictionary without "phone" gives
    // an empty string.
    const std::string phone = params.value("phone", std::string());
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + account::kRegisterPath, false, MVManageTool::tranformParameter(params),
        [phone, screen](const ordered_json& reply) {
            auto& defaults = platform::defaults();
            defaults.setText(foundation::kPhoneStr, phone);
            (void)defaults.synchronize();  // a failed write is logged and retried with the next change
            // Shows the reply's description, or "注册成功!" when the reply has none.
            ui::hud().showSuccess(foundation::replyDesc(reply, "注册成功!"));
            // lock() yields null once the screen has been destroyed.
            popIfOnTop(screen.lock());
        },
        [](const foundation::ServiceFailure& failure) {
            ui::hud().showError(failure.message);
        });
}

void RegisterViewController::RegisterScrollViewDelegateAddmit() {
    auto navigation = navigationController();
    // Without a navigation controller the tap opens nothing.
    if (!navigation) return;
    auto web = ui::make<LoadingWebViewController>();
    web->setSubTitleStr(account::kRegisterAgreementTitle);
    web->setRequestURLstr(foundation::config().h5Host() + account::kRegisterAgreementPath);
    navigation->pushViewController(web, true);
}
