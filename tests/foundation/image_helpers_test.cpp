// Image helpers: the photo reduction and the avatar thumbnail that feed the uploads, the stretchable
// bundle images, and the small uncalled ones.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/helpers/image_helpers.h"
#include "platform/base/environment.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "support/environment_fixture.h"
#include "support/image_fixtures.h"

namespace {

using platform::Color;
using platform::Image;
using platform::ImagePtr;
using platform::Pixels;
using platform::Rect;
using platform::Size;
namespace ui = platform::ui;

// Left half red, right half blue, opaque.
ImagePtr twoColourImage(int width, int height, double scale = 1.0) {
    // Each pixel is four bytes with red at 0, blue at 2 and alpha at 3; byte 1 is never written.
    Pixels pixels(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.row(y) + x * 4;
            // With an odd width the middle column falls on the blue side: for 333, columns 0 to
            // 165 are red.
            const bool left = x < width / 2;
            p[0] = left ? 255 : 0;
            p[2] = left ? 0 : 255;
            p[3] = 255;
        }
    }
    return Image::fromPixels(std::move(pixels), scale);
}

ImagePtr solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, double scale = 1.0) {
    return Image::fromPixels(testsupport::solidPixels(width, height, r, g, b), scale);
}

// Alpha is the fourth byte of the pixel's four, in row y.
int alphaAt(const ImagePtr& image, int x, int y) { return image->pixels()->row(y)[x * 4 + 3]; }

// The thresholds allow for the slight colour bleed left by resampling and JPEG coding.
bool isRed(const Color& c) { return c.r > 0.95 && c.g < 0.05 && c.b < 0.05 && c.a > 0.95; }
bool isBlue(const Color& c) { return c.b > 0.95 && c.r < 0.05 && c.g < 0.05 && c.a > 0.95; }

class ImageHelpersTest : public testsupport::EnvironmentTest {};

TEST_F(ImageHelpersTest, PhotosAreRedrawnAtTheTargetWidthCoveringTheWholeBitmap) {
    struct Case {
        int width, height;
        int outWidth, outHeight;
    };
    // Height follows the width ratio and is truncated: 1040 × 780 → 520 × 390, and 333 × 100 → 520
    // × 156.16 → 156; a smaller photo is enlarged, 100 × 50 → 520 × 260.
    for (Case c : {Case{1040, 780, 520, 390}, Case{520, 300, 520, 300}, Case{100, 50, 520, 260},
                   Case{333, 100, 520, 156}}) {
        auto result = UIImageMy::imageCompressForWidth(twoColourImage(c.width, c.height), 520);
        ASSERT_NE(result, nullptr) << c.width;
        EXPECT_EQ(result->pixelWidth(), c.outWidth) << c.width;
        EXPECT_EQ(result->pixelHeight(), c.outHeight) << c.width;
        EXPECT_EQ(result->scale(), 1.0);
        // Drawn at (0, 0) over the whole bitmap: every corner opaque, the halves where they were.
        const Pixels& px = *result->pixels();
        EXPECT_TRUE(isRed(px.colorAt(0, 0))) << c.width;
        EXPECT_TRUE(isRed(px.colorAt(0, c.outHeight - 1))) << c.width;
        EXPECT_TRUE(isBlue(px.colorAt(c.outWidth - 1, 0))) << c.width;
        EXPECT_TRUE(isBlue(px.colorAt(c.outWidth - 1, c.outHeight - 1))) << c.width;
    }
}

TEST_F(ImageHelpersTest, AReducedPhotoEncodesAsTheUploadJpeg) {
    auto photo = Image::fromData(testsupport::makeJpeg(1040, 780));
    ASSERT_NE(photo, nullptr);
    auto reduced = UIImageMy::imageCompressForWidth(photo, 520);
    ASSERT_NE(reduced, nullptr);
    // The round trip through JPEG must keep the reduced 520 × 390 size.
    auto jpeg = platform::encodeJpeg(*reduced, 0.9);
    ASSERT_TRUE(jpeg);
    auto back = Image::fromData(*jpeg);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixelWidth(), 520);
    EXPECT_EQ(back->pixelHeight(), 390);
}

