/*
 * Makes Image objects from pixels or from encoded bytes and hands out their pixels through a
 * Source that copies of an image share. fromData checks the header against a pixel budget and then
 * decodes PNG and GIF at once. A JPEG keeps only its bytes until pixels() or pixelsForSize()
 * decodes it under the Source's mutex, at full size or at a reduced DCT scale, and caches the
 * result. The with...() variants copy the Image but keep its Source, so a decode made through one
 * copy serves them all. A failed decode is remembered and never tried again.
 */
#include "platform/media/image.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/base/settings.h"
#include "platform/media/codecs.h"

namespace platform {

struct Image::Source {
    Format format = Format::Pixels;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the encoded file, if any
    bool hasAlpha = false;

    std::mutex mutex;
    std::shared_ptr<const Pixels> full;
    std::shared_ptr<const Pixels> scaled;  // the latest reduced decode of a JPEG
    ScaleFactor scaledFactor;
    bool failed = false;

    // Caller holds the mutex.
    std::shared_ptr<const Pixels> decodeFullLocked() {
        // Only a JPEG reaches the decoder here, because the other formats fill `full` when they
        // are made. `failed` keeps a broken file from being decoded again on each call.
        if (full || failed || format != Format::Jpeg) return full;
        auto decoded = decodeJpeg(bytes->data(), bytes->size());
        if (!decoded) {
            failed = true;
            return nullptr;
        }
        full = std::make_shared<const Pixels>(std::move(*decoded));
        scaled.reset();  // the full pixels serve every size now
        return full;
    }
};

Color Pixels::colorAt(int x, int y) const {
    // Outside the pixels gives clear rather than reading past the buffer.
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 4;
    // The alpha byte becomes a fraction: 255 gives 1.0, and 128 gives about 0.502.
    return Color::rgb255(p[0], p[1], p[2], p[3] / 255.0);
}

Image::Image(Private, std::shared_ptr<Source> source, int width, int height, double scale)
    : source_(std::move(source)), width_(width), height_(height), scale_(scale) {}

std::int64_t imagePixelBudget(const Settings& settings) {
    const std::int64_t budget = settings.integer(kImagePixelBudgetSetting, kDefaultImagePixelBudget);
    // A zero or negative setting falls back to 24,000,000 pixels.
    return budget > 0 ? budget : kDefaultImagePixelBudget;
}

namespace {

bool validScale(double scale) { return std::isfinite(scale) && scale > 0; }

// Reads every fourth byte from index 3, which are the alpha bytes. Empty pixels give false.
bool anyTransparent(const Pixels& pixels) {
    for (std::size_t i = 3; i < pixels.rgba.size(); i += 4)
        if (pixels.rgba[i] != 255) return true;
    return false;
}

}  // namespace

ImagePtr Image::fromPixels(Pixels pixels, double scale) {
    return fromPixels(std::make_shared<const Pixels>(std::move(pixels)), scale);
}

ImagePtr Image::fromPixels(std::shared_ptr<const Pixels> pixels, double scale) {
    // Refuses a buffer whose length does not match its size. For example, 2 × 2 pixels need
    // exactly 16 bytes.
    if (!pixels || pixels->empty() || !validScale(scale) || !withinImageLimits(pixels->width, pixels->height) ||
        pixels->rgba.size() != static_cast<std::size_t>(pixels->width) * pixels->height * 4)
        return nullptr;
    auto source = std::make_shared<Source>();
    source->hasAlpha = anyTransparent(*pixels);
    source->full = pixels;
    return std::make_shared<const Image>(Private{}, std::move(source), pixels->width, pixels->height, scale);
}

ImagePtr Image::fromData(std::string_view bytes, double scale) {
    return fromData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), scale);
}

