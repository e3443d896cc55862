#pragma once
// An image: a pixel size and a scale (point size = pixels / scale), backed either by shared RGBA8 pixels or by
// the encoded file it came from (JPEG, PNG, GIF). Encoded JPEGs decode lazily, at the smallest DCT scale that
// serves the size they are drawn at, so a large photo redrawn small never decodes at full size; the encoded
// bytes stay available unchanged. Images are immutable and shared as std::shared_ptr<const Image>; the
// with...() variants share the same pixels or bytes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/geometry.h"

namespace platform {

class Settings;

// The most pixels a picture from outside the app (a download, a picked file) may have: its decoded
// size is read from its header first, and a larger one is refused before anything is decoded. A phone
// holds a 24-megapixel picture (96 MB decoded, the largest common camera photo), not one of 100.
inline constexpr const char* kImagePixelBudgetSetting = "image.pixelBudget";
inline constexpr std::int64_t kDefaultImagePixelBudget = 24'000'000;
// The setting, or the default when it is not a positive whole number.
std::int64_t imagePixelBudget(const Settings& settings);

// RGBA8, rows top to bottom, no padding, straight (not premultiplied) alpha.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Pixels() = default;
    Pixels(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    std::size_t byteCount() const { return rgba.size(); }
    std::uint8_t* row(int y) { return rgba.data() + static_cast<std::size_t>(y) * width * 4; }
    const std::uint8_t* row(int y) const { return rgba.data() + static_cast<std::size_t>(y) * width * 4; }
    // The pixel at (x, y) as a colour (for tests and dumps).
    Color colorAt(int x, int y) const;
};

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// A DCT scaling factor: the decoded size is ceil(size × num / denom).
struct ScaleFactor {
    int num = 1;
    int denom = 1;
    friend bool operator==(const ScaleFactor&, const ScaleFactor&) = default;
};

class Image {
public:
    enum class Format { Pixels, Jpeg, Png, Gif };

    // Larger images are refused when decoded or made.
    static constexpr int kMaxSide = 16384;
    static constexpr std::int64_t kMaxPixelCount = 100'000'000;

    // From pixels. Empty or oversized pixels give none.
    static ImagePtr fromPixels(Pixels pixels, double scale = 1.0);
    static ImagePtr fromPixels(std::shared_ptr<const Pixels> pixels, double scale = 1.0);

    // From an encoded file (JPEG, PNG, GIF; told apart by content). A JPEG is checked (header, size, a
    // complete marker structure and at most kMaxJpegScans scans) and decoded only when its pixels are
    // needed; PNG and GIF decode now.
    // Unknown, truncated, undecodable or oversized data gives none, and so does a picture whose header
    // names more than maxPixels pixels (before anything is decoded).
    static ImagePtr fromData(std::vector<std::uint8_t> bytes, double scale = 1.0,
                             std::int64_t maxPixels = kMaxPixelCount);
    static ImagePtr fromData(std::string_view bytes, double scale = 1.0);
    // As fromData, but also decodes a JPEG at full size now, so a failure shows here (for loaders that decode
    // off the main thread) and later draws find the pixels ready.
    static ImagePtr decodeNow(std::vector<std::uint8_t> bytes, double scale = 1.0,
                              std::int64_t maxPixels = kMaxPixelCount);

    // An animation over the given frames (the first frame's size and scale); delays in seconds, one per frame.
    // No frames, or a delay count that does not match, gives none.
    static ImagePtr animated(std::vector<ImagePtr> frames, std::vector<double> delays);

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    // Size in points.
    Size size() const { return {width_ / scale_, height_ / scale_}; }
    // Whether any pixel is less than opaque (never for a JPEG).
    bool hasAlpha() const;
    Format format() const;

    // The encoded file this image came from, unchanged; null for images made from pixels.
    std::shared_ptr<const std::vector<std::uint8_t>> encodedData() const;

    // Full-size pixels, decoded on first use and kept; null when the data cannot be decoded.
    std::shared_ptr<const Pixels> pixels() const;
    // Pixels at least minWidth × minHeight where the data allows it: a JPEG decodes at the smallest DCT scale
    // that still covers that size (full-size pixels already held are returned as they are). Null on failure.
    std::shared_ptr<const Pixels> pixelsForSize(int minWidth, int minHeight) const;
    // The DCT scale pixelsForSize would decode at (1/1 for anything but a JPEG).
    ScaleFactor decodeScaleFor(int minWidth, int minHeight) const;
    // Whether full-size pixels are held now (a lazily decoded JPEG that was only drawn small holds none).
    bool holdsFullSizePixels() const;
    // Bytes of decoded pixels held (for byte-capped caches): the encoded size when nothing is decoded yet.
    std::size_t costInBytes() const;

    // A name given by whoever made it (named images from the bundle).
    const std::string& name() const { return name_; }
    bool isTemplate() const { return template_; }
    const EdgeInsets& capInsets() const { return capInsets_; }
    bool isResizable() const { return !(capInsets_ == EdgeInsets{}); }

    ImagePtr withName(std::string name) const;
    ImagePtr withTemplate(bool isTemplate) const;
    ImagePtr withCapInsets(EdgeInsets insets) const;
    // Same pixels, another scale (scale <= 0 gives none).
    ImagePtr withScale(double scale) const;

    // Animation: for a GIF or animated(), its frames and per-frame delays (seconds); otherwise empty.
    bool isAnimated() const { return frames_.size() > 1; }
    const std::vector<ImagePtr>& frames() const { return frames_; }
    const std::vector<double>& frameDelays() const { return delays_; }
    double duration() const;

    struct Source;  // the shared pixels or encoded bytes and their decode cache
    struct Private {};
    Image(Private, std::shared_ptr<Source> source, int width, int height, double scale);

private:
    std::shared_ptr<Source> source_;
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    std::string name_;
    bool template_ = false;
    EdgeInsets capInsets_;
    std::vector<ImagePtr> frames_;
    std::vector<double> delays_;
};

// A picture from outside the app (a download, a picked file): the image, or why there is none, in
// words for the log that begin with what the caller calls the picture (a file name, an address).
struct OutsidePicture {
    ImagePtr image;
    // "photo.png is 6000 x 5000 pixels, more than the 24000000 pixels a picture may have", or
    // "photo.png does not decode".
    std::string refusal;
};
// Refused before anything is decoded when its header names more than maxPixels pixels; otherwise as
// Image::fromData, or Image::decodeNow when `now`.
OutsidePicture decodeOutsidePicture(std::string_view name, std::vector<std::uint8_t> bytes, std::int64_t maxPixels,
                                    bool now);

}  // namespace platform
