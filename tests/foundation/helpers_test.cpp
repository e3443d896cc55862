/*
 * Pins down the shared color, string, URL, money, measuring and timestamp helpers by feeding each
 * one accepted spellings, rejected input and edge values and comparing the exact result. Colors
 * are compared on the 0-255 scale through expectColor, and JSON values stand in for the loosely
 * typed replies the string guards receive. Helpers that measure text or format times rely on the
 * environment fixture's text metrics and settings, so those tests live in MeasuringHelpers.
 */
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "support/environment_fixture.h"

namespace {

using json = nlohmann::ordered_json;
using testsupport::EnvironmentTest;

struct Rgba {
    int r, g, b;
    double a;
};

// Channels are scaled back to 0-255 so expectations can be written as byte values; alpha stays a
// fraction.
void expectColor(const platform::Color& c, Rgba want, const std::string& label) {
    EXPECT_NEAR(c.r * 255, want.r, 1e-9) << label;
    EXPECT_NEAR(c.g * 255, want.g, 1e-9) << label;
    EXPECT_NEAR(c.b * 255, want.b, 1e-9) << label;
    EXPECT_NEAR(c.a, want.a, 1e-9) << label;
}

TEST(ColorHelpers, HexRgbSpellingsAndRejects) {
    // Leading "#", "0x" and "0X#" are stripped, surrounding whitespace is trimmed and case is
    // ignored; each spelling reads as 247, 91, 71, opaque.
    for (const char* text : {"f75b47", "F75B47", "#f75b47", "0xf75b47", "0X#f75b47", "  f75b47\n", "\t#F75B47 "}) {
        expectColor(UIColorMy::colorFormHexRGB(text), {247, 91, 71, 1.0}, text);
    }
    // Five or seven digits, an empty string or non-hex text give the clear color rather than an
    // error.
    for (const char* text : {"f75b4", "f75b471", "#f75b4", "", "zz"}) {
        EXPECT_EQ(UIColorMy::colorFormHexRGB(text), platform::Color::clear()) << text;
    }
    // A pair reads its leading hex digits only.
    expectColor(UIColorMy::colorFormHexRGB("1g2h3i"), {1, 2, 3, 1.0}, "partial pairs");
}

TEST(ColorHelpers, HexStringWithAlpha) {
    // Three digits expand to six, so "#fff" is white.
    expectColor(UIColorHexString::colorFromHexString("#fff"), {255, 255, 255, 1.0}, "#fff");
    // Eight digits carry alpha last: 0x80 = 128 gives 128 / 255.
    expectColor(UIColorHexString::colorFromHexString("ff000080"), {255, 0, 0, 128 / 255.0}, "ff000080");
    expectColor(UIColorHexString::colorFromHexString("#00ff00"), {0, 255, 0, 1.0}, "#00ff00");
    // More than eight digits saturate at 0xFFFFFFFF.
    expectColor(UIColorHexString::colorFromHexString("123456789"), {255, 255, 255, 1.0}, "saturated");
}

// nullWithStr maps null and empty to "", while zeroWithStr maps them to "0"; both turn the literal
// "(null)", booleans, arrays and objects into "".
TEST(StringHelpers, NullAndZeroGuardsOverEveryKind) {
    struct Case {
        json value;
        // Expected results for nullWithStr and zeroWithStr, in that order.
        std::string null, zero;
    };
    const Case cases[] = {
        {json(), "", "0"},          {json(""), "", "0"},        {json("(null)"), "", ""},
        {json(" "), " ", " "},      {json("abc"), "abc", "abc"}, {json(10001), "10001", "10001"},
        {json(1.5), "1.5", "1.5"},  {json(-3), "-3", "-3"},      {json(100000.0), "100000", "100000"},
        {json(true), "", ""},       {json(false), "", ""},      {json::array({1}), "", ""},
        {json::object({{"a", 1}}), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSStringHelpers::nullWithStr(c.value), c.null) << c.value.dump();
        EXPECT_EQ(NSStringHelpers::zeroWithStr(c.value), c.zero) << c.value.dump();
    }
    // A missing optional string follows the same rules as JSON null.
    EXPECT_EQ(NSStringHelpers::nullWithStr(std::optional<std::string>()), "");
    EXPECT_EQ(NSStringHelpers::zeroWithStr(std::optional<std::string>()), "0");
    EXPECT_EQ(NSStringHelpers::zeroWithStr(std::optional<std::string>("(null)")), "");
    // The keyed overload gives "" for a missing key, a null value, or a container that is not an
    // object.
    json reply = {{"desc", 12}, {"nil", nullptr}};
    EXPECT_EQ(NSStringHelpers::nullWithStr(reply, "desc"), "12");
    EXPECT_EQ(NSStringHelpers::nullWithStr(reply, "missing"), "");
    EXPECT_EQ(NSStringHelpers::nullWithStr(reply, "nil"), "");
    EXPECT_EQ(NSStringHelpers::nullWithStr(json::array(), "desc"), "");
}

TEST(StringHelpers, TrimsAndContains) {
    // trimmingCharactersWhite removes every whitespace character, inner ones included.
    EXPECT_EQ(NSStringMV::trimmingCharactersWhite(" 138 0013 8000 \n"), "13800138000");
    EXPECT_EQ(NSStringMV::trimmingRightAndLeftCharactersWhite(" 138 0013 8000 \n"), "138 0013 8000");
    // The ideographic space U+3000 counts as whitespace for both trims.
    EXPECT_EQ(NSStringMV::trimmingCharactersWhite("\u3000138 0013\u3000"), "1380013");
    EXPECT_EQ(NSStringMV::trimmingRightAndLeftCharactersWhite("\u3000138 0013\u3000"), "138 0013");
    EXPECT_TRUE(NSStringMV::myContainsString("abc", std::string("bc")));
    // An empty or missing needle is never contained, even though every string contains the empty
    // string.
    EXPECT_FALSE(NSStringMV::myContainsString("abc", std::string("")));
    EXPECT_FALSE(NSStringMV::myContainsString("abc", std::nullopt));
}

TEST(StringHelpers, UrlCoding) {
    // Spaces become %20, the reserved characters & = / are escaped, é is escaped as its two UTF-8
    // bytes, and ~ is left as it is.
    EXPECT_EQ(NSStringUrlCoding::URLEncodedString("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
    EXPECT_EQ(NSStringUrlCoding::URLDecodedString(NSStringUrlCoding::URLEncodedString("测试")), "测试");
    // Decoding leaves "+" alone rather than turning it into a space.
    EXPECT_EQ(NSStringUrlCoding::URLDecodedString("a+b"), "a+b");
    // A truncated UTF-8 sequence or a non-hex escape gives nullopt instead of a partial string.
    EXPECT_EQ(NSStringUrlCoding::URLDecodedString("%E6%B5"), std::nullopt);
    EXPECT_EQ(NSStringUrlCoding::URLDecodedString("%zz"), std::nullopt);
}

TEST(StringHelpers, FileNameAppendString) {
    // The suffix goes before the extension of the last path component only; a dot in a directory
    // name is ignored.
    EXPECT_EQ(NSStringHelpers::fileNameAppendString("bg.png", "-568h@2x"), "bg-568h@2x.png");
    EXPECT_EQ(NSStringHelpers::fileNameAppendString("bg", "x"), "bgx");
    EXPECT_EQ(NSStringHelpers::fileNameAppendString("bg.png", ""), "bg.png");
    EXPECT_EQ(NSStringHelpers::fileNameAppendString("a.b/bg", "x"), "a.b/bgx");
}

TEST(StringHelpers, UncalledHelpers) {
    EXPECT_TRUE(NSStringHelpers::isValidateEmail("shop@example.com"));
    EXPECT_FALSE(NSStringHelpers::isValidateEmail("shop@example"));
    EXPECT_TRUE(NSStringHelpers::isValidateMobile("13800138000"));
    EXPECT_TRUE(NSStringHelpers::isValidateMobile("15912345678"));
    // The third digit matters: 159 passes while 154 is rejected, and ten digits are too few.
    EXPECT_FALSE(NSStringHelpers::isValidateMobile("15412345678"));
    EXPECT_FALSE(NSStringHelpers::isValidateMobile("1380013800"));
    EXPECT_EQ(NSStringHelpers::phonetic("北京"), "bei jing");
    EXPECT_EQ(NSStringHelpers::MD5("123456"), "e10adc3949ba59abbe56e057f20f883e");
    // One helper leaves out the "=" padding that base64encode keeps.
    EXPECT_EQ(NSDataMV::newStringInBase64FromData("ab"), "YWI");
    EXPECT_EQ(NSDataMV::base64encode("ab"), "YWI=");
    EXPECT_EQ(NSDataMV::base64encode(""), "");
}

TEST(StringHelpers, MoneyIsExactDecimal) {
    // notRounding rounds toward positive infinity at the given number of places: 1.231 becomes
    // 1.24, -1.239 becomes -1.23, and -0.001 becomes "0", never "-0".
    EXPECT_EQ(NSStringHelpers::notRounding(0.1, 2), "0.1");
    EXPECT_EQ(NSStringHelpers::notRounding(1.231, 2), "1.24");
    EXPECT_EQ(NSStringHelpers::notRounding(-1.239, 2), "-1.23");
    EXPECT_EQ(NSStringHelpers::notRounding(-0.001, 2), "0");
    EXPECT_EQ(NSStringHelpers::notRounding(2.5, 0), "3");
    // The sum is exact decimal, so 0.1 + 0.2 is 0.3 with no binary floating-point error.
    EXPECT_EQ(NSStringHelpers::decimalNumberByAdding("0.1", "0.2"), "0.3");
    EXPECT_EQ(NSStringHelpers::decimalNumberMutiplyWithString("19.99", "3"), "59.97");
    EXPECT_EQ(NSStringHelpers::decimalNumberBySubtracting("1", "0.9"), "0.1");
    EXPECT_EQ(NSStringHelpers::decimalNumberBySubtracting("0.5", "0.5"), "0");
    // Unparsable input gives the text "NaN" instead of throwing.
    EXPECT_EQ(NSStringHelpers::decimalNumberByAdding("abc", "1"), "NaN");
    // Exponent notation is accepted: 1e2 × 0.5 = 50.
    EXPECT_EQ(NSStringHelpers::decimalNumberMutiplyWithString("1e2", "0.5"), "50");
    // Well past 38 significant digits, still exact.
    EXPECT_EQ(NSStringHelpers::decimalNumberByAdding("12345678901234567890123456789012345678.5", "0.5"),
              "12345678901234567890123456789012345679");
}

class MeasuringHelpers : public EnvironmentTest {};

TEST_F(MeasuringHelpers, SizesFollowTheTextMetrics) {
    // Under the fixture's text metrics each of the two characters is 17 points wide, 34 in all,
    // and a line is 1.2 × the font size high.
    auto rect = NSStringMV::calculatorLableRectWithSize("测试", {200, 1e9}, 17);
    EXPECT_DOUBLE_EQ(rect.origin.x, 0);
    EXPECT_DOUBLE_EQ(rect.size.width, 34);
    EXPECT_DOUBLE_EQ(rect.size.height, 17 * 1.2);
    auto size = NSStringSize::sizeWithFont("ab", platform::Font::system(20), {1e9, 1e9});
    EXPECT_DOUBLE_EQ(size.width, 22);
}

TEST_F(MeasuringHelpers, TimestampInTheDeviceZone) {
    // The zone is read from settings, so the expected time is fixed whatever the host's zone is.
    environment().settings().set("device.timeZone", "+08:00");
    // Only the leading digits of "0abc" are used, giving the epoch, shown eight hours ahead.
    EXPECT_EQ(NSStringHelpers::stringFromTimestamp("0abc", "yyyy-MM-dd HH:mm:ss"), "1970-01-01 08:00:00");
}

}  // namespace
