/*
 * Builds image bytes for decoder tests: valid JPEG, PNG and GIF files from generated pixels, plus
 * hand-built PNGs and JPEGs shaped to push a decoder (huge inflated sizes, data that reads as both
 * zlib and raw deflate, cut scans, thousands of progressive scans). PNGs are put together from
 * chunks, each framed by its length and a CRC over type and data, around deflate streams made
 * here. JPEGs come from the platform encoder, TurboJPEG, or libjpeg with a custom scan script;
 * GIFs are written byte by byte with uncompressed LZW. peakMemoryGrowth measures the heap through
 * sanitizer allocator hooks.
 */
#include "support/image_fixtures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>
#include <zlib.h>

#include "platform/media/codecs.h"

// The allocator hooks of the sanitizers every test build runs under; weak, so a build without one still
// links and the measurement says what it misses.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*)) __attribute__((weak));
std::size_t __sanitizer_get_allocated_size(const volatile void* block) __attribute__((weak));
}

namespace testsupport {

// Four bytes per pixel in RGBA order. Red rises across and green down, each from 0 to 255; for a
// width of 256, x = 255 gives 255. Blue swings between 28 and 228 along diagonal waves. With
// alpha, it falls from 255 at the left edge to 0 at the right.
platform::Pixels gradientPixels(int width, int height, bool withAlpha) {
    platform::Pixels p(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = p.row(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
            // The max with 1 keeps a one-pixel-wide image from dividing by zero: x is then always
            // 0, giving 0.
            px[0] = static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1));
            px[1] = static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1));
            px[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + 2 * y) * 0.05));
            px[3] = withAlpha ? static_cast<std::uint8_t>(255 - x * 255 / std::max(width - 1, 1)) : 255;
        }
    }
    return p;
}

platform::Pixels solidPixels(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    platform::Pixels p(width, height);
    // Walks the RGBA buffer four bytes at a time, so every pixel gets the same colour.
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
        p.rgba[i + 3] = a;
    }
    return p;
}

ByteVector makeJpeg(int width, int height, double quality) {
    auto bytes = platform::encodeJpeg(gradientPixels(width, height), quality);
    // The encoder's empty result becomes an exception, so a test never goes on with missing bytes.
    if (!bytes) throw std::runtime_error("test JPEG could not be made");
    return *bytes;
}

ByteVector pngOf(const platform::Pixels& pixels) {
    auto bytes = platform::encodePng(pixels);
    if (!bytes) throw std::runtime_error("test PNG could not be made");
    return *bytes;
}

ByteVector makePng(int width, int height, bool withAlpha) { return pngOf(gradientPixels(width, height, withAlpha)); }

