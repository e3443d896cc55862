#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/text.h"

namespace {

namespace text = platform::text;

const std::string kMixed = "a😀中\u0301b😀";  // UTF-16: a(1) 😀(2) 中(1) ◌́(1) b(1) 😀(2) = 8

TEST(TextTest, Utf16LengthCountsSurrogatePairsAsTwo) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    for (const Case& c : {Case{"", 0}, Case{"abc", 3}, Case{"中文", 2}, Case{"😀", 2}, Case{kMixed, 8},
                          Case{"\u3000", 1}, Case{"👨‍👩‍👧", 8}, Case{"\xff", 1}, Case{"\xe4\xb8", 2}}) {
        EXPECT_EQ(text::utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(text::toUtf16(c.text).size(), c.units) << c.text;
    }
}

TEST(TextTest, ConvertsBetweenUtf8AndUtf16) {
    EXPECT_EQ(text::toUtf16(kMixed), u"a😀中\u0301b😀");
    EXPECT_EQ(text::toUtf8(u"a😀中\u0301b😀"), kMixed);
    // Unpaired surrogates, either half, anywhere.
    EXPECT_EQ(text::toUtf8(std::u16string{u'a', char16_t(0xD83D)}), "a\uFFFD");
    EXPECT_EQ(text::toUtf8(std::u16string{char16_t(0xDE00), u'b'}), "\uFFFDb");
    EXPECT_EQ(text::toUtf8(std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}), "\uFFFD😀");
}

