// Prices are read from the leading decimal number of a reply text, as a double.
#include <string>

#include <gtest/gtest.h>

#include "operations/reply_values.h"

namespace {

// Each case traces the leading-number rule: "1e5" stops at the exponent and shows 1.00, "-3.456"
// rounds to -3.46, and a leading space, "inf", "nan" or a hex prefix give no number, so 0.00.
TEST(PriceText, TheLeadingDecimalNumberToTwoPlaces) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"128.00", "￥128.00"},      {"99.5", "￥99.50"},       {"1234567.89", "￥1234567.89"},
        {"128元", "￥128.00"},       {".5", "￥0.50"},          {"7.", "￥7.00"},
        {"-3.456", "￥-3.46"},       {"+2", "￥2.00"},          {"", "￥0.00"},
        {"abc", "￥0.00"},           {".", "￥0.00"},           {"1e5", "￥1.00"},
        {"inf", "￥0.00"},           {"nan", "￥0.00"},         {"0x10", "￥0.00"},
        {" 12", "￥0.00"},           {"12345678901234.56", "￥12345678901234.56"},
    };
    for (const auto& c : cases) EXPECT_EQ(operations::priceText("￥", c.text), c.shown) << c.text;
    // The prefix goes in front unchanged, and the literal text "(null)" counts as no number at
    // all.
    EXPECT_EQ(operations::priceText("订货价：￥", "(null)"), "订货价：￥0.00");
    // guardedText turns the text "(null)" into an empty string and passes any other text through
    // as it is.
    EXPECT_EQ(operations::guardedText("(null)"), "");
    EXPECT_EQ(operations::guardedText("x"), "x");
}

}  // namespace
