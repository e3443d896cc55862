/*
 * Parses JSON text into either the key-ordered or the key-sorted nlohmann type, and writes values
 * back as compact text with slashes optionally escaped. Parsing first runs a nesting pre-scan, so
 * no tree is built past kMaxJsonDepth. Every library exception becomes an error string with the
 * quoted input trimmed away. The json namespace accessors look a key up with find and then coerce
 * whatever kind they find there into the requested one. Strings go through small text scanners,
 * and a missing or unsuitable value gives nullopt or an empty container rather than an exception.
 */
#include "platform/data/json.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/settings.h"

namespace platform {

// The build fails if the settings depth limit ever differs from kMaxJsonDepth, so the two limits
// can only change together.
static_assert(kMaxSettingsDepth == kMaxJsonDepth, "the settings file and replies share one nesting limit");

namespace {

// Deepest nesting in the text, counted outside strings. Done before parsing so that a hostile
// reply never builds a deep tree; the parser itself reports any other fault.
int nestingDepth(std::string_view text) {
    // depth is the number of brackets open right now and deepest is its high-water mark; for
    // example "[{},[[]]]" climbs to 3.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    // escaped makes the character after a backslash inert, so the quote in "a\"[" does not end the
    // string and the "[" after it is not counted.
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                // Stops the scan as soon as the limit is passed, so a long run of opening brackets
                // is not read to its end; the value returned is then exactly kMaxJsonDepth + 1.
                if (deepest > kMaxJsonDepth) return deepest;
                break;
            case ']':
            case '}':
                // Stray closers never push depth below zero; "]]][" reports 1 and leaves the
                // mismatch for the parser to reject.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

// The library's message without the "last read" excerpt, nor the number that overflowed (quoted
// whole, however long): replies and settings may carry secrets.
std::string describe(const std::exception& e) {
    constexpr std::string_view kOverflow = "number overflow";
    std::string message = e.what();
    // The two cuts run in this order on the shrinking string: first everything from "; last read"
    // on goes, then anything after the words "number overflow".
    if (auto cut = message.find("; last read"); cut != std::string::npos) message.erase(cut);
    if (auto cut = message.find(kOverflow); cut != std::string::npos) message.erase(cut + kOverflow.size());
    return message;
}

// The same six characters std::isspace accepts in the C locale, tested without consulting any
// locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skipSpace(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    // Empty or all-space input gives an empty view.
    return s.substr(i);
}

// One of Y, y, T or t as the first non-space character is enough on its own, so "tomorrow" is
// true. Otherwise the text needs an optional sign, then any zeros, then a digit 1 to 9: "+007" is
// true, while "000" and "-0.5" are false because '.' follows the zeros.
bool textFlag(std::string_view s) {
    s = skipSpace(s);
    if (s.empty()) return false;
    char first = s.front();
    if (first == 'Y' || first == 'y' || first == 'T' || first == 't') return true;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    while (i < s.size() && s[i] == '0') ++i;
    return i < s.size() && s[i] >= '1' && s[i] <= '9';
}

std::optional<std::int64_t> textInteger(std::string_view s) {
    s = skipSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    // Only the sign and the leading digit run are copied, because from_chars rejects a leading '+'
    // and must not see trailing text: " -3" becomes "-3" and "42abc" becomes "42". A run too long
    // for int64 makes from_chars report an error, so the result is nullopt.
    std::string buffer;
    if (negative) buffer += '-';
    buffer.append(s.substr(0, digits));
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc() || end != buffer.data() + buffer.size()) return std::nullopt;
    return value;
}

std::optional<double> textNumber(std::string_view s) {
    s = skipSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        // The sign is stripped by hand so the test below sees the first digit. The magnitude is
        // parsed on its own and then negated, so "-0" gives -0.0.
        s.remove_prefix(1);
    }
    // Only plain decimal numbers: no "inf", "nan" or hexadecimal.
    if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // Text such as "1e400" fails here, and a lone "." fails in from_chars. end is not checked, so
    // "2.5kg" gives 2.5.
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    (void)end;
    return negative ? -value : value;
}

