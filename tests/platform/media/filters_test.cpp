// Blur and turn filters.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/media/filters.h"
#include "support/image_fixtures.h"

namespace {

using platform::Pixels;

TEST(Filters, BlurGrowsByThreeSigmaAndKeepsColoursUnderFadingAlpha) {
    const Pixels red = testsupport::solidPixels(10, 6, 255, 0, 0);
    // Three sigma is 4.5, and the canvas grows by 5 pixels on each side.
    auto blurred = platform::gaussianBlur(red, 1.5);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->width, 10 + 2 * 5);
    EXPECT_EQ(blurred->height, 6 + 2 * 5);
    // Where it fades out it stays red: the transparent surroundings do not darken it.
    const std::uint8_t* faded = blurred->row(8) + 3 * 4;
    EXPECT_GT(faded[3], 0);
    EXPECT_LT(faded[3], 255);
    EXPECT_EQ(faded[0], 255);
    EXPECT_EQ(faded[1], 0);
    // Symmetric.
    EXPECT_EQ(blurred->row(8)[3 * 4 + 3], blurred->row(8)[(blurred->width - 4) * 4 + 3]);

    // A sigma of zero returns the pixels unchanged.
    auto same = platform::gaussianBlur(red, 0);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->rgba, red.rgba);
    EXPECT_FALSE(platform::gaussianBlur(red, std::nan("")));
    EXPECT_FALSE(platform::gaussianBlur(red, 1e9));
    EXPECT_FALSE(platform::gaussianBlur(Pixels(), 1));
}

TEST(Filters, TurnsAreClockwiseOnTheSameCanvas) {
    Pixels pixels(3, 3);
    // Byte 3 is alpha, so pixel (0, 0) is the only opaque one.
    pixels.row(0)[3] = 255;  // top-left opaque, the rest transparent
    auto quarter = platform::rotatedPixels(pixels, M_PI / 2);
    ASSERT_TRUE(quarter);
    // A quarter turn clockwise moves the top-left pixel to the top right (x = 2) of the same 3 × 3
    // canvas.
    EXPECT_EQ(quarter->row(0)[2 * 4 + 3], 255);
    EXPECT_EQ(quarter->row(0)[3], 0);
    auto none = platform::rotatedPixels(pixels, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->rgba, pixels.rgba);
    EXPECT_FALSE(platform::rotatedPixels(pixels, INFINITY));
}

}  // namespace
