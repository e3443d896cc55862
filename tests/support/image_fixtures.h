#pragma once
// Image files made at test time from synthetic pixels.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/media/image.h"

namespace testsupport {

using ByteVector = std::vector<std::uint8_t>;

// A smooth gradient with some texture (so JPEG has something to code); alpha falls off to the right when asked.
platform::Pixels gradientPixels(int width, int height, bool withAlpha = false);
// One colour everywhere.
platform::Pixels solidPixels(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                             std::uint8_t a = 255);

ByteVector makeJpeg(int width, int height, double quality = 0.9);
ByteVector makePng(int width, int height, bool withAlpha = false);
ByteVector pngOf(const platform::Pixels& pixels);
// A JPEG cut off halfway through its coded data (its header intact).
ByteVector truncatedJpeg(int width = 64, int height = 48);
// A photo-sized JPEG like a camera's (the bench's 4032 × 3024 at q 0.9 by default).
ByteVector makeLargePhotoJpeg(int width = 4032, int height = 3024, double quality = 0.9);

// A progressive JPEG as TurboJPEG writes one, in libjpeg's progression: 10 scans for colour, 6 for grey.
ByteVector progressiveJpeg(int width, int height, bool grey = false);
// A progressive JPEG of the pixels (YCbCr 4:2:0 at quality 90, by libjpeg) whose scan script the
// standard allows but no real encoder writes: every bit plane alone. The DC of all components in one
// scan at Al 10, then its ten refinements; then for each component, luma first, every AC coefficient
// alone (Ss = Se = k) at Al 10, then each of its ten refinements: 11 + 3 × 63 × 11 = 2,090 scans.
// Only the first `scans` of them when asked (at least 1): still a valid file, as no coefficient needs
// all its bits sent.
inline constexpr int kManyScanJpegScans = 2090;
ByteVector manyScanJpeg(const platform::Pixels& pixels, int scans = kManyScanJpegScans);
// Of gradientPixels(width, height).
ByteVector manyScanJpeg(int width, int height, int scans = kManyScanJpegScans);

// A PNG whose header names width × height pixels, all black (one bit each and deflated, so 10000 ×
// 10000 is a small file that decodes to 400 MB), for pictures that must be refused before decoding.
ByteVector blankPng(int width, int height);

// What a PNG's header says of its pixels.
struct PngLayout {
    int width = 1;
    int height = 1;
    int colorType = 6;  // 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA
    int depth = 8;
    bool interlaced = false;
};
// A PNG of that header whose image data inflates to `inflatedBytes` zero bytes, whatever the header
// needs: deflated in pieces, so a file of a quarter megabyte may hold 256 MiB.
ByteVector pngOfZeros(const PngLayout& layout, std::uint64_t inflatedBytes);
// A 1 × 1 RGBA PNG (it needs 5 bytes of image data) whose data inflates to 256 MiB; made once.
inline constexpr std::uint64_t kInflatingPngBytes = 256u << 20;
const ByteVector& inflatingPng();
// A PNG of the chunks given, in their order, after the signature; each gets its length and CRC.
struct PngChunk {
    std::string type;
    ByteVector body;
};
ByteVector pngOfChunks(const std::vector<PngChunk>& chunks);
// The body of an IHDR chunk for the layout.
ByteVector pngHeaderBody(const PngLayout& layout);
// Bytes deflated as a zlib stream, or as raw deflate (the form a CgBI chunk announces). A stream not
// ended is flushed, so all of it inflates, but left open.
ByteVector deflateBytes(const ByteVector& bytes, bool raw, bool ended = true);
// The IHDR and two IDATs of a 16 x 16 grey PNG (its header needs 272 bytes) whose image data reads one
// way as zlib and another as raw deflate. As zlib, the first IDAT is a stream of three bytes that ends
// there. As raw deflate, a stored block runs from it over the start of the second IDAT, which goes on
// as a stream of `inflatedZeros` zeros.
std::vector<PngChunk> chunksReadTwoWays(std::uint64_t inflatedZeros);
// Those chunks with a CgBI between the two IDATs, so the decoder inflates the raw form, and IEND.
ByteVector pngWithCgbiBetweenItsData(std::uint64_t inflatedZeros);
// A 16 x 16 RGBA PNG whose one IDAT holds the first rows deflated and flushed but its stream not ended,
// followed by a second IHDR and IEND: a second header while the image data is still open.
ByteVector pngWithHeaderInsideOpenData();
// How far the heap rose above where it stood when `run` began, at its highest while it ran (every
// thread's allocations, in bytes). Counted from zero by the sanitizer's allocator hooks, so no peak
// reached before can hide a rise.
std::int64_t peakMemoryGrowth(const std::function<void()>& run);

// A GIF89a animation; each frame is palette indices (width × height), delays in hundredths of a second.
// Palette entries are RGB; index `transparentIndex` is transparent when >= 0.
struct GifDescription {
    int width = 0;
    int height = 0;
    // The logical screen, when larger than the frames (they sit at its top left); 0: the frames' size.
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB, at most 256
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> delaysCs;
    int transparentIndex = -1;
};
ByteVector makeGif(const GifDescription& gif);
// Two 4 × 3 frames: all red for 0.1 s, then all blue for 0.25 s.
ByteVector twoFrameGif();

}  // namespace testsupport
