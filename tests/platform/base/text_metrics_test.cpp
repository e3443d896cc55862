/*
 * Tests text measurement through the fixture environment's TextMetrics: character advances, line
 * height, wrapping at a width, and bounding sizes under width and height limits. With
 * Font::system(10), narrow characters advance 5.5, wide CJK and emoji 10, and a line is 12 high.
 * For example, "abc" measures 3 × 5.5 = 16.5. The last test swaps in a metrics that overrides only
 * advance, and width and wrap then follow it.
 */
#include <string>
#include <vector>

#include "platform/base/text_metrics.h"
#include "support/environment_fixture.h"

namespace {

using platform::Font;
using platform::Size;
using platform::TextMetrics;
using testsupport::EnvironmentTest;
using Lines = std::vector<std::string>;

class TextMetricsTest : public EnvironmentTest {
protected:
    // Fetched again on each call, so a metrics installed through setTextMetrics is used at once.
    TextMetrics& metrics() { return environment().textMetrics(); }
    const Font font = Font::system(10);  // narrow 5.5, wide 10, line 12
};

TEST_F(TextMetricsTest, AdvancesFollowTheRule) {
    struct Case {
        const char* text;
        double width;
    };
    // "a中1" is 5.5 + 10 + 5.5 = 21. Emoji sequences and flags count as one wide character. A
    // combining mark adds nothing. The newline in "ab\ncd" adds nothing either: 4 × 5.5 = 22.
    for (const Case& c : {Case{"", 0}, Case{"abc", 16.5}, Case{"a b", 16.5}, Case{"中文", 20}, Case{"こんにちは", 50},
                          Case{"한국", 20}, Case{"ＡＢ", 20}, Case{"\u3000", 10}, Case{"，。", 20}, Case{"a中1", 21},
                          Case{"😀", 10}, Case{"👍🏽", 10}, Case{"👨‍👩‍👧", 10}, Case{"🇨🇳", 10}, Case{"⭐", 10},
                          Case{"e\u0301", 5.5}, Case{"ab\ncd", 22}, Case{"¥12.50", 33}}) {
        EXPECT_NEAR(metrics().width(c.text, font), c.width, 1e-9) << c.text;
    }
    EXPECT_NEAR(metrics().width("中a", Font::boldSystem(17)), 17 + 0.55 * 17, 1e-9);
    EXPECT_DOUBLE_EQ(metrics().lineHeight(Font::system(15)), 18);
}

TEST_F(TextMetricsTest, UnboundedTextIsOneLinePerParagraph) {
    // Four CJK at 10 plus five narrow characters (a space and "Shop") give 40 + 27.5, all on one
    // 12-high line.
    Size size = metrics().boundingSize("门店名称 Shop", font);
    EXPECT_NEAR(size.width, 40 + 5 * 5.5, 1e-9);
    EXPECT_NEAR(size.height, 12, 1e-9);

    // "\r\n" is one break, and the trailing newline leaves an empty last line: five lines, 60
    // high. The widest line, "cdef", is 22.
    size = metrics().boundingSize("ab\n\ncdef\r\nx\n", font);
    EXPECT_EQ(metrics().wrap("ab\n\ncdef\r\nx\n", font, 0), (Lines{"ab", "", "cdef", "x", ""}));
    EXPECT_NEAR(size.width, 22, 1e-9);
    EXPECT_NEAR(size.height, 60, 1e-9);

    // Empty text is zero high, not one empty line.
    EXPECT_EQ(metrics().boundingSize("", font), (Size{0, 0}));
}

TEST_F(TextMetricsTest, WrapsLatinAtSpacesWithTheBreakingSpacesLeftOut) {
    // "hello world" would be 60.5 wide.
    EXPECT_EQ(metrics().wrap("hello world foo", font, 60), (Lines{"hello", "world foo"}));
    // A line exactly as wide as the limit fits: "hello world" is 11 × 5.5 = 60.5.
    EXPECT_EQ(metrics().wrap("hello world foo", font, 60.5), (Lines{"hello world", "foo"}));
    EXPECT_EQ(metrics().wrap("hello   world", font, 40), (Lines{"hello", "world"}));
    // Trailing white space hangs: it neither forces a break nor widens the line.
    EXPECT_EQ(metrics().wrap("abc      ", font, 20), (Lines{"abc"}));
    // The widest kept line is "world foo", 9 × 5.5 = 49.5; two lines give 24.
    Size size = metrics().boundingSize("hello world foo", font, {60, 1000});
    EXPECT_NEAR(size.width, 49.5, 1e-9);
    EXPECT_NEAR(size.height, 24, 1e-9);
}

TEST_F(TextMetricsTest, WrapsCjkBetweenAnyCharacters) {
    EXPECT_EQ(metrics().wrap("一二三四五", font, 30), (Lines{"一二三", "四五"}));
    // Three CJK make exactly 30, which fits at 30 but not at 29.9.
    EXPECT_EQ(metrics().wrap("一二三四五", font, 29.9), (Lines{"一二", "三四", "五"}));
    // Four CJK (40) fit in 45, so ten characters take 4 + 4 + 2 lines, 36 high.
    Size size = metrics().boundingSize("请输入正确的手机号码", font, {45, 100});
    EXPECT_NEAR(size.width, 40, 1e-9);
    EXPECT_NEAR(size.height, 36, 1e-9);
}

TEST_F(TextMetricsTest, WrapsMixedTextBeforeAndAfterCjk) {
    EXPECT_EQ(metrics().wrap("abc中文def", font, 40), (Lines{"abc中文", "def"}));
    EXPECT_EQ(metrics().wrap("abc中文def", font, 20), (Lines{"abc", "中文", "def"}));
    // "共 12" is 10 + 5.5 + 11 = 26.5. Adding " 件" makes 42, which fits only at a width of 42.
    EXPECT_EQ(metrics().wrap("共 12 件商品", font, 40), (Lines{"共 12", "件商品"}));
    EXPECT_EQ(metrics().wrap("共 12 件商品", font, 42), (Lines{"共 12 件", "商品"}));
}

TEST_F(TextMetricsTest, BreaksWordsLongerThanTheLine) {
    // Three letters are 16.5, which fits in 20; four would be 22.
    EXPECT_EQ(metrics().wrap("abcdefghij", font, 20), (Lines{"abc", "def", "ghi", "j"}));
    EXPECT_EQ(metrics().wrap("go abcdefghij", font, 20), (Lines{"go", "abc", "def", "ghi", "j"}));
    // Narrower than one character: one per line, never an empty one.
    EXPECT_EQ(metrics().wrap("中文", font, 5), (Lines{"中", "文"}));
    // The width reports the overflowing character (10), not the limit of 5.
    EXPECT_NEAR(metrics().boundingSize("中文", font, {5, 100}).width, 10, 1e-9);
    // A character with its marks never splits across lines.
    EXPECT_EQ(metrics().wrap("👍🏽👍🏽e\u0301e\u0301", font, 10), (Lines{"👍🏽", "👍🏽", "e\u0301", "e\u0301"}));
}

TEST_F(TextMetricsTest, KeepsOnlyWholeLinesThatFitTheHeight) {
    const std::string text = "一二三四五六七八九十";  // five lines at width 20
    struct Case {
        double maxHeight;
        Size expected;
    };
    // Five lines take 60. A maxHeight of 0 means no limit. At 59.9 four lines fit (48), and below
    // 12 none fit, giving a zero size.
    for (const Case& c : {Case{0, {20, 60}}, Case{1000, {20, 60}}, Case{60, {20, 60}}, Case{59.9, {20, 48}},
                          Case{30, {20, 24}}, Case{12, {20, 12}}, Case{11.9, {0, 0}}}) {
        Size size = metrics().boundingSize(text, font, {20, c.maxHeight});
        EXPECT_NEAR(size.width, c.expected.width, 1e-9) << c.maxHeight;
        EXPECT_NEAR(size.height, c.expected.height, 1e-9) << c.maxHeight;
    }
    // The width is of the kept lines only.
    Size size = metrics().boundingSize("ab\n一二三四", font, {100, 12});
    // Only "ab" fits in 12, so the width is 2 × 5.5, not that of the CJK line.
    EXPECT_NEAR(size.width, 11, 1e-9);
}

TEST_F(TextMetricsTest, ExactFitsAreNotLostToRounding) {
    // 17 × 0.55 × 13 summed in order is not exactly 121.55; it still fits a 121.55 line.
    const Font odd = Font::system(13);
    std::string text(17, 'x');
    EXPECT_EQ(metrics().wrap(text, odd, 17 * 0.55 * 13), (Lines{text}));
    Size size = metrics().boundingSize(text + text + text, odd, {17 * 0.55 * 13, 3 * 1.2 * 13});
    EXPECT_NEAR(size.height, 3 * 1.2 * 13, 1e-9);
}

TEST_F(TextMetricsTest, EnvironmentTakesAnotherMetrics) {
    // Only advance is overridden, so each character counts as 1: "中文ab" is 4, and "ab cd" (5)
    // breaks at 3.
    struct Fixed : TextMetrics {
        double advance(char32_t, const Font&) const override { return 1; }
    };
    environment().setTextMetrics(std::make_shared<Fixed>());
    EXPECT_EQ(metrics().width("中文ab", font), 4);
    EXPECT_EQ(metrics().wrap("ab cd", font, 3), (Lines{"ab", "cd"}));
}

}  // namespace
