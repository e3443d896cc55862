/*
 * Draws into an RGBA8 pixel buffer with straight alpha. BitmapContext maps rects given in points
 * to whole pixels through its scale, clips them to the buffer, and fills or composites with
 * source-over. Images are resampled with stb_image_resize to the pixel size of their target. The
 * free functions resize raw Pixels, and build scaled Image copies by drawing into a fresh context
 * and calling makeImage. An opaque context starts with alpha 255 and resets alpha to 255 after
 * each fill and each blended draw.
 */
#include "platform/media/bitmap_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb/stb_image_resize.h>

#include "platform/media/codecs.h"

namespace platform {

namespace {

// Resamples src into dst (with its own row stride): area averaging when shrinking, linear when growing.
bool resampleInto(const Pixels& src, std::uint8_t* dst, int width, int height, int dstStride, bool opaque) {
    // Each axis picks its filter on its own, so a 100×50 source resized to 50×100 uses box across
    // and triangle down.
    const stbir_filter horizontal = width < src.width ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
    const stbir_filter vertical = height < src.height ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
    // Passing channel 3 as alpha makes stb weight colour by alpha while filtering, so transparent
    // pixels do not bleed their colour. The linear colourspace means no sRGB conversion is done.
    return stbir_resize(src.rgba.data(), src.width, src.height, src.width * 4, dst, width, height, dstStride,
                        STBIR_TYPE_UINT8, 4, opaque ? STBIR_ALPHA_CHANNEL_NONE : 3, 0, STBIR_EDGE_CLAMP,
                        STBIR_EDGE_CLAMP, horizontal, vertical, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

// Straight-alpha source-over of one pixel.
inline void blend(std::uint8_t* d, const std::uint8_t* s) {
    const unsigned sa = s[3];
    if (sa == 255) {
        std::memcpy(d, s, 4);
        return;
    }
    if (sa == 0) return;
    const unsigned da = d[3];
    // For example, s = (255,0,0,128) over d = (0,0,255,255) gives outA255 = 65025 and a result of
    // (128,0,127,255). Every product stays well below 2^32.
    const unsigned outA255 = sa * 255 + da * (255 - sa);  // alpha × 255
    // Only two fully transparent pixels reach zero here, and then d is left as it is.
    if (outA255 == 0) return;
    for (int c = 0; c < 3; ++c) {
        const unsigned num = s[c] * sa * 255 + d[c] * da * (255 - sa);
        d[c] = static_cast<std::uint8_t>((num + outA255 / 2) / outA255);
    }
    d[3] = static_cast<std::uint8_t>((outA255 + 127) / 255);
}

bool isPixelSizeUsable(std::int64_t w, std::int64_t h) { return withinImageLimits(w, h); }

}  // namespace

std::optional<Pixels> resizePixels(const Pixels& source, int width, int height) {
    if (source.empty() || width <= 0 || height <= 0 || !isPixelSizeUsable(width, height)) return std::nullopt;
    // When the size already matches, a plain copy is returned.
    if (source.width == width && source.height == height) return source;
    Pixels out(width, height);
    bool opaque = true;
    // The scan stops at the first alpha below 255; a fully opaque source lets the resampler skip
    // alpha weighting.
    for (std::size_t i = 3; i < source.rgba.size() && opaque; i += 4) opaque = source.rgba[i] == 255;
    if (!resampleInto(source, out.rgba.data(), width, height, width * 4, opaque)) return std::nullopt;
    return out;
}

ImagePtr scaledImage(const ImagePtr& image, Size size, double scale) {
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return nullptr;
    // size is in points and scale is pixels per point. The image is drawn over the whole canvas,
    // so an opaque result needs no fill first.
    auto context = BitmapContext::create(size, scale, !image->hasAlpha());
    if (!context) return nullptr;
    context->drawImage(*image, Rect({0, 0}, size));
    return context->makeImage();
}

ImagePtr scaledImageToWidth(const ImagePtr& image, double width, double scale) {
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0 || !(width > 0)) return nullptr;
    const Size source = image->size();
    // The height keeps the aspect ratio: a 200×100 image at width 50 becomes 50×25. The test
    // !(width > 0) also rejects NaN.
    return scaledImage(image, {width, width * source.height / source.width}, scale);
}

std::unique_ptr<BitmapContext> BitmapContext::create(Size size, double scale, bool opaque) {
    if (!std::isfinite(scale) || scale <= 0 || !std::isfinite(size.width) || !std::isfinite(size.height))
        return nullptr;
    // The sides are rounded to whole pixels: 10.4×3 points at scale 2 becomes 21×6.
    const double w = std::round(size.width * scale);
    const double h = std::round(size.height * scale);
    if (!(w >= 1 && h >= 1) || w > Image::kMaxSide || h > Image::kMaxSide ||
        !isPixelSizeUsable(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h)))
        return nullptr;
    Pixels pixels(static_cast<int>(w), static_cast<int>(h));
    if (opaque)
        for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) pixels.rgba[i] = 255;
    return std::make_unique<BitmapContext>(std::move(pixels), size, scale, opaque);
}

