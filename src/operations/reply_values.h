#pragma once
// Reading reply values the way the operations records need them: a missing key stays missing, and
// numbers may come as numbers or as numeric text.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace operations {

// A text stays itself, a number becomes its decimal text; missing, null and anything else: nothing.
std::optional<std::string> optionalText(const nlohmann::ordered_json& object, const char* key);
// optionalText, or "".
std::string textValue(const nlohmann::ordered_json& object, const char* key);
// A number, or a text that is wholly a number; nothing otherwise.
std::optional<double> numberValue(const nlohmann::ordered_json& value);
std::optional<double> numberValue(const nlohmann::ordered_json& object, const char* key);
// A whole number, or a text that is wholly one; nothing otherwise (a fraction is cut towards zero).
std::optional<std::int64_t> integerValue(const nlohmann::ordered_json& value);

}  // namespace operations