namespace {

// The CRC is computed bit by bit: 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is XORed in only then. The complements before and after give the
// usual CRC-32 conditioning, and passing an earlier result as crc continues it.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first: 13 becomes 00 00 00 0D, as PNG lengths and CRCs are stored.
void appendBigEndian(ByteVector& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(ByteVector& out, const char* type, const ByteVector& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the four type bytes and the data, which is why typeAt marks where the type
    // starts and the length is left out.
    appendBigEndian(out, crc32(out.data() + typeAt, 4 + data.size()));
}

}  // namespace

// Example: width 10 and height 5 give 1 + (10 + 7) / 8 = 3 bytes per row, 15 inflated bytes in
// all.
ByteVector blankPng(int width, int height) {
    // Each row: filter type 0, then width bits of black.
    return pngOfZeros({width, height, 0, 1, false}, static_cast<std::uint64_t>(height) * (1 + (width + 7) / 8));
}

namespace {

// A zlib stream, or raw deflate without the wrapper.
void startDeflate(z_stream& stream, int level, bool raw) {
    // A negative window size asks zlib for raw deflate without the header and checksum; a positive
    // one wraps the stream in zlib format.
    if (deflateInit2(&stream, level, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("test PNG could not be compressed");
    }
}

// `count` zero bytes deflated a piece at a time, so hundreds of megabytes never stand in memory, and as
// tightly as deflate goes, so they make a small file.
ByteVector deflateZeros(std::uint64_t count, bool raw) {
    z_stream stream{};
    startDeflate(stream, Z_BEST_COMPRESSION, raw);
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    ByteVector deflated;
    std::uint8_t buffer[1 << 16];
    std::uint64_t left = count;
    int status = Z_OK;
    do {
        const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
        left -= piece;
        // Every piece reads from the same megabyte of zeros, so only the remaining count changes
        // between passes.
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = piece;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            deflated.insert(deflated.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    // Only a stream that reached its end is returned, so a truncated result throws.
    if (status != Z_STREAM_END) throw std::runtime_error("test PNG could not be compressed");
    return deflated;
}

}  // namespace

ByteVector pngOfChunks(const std::vector<PngChunk>& chunks) {
    ByteVector out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const auto& chunk : chunks) appendChunk(out, chunk.type.c_str(), chunk.body);
    return out;
}

ByteVector pngHeaderBody(const PngLayout& layout) {
    ByteVector header;
    appendBigEndian(header, static_cast<std::uint32_t>(layout.width));
    appendBigEndian(header, static_cast<std::uint32_t>(layout.height));
    header.insert(header.end(), {static_cast<std::uint8_t>(layout.depth), static_cast<std::uint8_t>(layout.colorType),
                                 0, 0, static_cast<std::uint8_t>(layout.interlaced ? 1 : 0)});
    return header;
}

ByteVector deflateBytes(const ByteVector& bytes, bool raw, bool ended) {
    z_stream stream{};
    startDeflate(stream, Z_DEFAULT_COMPRESSION, raw);
    // The output is sized so that one deflate call holds everything; anything left in avail_in
    // makes the check below throw.
    ByteVector deflated(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = deflated.data();
    stream.avail_out = static_cast<uInt>(deflated.size());
    // Not ended: flushed, so every byte so far inflates, but the stream stays open.
    const int status = deflate(&stream, ended ? Z_FINISH : Z_SYNC_FLUSH);
    deflated.resize(deflated.size() - stream.avail_out);
    deflateEnd(&stream);
    // A finished stream must report Z_STREAM_END; a flushed but open one must report Z_OK.
    if (status != (ended ? Z_STREAM_END : Z_OK) || stream.avail_in != 0) {
        throw std::runtime_error("test PNG could not be compressed");
    }
    return deflated;
}

ByteVector pngOfZeros(const PngLayout& layout, std::uint64_t inflatedBytes) {
    return pngOfChunks({{"IHDR", pngHeaderBody(layout)}, {"IDAT", deflateZeros(inflatedBytes, false)}, {"IEND", {}}});
}

std::vector<PngChunk> chunksReadTwoWays(std::uint64_t inflatedZeros) {
    // As zlib: the header 78 01, a final block of fixed codes for three bytes (0b fe f4 00 00), and the
    // checksum. As raw deflate: 78 opens a stored block that is not the last, 01 0b bytes long (2,817,
    // with fe f4 its complement), which runs on over the padding that opens the next IDAT.
    const ByteVector zlib = {0x78, 0x01, 0x0B, 0xFE, 0xF4, 0x00, 0x00, 0x03, 0xC0, 0x02, 0x26};
    // The stored block's 2,817 bytes begin with the 6 bytes that follow its five-byte head in the
    // first IDAT (11 - 5), so 2,811 zeros here finish it, and the raw deflate of the zeros comes
    // after.
    ByteVector rest(0x0B01 - (zlib.size() - 5), 0);
    const ByteVector zeros = deflateZeros(inflatedZeros, true);
    rest.insert(rest.end(), zeros.begin(), zeros.end());
    return {{"IHDR", pngHeaderBody({16, 16, 0, 8, false})}, {"IDAT", zlib}, {"IDAT", std::move(rest)}};
}

ByteVector pngWithCgbiBetweenItsData(std::uint64_t inflatedZeros) {
    auto chunks = chunksReadTwoWays(inflatedZeros);
    // Index 2 places the CgBI chunk between the two IDAT chunks.
    chunks.insert(chunks.begin() + 2, {"CgBI", {0x50, 0x00, 0x20, 0x06}});
    chunks.push_back({"IEND", {}});
    return pngOfChunks(chunks);
}

const ByteVector& inflatingPng() {
    // Built once on first use and kept for the rest of the process, so tests that share it pay for
    // compressing the zeros only once.
    static const ByteVector bytes = pngOfZeros({1, 1, 6, 8, false}, kInflatingPngBytes);
    return bytes;
}

ByteVector pngWithHeaderInsideOpenData() {
    constexpr int kSide = 16;
    const ByteVector header = pngHeaderBody({kSide, kSide, 6, 8, false});
    // Half the rows, each a filter byte and its pixels.
    const platform::Pixels pixels = gradientPixels(kSide, kSide, true);
    ByteVector rows;
    for (int y = 0; y < kSide / 2; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), pixels.row(y), pixels.row(y) + kSide * 4);
    }
    return pngOfChunks({{"IHDR", header}, {"IDAT", deflateBytes(rows, false, false)}, {"IHDR", header}, {"IEND", {}}});
}

namespace {

// The live heap while a measurement runs, kept by the sanitizer's allocator hooks.
struct HeapWatch {
    // Counting happens only while on is set, so allocations outside a measurement leave live and
    // peak alone.
    std::atomic<bool> on{false};
    std::atomic<std::int64_t> live{0};
    std::atomic<std::int64_t> peak{0};
};
constinit HeapWatch heapWatch;

void onMalloc(const volatile void*, std::size_t size) {
    if (!heapWatch.on.load(std::memory_order_relaxed)) return;
    const auto bytes = static_cast<std::int64_t>(size);
    // live is reset to zero at the start, so peak is growth over the heap at that point; freeing
    // older blocks can drive live below zero.
    const std::int64_t now = heapWatch.live.fetch_add(bytes) + bytes;
    std::int64_t peak = heapWatch.peak.load();
    // A failed exchange reloads peak with the current value; the loop ends once another thread
    // holds a value at least as high or this one is stored.
    while (now > peak && !heapWatch.peak.compare_exchange_weak(peak, now)) {
    }
}

void onFree(const volatile void* block) {
    if (!block || !heapWatch.on.load(std::memory_order_relaxed)) return;
    // The hook is given only the block, so the size comes from the sanitizer. This runs only after
    // hooking succeeded, which needs this function to be present.
    heapWatch.live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(block)));
}

}  // namespace

