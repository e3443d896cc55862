#pragma once
// JSON through nlohmann::ordered_json (key order kept): a parser that never throws, the compact
// writer the servers expect, and accessors that take whatever kind a reply happens to carry.
//
// This header only forward-declares the JSON type. Code that looks inside a value or calls
// parseJson/readPropertyList includes <nlohmann/json.hpp> itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that parseJson accepts.
inline constexpr int kMaxJsonDepth = 256;

// A value, or the reason there is none. A template only so that this header can name it without
// the full JSON type; it is always used as JsonResult.
template <class J = Json>
struct BasicJsonResult {
    std::optional<J> value;
    std::string error;  // empty when value is present
    explicit operator bool() const { return value.has_value(); }
};
using JsonResult = BasicJsonResult<>;

// Parses any JSON kind at the top level. Never throws: malformed text, invalid UTF-8 and nesting
// deeper than kMaxJsonDepth give no value and an error.
JsonResult parseJson(std::string_view text);
// The same into objects kept in key order rather than the text's: each key goes in by a search, not
// a walk of those before it, so a document of many keys (a settings file) takes time in proportion.
BasicJsonResult<nlohmann::json> parseJsonSortedKeys(std::string_view text);

// How toJsonText writes a "/" inside a text.
enum class Slashes {
    escaped,  // "\/": the form the servers and their signatures have always seen
    plain,    // "/": for the few bodies a server reads back as plain text
};

// Compact, UTF-8 left unescaped, keys in their order, and every "/" written as `slashes` says
// (escaped unless told). Invalid UTF-8 in a text becomes U+FFFD.
std::string toJsonText(const Json& value, Slashes slashes = Slashes::escaped);

// Kind-tolerant accessors. None of them throws. The key forms look the key up in an object; a
// value that is not an object, or a missing key, counts as absent.
namespace json {

// The value at key, or nullptr.
const Json* find(const Json& object, std::string_view key);

// Text as is; a number as the phone prints one: integers in full ("-7", "18446744073709551615"),
// other numbers to sixteen significant digits without trailing zeros ("3", "1.5", "0.3" for
// 0.1 + 0.2), with an exponent below 1e-4 and from 1e16 on ("1e-05", "1e+16"); true/false as
// "1"/"0". Null, arrays and objects are absent.
std::optional<std::string> text(const Json& value);
std::optional<std::string> text(const Json& object, std::string_view key);

// A boolean; a number (non-zero is true); a text read as the phone reads one: "YES", "yes",
// "true", "T", "1", "+007" are true, other texts false. Null, arrays and objects are absent.
std::optional<bool> flag(const Json& value);
std::optional<bool> flag(const Json& object, std::string_view key);

// A number (a fraction truncated toward zero); true/false as 1/0; a text with leading decimal
// digits ("12", " -3", "42abc"). Anything else, and numbers outside the range, are absent.
std::optional<std::int64_t> integer(const Json& value);
std::optional<std::int64_t> integer(const Json& object, std::string_view key);

// A number; true/false as 1/0; a text that starts with a decimal number. Anything else is absent.
std::optional<double> number(const Json& value);
std::optional<double> number(const Json& object, std::string_view key);

// The array or object itself; any other kind gives an empty array or object.
Json array(const Json& value);
Json array(const Json& object, std::string_view key);
Json object(const Json& value);
Json object(const Json& object, std::string_view key);

}  // namespace json

}  // namespace platform
