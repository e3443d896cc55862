#pragma once
// The log-in request of the log-in screen. It shares the reply rule with the silent log-in
// (UserTool::applyLoginReply), so both sign a merchant in the same way, and hands the outcome to the
// screen as a signal: one LoginSuccessModel and completion, or one error record.
#include <functional>
#include <optional>
#include <string>

#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "platform/reactive/signal.h"

namespace account {
// The domain of the view models' error records; the message is under foundation::kErrorStrKey.
inline constexpr const char* kErrorDomain = "dm";

// The record a failure (message, code) reaches a screen as.
platform::Error errorRecord(const std::string& message, const std::string& code);
}  // namespace account

// The outcome of one successful log-in.
class LoginSuccessModel : public SuccessModel {
public:
    LoginSuccessModel() = default;
    // The reply's "shopType", only when the merchant still has to settle in.
    std::optional<std::string> shopType;
    LoginMember member;
    // The merchant has not signed the online agreement yet: nothing was archived, and the agreement
    // screen takes over with member and userId. The screen routes by this flag, never by the message.
    bool isSettleIn = false;
    // The reply's "userId" through the null guard.
    std::string userId;
};

class LoginViewModel {
public:
    using SignalBlock = std::function<void(const platform::Signal<LoginSuccessModel>& signal)>;

    // Posts the phone as typed and the MD5 digest of the password as typed. The reply rule stores
    // its outcome whether or not a block is given; the block gets one signal when the request ends,
    // inside the service client's main-queue callback, and a subscriber hears it at once.
    static void loginWithUserName(const std::string& phone, const std::string& pw, SignalBlock signalBlock);

    static LoginSuccessModel inputToModelWithMessage(const std::string& message,
                                                     const std::optional<std::string>& shopType,
                                                     const LoginMember& member, bool isSettleIn,
                                                     const std::string& userId);

    LoginViewModel() = delete;
};
