#include "service_api/reply_envelope.h"

#include <nlohmann/json.hpp>

#include "platform/data/json.h"

namespace foundation {

namespace {

// An envelope text through the null guard: a missing key, null, "(null)" and kinds other than text
// and number read as "".
std::string envelopeText(const nlohmann::ordered_json& reply, const char* key) {
    const auto* value = platform::json::find(reply, key);
    if (!value || !(value->is_string() || value->is_number())) return "";
    std::string text = platform::json::text(*value).value_or("");
    return text == "(null)" ? "" : text;
}

}  // namespace

ReplyVerdict checkReply(const nlohmann::ordered_json* reply) {
    using Kind = ServiceFailure::Kind;
    if (!reply || !reply->is_object() || reply->empty()) {
        return {false, kFailureEmptyReply, kCodeClientEmpty, Kind::EmptyReply};
    }
    std::string code = envelopeText(*reply, kResultKey);
    if (code.empty()) return {false, kFailureNoResult, kCodeClientEmpty, Kind::NoResult};
    if (code == kSuccessResult) return {true, "", code};
    return {false, replyDesc(*reply), code, Kind::Refused};
}

std::string replyDesc(const nlohmann::ordered_json& reply, std::string_view orElse) {
    std::string desc = envelopeText(reply, kDescKey);
    return desc.empty() ? std::string(orElse) : desc;
}

}  // namespace foundation