std::int64_t peakMemoryGrowth(const std::function<void()>& run) {
    // A process takes only a few hook pairs and never gives one back: set once, switched on per measurement.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                               __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
    if (!hooked) throw std::runtime_error("measuring the heap needs a sanitizer's allocator hooks");
    heapWatch.live = 0;
    heapWatch.peak = 0;
    heapWatch.on = true;
    // Example: if run allocates 10 MB, frees it, then allocates 4 MB, the result is 10 MB.
    run();
    heapWatch.on = false;
    return heapWatch.peak;
}

ByteVector truncatedJpeg(int width, int height) {
    ByteVector bytes = makeJpeg(width, height);
    // Cut halfway between the start of scan and the end, so the header still reads.
    std::size_t sos = 0;
    // The search starts after the two-byte start marker. Example: 1,000 bytes with the scan marker
    // at 300 are cut to 300 + 350 = 650.
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    if (sos == 0) throw std::runtime_error("test JPEG has no scan");
    bytes.resize(sos + (bytes.size() - sos) / 2);
    return bytes;
}

ByteVector makeLargePhotoJpeg(int width, int height, double quality) {
    // Detail at several frequencies, like a photo, so the coded size and decode cost are realistic.
    platform::Pixels p(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = p.row(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
            const double v = std::sin(x * 0.013) * std::cos(y * 0.011) + 0.3 * std::sin((x ^ y) * 0.21);
            px[0] = static_cast<std::uint8_t>(127 + 100 * v);
            // Green wraps at 256, adding a sharp sawtooth beside the smooth waves in red and blue.
            px[1] = static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF);
            px[2] = static_cast<std::uint8_t>(127 + 120 * std::sin((x + y) * 0.002));
            px[3] = 255;
        }
    }
    auto bytes = platform::encodeJpeg(p, quality);
    if (!bytes) throw std::runtime_error("test photo could not be made");
    return *bytes;
}

ByteVector progressiveJpeg(int width, int height, bool grey) {
    const platform::Pixels pixels = gradientPixels(width, height);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 means rows packed at width × 4 bytes. TJPF_RGBX reads four bytes per pixel and
    // ignores the fourth, so alpha is dropped. Grey images use grey sampling; others use 4:2:0.
    const int status = tjCompress2(handle, pixels.rgba.data(), width, 0, height, TJPF_RGBX, &jpeg, &size,
                                   grey ? TJSAMP_GRAY : TJSAMP_420, 90, TJFLAG_PROGRESSIVE);
    // The bytes are copied before tjFree, and the exception comes after both releases, so a
    // failure frees what TurboJPEG made.
    ByteVector bytes(jpeg, jpeg + (status == 0 ? size : 0));
    tjFree(jpeg);
    tjDestroy(handle);
    if (status != 0) throw std::runtime_error("progressive test JPEG could not be made");
    return bytes;
}