ImagePtr Image::fromData(std::vector<std::uint8_t> bytes, double scale, std::int64_t maxPixels) {
    if (!validScale(scale)) return nullptr;
    auto format = sniffImageFormat(bytes.data(), bytes.size());
    if (!format) return nullptr;
    auto header = readImageHeader(bytes.data(), bytes.size());
    // The product is taken in 64 bits. A 6000 × 5000 header (30,000,000 pixels) against a
    // 24,000,000 budget is refused here, before any decoding.
    if (!header || std::int64_t{header->width} * header->height > maxPixels) return nullptr;
    auto source = std::make_shared<Source>();
    source->format = *format;
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    source->bytes = shared;
    const std::uint8_t* data = shared->data();
    const std::size_t size = shared->size();

    switch (*format) {
        case Format::Jpeg: {
            const JpegStructure structure = readJpegStructure(data, size);
            // Nothing is decoded for a JPEG: only its size, its marker structure and its scan
            // count are checked. hasAlpha stays false.
            if (!withinImageLimits(header->width, header->height) || !structure.complete ||
                structure.scans > kMaxJpegScans)
                return nullptr;
            return std::make_shared<const Image>(Private{}, std::move(source), header->width, header->height, scale);
        }
        case Format::Png: {
            auto pixels = decodeStbImage(data, size);
            if (!pixels) return nullptr;
            source->hasAlpha = anyTransparent(*pixels);
            // The size is read before the pixels are moved into the Source.
            const int w = pixels->width, h = pixels->height;
            source->full = std::make_shared<const Pixels>(std::move(*pixels));
            return std::make_shared<const Image>(Private{}, std::move(source), w, h, scale);
        }
        case Format::Gif: {
            auto animation = decodeGif(data, size);
            if (!animation) return nullptr;
            std::vector<ImagePtr> frames;
            for (auto& framePixels : animation->frames) {
                // Each frame becomes its own Image with its own Source. One frame that fails
                // refuses the whole GIF.
                auto frame = fromPixels(std::move(framePixels), scale);
                if (!frame) return nullptr;
                frames.push_back(std::move(frame));
            }
            // The animation's own pixels are the first frame's, so pixels() and costInBytes see
            // that frame through this Source.
            source->full = frames.front()->source_->full;
            source->hasAlpha = std::any_of(frames.begin(), frames.end(), [](const ImagePtr& f) { return f->hasAlpha(); });
            auto image = std::make_shared<Image>(Private{}, std::move(source), frames.front()->width_,
                                                 frames.front()->height_, scale);
            image->frames_ = std::move(frames);
            image->delays_ = std::move(animation->delays);
            return image;
        }
        case Format::Pixels:
            break;
    }
    return nullptr;
}

ImagePtr Image::decodeNow(std::vector<std::uint8_t> bytes, double scale, std::int64_t maxPixels) {
    auto image = fromData(std::move(bytes), scale, maxPixels);
    // pixels() forces a JPEG to decode at full size now. PNG and GIF already hold their pixels, so
    // this adds nothing for them.
    if (!image || !image->pixels()) return nullptr;
    return image;
}

OutsidePicture decodeOutsidePicture(std::string_view name, std::vector<std::uint8_t> bytes, std::int64_t maxPixels,
                                    bool now) {
    OutsidePicture picture;
    // A header that cannot be read is not refused here; fromData then fails, and the reason
    // becomes "does not decode".
    if (auto header = readImageHeader(bytes.data(), bytes.size());
        header && std::int64_t{header->width} * header->height > maxPixels) {
        picture.refusal = std::string(name) + " is " + std::to_string(header->width) + " x " +
                          std::to_string(header->height) + " pixels, more than the " + std::to_string(maxPixels) +
                          " pixels a picture may have";
        return picture;
    }
    // Outside pictures always get scale 1.
    picture.image = now ? Image::decodeNow(std::move(bytes), 1.0, maxPixels)
                        : Image::fromData(std::move(bytes), 1.0, maxPixels);
    if (!picture.image) picture.refusal = std::string(name) + " does not decode";
    return picture;
}

ImagePtr Image::animated(std::vector<ImagePtr> frames, std::vector<double> delays) {
    if (frames.empty() || frames.size() != delays.size()) return nullptr;
    for (const auto& frame : frames)
        if (!frame) return nullptr;
    const ImagePtr& first = frames.front();
    // Takes the first frame's Source, so pixels(), hasAlpha and format come from that frame.
    auto image = std::make_shared<Image>(Private{}, first->source_, first->width_, first->height_, first->scale_);
    image->frames_ = std::move(frames);
    image->delays_ = std::move(delays);
    return image;
}