// The phone's description of a double: "%.16g" (sixteen significant digits, trailing zeros and
// point dropped, an exponent below 1e-4 and from 1e16 on). Written with to_chars so that no locale
// can change the decimal point.
std::string numberText(double d) {
    // Sixteen significant digits need at most about 23 characters, as in
    // "-1.234567890123456e-308", so 64 bytes leaves room.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 16);
    return std::string(buf, r.ptr);
}

template <class J>
BasicJsonResult<J> parseAs(std::string_view text) {
    BasicJsonResult<J> result;
    if (nestingDepth(text) > kMaxJsonDepth) {
        result.error = "JSON nesting deeper than " + std::to_string(kMaxJsonDepth);
        return result;
    }
    try {
        result.value = J::parse(text.begin(), text.end());
    } catch (const typename J::parse_error& e) {
        result.error = "malformed JSON: " + describe(e);
    } catch (const std::exception& e) {
        result.error = "unreadable JSON: " + describe(e);
    }
    return result;
}

}  // namespace

JsonResult parseJson(std::string_view text) { return parseAs<Json>(text); }

BasicJsonResult<nlohmann::json> parseJsonSortedKeys(std::string_view text) { return parseAs<nlohmann::json>(text); }

std::string toJsonText(const Json& value, Slashes slashes) {
    // An indent of -1 gives output with no whitespace at all.
    std::string compact = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (slashes == Slashes::plain) return compact;
    // A slash can only occur inside a string in JSON text, so escaping every one is exact.
    std::string out;
    out.reserve(compact.size() + 8);
    // For example {"u":"a/b"} becomes {"u":"a\/b"}.
    for (char c : compact) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

namespace json {

const Json* find(const Json& object, std::string_view key) {
    // Any non-object, arrays included, gives nullptr before the object lookup is ever attempted.
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return value.get_ref<const std::string&>();
        case Json::value_t::boolean: return std::string(value.get<bool>() ? "1" : "0");
        // Integers go through to_string, so values past 2^53 keep every digit; only floats are
        // rounded to sixteen digits.
        case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float: {
            double d = value.get<double>();
            if (!std::isfinite(d)) return std::nullopt;
            return numberText(d);
        }
        default: return std::nullopt;
    }
}

std::optional<bool> flag(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
        // -0.0 compares equal to 0.0 and is false; NaN compares unequal and is true.
        case Json::value_t::number_float: return value.get<double>() != 0.0;
        case Json::value_t::string: return textFlag(value.get_ref<const std::string&>());
        default: return std::nullopt;
    }
}

std::optional<std::int64_t> integer(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
        case Json::value_t::number_integer: return value.get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            auto u = value.get<std::uint64_t>();
            // Unsigned values above INT64_MAX, such as 18446744073709551615, are absent rather
            // than wrapping to a negative number.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        case Json::value_t::number_float: {
            // Truncation comes before the range test, so 2.9 gives 2 and -2.9 gives -2.
            double d = std::trunc(value.get<double>());
            // 2^63 is exactly representable; anything at or beyond it does not fit.
            if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        case Json::value_t::string: return textInteger(value.get_ref<const std::string&>());
        default: return std::nullopt;
    }
}

std::optional<double> number(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        // Integer kinds are converted by get<double>, so an integer beyond 2^53 rounds to the
        // nearest double.
        case Json::value_t::number_float: return value.get<double>();
        case Json::value_t::string: return textNumber(value.get_ref<const std::string&>());
        default: return std::nullopt;
    }
}

// Returns a copy, so the caller can iterate the result even when the value held some other kind.
Json array(const Json& value) { return value.is_array() ? value : Json::array(); }
Json object(const Json& value) { return value.is_object() ? value : Json::object(); }

// Each key form is find plus the value form. A missing key and a container of the wrong kind both
// end as nullopt or an empty container, so a caller cannot tell them apart.
std::optional<std::string> text(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v ? text(*v) : std::nullopt;
}
std::optional<bool> flag(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v ? flag(*v) : std::nullopt;
}
std::optional<std::int64_t> integer(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v ? integer(*v) : std::nullopt;
}
std::optional<double> number(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v ? number(*v) : std::nullopt;
}
Json array(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    return v ? array(*v) : Json::array();
}
Json object(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    // The json:: qualifier is needed because the parameter named object hides the function of that
    // name inside this body.
    return v ? json::object(*v) : Json::object();
}

}  // namespace json

}  // namespace platform
