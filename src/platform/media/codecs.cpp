#include "platform/media/codecs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <turbojpeg.h>
#include <zlib.h>

#include "platform/media/image_sources.h"

namespace platform {

namespace {

// Owns a TurboJPEG handle for the length of one call.
class TjHandle {
public:
    explicit TjHandle(tjhandle h) : h_(h) {}
    ~TjHandle() {
        if (h_) tjDestroy(h_);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
    tjhandle get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    tjhandle h_;
};

bool fitsInt(std::size_t size) { return size > 0 && size <= static_cast<std::size_t>(INT_MAX); }

bool isRestartOrStandalone(std::uint8_t marker) {
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

// The segments the decoder skips by their length (APPn, COM, DNL): one whose length is under 2 it reads
// as its two length bytes alone, without a warning.
bool isSkippedByDecoder(std::uint8_t marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The bytes of filtered scanlines a PNG's header makes room for: a filter byte and the packed pixels of
// each row, of each of the seven passes when interlaced. None for a header that is not sound, or whose
// size does not fit the arithmetic.
std::optional<std::uint64_t> pngScanlineBytes(const std::uint8_t* ihdr) {
    const std::uint64_t width = bigEndian32(ihdr), height = bigEndian32(ihdr + 4);
    const unsigned depth = ihdr[8], colorType = ihdr[9], interlace = ihdr[12];
    unsigned channels = 0;
    switch (colorType) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 3: channels = 1; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: return std::nullopt;
    }
    if (depth == 0 || depth > 16 || interlace > 1) return std::nullopt;
    const std::uint64_t bitsPerPixel = std::uint64_t{channels} * depth;
    // Adds a pass's rows to total; false when any step wraps.
    auto addPass = [&](std::uint64_t w, std::uint64_t h, std::uint64_t& total) {
        if (!w || !h) return true;
        std::uint64_t rowBits = 0, rows = 0;
        if (__builtin_mul_overflow(w, bitsPerPixel, &rowBits) || __builtin_add_overflow(rowBits, 7, &rowBits))
            return false;
        return !__builtin_mul_overflow(h, 1 + rowBits / 8, &rows) && !__builtin_add_overflow(total, rows, &total);
    };
    std::uint64_t total = 0;
    if (interlace == 0) return addPass(width, height, total) ? std::optional(total) : std::nullopt;
    static constexpr unsigned x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr unsigned dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
        const std::uint64_t w = width > x0[p] ? (width - x0[p] + dx[p] - 1) / dx[p] : 0;
        const std::uint64_t h = height > y0[p] ? (height - y0[p] + dy[p] - 1) / dy[p] : 0;
        if (!addPass(w, h, total)) return std::nullopt;
    }
    return total;
}

// Owns a zlib inflate stream, released on every way out once it was set up.
class Inflater {
public:
    Inflater() = default;
    ~Inflater() {
        if (started_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    // Sets the stream up on first use; false when zlib cannot.
    bool start(bool rawDeflate) {
        if (!started_) started_ = inflateInit2(&stream_, rawDeflate ? -MAX_WBITS : MAX_WBITS) == Z_OK;
        return started_;
    }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool started_ = false;
};

bool isChunk(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Visits a PNG's chunks after the signature as the decoder (stb_image) reads them: each whole, up to
// and with IEND, of which it reads no more than the length and type. False when `visit` refuses a
// chunk or no IEND is reached: a chunk runs past the end of the data, which the decoder fails on
// before it inflates anything.
template <typename Visit>
bool walkPngChunks(const std::uint8_t* data, std::size_t size, Visit&& visit) {
    std::size_t at = 8;  // the signature
    while (at + 8 <= size) {
        const std::uint32_t length = bigEndian32(data + at);
        const std::uint8_t* type = data + at + 4;
        if (isChunk(type, "IEND")) return visit(type, nullptr, 0u);
        if (at + 12 > size || length > size - at - 12) return false;
        if (!visit(type, data + at + 8, length)) return false;
        at += 12 + std::size_t{length};
    }
    return false;
}

// Whether a PNG's image data, read as the decoder reads it, inflates to no more than its header makes
// room for. The decoder keeps every IDAT up to IEND and inflates them at IEND as one stream: raw
// deflate when a CgBI chunk (Apple's variant, without the zlib wrapper) stood anywhere before IEND,
// zlib otherwise. So the chunks are walked once for the form, as the decoder walks them (only CgBI
// may come before the one IHDR), and then the IDATs are inflated in that form through a small buffer
// and thrown away, to the stream's end: the decoder would inflate all of it into memory, however far
// past the picture the data runs. A stream the inflater refuses fails too, and so does one that does
// not end within the image data: past the data's end the decoder reads on through zero bits, a way the
// check does not follow.
bool pngDataFitsHeader(const std::uint8_t* data, std::size_t size) {
    std::optional<std::uint64_t> room;
    bool rawDeflate = false;
    const bool readable = walkPngChunks(data, size, [&](const std::uint8_t* type, const std::uint8_t* body,
                                                        std::uint32_t length) {
        if (isChunk(type, "CgBI")) {
            rawDeflate = true;
            return true;
        }
        if (isChunk(type, "IHDR")) {
            if (length != 13 || room) return false;
            room = pngScanlineBytes(body);
        }
        return room.has_value();  // nothing else comes before the header
    });
    if (!readable) return false;

    Inflater inflater;
    if (!inflater.start(rawDeflate)) return false;
    z_stream& stream = inflater.stream();
    std::uint64_t inflated = 0;
    std::vector<std::uint8_t> sink(16 * 1024);
    bool ended = false;
    walkPngChunks(data, size, [&](const std::uint8_t* type, const std::uint8_t* body, std::uint32_t length) {
        if (!isChunk(type, "IDAT")) return true;
        stream.next_in = const_cast<Bytef*>(body);
        stream.avail_in = length;
        while (stream.avail_in > 0 || stream.avail_out == 0) {
            stream.next_out = sink.data();
            stream.avail_out = static_cast<uInt>(sink.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            inflated += sink.size() - stream.avail_out;
            if (inflated > *room || (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)) return false;
            if (status == Z_STREAM_END) {
                ended = true;  // the decoder stops here too: what follows is never inflated
                return false;
            }
            if (status == Z_BUF_ERROR) break;  // wants the next chunk
        }
        return true;
    });
    return ended;
}

}  // namespace

bool withinImageLimits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= Image::kMaxSide && height <= Image::kMaxSide &&
           width * height <= Image::kMaxPixelCount;
}

std::optional<Image::Format> sniffImageFormat(const std::uint8_t* data, std::size_t size) {
    if (!data) return std::nullopt;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Image::Format::Jpeg;
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= sizeof png && std::memcmp(data, png, sizeof png) == 0) return Image::Format::Png;
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return Image::Format::Gif;
    return std::nullopt;
}

std::optional<ImageHeader> readJpegHeader(const std::uint8_t* data, std::size_t size) {
    if (!data || !fitsInt(size)) return std::nullopt;
    TjHandle handle(tjInitDecompress());
    if (!handle) return std::nullopt;
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height, &subsamp,
                            &colorspace) != 0)
        return std::nullopt;
    return ImageHeader{width, height};
}

std::optional<ImageHeader> readImageHeader(const std::uint8_t* data, std::size_t size) {
    auto format = sniffImageFormat(data, size);
    if (!format || !fitsInt(size)) return std::nullopt;
    if (format == Image::Format::Jpeg) return readJpegHeader(data, size);
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &components)) return std::nullopt;
    return ImageHeader{width, height};
}