TEST(TextTest, InvalidUtf8ReadsAsReplacementCharactersByteByByte) {
    struct Case {
        std::string bytes;
        std::u16string utf16;
        bool valid;
    };
    for (const Case& c : {
             Case{"ok \uFFFD", u"ok \uFFFD", true},  // a real U+FFFD is valid
             Case{"\xff", u"\uFFFD", false},
             Case{"\xe4\xb8", u"\uFFFD\uFFFD", false},              // truncated 中
             Case{"\xc0\xaf", u"\uFFFD\uFFFD", false},              // overlong "/"
             Case{"\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD", false},    // overlong, three bytes
             Case{"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD", false},    // an encoded surrogate
             Case{"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // above U+10FFFF
             Case{"a\x80" "b", u"a\uFFFDb", false},                  // stray continuation
             Case{"\xf0\x9f\x98", u"\uFFFD\uFFFD\uFFFD", false},     // emoji cut short
         }) {
        EXPECT_EQ(text::toUtf16(c.bytes), c.utf16);
        EXPECT_EQ(text::isValidUtf8(c.bytes), c.valid);
    }
}

TEST(TextTest, EveryTwoByteInputIsHandledConsistently) {
    // Exhaustive over two bytes (plus a trailing ASCII byte): no undefined behaviour under the
    // sanitizers, and the helpers agree with each other.
    for (int b0 = 0; b0 < 256; ++b0) {
        for (int b1 = 0; b1 < 256; ++b1) {
            std::string s{static_cast<char>(b0), static_cast<char>(b1), 'z'};
            std::size_t units = text::utf16Length(s);
            ASSERT_EQ(text::toUtf16(s).size(), units);
            ASSERT_TRUE(text::isValidUtf8(text::toUtf8(text::toUtf16(s))));
            for (std::size_t n = 0; n <= units; ++n) {
                std::string prefix = text::prefixUtf16(s, n);
                ASSERT_EQ(s.compare(0, prefix.size(), prefix), 0);
                ASSERT_LE(text::utf16Length(prefix), n);
            }
            ASSERT_EQ(text::trim(s).back(), 'z');
            std::string joined;
            for (auto& c : text::characters(s)) joined += c;
            ASSERT_EQ(joined, s);
        }
    }
}

TEST(TextTest, CutsNeverSplitASurrogatePair) {
    // Every cut of the mixed text: at most n units, as long as possible, always a whole code point.
    const std::vector<std::size_t> expectedUnits = {0, 1, 1, 3, 4, 5, 6, 6, 8, 8};
    for (std::size_t n = 0; n < expectedUnits.size(); ++n) {
        std::string cut = text::prefixUtf16(kMixed, n);
        EXPECT_EQ(text::utf16Length(cut), expectedUnits[n]) << n;
        EXPECT_TRUE(text::isValidUtf8(cut)) << n;
        EXPECT_EQ(kMixed.compare(0, cut.size(), cut), 0) << n;
    }
    EXPECT_EQ(text::prefixUtf16("😀", 1), "");
    EXPECT_EQ(text::prefixUtf16("12345678901😀", 12), "12345678901");
}

TEST(TextTest, SubstringsKeepOnlyWholeCodePointsInsideTheRange) {
    struct Case {
        std::size_t start, length;
        std::string expected;
    };
    const std::string s = "a😀b";  // units: a 0, 😀 1-2, b 3
    for (const Case& c : {Case{0, 4, "a😀b"}, Case{1, 2, "😀"}, Case{0, 2, "a"}, Case{2, 2, "b"}, Case{2, 1, ""},
                          Case{1, 1, ""}, Case{3, 100, "b"}, Case{4, 1, ""}, Case{9, 1, ""},
                          Case{1, std::numeric_limits<std::size_t>::max(), "😀b"}}) {
        EXPECT_EQ(text::substringUtf16(s, c.start, c.length), c.expected) << c.start << "+" << c.length;
    }
    EXPECT_EQ(text::byteOffsetOfUtf16(s, 2), 1u);  // inside 😀: rounds down to its start
    EXPECT_EQ(text::byteOffsetOfUtf16(s, 3), 5u);
    EXPECT_EQ(text::byteOffsetOfUtf16(s, 99), s.size());
    EXPECT_EQ(text::utf16OffsetOfByte(s, 3), 1u);
    EXPECT_EQ(text::utf16OffsetOfByte(s, 5), 3u);
}

TEST(TextTest, TrimsUnicodeWhiteSpaceAndLineBreaks) {
    struct Case {
        std::string input, expected;
    };
    for (const Case& c : {Case{"  abc  ", "abc"}, Case{"\u3000张三\u3000", "张三"}, Case{"\u00A0x\u00A0", "x"},
                          Case{"\t\r\n a b \n", "a b"}, Case{"\u2028line\u2029", "line"}, Case{"\u2003\u200A中\u205F", "中"},
                          Case{"\u0085x\u000B\u000C", "x"}, Case{"a\u3000b", "a\u3000b"}, Case{"\u3000 \n", ""},
                          Case{"", ""}, Case{"\u200Bx", "\u200Bx"}, Case{" \xff ", "\xff"}}) {
        EXPECT_EQ(text::trim(c.input), c.expected) << c.input;
    }
}

// Only A-Z change: the bytes of other letters (UTF-8 or a stray byte) stay as they were.
TEST(TextTest, LowersAsciiLettersOnly) {
    struct Case {
        std::string input, expected;
    };
    for (const Case& c : {Case{"HTTPS", "https"}, Case{"Content-Type", "content-type"}, Case{"ÉCOLE", "École"},
                          Case{"张三ABC", "张三abc"}, Case{"\xC9\xff", "\xC9\xff"}, Case{"", ""}, Case{"a1-_.Z", "a1-_.z"}}) {
        EXPECT_EQ(text::asciiLower(c.input), c.expected) << c.input;
    }
}

TEST(TextTest, ReadsTheLeadingNumberAsThePhoneDoes) {
    struct Case {
        std::string input;
        std::int64_t integer;
        double number;
    };
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    for (const Case& c : {
             Case{"42", 42, 42},
             Case{"12abc", 12, 12},
             Case{"abc12", 0, 0},
             Case{"", 0, 0},
             Case{"  -7 items", -7, -7},
             Case{"+3", 3, 3},
             Case{"\u3000\n15", 15, 15},
             Case{"12.75元", 12, 12.75},
             Case{".5", 0, 0.5},
             Case{"3.", 3, 3},
             Case{"-.25", 0, -0.25},
             Case{"1e3", 1, 1000},
             Case{"2e", 2, 2},
             Case{"2e+x", 2, 2},
             Case{"1.5E-2kg", 1, 0.015},
             Case{"007", 7, 7},
             Case{"-", 0, 0},
             Case{"+-1", 0, 0},
             Case{"1,234", 1, 1},
             Case{"１２３", 0, 0},  // full-width digits are not read
             Case{"9223372036854775807", kMax, 9223372036854775807.0},
             Case{"9223372036854775808", kMax, 9223372036854775808.0},
             Case{"-9223372036854775808", kMin, -9223372036854775808.0},
             Case{"99999999999999999999999", kMax, 1e23},
             Case{"-99999999999999999999999", kMin, -1e23},
         }) {
        EXPECT_EQ(text::leadingInteger(c.input), c.integer) << c.input;
        EXPECT_DOUBLE_EQ(text::leadingDouble(c.input), c.number) << c.input;
    }
    EXPECT_TRUE(std::isinf(text::leadingDouble("1e999")));
    EXPECT_EQ(text::leadingDouble("1e-999"), 0.0);
}

TEST(TextTest, CharactersKeepMarksSequencesAndFlagsTogether) {
    const std::vector<std::string> expected = {"a",  "😀", "e\u0301", "👍🏽", "🇨🇳", "🇺🇸", "👨‍👩‍👧", "1\uFE0F\u20E3",
                                               "\r\n", "中", "\xff",    "か\u3099"};
    std::string joined;
    for (auto& c : expected) joined += c;
    EXPECT_EQ(text::characters(joined), expected);
    EXPECT_EQ(text::nextCharacterEnd(joined, 0), 1u);
    EXPECT_EQ(text::characters("🇨🇳🇺"), (std::vector<std::string>{"🇨🇳", "🇺"}));
}

// ---- What reaches a terminal ---------------------------------------------------------------------

TEST(TextTest, PrintableShowsControlsAndHiddenMarksAsEscapes) {
    struct Case {
        std::string raw;
        std::string screen;   // PrintableForm::Screen
        std::string logLine;  // PrintableForm::LogLine
    };
    const Case cases[] = {
        // C0 controls and DEL.
        {"\x1b[2J", "\\x1b[2J", "\\x1b[2J"},                     // clears the screen
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07"},  // renames the window
        {"a\r\x1b[1A\x1b[2KHUD: success", "a\\r\\x1b[1A\\x1b[2KHUD: success", "a\\r\\x1b[1A\\x1b[2KHUD: success"},
        {std::string("nul\0bs\b", 7), "nul\\x00bs\\x08", "nul\\x00bs\\x08"},
        {"del\x7f", "del\\x7f", "del\\x7f"},
        // Tab and line feed: a screen keeps its lines, a log entry stays one line.
        {"a\tb", "a\\tb", "a\tb"},
        {"one\ntwo", "one\ntwo", "one\\ntwo"},
        {"HUD\n\rHUD: success", "HUD\n\\rHUD: success", "HUD\\n\\rHUD: success"},
        // C1 controls, as UTF-8 and as bytes that are no UTF-8.
        {"next\xc2\x85line csi\xc2\x9b", "next\\u0085line csi\\u009b", "next\\u0085line csi\\u009b"},
        {"lone \x9b[31m \xff", "lone \\x9b[31m \\xff", "lone \\x9b[31m \\xff"},
        {"cut \xe4\xb8", "cut \\xe4\\xb8", "cut \\xe4\\xb8"},
        // Direction embeddings, overrides, isolates and marks.
        {"\u202e" "cod.exe \u2066x\u2069", "\\u202ecod.exe \\u2066x\\u2069", "\\u202ecod.exe \\u2066x\\u2069"},
        {"\u202a\u202b\u202c\u202d \u200e\u200f\u061c", "\\u202a\\u202b\\u202c\\u202d \\u200e\\u200f\\u061c",
         "\\u202a\\u202b\\u202c\\u202d \\u200e\\u200f\\u061c"},
        // Zero-width space, non-joiner and joiner; word joiner and invisible operators; soft hyphen.
        {"店\u200b铺\u200c\u200d", "店\\u200b铺\\u200c\\u200d", "店\\u200b铺\\u200c\\u200d"},
        {"a\u2060b\u2062c\u2064 soft\u00adhyphen", "a\\u2060b\\u2062c\\u2064 soft\\u00adhyphen",
         "a\\u2060b\\u2062c\\u2064 soft\\u00adhyphen"},
        {"\ufeffBOM", "\\ufeffBOM", "\\ufeffBOM"},
        // Tag characters: past U+FFFF, eight hex digits.
        {"tag\U000e0001\U000e0041\U000e007f", "tag\\U000e0001\\U000e0041\\U000e007f",
         "tag\\U000e0001\\U000e0041\\U000e007f"},
        // The block's unassigned code points, at its start and between its two assigned runs, too.
        {"\U000e0000a\U000e0002\U000e0010\U000e001f", "\\U000e0000a\\U000e0002\\U000e0010\\U000e001f",
         "\\U000e0000a\\U000e0002\\U000e0010\\U000e001f"},
        // Line and paragraph separators; the Hangul fillers, which show as nothing.
        {"line\u2028fake\u2029para", "line\\u2028fake\\u2029para", "line\\u2028fake\\u2029para"},
        {"\u115f\u1160\u3164\uffa0名", "\\u115f\\u1160\\u3164\\uffa0名", "\\u115f\\u1160\\u3164\\uffa0名"},
        // Kept as it is: ASCII, Chinese, punctuation, emoji with a variation selector and skin tone, a
        // genuine U+FFFD, combining marks, the no-break and ideographic spaces.
        {"Plain ASCII ~!@#$%^&*()_+{}|:<>?", "Plain ASCII ~!@#$%^&*()_+{}|:<>?", "Plain ASCII ~!@#$%^&*()_+{}|:<>?"},
        {"店铺\"名\" – ok \ufffd", "店铺\"名\" – ok \ufffd", "店铺\"名\" – ok \ufffd"},
        {"😀❤\ufe0f👍\U0001f3fd e\u0301 \u00a0\u3000", "😀❤\ufe0f👍\U0001f3fd e\u0301 \u00a0\u3000",
         "😀❤\ufe0f👍\U0001f3fd e\u0301 \u00a0\u3000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::printable(c.raw, text::PrintableForm::Screen), c.screen) << c.screen;
        EXPECT_EQ(text::printable(c.raw, text::PrintableForm::LogLine), c.logLine) << c.logLine;
    }
}

}  // namespace
