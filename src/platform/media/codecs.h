#pragma once
// Image file codecs: JPEG through TurboJPEG, PNG and GIF through stb_image (a PNG's image data checked
// through zlib first), PNG writing through stb_image_write. Every decoder refuses images over
// Image::kMaxSide a side or Image::kMaxPixelCount pixels before allocating (a JPEG, too, of more than
// kMaxJpegScans scans), and any failure gives none.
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

// JPEG: the size from the header.
std::optional<ImageHeader> readJpegHeader(const std::uint8_t* data, std::size_t size);
// A JPEG's markers walked as the decoder reads them, without decoding: whether they run complete to the
// end-of-image marker (a cheap check that catches truncated files), and how many scans begin on the way.
// The walk stops short only where the decoder fails as well, so it counts every scan the decoder would.
struct JpegStructure {
    bool complete = false;
    int scans = 0;
};
JpegStructure readJpegStructure(const std::uint8_t* data, std::size_t size);
// Every scan of a progressive JPEG costs the decoder a pass over all the blocks of its components,
// however few bits it carries: a valid script of two thousand one-coefficient scans decodes ten to twenty
// times slower than the same picture in one scan. Encoders write one scan (up to four sequential), ten in
// libjpeg's progression for colour (6 grey, 18 CMYK), some 10 to 20 when they optimise theirs. Just
// under this bound a 4896 x 4896 picture decodes in two to three times its one-scan time, a fifth more
// than libjpeg's ten scans take; TurboJPEG's own bound (500 scans, counted as they are decoded) lets
// through seven times. A JPEG of more scans is refused before any is decoded.
inline constexpr int kMaxJpegScans = 64;
// The smallest scale TurboJPEG offers (at most 1/1) whose output still covers minWidth × minHeight.
ScaleFactor jpegScaleFor(int width, int height, int minWidth, int minHeight);
// Decodes at the given scale. Stops on any warning, so truncated or corrupt data fails; refuses more than
// kMaxJpegScans scans before decoding any.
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
