/*
 * Builds and posts the log-in request and lets UserTool::applyLoginReply store what the reply
 * means. It then turns that stored outcome, or the service failure, into the single signal the
 * caller's block gets. errorRecord gives both failure paths the same error shape.
 */
#include "account/login_view_model.h"

#include <nlohmann/json.hpp>

#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"

namespace account {

platform::Error errorRecord(const std::string& message, const std::string& code) {
    // The code string becomes the error's integer code, and the message is kept in the error's
    // info object under kErrorStrKey.
    return platform::Error(kErrorDomain, foundation::integerValueOfCode(code),
                           nlohmann::ordered_json{{foundation::kErrorStrKey, message}});
}

}  // namespace account

void LoginViewModel::loginWithUserName(const std::string& phone, const std::string& pw, SignalBlock signalBlock) {
    // The request body is kept in sent and captured by value, so the reply rule sees exactly what
    // was posted.
    nlohmann::ordered_json sent = {{"phone", phone}, {"password", UserTool::md5(pw)}};
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + foundation::kLoginPath, false, MVManageTool::tranformParameter(sent),
        [sent, signalBlock](const nlohmann::ordered_json& reply) {
            // The stores happen here, before anyone hears of the outcome.
            auto outcome = UserTool::applyLoginReply(sent, reply);
            // The outcome is already stored at this point; a null block only skips the
            // notification.
            if (!signalBlock) return;
            if (!outcome.saved) {
                // Nothing may claim success for a merchant the next launch would not find.
                signalBlock(platform::Signal<LoginSuccessModel>::error(
                    account::errorRecord(outcome.message, kCodeSaveFailed)));
                return;
            }
            signalBlock(platform::Signal<LoginSuccessModel>::just(inputToModelWithMessage(
                outcome.message, outcome.shopType, outcome.record, outcome.isSettleIn, outcome.userId)));
        },
        [signalBlock](const foundation::ServiceFailure& failure) {
            if (!signalBlock) return;
            // A service failure never reaches applyLoginReply, so nothing is stored; its message
            // and code go out as they came.
            signalBlock(platform::Signal<LoginSuccessModel>::error(
                account::errorRecord(failure.message, failure.code)));
        });
}

LoginSuccessModel LoginViewModel::inputToModelWithMessage(const std::string& message,
                                                          const std::optional<std::string>& shopType,
                                                          const LoginMember& member, bool isSettleIn,
                                                          const std::string& userId) {
    // Copies each argument into a fresh model. The message goes into the field the model inherits
    // from its base.
    LoginSuccessModel model;
    model.message = message;
    model.shopType = shopType;
    model.member = member;
    model.isSettleIn = isSettleIn;
    model.userId = userId;
    return model;
}
