#include "operations/reply_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/data/json.h"

namespace operations {

namespace {

const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> optionalText(const nlohmann::ordered_json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return platform::json::text(*value);
    return std::nullopt;
}

std::string textValue(const nlohmann::ordered_json& object, const char* key) {
    return optionalText(object, key).value_or("");
}

std::optional<double> numberValue(const nlohmann::ordered_json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return parseNumber(value.get<std::string>());
    return std::nullopt;
}

std::optional<double> numberValue(const nlohmann::ordered_json& object, const char* key) {
    const auto* value = member(object, key);
    return value ? numberValue(*value) : std::nullopt;
}

std::optional<std::int64_t> integerValue(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    auto number = numberValue(value);
    if (!number || std::fabs(*number) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

}  // namespace operations
