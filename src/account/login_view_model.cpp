#include "account/login_view_model.h"

#include <cctype>
#include <climits>

#include <nlohmann/json.hpp>

#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"

namespace account {

long integerValueOfCode(std::string_view code) {
    std::size_t i = 0;
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    bool negative = false;
    if (i < code.size() && (code[i] == '+' || code[i] == '-')) negative = code[i++] == '-';
    long value = 0;
    for (; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i) {
        int digit = code[i] - '0';
        if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

platform::Error errorRecord(const std::string& message, const std::string& code) {
    return platform::Error(kErrorDomain, integerValueOfCode(code), nlohmann::ordered_json{{kErrorStrKey, message}});
}

}  // namespace account

void LoginViewModel::loginWithUserName(const std::string& phone, const std::string& pw, SignalBlock signalBlock) {
    nlohmann::ordered_json sent = {{"phone", phone}, {"password", UserTool::md5(pw)}};
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + foundation::kLoginPath, false, MVManageTool::tranformParameter(sent),
        [sent, signalBlock](const nlohmann::ordered_json& reply) {
            // The stores happen here, before anyone hears of the outcome.
            auto outcome = UserTool::applyLoginReply(sent, reply);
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
        [signalBlock](const std::string& message, const std::string& code) {
            if (!signalBlock) return;
            signalBlock(platform::Signal<LoginSuccessModel>::error(account::errorRecord(message, code)));
        });
}

LoginSuccessModel LoginViewModel::inputToModelWithMessage(const std::string& message,
                                                          const std::optional<std::string>& shopType,
                                                          const LoginMember& member, bool isSettleIn,
                                                          const std::string& userId) {
    LoginSuccessModel model;
    model.message = message;
    model.shopType = shopType;
    model.member = member;
    model.isSettleIn = isSettleIn;
    model.userId = userId;
    return model;
}
