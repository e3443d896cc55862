/*
 * Tests the JSON layer: parseJson gives a result that is true on success and otherwise carries a
 * non-empty error, toJsonText writes a Json compactly in the order its keys were added, with
 * slashes escaped unless Slashes::plain is given, and the json:: accessors turn loosely typed
 * values into optional text, flag, integer or number, or a fallback array or object. The parse
 * tests check the nesting limit, UTF-8 validity and that errors never quote the input. The text
 * tests compare exact output and feed it back through the parser, and the accessor tests are
 * tables of value and expected result.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/data/json.h"

namespace {

using platform::Json;
namespace json = platform::json;

// Builds depth copies of open, then inner, then depth copies of close: nested(2, "[", "]", "1")
// gives [[1]], and nested(2, "{\"a\":", "}", "1") gives {"a":{"a":1}}.
std::string nested(int depth, const std::string& open, const std::string& close, const std::string& inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(JsonParse, AcceptsEveryKindAtTheTopLevel) {
    // Each of the seven JSON kinds must be accepted as the whole document, bare scalars included.
    for (const char* text : {"{\"a\":1}", "[1,2]", "\"text\"", "12", "-1.5", "true", "null"}) {
        auto parsed = platform::parseJson(text);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error;
        EXPECT_TRUE(parsed.error.empty());
    }
}

TEST(JsonParse, ReportsMalformedInputWithoutThrowing) {
    // Cases: empty input, unclosed object, missing value, trailing comma, cut-off literal, extra
    // text after a complete value, single-quoted key and an unterminated string.
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "tru", "{\"a\":1} x", "{'a':1}", "\"unterminated"}) {
        auto parsed = platform::parseJson(text);
        EXPECT_FALSE(parsed) << text;
        EXPECT_FALSE(parsed.error.empty()) << text;
    }
}

TEST(JsonParse, RefusesInvalidUtf8) {
    // Each input holds bytes that are not valid UTF-8: a lone 0xFF, a lead byte with no
    // continuation, an encoded surrogate, and a three-byte sequence cut after two bytes inside an
    // array.
    for (std::string text : {std::string("\"\xff\""), std::string("\"\xc3\""), std::string("{\"k\":\"\xed\xa0\x80\"}"),
                             std::string("[\"ok\", \"\xe4\xb8\"]")}) {
        auto parsed = platform::parseJson(text);
        // Only the size is printed, since the raw bytes would not print readably.
        EXPECT_FALSE(parsed) << "bytes of size " << text.size();
        EXPECT_NE(parsed.error.find("UTF-8"), std::string::npos) << parsed.error;
    }
    // Valid multibyte UTF-8 must still parse.
    EXPECT_TRUE(platform::parseJson("\"商家\""));
}

TEST(JsonParse, NestingIsLimitedTo256Levels) {
    // 256 levels is the deepest accepted nesting, for arrays and objects alike.
    EXPECT_TRUE(platform::parseJson(nested(256, "[", "]", "1")));
    EXPECT_TRUE(platform::parseJson(nested(256, "{\"a\":", "}", "1")));
    auto tooDeep = platform::parseJson(nested(257, "[", "]", "1"));
    EXPECT_FALSE(tooDeep);
    // The error must name the limit.
    EXPECT_NE(tooDeep.error.find("256"), std::string::npos);
    // A hostile depth is refused without building anything.
    EXPECT_FALSE(platform::parseJson(nested(100000, "[", "]", "")));
    // Brackets inside texts are not nesting.
    EXPECT_TRUE(platform::parseJson("[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]"));
}

TEST(JsonParse, ErrorsDoNotEchoTheInput) {
    // What the input holds, and the text standing for a secret in it.
    const std::string digits = "7" + std::string(5000, '9');
    // Each case pairs malformed input with text that must not show up in the error; the third is a
    // minus sign and 5001 digits, and its first six digits serve as the marker.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"password\":\"hunter2\" oops}", "hunter2"},
        {"{\"pin\": 7e999}", "7e999"},
        {"[-" + digits + "]", "799999"},
    };
    for (const auto& [text, secret] : cases) {
        auto parsed = platform::parseJson(text);
        EXPECT_FALSE(parsed) << secret;
        // Only the first 200 characters are printed on failure, so an echoed input cannot flood
        // the log.
        EXPECT_EQ(parsed.error.find(secret), std::string::npos) << parsed.error.substr(0, 200);
        auto sorted = platform::parseJsonSortedKeys(text);
        EXPECT_FALSE(sorted) << secret;
        // The sorted-keys parser must fail with the very same message.
        EXPECT_EQ(sorted.error, parsed.error);
    }
}

TEST(JsonText, IsCompactOrderedUnescapedUtf8WithEscapedSlashes) {
    Json value = Json::object();
    value["z"] = "http://host/a/b";
    value["a"] = "商家 ☃";
    value["m"] = Json::array({1, 2.5, true, nullptr});
    value["q"] = "say \"hi\"\n";
    // Keys stay in insertion order (z before a), non-ASCII text stays raw UTF-8, each / becomes
    // \/, quotes and newline are backslash-escaped, and there is no whitespace between tokens.
    EXPECT_EQ(platform::toJsonText(value),
              "{\"z\":\"http:\\/\\/host\\/a\\/b\",\"a\":\"商家 ☃\",\"m\":[1,2.5,true,null],\"q\":\"say \\\"hi\\\"\\n\"}");
}

TEST(JsonText, PlainSlashesLeaveEverythingElseAsTheEscapedForm) {
    Json value = {{"path", "/upload/a/1.jpg"}, {"q", "a\\/b \"x\"\n"}, {"list", Json::array({"[{", "}]"})}};
    // In plain mode the backslash in q's text is still escaped as \\; only the slash after it
    // stays bare.
    EXPECT_EQ(platform::toJsonText(value, platform::Slashes::plain),
              R"({"path":"/upload/a/1.jpg","q":"a\\/b \"x\"\n","list":["[{","}]"]})");
    // Only the slashes differ between the two forms.
    std::string escaped = platform::toJsonText(value);
    std::string unescaped;
    // Drops the backslash of each \/ pair and keeps the slash; in q the escaped \\\/ becomes \\/,
    // since the escaped backslash pair never matches \/.
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped.compare(i, 2, "\\/") == 0) continue;
        unescaped += escaped[i];
    }
    EXPECT_EQ(unescaped, platform::toJsonText(value, platform::Slashes::plain));
    // Plain output must parse back to an equal value.
    auto back = platform::parseJson(platform::toJsonText(value, platform::Slashes::plain));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back.value, value);
}

TEST(JsonText, RoundTripsThroughTheParser) {
    Json value = {{"path", "/upload/x.jpg"}, {"n", -3}, {"list", {"a/b", "c"}}};
    auto back = platform::parseJson(platform::toJsonText(value));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back.value, value);
}

TEST(JsonText, ReplacesInvalidUtf8InsteadOfThrowing) {
    Json value = {{"bad", std::string("a\xff") + "b"}};
    // 0xFF is replaced by EF BF BD, the UTF-8 form of U+FFFD; the literal is split because b is a
    // hex digit and would otherwise extend the escape.
    EXPECT_EQ(platform::toJsonText(value), "{\"bad\":\"a\xef\xbf\xbd" "b\"}");
}

struct TextCase {
    Json value;
    std::optional<std::string> expected;
};

TEST(JsonAccessors, TextConvertsScalarsAndRefusesContainers) {
    // Doubles print without trailing zeros and 0.1 + 0.2 prints as 0.3, so not every digit is
    // shown; 1e16 turns to exponent form, and booleans give 1 and 0.
    const std::vector<TextCase> cases = {
        {"abc", "abc"},
        {"", ""},
        {42, "42"},
        {-7, "-7"},
        {std::uint64_t{18446744073709551615u}, "18446744073709551615"},
        {1.5, "1.5"},
        {3.0, "3"},
        {0.1, "0.1"},
        {100000.0, "100000"},
        {0.1 + 0.2, "0.3"},
        {1e16, "1e+16"},
        {true, "1"},
        {false, "0"},
        {nullptr, std::nullopt},
        {Json::array({1}), std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(json::text(c.value), c.expected) << c.value.dump();
}

struct FlagCase {
    Json value;
    std::optional<bool> expected;
};

TEST(JsonAccessors, FlagReadsBooleansNumbersAndTexts) {
    // Numbers are true when non-zero; texts such as YES, true, T or a non-zero number after a
    // space and plus sign are true, while "000", "abc" and empty text are false rather than
    // absent.
    const std::vector<FlagCase> cases = {
        {true, true},       {false, false},   {1, true},        {0, false},     {2.5, true},
        {0.0, false},       {"YES", true},    {"yes", true},    {"true", true}, {"T", true},
        {"1", true},        {" +007", true},  {"NO", false},    {"0", false},   {"false", false},
        {"", false},        {"000", false},   {"abc", false},   {nullptr, std::nullopt},
        {Json::array(), std::nullopt},        {Json::object(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(json::flag(c.value), c.expected) << c.value.dump();
}

struct IntegerCase {
    Json value;
    std::optional<std::int64_t> expected;
};

TEST(JsonAccessors, IntegerReadsNumbersAndLeadingDigits) {
    // Numbers truncate toward zero, texts read their leading digits after an optional space and
    // sign, and anything beyond int64 (a 20-digit text, 1e30, the largest uint64) is absent.
    const std::vector<IntegerCase> cases = {
        {12, 12},
        {-12, -12},
        {12.9, 12},
        {-12.9, -12},
        {true, 1},
        {"12", 12},
        {" -3", -3},
        {"42abc", 42},
        {"+5", 5},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {1e30, std::nullopt},
        {std::uint64_t{18446744073709551615u}, std::nullopt},
        {nullptr, std::nullopt},
        {Json::array({1}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(json::integer(c.value), c.expected) << c.value.dump();
}

struct NumberCase {
    Json value;
    std::optional<double> expected;
};

TEST(JsonAccessors, NumberReadsNumbersAndDecimalTexts) {
    // Trailing junk after a number is ignored; "inf" and "nan" are refused, and "0x10" reads as 0,
    // so hexadecimal is not taken up.
    const std::vector<NumberCase> cases = {
        {1.25, 1.25},      {3, 3.0},       {false, 0.0},          {"2.5", 2.5},
        {" -0.5x", -0.5},  {".5", 0.5},    {"1e3", 1000.0},       {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x10", 0.0}, {"abc", std::nullopt}, {nullptr, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(json::number(c.value), c.expected) << c.value.dump();
}

TEST(JsonAccessors, KeyFormsTreatMissingKeysAndNonObjectsAsAbsent) {
    Json reply = {{"s", "x"}, {"n", 5}, {"b", "YES"}, {"list", {1, 2}}, {"obj", {{"k", "v"}}}, {"nil", nullptr}};
    EXPECT_EQ(json::text(reply, "s"), "x");
    EXPECT_EQ(json::text(reply, "n"), "5");
    EXPECT_EQ(json::text(reply, "missing"), std::nullopt);
    // A null member counts as missing.
    EXPECT_EQ(json::text(reply, "nil"), std::nullopt);
    EXPECT_EQ(json::flag(reply, "b"), true);
    EXPECT_EQ(json::integer(reply, "s"), std::nullopt);
    EXPECT_EQ(json::array(reply, "list"), Json::array({1, 2}));
    // The array and object forms never return nullopt: a missing or wrong-kind member gives an
    // empty container.
    EXPECT_EQ(json::array(reply, "obj"), Json::array());
    EXPECT_EQ(json::array(reply, "missing"), Json::array());
    EXPECT_EQ(json::object(reply, "obj"), (Json{{"k", "v"}}));
    EXPECT_EQ(json::object(reply, "list"), Json::object());
    EXPECT_EQ(json::object(Json("text")), Json::object());
    EXPECT_EQ(json::array(Json(3)), Json::array());
    // A reply that is not an object at all: every key is absent.
    for (const Json& notObject : {Json::array({1}), Json("s"), Json(nullptr), Json(7)}) {
        EXPECT_EQ(json::text(notObject, "s"), std::nullopt);
        // find gives a null pointer when the value is not an object.
        EXPECT_EQ(json::find(notObject, "s"), nullptr);
        EXPECT_EQ(json::object(notObject, "obj"), Json::object());
    }
}

}  // namespace