JpegStructure readJpegStructure(const std::uint8_t* data, std::size_t size) {
    JpegStructure found;
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return found;
    bool sound = true;
    std::size_t pos = 2;
    while (pos < size) {
        if (data[pos] != 0xFF) return found;
        while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= size) return found;
        const std::uint8_t marker = data[pos++];
        if (marker == 0xD9) {  // end of image
            found.complete = sound;
            return found;
        }
        if (isRestartOrStandalone(marker)) continue;
        if (pos + 2 > size) return found;
        const std::size_t length = (static_cast<std::size_t>(data[pos]) << 8) | data[pos + 1];
        if (length < 2 && isSkippedByDecoder(marker)) {
            // Not sound, but the decoder reads on after the two length bytes, and so do the scans counted.
            sound = false;
            pos += 2;
            continue;
        }
        if (length < 2 || pos + length > size) return found;
        pos += length;
        if (marker != 0xDA) continue;
        ++found.scans;
        // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
        for (;;) {
            const void* ff = std::memchr(data + pos, 0xFF, size - pos);
            if (!ff) return found;
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - data);
            if (pos + 1 >= size) return found;
            const std::uint8_t next = data[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos += 2;
            } else if (next == 0xFF) {
                pos += 1;
            } else {
                break;  // a real marker at pos
            }
        }
    }
    return found;
}