namespace {

jpeg_scan_info scanOf(int component, int ss, int ah, int al) {
    jpeg_scan_info scan{};
    // A negative component puts all three components in one scan, as DC scans allow; otherwise the
    // scan holds that component alone. Ss equal to Se gives one coefficient per scan.
    scan.comps_in_scan = component < 0 ? 3 : 1;
    for (int c = 0; c < scan.comps_in_scan; ++c) scan.component_index[c] = component < 0 ? c : component;
    scan.Ss = ss;
    scan.Se = ss;
    scan.Ah = ah;
    scan.Al = al;
    return scan;
}

// One compression by libjpeg into its memory buffer. libjpeg reports a failure by calling error_exit,
// which must not return: it jumps back to the setjmp, so what libjpeg changes lives out here, never in
// the frame that calls setjmp.
struct JpegWrite {
    // jpeg_mem_dest allocates buffer and sets size as compression runs; the caller frees buffer
    // with free.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo) {
    // client_data points back to the JpegWrite, so each compression jumps to its own buffer.
    std::longjmp(static_cast<JpegWrite*>(cinfo->client_data)->jump, 1);
}

// Compresses the pixels (RGBX rows) with the script; false when libjpeg refuses it.
bool compressWithScript(JpegWrite& w, const platform::Pixels& pixels, const std::vector<jpeg_scan_info>& script) {
    w.cinfo.err = jpeg_std_error(&w.errors);
    w.errors.error_exit = jumpBack;
    w.cinfo.client_data = &w;
    // The jump target is set before jpeg_create_compress, so any libjpeg error from here on
    // destroys the object and returns false.
    if (setjmp(w.jump)) {
        jpeg_destroy_compress(&w.cinfo);
        return false;
    }
    jpeg_create_compress(&w.cinfo);
    jpeg_mem_dest(&w.cinfo, &w.buffer, &w.size);
    w.cinfo.image_width = static_cast<JDIMENSION>(pixels.width);
    w.cinfo.image_height = static_cast<JDIMENSION>(pixels.height);
    w.cinfo.input_components = 4;
    w.cinfo.in_color_space = JCS_EXT_RGBX;
    // jpeg_set_defaults reads in_color_space, so it comes after that is set, and it clears any
    // scan script, so scan_info is set after it.
    jpeg_set_defaults(&w.cinfo);
    jpeg_set_quality(&w.cinfo, 90, TRUE);
    // libjpeg reads the script from the vector while compressing, so the caller's vector must
    // outlive this call.
    w.cinfo.scan_info = script.data();
    w.cinfo.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&w.cinfo, TRUE);
    while (w.cinfo.next_scanline < w.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.row(static_cast<int>(w.cinfo.next_scanline)));
        jpeg_write_scanlines(&w.cinfo, &row, 1);
    }
    jpeg_finish_compress(&w.cinfo);
    jpeg_destroy_compress(&w.cinfo);
    return true;
}

}  // namespace

ByteVector manyScanJpeg(const platform::Pixels& pixels, int scans) {
    constexpr int kFirstAl = 10;  // the most libjpeg allows for 8-bit samples
    std::vector<jpeg_scan_info> script;
    // Eleven DC scans across all components: the first codes bits from Al = 10 up with Ah = 0, and
    // each later one refines one bit lower. Then, for each component, each of coefficients 1 to 63
    // gets eleven successive-approximation scans the same way, 11 + 3 × 11 × 63 = 2,090 scans in
    // all.
    for (int al = kFirstAl; al >= 0; --al) script.push_back(scanOf(-1, 0, al == kFirstAl ? 0 : al + 1, al));
    for (int component = 0; component < 3; ++component)
        for (int al = kFirstAl; al >= 0; --al)
            for (int k = 1; k < 64; ++k) script.push_back(scanOf(component, k, al == kFirstAl ? 0 : al + 1, al));
    if (scans < 1 || scans > static_cast<int>(script.size())) throw std::invalid_argument("no such scan script");
    // Only the first scans entries are kept. Example: 12 gives every DC scan plus component 0's
    // first AC scan at Al = 10.
    script.resize(static_cast<std::size_t>(scans));
    JpegWrite job;
    // Empty pixels skip libjpeg entirely and throw below.
    const bool written = !pixels.empty() && compressWithScript(job, pixels, script);
    ByteVector bytes(job.buffer, job.buffer + (written ? job.size : 0));
    // Freed on both paths; after a failure the buffer may be null or partly filled.
    std::free(job.buffer);
    if (!written) throw std::runtime_error("many-scan test JPEG could not be made");
    return bytes;
}

