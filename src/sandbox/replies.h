#pragma once
// The service envelope: every reply is a JSON object with "result" ("000" is success) and "desc",
// and the payload's keys at top level.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "sandbox/http_types.h"

namespace sandbox {

inline constexpr const char* kDefaultOkDesc = "成功";
// Failure results of the sandbox's own checks.
inline constexpr const char* kResultBadRequest = "400";
inline constexpr const char* kResultUnsigned = "9001";
inline constexpr const char* kResultNotFound = "404";
inline constexpr const char* kResultServerError = "500";

// {"result":"000","desc":desc, …payload}. A payload "desc" replaces the default; a payload
// "result" is ignored; a payload that is not an object goes under "data".
Reply replyOk(const nlohmann::ordered_json& payload, const std::string& desc = kDefaultOkDesc);
Reply replyOk();
// {"result":result,"desc":desc}, with HTTP status httpStatus.
Reply replyFail(const std::string& result, const std::string& desc, int httpStatus = 200);
// Any JSON value as the body.
Reply replyJson(const nlohmann::ordered_json& body, int httpStatus = 200);

// object[key] when it is a text; "" for anything else (no such key, another type, not an object).
std::string textOf(const nlohmann::ordered_json& object, const std::string& key);
// Eleven ASCII digits.
bool isPhone(const std::string& text);
// A number as the forms send one: only digits, signs and a point, and the whole text read as a number.
bool isDecimal(const std::string& text);

// The form field "jsonData", parsed into out. No field (or an empty one) gives {}. Returns a failure
// reply when the text is not a JSON object.
std::optional<Reply> jsonData(const Request& request, nlohmann::ordered_json& out);

// What the signing headers must carry. Empty expectations accept any non-empty value.
struct SigningPolicy {
    std::string appKey;
    std::string secret;
};

// Checks "app_key", "secret_key", "sessionId", "timestamp" ("yyyy-MM-dd HH:mm:ss") and "version".
// "sessionId" may be empty or left out (no stored user, or one without a token). Returns the
// failure reply for a request that does not pass.
std::optional<Reply> checkSigning(const Request& request, const SigningPolicy& policy);

}  // namespace sandbox