bool Image::hasAlpha() const { return source_->hasAlpha; }

Image::Format Image::format() const { return source_->format; }

std::shared_ptr<const std::vector<std::uint8_t>> Image::encodedData() const { return source_->bytes; }

std::shared_ptr<const Pixels> Image::pixels() const {
    std::lock_guard lock(source_->mutex);
    return source_->decodeFullLocked();
}

ScaleFactor Image::decodeScaleFor(int minWidth, int minHeight) const {
    // Only JPEG decodes at reduced scales; every other format reports 1/1.
    if (source_->format != Format::Jpeg) return {};
    return jpegScaleFor(width_, height_, minWidth, minHeight);
}

std::shared_ptr<const Pixels> Image::pixelsForSize(int minWidth, int minHeight) const {
    Source& s = *source_;
    std::lock_guard lock(s.mutex);
    // Full-size pixels already held win over any smaller decode.
    if (s.full || s.failed || s.format != Format::Jpeg) return s.full;
    const ScaleFactor factor = jpegScaleFor(width_, height_, minWidth, minHeight);
    // A 1/1 factor means no reduction helps, so this decodes at full size, which also drops any
    // scaled decode.
    if (factor == ScaleFactor{}) return s.decodeFullLocked();
    // Only one scaled decode is kept. A request needing a different factor decodes again and
    // replaces it.
    if (s.scaled && s.scaledFactor == factor) return s.scaled;
    auto decoded = decodeJpeg(s.bytes->data(), s.bytes->size(), factor);
    if (!decoded) {
        // A failure at a reduced scale marks the whole Source failed, so later pixels() calls also
        // return null.
        s.failed = true;
        return nullptr;
    }
    s.scaled = std::make_shared<const Pixels>(std::move(*decoded));
    s.scaledFactor = factor;
    return s.scaled;
}

bool Image::holdsFullSizePixels() const {
    std::lock_guard lock(source_->mutex);
    return source_->full != nullptr;
}

std::size_t Image::costInBytes() const {
    std::size_t cost = 0;
    {
        std::lock_guard lock(source_->mutex);
        // Full and scaled pixels can both be counted if a scaled decode is still held.
        if (source_->full) cost += source_->full->byteCount();
        if (source_->scaled) cost += source_->scaled->byteCount();
        // Encoded bytes count only for a JPEG, because PNG and GIF already hold their decoded
        // pixels.
        if (source_->format == Format::Jpeg && source_->bytes) cost += source_->bytes->size();
    }
    // Frames after the first hold their own pixels (the first shares this image's).
    for (std::size_t i = 1; i < frames_.size(); ++i) cost += frames_[i]->costInBytes();
    return cost;
}

// Sums the per-frame delays; a still image has none and gives 0.
double Image::duration() const { return std::accumulate(delays_.begin(), delays_.end(), 0.0); }

ImagePtr Image::withName(std::string name) const {
    // The copy shares source_ and frames_, so no pixels or bytes are duplicated.
    auto copy = std::make_shared<Image>(*this);
    copy->name_ = std::move(name);
    return copy;
}

ImagePtr Image::withTemplate(bool isTemplate) const {
    auto copy = std::make_shared<Image>(*this);
    copy->template_ = isTemplate;
    return copy;
}

ImagePtr Image::withCapInsets(EdgeInsets insets) const {
    auto copy = std::make_shared<Image>(*this);
    copy->capInsets_ = insets;
    return copy;
}

ImagePtr Image::withScale(double scale) const {
    if (!validScale(scale)) return nullptr;
    auto copy = std::make_shared<Image>(*this);
    copy->scale_ = scale;
    // Each frame is rescaled as well, so the frames keep the animation's scale.
    for (auto& frame : copy->frames_) frame = frame->withScale(scale);
    return copy;
}

}  // namespace platform