BitmapContext::BitmapContext(Pixels pixels, Size size, double scale, bool opaque)
    : pixels_(std::move(pixels)), size_(size), scale_(scale), opaque_(opaque) {}

// Each edge is rounded on its own, so rects that share an edge also share the pixel boundary,
// without gaps or overlap. Clamping keeps the int cast in range for huge coordinates. For example,
// x from 0.3 to 1.7 at scale 2 becomes pixels 1 to 3.
BitmapContext::PixelRect BitmapContext::toPixels(const Rect& rect) const {
    auto edge = [&](double v) {
        const double p = std::round(v * scale_);
        return static_cast<int>(std::clamp(p, -2.0 * Image::kMaxSide, 2.0 * Image::kMaxSide));
    };
    return {edge(rect.minX()), edge(rect.minY()), edge(rect.maxX()), edge(rect.maxY())};
}

// A rect lying wholly outside comes out with x1 <= x0 or y1 <= y0.
BitmapContext::PixelRect BitmapContext::clipped(PixelRect r) const {
    return {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, pixels_.width), std::min(r.y1, pixels_.height)};
}

void BitmapContext::fill(const Color& color) { fill(color, Rect({0, 0}, size_)); }

void BitmapContext::fill(const Color& color, const Rect& rect) {
    const PixelRect area = clipped(toPixels(rect));
    if (area.empty()) return;
    auto channel = [](double v) {
        // A non-finite channel counts as 0, and 0.5 becomes lround(127.5) = 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 255));
    };
    const std::uint8_t src[4] = {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
    for (int y = area.y0; y < area.y1; ++y) {
        std::uint8_t* p = pixels_.row(y) + static_cast<std::size_t>(area.x0) * 4;
        for (int x = area.x0; x < area.x1; ++x, p += 4) blend(p, src);
    }
    // After blending a translucent colour, alpha is forced back to 255 so an opaque context stays
    // opaque.
    if (opaque_)
        for (int y = area.y0; y < area.y1; ++y)
            for (int x = area.x0; x < area.x1; ++x) pixels_.row(y)[x * 4 + 3] = 255;
}

void BitmapContext::drawImage(const Image& image, const Rect& rect) {
    const PixelRect target = toPixels(rect);
    if (target.empty()) return;
    // The unclipped target sets the resample size, so an image that is only partly visible keeps
    // its scale; clipping applies only to the copy.
    const int width = target.x1 - target.x0;
    const int height = target.y1 - target.y0;
    if (!isPixelSizeUsable(width, height)) return;
    const PixelRect area = clipped(target);
    if (area.empty()) return;

    auto source = image.pixelsForSize(width, height);
    if (!source || source->empty()) return;

    const bool opaqueSource = !image.hasAlpha();
    const bool covers = area.x0 == target.x0 && area.y0 == target.y0 && area.x1 == target.x1 &&
                        area.y1 == target.y1;
    // This path overwrites instead of blending, which matches source-over only because the source
    // is opaque and the target lies wholly inside. Rows are written with the context's full
    // stride.
    if (opaqueSource && covers) {
        // Resample straight into our rows: no intermediate copy.
        std::uint8_t* origin = pixels_.row(target.y0) + static_cast<std::size_t>(target.x0) * 4;
        if (source->width == width && source->height == height) {
            for (int y = 0; y < height; ++y)
                std::memcpy(origin + static_cast<std::size_t>(y) * pixels_.width * 4, source->row(y),
                            static_cast<std::size_t>(width) * 4);
        } else {
            resampleInto(*source, origin, width, height, pixels_.width * 4, true);
        }
        return;
    }

    std::optional<Pixels> resized;
    const Pixels* drawn = source.get();
    if (source->width != width || source->height != height) {
        resized = resizePixels(*source, width, height);
        if (!resized) return;
        drawn = &*resized;
    }
    for (int y = area.y0; y < area.y1; ++y) {
        std::uint8_t* d = pixels_.row(y) + static_cast<std::size_t>(area.x0) * 4;
        // The source row and column are shifted by however much the target was clipped at the top
        // and left.
        const std::uint8_t* s = drawn->row(y - target.y0) + static_cast<std::size_t>(area.x0 - target.x0) * 4;
        for (int x = area.x0; x < area.x1; ++x, d += 4, s += 4) {
            blend(d, s);
            if (opaque_) d[3] = 255;
        }
    }
}

ImagePtr BitmapContext::makeImage() const { return Image::fromPixels(pixels_, scale_); }

}  // namespace platform
