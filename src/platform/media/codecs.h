#pragma once
// Image file codecs: JPEG through TurboJPEG, PNG and GIF through stb_image (a PNG's image data checked
// through zlib first), PNG writing through stb_image_write. Every decoder refuses images over
// Image::kMaxSide a side or Image::kMaxPixelCount pixels before allocating, and any failure gives none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/media/image.h"

namespace platform {

bool withinImageLimits(std::int64_t width, std::int64_t height);

// The format by the file's signature; none for anything else.
std::optional<Image::Format> sniffImageFormat(const std::uint8_t* data, std::size_t size);

struct ImageHeader {
    int width = 0;
    int height = 0;
};

// The pixel size a JPEG, PNG or GIF names in its header, read without decoding; none for anything else.
std::optional<ImageHeader> readImageHeader(const std::uint8_t* data, std::size_t size);

// JPEG: the size from the header, and whether the marker structure runs complete to the end-of-image marker
// (a cheap check that catches truncated files without decoding them).
std::optional<ImageHeader> readJpegHeader(const std::uint8_t* data, std::size_t size);
bool jpegStructureComplete(const std::uint8_t* data, std::size_t size);
// The smallest scale TurboJPEG offers (at most 1/1) whose output still covers minWidth × minHeight.
ScaleFactor jpegScaleFor(int width, int height, int minWidth, int minHeight);
// Decodes at the given scale. Stops on any warning, so truncated or corrupt data fails.
std::optional<Pixels> decodeJpeg(const std::uint8_t* data, std::size_t size, ScaleFactor factor = {});

// PNG (or any single-frame format stb_image reads), as RGBA. A PNG whose image data, read as the decoder
// reads it (zlib, or raw deflate when a CgBI chunk stands anywhere before IEND, every IDAT up to IEND as
// one stream), inflates past what its header's size needs is refused before the decoder inflates any of
// it, and so is one whose chunks the decoder would read otherwise than that check.
std::optional<Pixels> decodeStbImage(const std::uint8_t* data, std::size_t size);

struct GifAnimation {
    std::vector<Pixels> frames;
    std::vector<double> delays;  // seconds
};
// The decoder holds every frame at once and grows its buffer frame by frame (copying all earlier
// frames each time), so an animation is refused before decoding when its frames together pass these.
inline constexpr std::int64_t kMaxGifPixels = 4'000'000;
inline constexpr int kMaxGifFrames = 300;
// Frames of a GIF, counted from its block structure without decoding; -1 when the structure is not
// sound (a block that does not add up, a frame outside the screen or of no size, a graphic control
// block that is not four bytes, a bad LZW code size). Only a sound GIF goes to the decoder, whose
// memory safety on malformed input has not held up under fuzzing.
int countGifFrames(const std::uint8_t* data, std::size_t size);
std::optional<GifAnimation> decodeGif(const std::uint8_t* data, std::size_t size);

// JPEG at quality 0–1 (mapped to 1–100). Alpha is dropped over black, so transparent pixels turn black.
std::optional<std::vector<std::uint8_t>> encodeJpeg(const Pixels& pixels, double quality);
std::optional<std::vector<std::uint8_t>> encodeJpeg(const Image& image, double quality);
std::optional<std::vector<std::uint8_t>> encodePng(const Pixels& pixels);
std::optional<std::vector<std::uint8_t>> encodePng(const Image& image);

}  // namespace platform
