#pragma once
// Small stateless text helpers used all over the app. Reply values pass through the null guard before
// they are compared with "" or shown.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/font.h"
#include "platform/base/geometry.h"

namespace NSStringHelpers {

// Missing, null, "" and "(null)" give ""; a text gives itself (untrimmed); a number its decimal text
// (as platform::json::text prints it); true/false, arrays and objects give "".
std::string nullWithStr(const nlohmann::ordered_json& value);
std::string nullWithStr(const std::optional<std::string>& value);
// The guarded value of object[key]; a missing key, or an object that is not one, gives "".
std::string nullWithStr(const nlohmann::ordered_json& object, std::string_view key);
// Whether the guarded text is empty: "" and "(null)" are blank, white space is not.
bool isBlank(const std::string& text);
// As nullWithStr, except that missing, null and "" give "0" ("(null)" still gives "").
std::string zeroWithStr(const nlohmann::ordered_json& value);
std::string zeroWithStr(const std::optional<std::string>& value);

// "bg.png" + "-568h@2x" gives "bg-568h@2x.png"; "bg" + "x" gives "bgx".
std::string fileNameAppendString(std::string_view text, std::string_view suffix);
// The leading number of text as seconds since 1970, formatted in the device zone.
std::string stringFromTimestamp(std::string_view text, std::string_view format);
std::string MD5(std::string_view text);
bool isValidateEmail(std::string_view text);
bool isValidateMobile(std::string_view text);
// Han to Latin letters without tone marks: "北京" gives "bei jing".
std::string phonetic(std::string_view text);
// value rounded up (towards +infinity) to `afterPoint` places, in plain decimal text.
std::string notRounding(double value, int afterPoint);
// Exact decimal arithmetic on decimal texts; "NaN" when either is not a decimal number.
std::string decimalNumberMutiplyWithString(std::string_view a, std::string_view b);
std::string decimalNumberByAdding(std::string_view a, std::string_view b);
std::string decimalNumberBySubtracting(std::string_view a, std::string_view b);

}  // namespace NSStringHelpers

namespace NSStringMV {

// The bounding rectangle of text in the system font of fontSize within maxSize; origin (0, 0).
platform::Rect calculatorLableRectWithSize(std::string_view text, platform::Size maxSize, double fontSize);
// White space and line breaks trimmed at both ends, then every U+0020 removed.
std::string trimmingCharactersWhite(std::string_view text);
// White space and line breaks trimmed at both ends only.
std::string trimmingRightAndLeftCharactersWhite(std::string_view text);
// NO for an empty or missing argument.
bool myContainsString(std::string_view text, const std::optional<std::string>& other);

}  // namespace NSStringMV

namespace NSStringSize {
platform::Size sizeWithFont(std::string_view text, const platform::Font& font, platform::Size maxSize);
}  // namespace NSStringSize

namespace NSStringUrlCoding {
// Every UTF-8 byte but A–Z, a–z, 0–9 and "-._~" as "%XX".
std::string URLEncodedString(std::string_view text);
// Nothing for a bad escape or bytes that are not UTF-8; the caller then uses the text as it came.
std::optional<std::string> URLDecodedString(std::string_view text);
}  // namespace NSStringUrlCoding

namespace NSDataMV {
// Standard Base64 without the trailing "=".
std::string newStringInBase64FromData(std::string_view bytes);
// Standard Base64 with padding of the text's UTF-8 bytes; "" for "".
std::string base64encode(std::string_view text);
}  // namespace NSDataMV
