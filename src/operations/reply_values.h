#pragma once
// Single reply values the operations screens read outside their records (a count, a status, an
// amount text), and the exact-amount texts they show.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace operations {

// A number, or a text that is wholly a number; nothing otherwise.
std::optional<double> numberValue(const nlohmann::ordered_json& value);
// A whole number, or a text that is wholly one; nothing otherwise (a fraction is cut towards zero).
std::optional<std::int64_t> integerValue(const nlohmann::ordered_json& value);
// The same of a value a record kept as JSON text; nothing when it kept none.
std::optional<std::int64_t> integerValueOfJsonText(const std::optional<std::string>& jsonText);

// A reply text through the null guard: "(null)" reads as "".
std::string guardedText(const std::string& text);
// The leading decimal number of a text ("128.00元" → 128), 0 when it starts with none. Read as a
// double, so "1234567.89" keeps its cents; no exponent, hex, "inf" or "nan" is taken.
double leadingNumber(const std::string& text);
// The leading number after the prefix, to two places: priceText("￥", "99.5") is "￥99.50".
std::string priceText(const std::string& prefix, const std::string& text);

}  // namespace operations