TEST_F(ImageHelpersTest, ThumbnailsFitOnAClearBackground) {
    // 200 × 100 into 100 × 100: drawn at (0, 25, 100, 50).
    auto wide = UIImageMy::thumbnailWithImageWithoutScale(solid(200, 100, 255, 0, 0), {100, 100});
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->pixelWidth(), 100);
    EXPECT_EQ(wide->pixelHeight(), 100);
    for (int x : {0, 50, 99}) {
        EXPECT_EQ(alphaAt(wide, x, 24), 0) << x;
        EXPECT_EQ(alphaAt(wide, x, 25), 255) << x;
        EXPECT_EQ(alphaAt(wide, x, 74), 255) << x;
        EXPECT_EQ(alphaAt(wide, x, 75), 0) << x;
    }
    // 100 × 200 into 100 × 100: drawn at (25, 0, 50, 100).
    auto tall = UIImageMy::thumbnailWithImageWithoutScale(solid(100, 200, 0, 0, 255), {100, 100});
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(alphaAt(tall, 24, 50), 0);
    EXPECT_EQ(alphaAt(tall, 25, 50), 255);
    EXPECT_EQ(alphaAt(tall, 74, 50), 255);
    EXPECT_EQ(alphaAt(tall, 75, 50), 0);
    // The clear background turns black in the JPEG, as on the phone.
    auto jpeg = platform::encodeJpeg(*wide, 1.0);
    ASSERT_TRUE(jpeg);
    auto back = Image::fromData(*jpeg);
    ASSERT_NE(back, nullptr);
    const Color corner = back->pixels()->colorAt(0, 0);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.1);
}

TEST_F(ImageHelpersTest, MissingImagesAndZeroTargetsGiveNothing) {
    auto image = solid(10, 10, 255, 0, 0);
    // A scale of 2 makes the invalid cut rectangle and the screen-sized scale target fall outside
    // the image.
    ui::Screen::main().setScale(2);
    struct Case {
        const char* what;
        ImagePtr result;
    };
    // Every call runs while the vector is built, so the log already holds all of their output when
    // it is counted below.
    const std::vector<Case> cases = {
        {"compress nil", UIImageMy::imageCompressForWidth(nullptr, 520)},
        {"compress to 0", UIImageMy::imageCompressForWidth(image, 0)},
        {"compress to NaN", UIImageMy::imageCompressForWidth(image, std::nan(""))},
        {"thumbnail nil", UIImageMy::thumbnailWithImageWithoutScale(nullptr, {100, 100})},
        {"thumbnail into 0 × 100", UIImageMy::thumbnailWithImageWithoutScale(image, {0, 100})},
        {"thumbnail into 100 × 0", UIImageMy::thumbnailWithImageWithoutScale(image, {100, 0})},
        {"blur nil", UIImageMy::blurryImage(nullptr, 2)},
        {"cut nil", UIImageMy::imageWithOriginalImage(nullptr, {0, 0, 10, 10}, 2)},
        {"cut outside", UIImageMy::imageWithOriginalImage(image, {1000, 1000, 10, 10}, 0)},
        {"scale nil", UIImageMy::scaleToSize(nullptr, {10, 10})},
        {"scale to 0", UIImageMy::scaleToSize(image, {0, 10})},
        {"rotate nil", UIImageRotate::imageRotatedByDegrees(nullptr, 90)},
        {"missing name", UIImageMy::resizeWithImageName("no-such-image")},
        {"missing resizable", UIImageMy::resizeableImage("no-such-image")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, nullptr) << c.what;
    // Only the photo reduction says so.
    int fails = 0;
    // The three compress cases, and none of the others, write this line.
    for (const auto& line : logLines()) fails += line == "scale image fail" ? 1 : 0;
    EXPECT_EQ(fails, 3);
}

TEST_F(ImageHelpersTest, StretchableBundleImagesKeepTheirCaps) {
    auto& named = environment().get<ui::NamedImages>();
    // 40 × 128 pixels at scale 2 is 20 × 64 points; caps are worked out in points.
    named.registerImage("bar", solid(40, 128, 247, 91, 71, 2.0));  // 20 × 64 points
    struct Case {
        double left, top;
        platform::EdgeInsets caps;  // top, left, bottom, right
    };
    // Left cap = trunc(width × left), right = width - left - 1; the same rule holds vertically.
    // For 0.25 and 0.3: left 5, right 20 - 5 - 1 = 14, top trunc(19.2) = 19, bottom 64 - 19 - 1 =
    // 44.
    for (Case c : {Case{0.5, 0.5, {32, 10, 31, 9}}, Case{0.25, 0.3, {19, 5, 44, 14}}, Case{0, 0, {0, 0, 0, 0}}}) {
        auto image = UIImageMy::resizeImageWithName("bar", c.left, c.top);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->capInsets(), c.caps) << c.left << " " << c.top;
        EXPECT_EQ(image->size(), (Size{20, 64}));
    }
    EXPECT_EQ(UIImageMy::resizeWithImageName("bar")->capInsets(), (platform::EdgeInsets{32, 10, 31, 9}));
    // resizeableImage uses half the size on all four sides, without the one-point reduction.
    EXPECT_EQ(UIImageMy::resizeableImage("bar")->capInsets(), (platform::EdgeInsets{32, 10, 32, 10}));
    // The app's own bar background from the bundle.
    auto nav = UIImageMy::resizeWithImageName("nav");
    ASSERT_NE(nav, nullptr);
    // The bundled image follows the same half-size rule, whatever its real dimensions.
    EXPECT_EQ(nav->capInsets().left, std::trunc(nav->size().width * 0.5));
    EXPECT_EQ(nav->capInsets().top, std::trunc(nav->size().height * 0.5));
}

