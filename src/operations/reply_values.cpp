/*
 * Reads loosely typed reply values. numberValue takes a JSON number or a text that strtod reads in
 * full. integerValue narrows that to std::int64_t, and integerValueOfJsonText first parses text a
 * record kept as JSON. leadingNumber scans the decimal prefix of a display text by hand, and
 * priceText prints that prefix to two places.
 */
#include "operations/reply_values.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "foundation/helpers/string_helpers.h"
#include "platform/data/json.h"

namespace operations {

namespace {

std::optional<double> parseNumber(const std::string& text) {
    // Leading whitespace is refused because strtod would skip it. The end check refuses trailing
    // text, errno catches out-of-range values and isfinite drops "inf" and "nan". So "12" gives
    // 12, while " 12", "12a" and "1e999" give nothing.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> numberValue(const nlohmann::ordered_json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return parseNumber(value.get<std::string>());
    return std::nullopt;
}

std::optional<std::int64_t> integerValue(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    auto number = numberValue(value);
    // Magnitudes of 9.2e18 or more are refused so the cast stays inside std::int64_t.
    if (!number || std::fabs(*number) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

std::optional<std::int64_t> integerValueOfJsonText(const std::optional<std::string>& jsonText) {
    if (!jsonText) return std::nullopt;
    auto parsed = platform::parseJson(*jsonText);
    // Text that is not valid JSON gives nothing. The texts 25 and "25" (quoted) both give 25.
    return parsed ? integerValue(*parsed.value) : std::nullopt;
}

}  // namespace operations

namespace operations {

std::string guardedText(const std::string& text) { return NSStringHelpers::nullWithStr(std::optional<std::string>(text)); }

double leadingNumber(const std::string& text) {
    std::size_t end = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    const std::size_t digitsStart = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::size_t intDigits = end - digitsStart;
    std::size_t fractionDigits = 0;
    // Trace of "128.00元": no sign, three integer digits, then a point with two fraction digits, so
    // the number taken is "128.00". A lone sign or point has no digits and gives 0.
    if (end < text.size() && text[end] == '.') {
        std::size_t after = end + 1;
        while (after < text.size() && text[after] >= '0' && text[after] <= '9') ++after;
        fractionDigits = after - end - 1;
        if (intDigits + fractionDigits > 0) end = after;
    }
    if (intDigits + fractionDigits == 0) return 0;
    std::string number = text.substr(0, end);
    // from_chars accepts a '-' but not a '+', so a leading plus is dropped: "+3" gives 3.
    if (number[0] == '+') number.erase(0, 1);
    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    return result.ec == std::errc() ? value : 0;
}

std::string priceText(const std::string& prefix, const std::string& text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", leadingNumber(text));
    return prefix + buffer;
}

}  // namespace operations
