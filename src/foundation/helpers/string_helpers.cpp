/*
 * Text helpers that mostly pass to the platform, ICU, std::regex and a decimal type. The shared
 * pieces are the null guard and decimalOp. Every nullWithStr, zeroWithStr and isBlank overload
 * goes through the guard, each with its own text for empty input. decimalOp sits behind the three
 * decimal arithmetic functions. The only state that outlives a call is the two compiled regular
 * expressions.
 */
#include "foundation/helpers/string_helpers.h"

#include <memory>
// GCC 12's <regex> trips -Wmaybe-uninitialized inside std::function at -O1 (a known false positive).
// Clang has no such warning (and would warn about the unknown name).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include <nlohmann/json.hpp>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "platform/base/dates.h"
#include "platform/base/environment.h"
#include "platform/base/text.h"
#include "platform/base/text_metrics.h"
#include "platform/crypto/digest.h"
#include "platform/data/json.h"
#include "platform/net/url.h"
#include "service_api/decimal.h"

namespace NSStringHelpers {

namespace {
std::string guard(const nlohmann::ordered_json& value, const char* emptyAs) {
    // A discarded value, the result of a failed non-throwing nlohmann parse, is treated like null.
    if (value.is_null() || value.is_discarded()) return emptyAs;
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (s.empty()) return emptyAs;
        if (s == "(null)") return "";
        return s;
    }
    if (value.is_number()) return platform::json::text(value).value_or("");
    return "";
}

std::string guard(const std::optional<std::string>& value, const char* emptyAs) {
    if (!value || value->empty()) return emptyAs;
    if (*value == "(null)") return "";
    return *value;
}

// Both texts must parse, or the result is "NaN"; any op other than '+' or '-' multiplies. Working
// on parsed decimals instead of doubles keeps sums such as "0.1" + "0.2" free of binary rounding.
std::string decimalOp(std::string_view a, std::string_view b, char op) {
    auto x = foundation::Decimal::parse(a);
    auto y = foundation::Decimal::parse(b);
    if (!x || !y) return "NaN";
    switch (op) {
        case '+': return (*x + *y).text();
        case '-': return (*x - *y).text();
        default: return (*x * *y).text();
    }
}
}  // namespace

std::string nullWithStr(const nlohmann::ordered_json& value) { return guard(value, ""); }
std::string nullWithStr(const std::optional<std::string>& value) { return guard(value, ""); }
// Wrapping the text as a present optional sends it through the same guard, so "" and "(null)" both
// come back empty.
bool isBlank(const std::string& text) { return nullWithStr(std::optional<std::string>(text)).empty(); }
std::string nullWithStr(const nlohmann::ordered_json& object, std::string_view key) {
    if (!object.is_object()) return "";
    auto it = object.find(std::string(key));
    return it == object.end() ? std::string() : guard(*it, "");
}
std::string zeroWithStr(const nlohmann::ordered_json& value) { return guard(value, "0"); }
std::string zeroWithStr(const std::optional<std::string>& value) { return guard(value, "0"); }

// Only a dot inside the last path component counts as an extension. "dir.v2/bg" + "x" gives
// "dir.v2/bgx", and ".hidden" + "x" gives ".hiddenx" because a dot at the start of the name does
// not count. An empty suffix returns the text unchanged.
std::string fileNameAppendString(std::string_view text, std::string_view suffix) {
    if (suffix.empty()) return std::string(text);
    std::size_t slash = text.rfind('/');
    std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot <= nameStart) return std::string(text) + std::string(suffix);
    return std::string(text.substr(0, dot)) + std::string(suffix) + std::string(text.substr(dot));
}

std::string stringFromTimestamp(std::string_view text, std::string_view format) {
    double seconds = platform::text::leadingDouble(text);
    return platform::dates::format(platform::secondsToMicros(seconds), format);
}

std::string MD5(std::string_view text) { return platform::md5Hex(text); }

bool isValidateEmail(std::string_view text) {
    static const std::regex pattern("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    return std::regex_match(text.begin(), text.end(), pattern);
}

bool isValidateMobile(std::string_view text) {
    // Accepts eleven digits in all: "13812345678" matches, while "15412345678" does not.
    static const std::regex pattern("^((13[0-9])|(15[^4,\\D])|(18[0,0-9]))\\d{8}$");
    return std::regex_match(text.begin(), text.end(), pattern);
}

std::string phonetic(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // A new transliterator is built on every call, and if ICU cannot build one the input comes
    // back unchanged. The chain turns Han into Latin, decomposes, drops the nonspacing marks and
    // recomposes.
    std::unique_ptr<icu::Transliterator> trans(icu::Transliterator::createInstance(
        "Han-Latin; NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !trans) return std::string(text);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    trans->transliterate(s);
    std::string out;
    s.toUTF8String(out);
    return out;
}

// For example, 1.231 with two places gives 1.24. A double that Decimal cannot take gives "NaN".
std::string notRounding(double value, int afterPoint) {
    auto d = foundation::Decimal::fromDouble(value);
    if (!d) return "NaN";
    return d->roundedUp(afterPoint).text();
}

std::string decimalNumberMutiplyWithString(std::string_view a, std::string_view b) { return decimalOp(a, b, '*'); }
std::string decimalNumberByAdding(std::string_view a, std::string_view b) { return decimalOp(a, b, '+'); }
std::string decimalNumberBySubtracting(std::string_view a, std::string_view b) { return decimalOp(a, b, '-'); }

}  // namespace NSStringHelpers

namespace NSStringMV {

platform::Rect calculatorLableRectWithSize(std::string_view text, platform::Size maxSize, double fontSize) {
    auto size = platform::env().textMetrics().boundingSize(text, platform::Font::system(fontSize), maxSize);
    return {{0, 0}, size};
}

std::string trimmingRightAndLeftCharactersWhite(std::string_view text) {
    return platform::text::trim(text);
}

std::string trimmingCharactersWhite(std::string_view text) {
    std::string trimmed = platform::text::trim(text);
    std::string out;
    // Works on bytes: U+0020 is one byte that never occurs inside a multi-byte UTF-8 character, so
    // removing it cannot split one. Tabs inside the text stay, so "a b\tc" gives "ab\tc".
    for (char c : trimmed) {
        if (c != ' ') out += c;
    }
    return out;
}

bool myContainsString(std::string_view text, const std::optional<std::string>& other) {
    // Without this guard an empty needle would be found at position 0 and count as contained.
    if (!other || other->empty()) return false;
    return text.find(*other) != std::string_view::npos;
}

}  // namespace NSStringMV

namespace NSStringSize {
platform::Size sizeWithFont(std::string_view text, const platform::Font& font, platform::Size maxSize) {
    return platform::env().textMetrics().boundingSize(text, font, maxSize);
}
}  // namespace NSStringSize

namespace NSStringUrlCoding {
std::string URLEncodedString(std::string_view text) { return platform::percentEncode(text); }
std::optional<std::string> URLDecodedString(std::string_view text) { return platform::percentDecode(text); }
}  // namespace NSStringUrlCoding

namespace NSDataMV {
std::string newStringInBase64FromData(std::string_view bytes) { return platform::base64Encode(bytes, false); }
std::string base64encode(std::string_view text) { return platform::base64Encode(text, true); }
}  // namespace NSDataMV
