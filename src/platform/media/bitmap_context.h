#pragma once
// Off-screen drawing into RGBA pixels: fill, draw an image into a rect, make an image. Coordinates are
// points with the origin at the top left; the pixel size is the point size times the scale. Down-scaling
// averages areas (a box filter), which also stands in for bilinear requests.
#include <memory>
#include <optional>

#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/media/image.h"

namespace platform {

// Resamples to width × height. A zero-sized source or target, or an oversized target, gives none.
std::optional<Pixels> resizePixels(const Pixels& source, int width, int height);

// The image redrawn at a point size (pixels = size × scale); none for no image or a zero-sized target.
ImagePtr scaledImage(const ImagePtr& image, Size size, double scale = 1.0);
// Redrawn at a width in points, keeping its proportions; none for no image or a zero width.
ImagePtr scaledImageToWidth(const ImagePtr& image, double width, double scale = 1.0);

class BitmapContext {
public:
    // None when the pixel size rounds to zero or exceeds the image limits. An opaque context starts black,
    // any other transparent.
    static std::unique_ptr<BitmapContext> create(Size size, double scale = 1.0, bool opaque = false);

    Size size() const { return size_; }
    double scale() const { return scale_; }
    bool isOpaque() const { return opaque_; }
    int pixelWidth() const { return pixels_.width; }
    int pixelHeight() const { return pixels_.height; }
    const Pixels& pixels() const { return pixels_; }

    // Source-over fills.
    void fill(const Color& color);
    void fill(const Color& color, const Rect& rect);
    // Draws the image (its first frame) scaled into rect, source-over. An image that cannot be decoded
    // draws nothing.
    void drawImage(const Image& image, const Rect& rect);
    // A snapshot of the pixels at this context's scale.
    ImagePtr makeImage() const;

    BitmapContext(Pixels pixels, Size size, double scale, bool opaque);

private:
    struct PixelRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };
    PixelRect toPixels(const Rect& rect) const;
    PixelRect clipped(PixelRect r) const;

    Pixels pixels_;
    Size size_;
    double scale_ = 1.0;
    bool opaque_ = false;
};

}  // namespace platform