TEST_F(ImageHelpersTest, FullScreenImagesPickTheTallVariantOnTallScreens) {
    auto& named = environment().get<ui::NamedImages>();
    named.registerImage("bg.png", solid(2, 2, 255, 0, 0));
    named.registerImage("bg-568h@2x.png", solid(2, 2, 0, 0, 255));
    // The fixture's default screen is taller than 480 points, so the tall variant is chosen.
    EXPECT_EQ(UIImageMy::fullScreenImageName("bg.png")->name(), "bg-568h@2x.png");
    ui::Screen::main().setSize({320, 480});
    // At 320 × 480 the plain name is used.
    EXPECT_EQ(UIImageMy::fullScreenImageName("bg.png")->name(), "bg.png");
}

TEST_F(ImageHelpersTest, ATurnGoesClockwiseOnItsOwnCanvas) {
    Pixels pixels = testsupport::solidPixels(4, 4, 0, 0, 255);
    pixels.row(0)[0] = 255;  // top-left red
    pixels.row(0)[2] = 0;
    auto image = Image::fromPixels(std::move(pixels), 2.0);
    struct Case {
        double degrees;
        int x, y;  // where the red pixel lands
    };
    // Turns are clockwise: 90° moves the red corner from (0, 0) to (3, 0), and -90° lands where
    // 270° does.
    for (Case c : {Case{0, 0, 0}, Case{90, 3, 0}, Case{180, 3, 3}, Case{-90, 0, 3}, Case{270, 0, 3}}) {
        auto turned = UIImageRotate::imageRotatedByDegrees(image, c.degrees);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->pixelWidth(), 4);
        EXPECT_EQ(turned->scale(), 2.0);
        EXPECT_TRUE(isRed(turned->pixels()->colorAt(c.x, c.y))) << c.degrees;
        // Exactly one red pixel shows that the turn moved the pixel rather than smearing or
        // copying it.
        int reds = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) reds += isRed(turned->pixels()->colorAt(x, y)) ? 1 : 0;
        EXPECT_EQ(reds, 1) << c.degrees;
    }
    // A non-square picture keeps its canvas; its corners are cut.
    auto wide = UIImageRotate::imageRotatedByDegrees(solid(8, 2, 255, 0, 0), 90);
    EXPECT_EQ(wide->pixelWidth(), 8);
    EXPECT_EQ(wide->pixelHeight(), 2);
    EXPECT_EQ(alphaAt(wide, 0, 0), 0);
    EXPECT_EQ(alphaAt(wide, 4, 0), 255);
}