ByteVector manyScanJpeg(int width, int height, int scans) { return manyScanJpeg(gradientPixels(width, height), scans); }

namespace {

void put16(ByteVector& out, int v) {
    // Low byte first, as GIF stores numbers: 300 is written as 2C 01.
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// LZW without compression: 8-bit literals, with a clear code often enough that the code width stays 9 bits.
void putImageData(ByteVector& out, const std::vector<std::uint8_t>& indices) {
    constexpr int minCodeSize = 8;
    constexpr unsigned clear = 1u << minCodeSize, end = clear + 1;
    ByteVector packed;
    std::uint32_t buffer = 0;
    int bits = 0;
    // Codes are packed from the low bit up; at most 7 bits remain between calls, so 7 + 9 bits
    // always fit the 32-bit buffer.
    auto emit = [&](unsigned code) {
        buffer |= code << bits;
        bits += minCodeSize + 1;
        while (bits >= 8) {
            packed.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // A clear code opens every 200 literals. The decoder's next code starts at 258 after a
        // clear and gains at most one per literal, so it stays below 512 and the width stays 9
        // bits.
        if (i % 200 == 0) emit(clear);
        emit(indices[i]);
    }
    emit(end);
    // A partial last byte is written out with its high bits zero.
    if (bits > 0) packed.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
    out.push_back(minCodeSize);
    // Data goes out in sub-blocks of at most 255 bytes, each led by its length: 600 packed bytes
    // become blocks of 255, 255 and 90, and a zero-length block ends the run.
    for (std::size_t i = 0; i < packed.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), packed.begin() + static_cast<long>(i), packed.begin() + static_cast<long>(i + n));
    }
    out.push_back(0);
}

}  // namespace

ByteVector makeGif(const GifDescription& gif) {
    ByteVector out{'G', 'I', 'F', '8', '9', 'a'};
    // A screen size of zero or less falls back to the frame size.
    put16(out, gif.screenWidth > 0 ? gif.screenWidth : gif.width);
    put16(out, gif.screenHeight > 0 ? gif.screenHeight : gif.height);
    out.push_back(0xF7);  // global colour table of 256 entries
    out.push_back(0);     // background index
    out.push_back(0);     // pixel ratio
    for (int i = 0; i < 256; ++i) {
        // Colours are 0xRRGGBB, written red first. Entries past the palette's end are filled with
        // zero, so the table always has 256 entries.
        const std::uint32_t c = i < static_cast<int>(gif.palette.size()) ? gif.palette[i] : 0;
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    // Loop forever.
    const char app[] = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 11});
    out.insert(out.end(), app, app + 11);
    // A three-byte sub-block holding 1 and a loop count of 0, then the block terminator.
    out.insert(out.end(), {3, 1, 0, 0, 0});
    for (std::size_t f = 0; f < gif.frames.size(); ++f) {
        const bool transparent = gif.transparentIndex >= 0;
        out.insert(out.end(), {0x21, 0xF9, 4});
        // Disposal method 2 sits in bits 2 to 4; bit 0 says whether the transparent index below is
        // used.
        out.push_back(static_cast<std::uint8_t>((2 << 2) | (transparent ? 1 : 0)));  // restore to background
        // Delays are in hundredths of a second; frames beyond delaysCs get 10.
        put16(out, f < gif.delaysCs.size() ? gif.delaysCs[f] : 10);
        out.push_back(static_cast<std::uint8_t>(transparent ? gif.transparentIndex : 0));
        out.push_back(0);
        out.push_back(0x2C);
        put16(out, 0);
        put16(out, 0);
        put16(out, gif.width);
        put16(out, gif.height);
        // Each frame covers the whole image from the origin, and a zero packed byte means no local
        // colour table. Each frame's index list must hold width × height entries.
        out.push_back(0);
        putImageData(out, gif.frames[f]);
    }
    out.push_back(0x3B);
    return out;
}

ByteVector twoFrameGif() {
    GifDescription gif;
    gif.width = 4;
    gif.height = 3;
    gif.palette = {0xFF0000, 0x0000FF};
    // 4 × 3 = 12 indices per frame: the first frame is all red (index 0), the second all blue
    // (index 1), shown for 0.10 s and 0.25 s.
    gif.frames = {std::vector<std::uint8_t>(12, 0), std::vector<std::uint8_t>(12, 1)};
    gif.delaysCs = {10, 25};
    return makeGif(gif);
}

}  // namespace testsupport
