/*
 * Image utilities built on bitmap contexts and raw pixel buffers: scaling, letterboxed thumbnails,
 * stretchable caps, screen-size variants, blur and crop, capture of a view tree, a colour image
 * and rotation. Most entry points first reject images or sizes without a positive finite area, and
 * every failed step returns null rather than a partial image.
 */
#include "foundation/helpers/image_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "foundation/helpers/string_helpers.h"
#include "platform/base/log.h"
#include "platform/media/bitmap_context.h"
#include "platform/media/filters.h"
#include "platform/media/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/named_images.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

using platform::BitmapContext;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kPi = 3.141592653589793;

bool finitePositive(double v) { return std::isfinite(v) && v > 0; }

// An image with an area to divide by.
bool usable(const UIImageMy::ImagePtr& image) {
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return false;
    const Size size = image->size();
    return finitePositive(size.width) && finitePositive(size.height);
}

bool usable(Size size) { return finitePositive(size.width) && finitePositive(size.height); }

// A non-finite cap fraction counts as 0, which switches that cap off.
double capFraction(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

namespace UIImageMy {

ImagePtr imageCompressForWidth(const ImagePtr& sourceImage, double targetWidth) {
    ImagePtr result;
    if (usable(sourceImage) && finitePositive(targetWidth)) {
        const Size size = sourceImage->size();
        const double w = size.width;
        const double h = size.height;
        const double tw = targetWidth;
        // The height keeps the aspect ratio: a 400×300 image with target 200 gives th = 300 / 2 =
        // 150.
        const double th = h / (w / tw);
        Rect drawn(0, 0, tw, th);
        // Because th is derived from tw, wf and hf are equal apart from rounding, so the centring
        // branches below only absorb floating-point differences.
        if (!(w == tw && h == th)) {
            const double wf = tw / w;
            const double hf = th / h;
            const double f = wf > hf ? wf : hf;
            const double dw = w * f;
            const double dh = h * f;
            if (wf > hf) {
                drawn = Rect(0, (th - dh) / 2, dw, dh);
            } else if (wf < hf) {
                drawn = Rect((tw - dw) / 2, 0, dw, dh);
            } else {
                drawn = Rect(0, 0, dw, dh);
            }
        }
        // At scale 1 the result has tw × th pixels, whatever the screen's density.
        if (auto context = BitmapContext::create({tw, th}, 1.0, false)) {
            context->drawImage(*sourceImage, drawn);
            result = context->makeImage();
        }
    }
    if (!result) platform::logLine("scale image fail");
    return result;
}

ImagePtr thumbnailWithImageWithoutScale(const ImagePtr& image, Size size) {
    if (!usable(image) || !usable(size)) return nullptr;
    auto context = BitmapContext::create(size, 1.0, false);
    if (!context) return nullptr;
    context->fill(platform::Color::clear());
    const double W = size.width;
    const double H = size.height;
    const double w = image->size().width;
    const double h = image->size().height;
    Rect drawn;
    // Fits the whole image inside the box with bands on the spare sides. Example: a 200×100 box
    // and a 100×100 image give (50, 0, 100, 100).
    if (W / H > w / h) {
        drawn = Rect((W - H * w / h) / 2, 0, H * w / h, H);
    } else {
        drawn = Rect(0, (H - W * h / w) / 2, W, W * h / w);
    }
    context->drawImage(*image, drawn);
    return context->makeImage();
}

ImagePtr resizeWithImageName(const std::string& name) { return resizeImageWithName(name, 0.5, 0.5); }

ImagePtr resizeImageWithName(const std::string& name, double left, double top) {
    auto image = platform::ui::imageNamed(name);
    if (!usable(image)) return nullptr;
    const Size size = image->size();
    // Caps are truncated to whole points. Example: a 21×11 image with fractions 0.5 gives left 10
    // and right 21 − 10 − 1 = 10, leaving a one-point column to stretch.
    const double leftCap = std::trunc(size.width * capFraction(left));
    const double topCap = std::trunc(size.height * capFraction(top));
    platform::EdgeInsets caps;
    caps.left = leftCap;
    caps.top = topCap;
    caps.right = leftCap > 0 ? std::max(0.0, size.width - leftCap - 1) : 0.0;
    caps.bottom = topCap > 0 ? std::max(0.0, size.height - topCap - 1) : 0.0;
    return image->withCapInsets(caps);
}

ImagePtr resizeableImage(const std::string& name) {
    auto image = platform::ui::imageNamed(name);
    if (!usable(image)) return nullptr;
    const Size size = image->size();
    // Each cap is exactly half its dimension and is not truncated, so opposite caps meet and no
    // middle region is left between them.
    return image->withCapInsets({size.height * 0.5, size.width * 0.5, size.height * 0.5, size.width * 0.5});
}

ImagePtr fullScreenImageName(const std::string& name) {
    // Screens at least 568 points tall load the name with "-568h@2x" appended. There is no
    // fallback to the plain name when that variant is missing.
    if (platform::ui::Screen::main().bounds().height() >= 568) {
        return platform::ui::imageNamed(NSStringHelpers::fileNameAppendString(name, "-568h@2x"));
    }
    return platform::ui::imageNamed(name);
}

ImagePtr blurryImage(const ImagePtr& image, double level) {
    if (!usable(image)) return nullptr;
    auto pixels = image->pixels();
    if (!pixels) return nullptr;
    auto blurred = platform::gaussianBlur(*pixels, level);
    if (!blurred) return nullptr;
    // The blurred image is built at scale 1 from the raw pixels, so its point size equals its
    // pixel count.
    return platform::Image::fromPixels(std::move(*blurred), 1.0);
}

ImagePtr imageWithOriginalImage(const ImagePtr& image, Rect cutRect, double level) {
    auto blurred = blurryImage(image, level);
    if (!blurred) return nullptr;
    const Size screen = platform::ui::Screen::main().bounds().size;
    if (!usable(screen)) return nullptr;
    const Size size = image->size();
    // Maps the screen rectangle into image points by the ratio of image to screen size, with y
    // shifted down 6. Example: a 320×568 screen, a 640×1136 image and cutRect (10, 20, 100, 50)
    // give x 20, y 46, width 200, height 100.
    const double x = cutRect.x() * size.width / screen.width;
    const double width = cutRect.width() * size.width / screen.width;
    const double y = cutRect.y() * size.height / screen.height + 6;
    const double height = cutRect.height() * size.height / screen.height;
    auto pixels = blurred->pixels();
    if (!pixels) return nullptr;
    // Whole pixels covering the rectangle, within the picture.
    auto clampEdge = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
    // Edges are rounded outward, then clamped into the buffer, so a rectangle partly outside keeps
    // only its inside part and one wholly outside returns null below.
    const int x0 = clampEdge(std::floor(x), pixels->width);
    const int y0 = clampEdge(std::floor(y), pixels->height);
    const int x1 = clampEdge(std::ceil(x + width), pixels->width);
    const int y1 = clampEdge(std::ceil(y + height), pixels->height);
    if (!(std::isfinite(x + y + width + height)) || x1 <= x0 || y1 <= y0) return nullptr;
    platform::Pixels cut(x1 - x0, y1 - y0);
    for (int row = y0; row < y1; ++row) {
        // Each row's span is copied at 4 bytes per pixel into the new buffer.
        std::memcpy(cut.row(row - y0), pixels->row(row) + static_cast<std::size_t>(x0) * 4,
                    static_cast<std::size_t>(x1 - x0) * 4);
    }
    return platform::Image::fromPixels(std::move(cut), 1.0);
}

ImagePtr scaleToSize(const ImagePtr& image, Size size) {
    if (!usable(image) || !usable(size)) return nullptr;
    // Any screen scale other than exactly 2 renders at 1, so a 3x screen gets a 1x image.
    const double scale = platform::ui::Screen::main().scale() == 2.0 ? 2.0 : 1.0;
    auto context = BitmapContext::create(size, scale, false);
    if (!context) return nullptr;
    context->drawImage(*image, Rect({0, 0}, size));
    return context->makeImage();
}

ImagePtr captureWithView(const platform::ui::View& view) {
    const Size size = view.frame().size;
    if (!usable(size)) return nullptr;
    auto context = BitmapContext::create(size, platform::ui::Screen::main().scale(), false);
    if (!context) return nullptr;
    // The content is offset by the bounds origin, so a scrolled view captures what is currently
    // visible within its frame size.
    const platform::Point origin = view.bounds().origin;
    std::function<void(const platform::ui::View&, double)> draw = [&](const platform::ui::View& v, double alpha) {
        // Hidden or fully transparent views skip their whole subtree, and alpha multiplies
        // downward: 0.5 inside 0.5 fills at 0.25.
        if (v.isHidden() || v.alpha() <= 0) return;
        alpha *= v.alpha();
        // Only background colours and the images shown by image views are drawn; other content
        // such as text does not appear.
        Rect rect = &v == &view ? Rect({0, 0}, size) : v.convertRectTo(v.bounds(), &view).offsetBy(-origin.x, -origin.y);
        if (auto background = v.backgroundColor()) {
            platform::Color color = *background;
            color.a *= alpha;
            context->fill(color, rect);
        }
        if (auto* imageView = dynamic_cast<const platform::ui::ImageView*>(&v)) {
            if (auto shown = imageView->displayedImage()) context->drawImage(*shown, rect);
        }
        for (const auto& child : v.subviews()) draw(*child, alpha);
    };
    draw(view, 1.0);
    return context->makeImage();
}

}  // namespace UIImageMy

namespace UIImageColorImage {

std::shared_ptr<const platform::Image> imageWithColor(const platform::Color& color) {
    auto context = BitmapContext::create({1, 1}, 1.0, false);
    if (!context) return nullptr;
    context->fill(color);
    return context->makeImage();
}

}  // namespace UIImageColorImage

namespace UIImageRotate {

std::shared_ptr<const platform::Image> imageRotatedByDegrees(const std::shared_ptr<const platform::Image>& image,
                                                             double degrees) {
    if (!usable(image)) return nullptr;
    auto pixels = image->pixels();
    if (!pixels) return nullptr;
    // Degrees become radians, so 90 becomes π/2; the result keeps the source's scale.
    auto turned = platform::rotatedPixels(*pixels, degrees * kPi / 180);
    if (!turned) return nullptr;
    return platform::Image::fromPixels(std::move(*turned), image->scale());
}

}  // namespace UIImageRotate
