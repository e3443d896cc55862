#pragma once
// The service API's reply envelope, as the app reads it and the sandbox writes it: a JSON object whose
// "result" is the status code text ("000" is success) and "desc" the message, with the payload's keys
// at top level. And the failures the service client makes of its own, (message, code, kind).
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "service_api/service_failure.h"

namespace foundation {

inline constexpr const char* kResultKey = "result";
inline constexpr const char* kDescKey = "desc";
inline constexpr const char* kSuccessResult = "000";

inline constexpr const char* kFailureEmptyReply = "数据为空";
inline constexpr const char* kFailureNoResult = "result字段不存在";
inline constexpr const char* kFailureNetwork = "网络请求失败，请检查您的网络设置";
inline constexpr const char* kFailureUploadNetwork = "网络请求超时";
inline constexpr const char* kCodeClientEmpty = "404";
inline constexpr const char* kCodeTransport = "10000";

// What the reply check makes of a decoded reply (null: none came, or it was not JSON).
struct ReplyVerdict {
    bool success = false;
    std::string message;  // failures
    std::string code;     // the reply's "result", or the client's own code
    ServiceFailure::Kind kind = ServiceFailure::Kind::Refused;  // failures
};
ReplyVerdict checkReply(const nlohmann::ordered_json* reply);

// A reply's "desc" through the null guard, or orElse when that leaves it empty (a success reply
// may say what it did, or leave it to the caller's own text).
std::string replyDesc(const nlohmann::ordered_json& reply, std::string_view orElse = "");

}  // namespace foundation