ScaleFactor jpegScaleFor(int width, int height, int minWidth, int minHeight) {
    minWidth = std::max(minWidth, 1);
    minHeight = std::max(minHeight, 1);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    ScaleFactor best{1, 1};
    long bestWidth = width;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        const int w = TJSCALED(width, f);
        const int h = TJSCALED(height, f);
        if (w >= minWidth && h >= minHeight && w < bestWidth) {
            best = {f.num, f.denom};
            bestWidth = w;
        }
    }
    return best;
}

std::optional<Pixels> decodeJpeg(const std::uint8_t* data, std::size_t size, ScaleFactor factor) {
    if (!data || !fitsInt(size) || factor.num <= 0 || factor.denom <= 0) return std::nullopt;
    TjHandle handle(tjInitDecompress());
    if (!handle) return std::nullopt;
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    const auto length = static_cast<unsigned long>(size);
    if (tjDecompressHeader3(handle.get(), data, length, &width, &height, &subsamp, &colorspace) != 0)
        return std::nullopt;
    if (!withinImageLimits(width, height) || readJpegStructure(data, size).scans > kMaxJpegScans) return std::nullopt;
    const tjscalingfactor f{factor.num, factor.denom};
    const int scaledWidth = TJSCALED(width, f);
    const int scaledHeight = TJSCALED(height, f);
    if (scaledWidth <= 0 || scaledHeight <= 0) return std::nullopt;
    Pixels pixels(scaledWidth, scaledHeight);
    // The decoder's own bound on scans (500, counted as it decodes them) stays on behind the count above,
    // should the two ever read a file differently.
    if (tjDecompress2(handle.get(), data, length, pixels.rgba.data(), scaledWidth, 0, scaledHeight, TJPF_RGBA,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
        return std::nullopt;
    return pixels;
}

std::optional<Pixels> decodeStbImage(const std::uint8_t* data, std::size_t size) {
    if (!data || !fitsInt(size)) return std::nullopt;
    const int length = static_cast<int>(size);
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &components)) return std::nullopt;
    if (!withinImageLimits(width, height)) return std::nullopt;
    if (sniffImageFormat(data, size) == Image::Format::Png && !pngDataFitsHeader(data, size)) return std::nullopt;
    stbi_uc* decoded = stbi_load_from_memory(data, length, &width, &height, &components, 4);
    if (!decoded) return std::nullopt;
    Pixels pixels(width, height);
    std::memcpy(pixels.rgba.data(), decoded, pixels.rgba.size());
    stbi_image_free(decoded);
    return pixels;
}

int countGifFrames(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 13) return -1;
    const int screenWidth = data[6] | (data[7] << 8);
    const int screenHeight = data[8] | (data[9] << 8);
    std::size_t at = 13;  // header and logical screen descriptor
    if (data[10] & 0x80) at += 3u * (2u << (data[10] & 0x07));  // global colour table
    // Sub-blocks: a length byte and that many bytes, until a zero length.
    auto skipSubBlocks = [&](std::size_t& p) {
        while (p < size && data[p] != 0) p += 1u + data[p];
        if (p >= size) return false;
        ++p;
        return true;
    };
    int frames = 0;
    while (at < size) {
        const std::uint8_t block = data[at];
        if (block == 0x3B) return frames;  // trailer
        if (block == 0x21) {               // extension: label, then sub-blocks
            if (at + 2 >= size) return -1;
            // The decoder reads a graphic control block as exactly four bytes, whatever it says.
            if (data[at + 1] == 0xF9 && data[at + 2] != 4) return -1;
            at += 2;
            if (!skipSubBlocks(at)) return -1;
        } else if (block == 0x2C) {  // image: descriptor, local colour table, LZW size, sub-blocks
            if (at + 11 > size) return -1;
            const int x = data[at + 1] | (data[at + 2] << 8);
            const int y = data[at + 3] | (data[at + 4] << 8);
            const int w = data[at + 5] | (data[at + 6] << 8);
            const int h = data[at + 7] | (data[at + 8] << 8);
            if (w == 0 || h == 0 || x + w > screenWidth || y + h > screenHeight) return -1;
            const std::uint8_t flags = data[at + 9];
            at += 10;
            if (flags & 0x80) at += 3u * (2u << (flags & 0x07));
            if (at >= size || data[at] < 2 || data[at] > 8) return -1;  // LZW minimum code size
            at += 1;
            if (!skipSubBlocks(at)) return -1;
            ++frames;
        } else {
            return -1;
        }
    }
    return frames;  // no trailer: the decoder stops at the end as well
}

