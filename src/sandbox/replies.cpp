/*
 * Builds the service reply envelope and the request helpers every handler shares: header and field
 * lookup, "jsonData" parsing, text extraction, input shape checks and the signing check. Every
 * reply body goes through replyJson and dump. replyOk places an object payload's keys beside
 * "result" and "desc" in one top-level object.
 */
#include "sandbox/replies.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "service_api/request_rules.h"

namespace sandbox {

namespace {

// Header names match regardless of ASCII case, so "Content-Type" finds "content-type".
bool iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string dump(const nlohmann::ordered_json& value) {
    // Replace: a handler's bad UTF-8 must not throw on a server thread.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A shape check only: each 'd' needs a digit and every other character must match exactly, so
// "0000-99-99 99:99:99" passes.
bool isTimestamp(const std::string& text) {
    static const char pattern[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != sizeof pattern - 1) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

}  // namespace

std::string textOf(const nlohmann::ordered_json& object, const std::string& key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool isPhone(const std::string& text) {
    return text.size() == 11 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The character filter rejects spaces, exponents and words that strtod would accept; strtod must
// then consume the whole text, so "1.2.3" stops at the second point and "." consumes nothing, and
// both fail.
bool isDecimal(const std::string& text) {
    if (text.empty() || text.find_first_not_of("+-0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Gives the listener names used in the request log for listeners a role has to itself.
const char* roleName(Role role) {
    switch (role) {
    case Role::Service: return "service";
    case Role::Wholesale: return "wholesale";
    case Role::ImageHost: return "image";
    case Role::H5: return "h5";
    }
    return "?";
}

// With repeated headers the first one wins; fields, below, also take the first but match the name
// exactly.
std::optional<std::string> Request::header(const std::string& name) const {
    for (auto& [n, v] : headers) {
        if (iequals(n, name)) return v;
    }
    return std::nullopt;
}

std::optional<std::string> Request::field(const std::string& name) const {
    for (auto& [n, v] : fields) {
        if (n == name) return v;
    }
    return std::nullopt;
}

Reply replyJson(const nlohmann::ordered_json& body, int httpStatus) {
    Reply reply;
    reply.status = httpStatus;
    reply.body = dump(body);
    return reply;
}

Reply replyOk(const nlohmann::ordered_json& payload, const std::string& desc) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body[foundation::kResultKey] = kResultOk;
    body[foundation::kDescKey] = desc;
    // Payload keys are written after "desc", so a payload "desc" replaces it; a null payload adds
    // nothing.
    if (payload.is_object()) {
        for (auto& [key, value] : payload.items()) {
            if (key != foundation::kResultKey) body[key] = value;
        }
    } else if (!payload.is_null()) {
        body["data"] = payload;
    }
    return replyJson(body);
}

Reply replyOk() { return replyOk(nlohmann::ordered_json::object()); }

Reply replyFail(const std::string& result, const std::string& desc, int httpStatus) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body[foundation::kResultKey] = result;
    body[foundation::kDescKey] = desc;
    return replyJson(body, httpStatus);
}

std::optional<Reply> jsonData(const Request& request, nlohmann::ordered_json& out) {
    auto text = request.field(foundation::kJsonDataField);
    if (!text || text->empty()) {
        out = nlohmann::ordered_json::object();
        return std::nullopt;
    }
    // Parsed without exceptions; invalid text and valid JSON that is not an object, such as an
    // array, both fail and leave out unchanged.
    auto parsed = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return replyFail(kResultBadRequest, "参数格式错误");
    }
    out = std::move(parsed);
    return std::nullopt;
}

std::optional<Reply> checkSigning(const Request& request, const SigningPolicy& policy) {
    // The peer answers every signing failure alike; which header failed is not told.
    auto fail = [](const std::string&) { return replyFail(kResultUnsigned, "签名校验失败"); };
    using namespace foundation;
    // Checked in the order app_key, secret_key, timestamp, version, and the first failure returns;
    // an empty header fails even when the policy expects nothing.
    auto appKey = request.header(kAppKeyHeader);
    if (!appKey || appKey->empty() || (!policy.appKey.empty() && *appKey != policy.appKey)) return fail(kAppKeyHeader);
    auto secret = request.header(kSecretKeyHeader);
    if (!secret || secret->empty() || (!policy.secret.empty() && *secret != policy.secret)) return fail(kSecretKeyHeader);
    auto timestamp = request.header(kTimestampHeader);
    if (!timestamp || !isTimestamp(*timestamp)) return fail(kTimestampHeader);
    auto version = request.header(kVersionHeader);
    if (!version || version->empty()) return fail(kVersionHeader);
    return std::nullopt;
}

}  // namespace sandbox
