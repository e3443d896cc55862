#include "account/forget_pw_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/sms_code.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "platform/data/defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "service_api/reply_envelope.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

void ForgetPwViewController::configureForm(RegisterScrollView& form) {
    form.setIsRegist(false);
    std::weak_ptr<ForgetPwViewController> weakSelf = weakAs<ForgetPwViewController>();
    form.setCompletedBlock([weakSelf](ordered_json params) {
        ui::hud().showStatus("正在修改密码", ui::ProgressHUD::Mask::Clear);
        // Only the weak reference travels to the worker, so the screen is never released off the main
        // thread.
        platform::globalQueue()->async(
            [weakSelf, params = std::move(params)] { postDataToDatebase(params, weakSelf); });
    });
    // No agreement to accept here; the tick stays selected, so the submit stays enabled.
    if (auto agreement = form.registAddmit()) agreement->setHidden(true);
    if (auto submit = form.registerBtn()) submit->setTitle(std::string("密码找回"), ui::ControlStates::Normal);
}

void ForgetPwViewController::postDataToDatebase(const ordered_json& params,
                                                std::weak_ptr<ForgetPwViewController> screen) {
    const std::string phone = params.value("phone", std::string());
    const std::string password = params.value("password", std::string());
    // The service client reads the stored record (for "sessionId") and the settings here, on whatever
    // thread this runs; its callbacks come back on the main queue.
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + account::kFindPasswordPath, false,
        MVManageTool::tranformParameter(params),
        [phone, password, screen](const ordered_json& reply) {
            platform::assertMainThread("ForgetPwViewController reply");
            storeReset(phone, password);
            ui::hud().showSuccess(foundation::replyDesc(reply, "密码修改成功!"));
            popIfOnTop(screen.lock());
        },
        [](const foundation::ServiceFailure& failure) {
            ui::hud().showError(failure.message);
        });
}

void ForgetPwViewController::storeReset(const std::string& phone, const std::string& password) {
    auto& defaults = platform::defaults();
    auto user = UserTool::user();
    defaults.setText(foundation::kPhoneStr, phone);
    const bool ownRecord = user && user->phone && *user->phone == phone;
    if (!user || ownRecord) defaults.setText(foundation::kPwStr, password);
    (void)defaults.synchronize();  // a failed write is logged and retried with the next change
    if (ownRecord) {
        user->phone = phone;
        user->pw = password;
        UserTool::addUser(user);  // held for the session when the disk cannot take it
    }
}