std::optional<GifAnimation> decodeGif(const std::uint8_t* data, std::size_t size) {
    if (!data || !fitsInt(size)) return std::nullopt;
    const int length = static_cast<int>(size);
    int width = 0, height = 0, components = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &components)) return std::nullopt;
    if (!withinImageLimits(width, height)) return std::nullopt;
    // The decoder is trusted only with a sound structure, and only as far as its whole-animation
    // buffer stays small.
    const int counted = countGifFrames(data, size);
    if (counted < 1 || counted > kMaxGifFrames ||
        static_cast<std::int64_t>(width) * height * counted > kMaxGifPixels) {
        return std::nullopt;
    }
    int* delays = nullptr;
    int frameCount = 0;
    stbi_uc* decoded =
        stbi_load_gif_from_memory(data, length, &delays, &width, &height, &frameCount, &components, 4);
    if (!decoded) {
        std::free(delays);
        return std::nullopt;
    }
    std::optional<GifAnimation> result;
    if (frameCount > 0 && withinImageLimits(width, height) &&
        static_cast<std::int64_t>(width) * height * frameCount <= Image::kMaxPixelCount) {
        result.emplace();
        const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 4;
        for (int i = 0; i < frameCount; ++i) {
            Pixels frame(width, height);
            std::memcpy(frame.rgba.data(), decoded + frameBytes * i, frameBytes);
            result->frames.push_back(std::move(frame));
            // Like browsers, a delay under 20 ms plays at 100 ms.
            const int ms = delays ? delays[i] : 0;
            result->delays.push_back(ms < 20 ? 0.1 : ms / 1000.0);
        }
    }
    stbi_image_free(decoded);
    std::free(delays);
    return result;
}

namespace {

bool isOpaque(const Pixels& pixels) {
    for (std::size_t i = 3; i < pixels.rgba.size(); i += 4)
        if (pixels.rgba[i] != 255) return false;
    return true;
}

std::optional<std::vector<std::uint8_t>> compressJpeg(const Pixels& pixels, double quality, bool opaque) {
    if (pixels.empty() || !withinImageLimits(pixels.width, pixels.height)) return std::nullopt;
    if (!std::isfinite(quality)) quality = 1.0;
    const int q = 1 + static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 99.0));
    const std::uint8_t* source = pixels.rgba.data();
    int format = TJPF_RGBX;
    std::vector<std::uint8_t> flattened;
    if (!opaque) {
        // Composite over black: the alpha channel has no place in a JPEG.
        flattened.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 3);
        const std::uint8_t* in = pixels.rgba.data();
        std::uint8_t* out = flattened.data();
        const std::size_t count = static_cast<std::size_t>(pixels.width) * pixels.height;
        for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
            const unsigned a = in[3];
            out[0] = static_cast<std::uint8_t>((in[0] * a + 127) / 255);
            out[1] = static_cast<std::uint8_t>((in[1] * a + 127) / 255);
            out[2] = static_cast<std::uint8_t>((in[2] * a + 127) / 255);
        }
        source = flattened.data();
        format = TJPF_RGB;
    }
    TjHandle handle(tjInitCompress());
    if (!handle) return std::nullopt;
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    if (tjCompress2(handle.get(), source, pixels.width, 0, pixels.height, format, &jpeg, &jpegSize, TJSAMP_420, q,
                    0) != 0) {
        tjFree(jpeg);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    return bytes;
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeJpeg(const Pixels& pixels, double quality) {
    return compressJpeg(pixels, quality, isOpaque(pixels));
}

std::optional<std::vector<std::uint8_t>> encodeJpeg(const Image& image, double quality) {
    auto pixels = image.pixels();
    if (!pixels) return std::nullopt;
    auto bytes = compressJpeg(*pixels, quality, !image.hasAlpha());
    if (bytes && imageSources()) imageSources()->encoded(image, *bytes);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> encodePng(const Pixels& pixels) {
    if (pixels.empty() || !withinImageLimits(pixels.width, pixels.height)) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (!stbi_write_png_to_func(&appendBytes, &bytes, pixels.width, pixels.height, 4, pixels.rgba.data(),
                                pixels.width * 4))
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::uint8_t>> encodePng(const Image& image) {
    auto pixels = image.pixels();
    if (!pixels) return std::nullopt;
    auto bytes = encodePng(*pixels);
    if (bytes && imageSources()) imageSources()->encoded(image, *bytes);
    return bytes;
}

}  // namespace platform