TEST_F(ImageHelpersTest, BlurGrowsByThreeSigmaAndCutsScreenRects) {
    auto image = solid(20, 20, 255, 0, 0);
    auto blurred = UIImageMy::blurryImage(image, 2);
    ASSERT_NE(blurred, nullptr);
    // A sigma of 2 adds 3σ = 6 pixels on each side: 20 + 12 = 32.
    EXPECT_EQ(blurred->pixelWidth(), 32);
    EXPECT_EQ(blurred->pixelHeight(), 32);
    EXPECT_TRUE(isRed(blurred->pixels()->colorAt(16, 16)));
    EXPECT_LT(alphaAt(blurred, 0, 0), 5);
    // Column 6 is the original edge, so its alpha sits part-way between clear and opaque.
    EXPECT_GT(alphaAt(blurred, 6, 16), 100) << "the edge is soft, not cut";
    EXPECT_LT(alphaAt(blurred, 6, 16), 200);
    // A radius of 0 leaves the size unchanged.
    EXPECT_EQ(UIImageMy::blurryImage(image, 0)->pixelWidth(), 20);

    // A 750 × 1334 picture of a 375 × 667 screen: the rect doubles, then 6 is added to y.
    auto screenShot = solid(750, 1334, 0, 0, 255);
    auto cut = UIImageMy::imageWithOriginalImage(screenShot, {10, 20, 100, 50}, 0);
    ASSERT_NE(cut, nullptr);
    // The rectangle is in points and the picture is 2× the screen, so 100 × 50 becomes 200 × 100
    // pixels.
    EXPECT_EQ(cut->pixelWidth(), 200);
    EXPECT_EQ(cut->pixelHeight(), 100);
    auto edge = UIImageMy::imageWithOriginalImage(screenShot, {0, 660, 375, 20}, 0);
    ASSERT_NE(edge, nullptr);
    // y = 660 × 2 + 6 = 1326, so only 8 of the requested 40 rows lie inside the 1334-row picture.
    EXPECT_EQ(edge->pixelHeight(), 1334 - 1326) << "clipped to the picture";
}

TEST_F(ImageHelpersTest, ScaleFollowsTheScreenAndColourImagesAreOnePixel) {
    auto image = solid(10, 10, 255, 0, 0);
    ui::Screen::main().setScale(2);
    // The screen scale of 2 turns 30 points into 60 pixels.
    EXPECT_EQ(UIImageMy::scaleToSize(image, {30, 20})->pixelWidth(), 60);
    ui::Screen::main().setScale(3);
    // At a screen scale of 3 the output is made at scale 1, so 30 points are 30 pixels.
    auto atOne = UIImageMy::scaleToSize(image, {30, 20});
    EXPECT_EQ(atOne->pixelWidth(), 30);
    EXPECT_EQ(atOne->scale(), 1.0);

    auto dot = UIImageColorImage::imageWithColor(Color{0, 0, 1, 1});
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->pixelWidth(), 1);
    EXPECT_EQ(dot->pixelHeight(), 1);
    EXPECT_TRUE(isBlue(dot->pixels()->colorAt(0, 0)));
}

TEST_F(ImageHelpersTest, ACaptureComposesBackgroundsAndImagesOfVisibleViews) {
    // The root's own origin (50, 50) is not used: the capture starts at the root's top-left
    // corner.
    auto root = ui::make<ui::View>(Rect(50, 50, 10, 10));
    root->setBackgroundColor(Color{1, 0, 0, 1});
    auto right = ui::make<ui::View>(Rect(5, 0, 5, 10));
    right->setBackgroundColor(Color{0, 0, 1, 1});
    root->addSubview(right);
    auto hidden = ui::make<ui::View>(Rect(0, 0, 10, 10));
    hidden->setBackgroundColor(Color{0, 1, 0, 1});
    // A hidden view is skipped even though it covers the whole root; otherwise (2, 2) would be
    // green.
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto picture = ui::make<ui::ImageView>(solid(4, 4, 0, 255, 0));
    picture->setFrame(Rect(0, 5, 5, 5));
    root->addSubview(picture);

    // 10 points at the default screen scale of 2 gives 20 pixels.
    auto shot = UIImageMy::captureWithView(*root);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->pixelWidth(), 20);
    EXPECT_EQ(shot->scale(), 2.0);
    const Pixels& px = *shot->pixels();
    EXPECT_TRUE(isRed(px.colorAt(2, 2)));
    // Pixel x 15 is point 7.5, inside the blue subview that covers points 5 to 10.
    EXPECT_TRUE(isBlue(px.colorAt(15, 2)));
    // The image view's frame (0, 5, 5, 5) covers pixels 0-9 across and 10-19 down, so (2, 15)
    // shows its green picture.
    const Color green = px.colorAt(2, 15);
    EXPECT_GT(green.g, 0.95);
    EXPECT_LT(green.r, 0.05);
}

}  // namespace
