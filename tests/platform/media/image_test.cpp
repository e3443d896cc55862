#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "platform/media/bitmap_context.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "support/environment_fixture.h"
#include "support/image_fixtures.h"

using namespace platform;
using testsupport::ByteVector;

namespace {

class ImageTest : public testsupport::EnvironmentTest {};

// Mean absolute difference per channel between two same-sized pixel buffers.
double meanDifference(const Pixels& a, const Pixels& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1e9;
    double total = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) total += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return total / static_cast<double>(a.rgba.size());
}

std::size_t findMarker(const ByteVector& bytes, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker) return i;
    return std::string::npos;
}

ByteVector jpegClaiming(int width, int height) {
    ByteVector bytes = testsupport::makeJpeg(16, 16);
    const std::size_t sof = findMarker(bytes, 0xC0);
    EXPECT_NE(sof, std::string::npos);
    bytes[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    bytes[sof + 6] = static_cast<std::uint8_t>(height);
    bytes[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    bytes[sof + 8] = static_cast<std::uint8_t>(width);
    return bytes;
}

// The JPEG with a segment of that marker and body (its length in front) right after the start of image.
ByteVector withSegmentAfterStart(ByteVector jpeg, std::uint8_t marker, const ByteVector& body) {
    const std::size_t length = body.size() + 2;
    ByteVector segment{0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    segment.insert(segment.end(), body.begin(), body.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

ByteVector pngClaiming(int width, int height) {
    ByteVector bytes = testsupport::makePng(4, 4);
    // IHDR data follows the 8-byte signature, 4-byte length and 4-byte type.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    return bytes;
}

ByteVector gifClaiming(int width, int height) {
    ByteVector bytes = testsupport::twoFrameGif();
    bytes[6] = static_cast<std::uint8_t>(width);
    bytes[7] = static_cast<std::uint8_t>(width >> 8);
    bytes[8] = static_cast<std::uint8_t>(height);
    bytes[9] = static_cast<std::uint8_t>(height >> 8);
    return bytes;
}

}  // namespace

TEST_F(ImageTest, GifKeepsFramesDelaysAndBytes) {
    const ByteVector bytes = testsupport::twoFrameGif();
    ImagePtr image = Image::fromData(bytes, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), Image::Format::Gif);
    EXPECT_TRUE(image->isAnimated());
    EXPECT_EQ(image->pixelWidth(), 4);
    EXPECT_EQ(image->pixelHeight(), 3);
    EXPECT_EQ(image->size(), (Size{2, 1.5}));
    ASSERT_EQ(image->frames().size(), 2u);
    ASSERT_EQ(image->frameDelays().size(), 2u);
    EXPECT_DOUBLE_EQ(image->frameDelays()[0], 0.1);
    EXPECT_DOUBLE_EQ(image->frameDelays()[1], 0.25);
    EXPECT_DOUBLE_EQ(image->duration(), 0.35);
    EXPECT_EQ(image->frames()[0]->pixels()->colorAt(3, 2).hex(), "#FF0000");
    EXPECT_EQ(image->frames()[1]->pixels()->colorAt(0, 0).hex(), "#0000FF");
    EXPECT_EQ(image->frames()[1]->scale(), 2.0);
    // The image itself shows the first frame; the file stays as it came.
    EXPECT_EQ(image->pixels()->colorAt(0, 0).hex(), "#FF0000");
    ASSERT_TRUE(image->encodedData());
    EXPECT_EQ(*image->encodedData(), bytes);
}

TEST_F(ImageTest, BundledDefaultGifIsAnimated) {
    std::ifstream in(testsupport::resourcesDir() / "default.gif", std::ios::binary);
    ByteVector bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ImagePtr image = Image::fromData(bytes);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isAnimated());
    EXPECT_GE(image->frames().size(), 2u);
    EXPECT_TRUE(image->hasAlpha());
}

TEST_F(ImageTest, PngRoundTripsExactlyWithAlpha) {
    const Pixels original = testsupport::gradientPixels(37, 21, true);
    ImagePtr image = Image::fromData(testsupport::pngOf(original));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), Image::Format::Png);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_EQ(image->pixels()->rgba, original.rgba);
    auto again = encodePng(*image);
    ASSERT_TRUE(again);
    EXPECT_EQ(Image::fromData(*again)->pixels()->rgba, original.rgba);

    ImagePtr opaque = Image::fromData(testsupport::makePng(8, 8, false));
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->hasAlpha());
}

TEST_F(ImageTest, ScalesDownToWidthKeepingProportions) {
    // 1040 × 780 → 520 × 390, both from pixels and from a JPEG file, with the content area-averaged.
    const Pixels source = testsupport::gradientPixels(1040, 780);
    for (ImagePtr image : {Image::fromPixels(source), Image::fromData(testsupport::makeJpeg(1040, 780, 0.95))}) {
        ASSERT_TRUE(image);
        ImagePtr scaled = scaledImageToWidth(image, 520);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->pixelWidth(), 520);
        EXPECT_EQ(scaled->pixelHeight(), 390);
        EXPECT_EQ(scaled->size(), (Size{520, 390}));
        auto expected = resizePixels(source, 520, 390);
        ASSERT_TRUE(expected);
        EXPECT_LT(meanDifference(*scaled->pixels(), *expected), 3.0);
    }
    // At scale 2 the same point width holds twice the pixels.
    ImagePtr retina = scaledImageToWidth(Image::fromPixels(source), 260, 2.0);
    ASSERT_TRUE(retina);
    EXPECT_EQ(retina->pixelWidth(), 520);
    EXPECT_EQ(retina->size(), (Size{260, 195}));
}

TEST_F(ImageTest, AreaFilterAveragesBlocks) {
    // A 2 × 2 checker of black and white shrinks to mid grey, not to one of its pixels.
    Pixels checker(2, 2);
    const std::uint8_t values[] = {0, 255, 255, 0};
    for (int i = 0; i < 4; ++i) {
        std::memset(&checker.rgba[i * 4], values[i], 3);
        checker.rgba[i * 4 + 3] = 255;
    }
    auto one = resizePixels(checker, 1, 1);
    ASSERT_TRUE(one);
    EXPECT_NEAR(one->rgba[0], 128, 1);
}

TEST_F(ImageTest, ZeroSizedSourceOrTargetGivesNone) {
    ImagePtr image = Image::fromPixels(testsupport::gradientPixels(10, 10));
    EXPECT_FALSE(Image::fromPixels(Pixels()));
    EXPECT_FALSE(Image::fromPixels(Pixels(0, 5)));
    EXPECT_FALSE(scaledImageToWidth(nullptr, 100));
    EXPECT_FALSE(scaledImageToWidth(image, 0));
    EXPECT_FALSE(scaledImage(image, {0, 10}));
    EXPECT_FALSE(scaledImage(image, {10, 0.2}));  // rounds to no pixels
    EXPECT_FALSE(BitmapContext::create({0, 0}));
    EXPECT_FALSE(resizePixels(Pixels(), 4, 4));
    EXPECT_FALSE(resizePixels(*image->pixels(), 0, 4));
}

TEST_F(ImageTest, TruncatedCorruptOrOversizedDataGivesNone) {
    const ByteVector jpeg = testsupport::makeJpeg(64, 48);
    const ByteVector png = testsupport::makePng(32, 32);
    ByteVector truncatedPng(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    ByteVector truncatedGif = testsupport::twoFrameGif();
    truncatedGif.resize(truncatedGif.size() / 2);
    struct Case {
        const char* what;
        ByteVector bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not an image", {'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3}},
        {"jpeg signature only", {0xFF, 0xD8, 0xFF}},
        {"truncated jpeg", testsupport::truncatedJpeg()},
        {"jpeg without its last byte", ByteVector(jpeg.begin(), jpeg.end() - 1)},
        {"truncated png", truncatedPng},
        {"truncated gif", truncatedGif},
        {"jpeg wider than 16384", jpegClaiming(16385, 16)},
        {"jpeg over 100 Mpx", jpegClaiming(10001, 10000)},
        {"png taller than 16384", pngClaiming(4, 16385)},
        {"png over 100 Mpx", pngClaiming(12000, 9000)},
        {"gif over 100 Mpx", gifClaiming(11000, 10000)},
        // LeakSanitizer, at the end of the run, sees whether the inflater's state went with the refusal.
        {"png with a second header inside its open image data", testsupport::pngWithHeaderInsideOpenData()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Image::fromData(c.bytes)) << c.what;
        EXPECT_FALSE(Image::decodeNow(c.bytes)) << c.what;
    }
    // The decoder itself stops on the warning a truncated file raises, even without the structure check.
    const ByteVector cut = testsupport::truncatedJpeg();
    EXPECT_TRUE(readJpegHeader(cut.data(), cut.size()));
    EXPECT_FALSE(decodeJpeg(cut.data(), cut.size()));
    EXPECT_FALSE(decodeJpeg(cut.data(), cut.size(), {1, 8}));
    EXPECT_TRUE(decodeJpeg(jpeg.data(), jpeg.size()));
}

// A PNG's image data may inflate to what its header needs (a filter byte and the packed pixels of each
// row, of each of the seven passes when interlaced) and no further: a byte more is refused before the
// decoder inflates any of it.
TEST_F(ImageTest, APngIsNeverInflatedPastWhatItsHeaderNeeds) {
    struct Case {
        const char* what;
        testsupport::PngLayout layout;
        std::uint64_t needs;
    };
    const Case cases[] = {
        {"1 x 1 RGBA", {1, 1, 6, 8, false}, 5},
        {"7 x 3 one-bit grey", {7, 3, 0, 1, false}, 3 * (1 + 1)},
        {"3 x 2 grey and alpha", {3, 2, 4, 8, false}, 2 * (1 + 6)},
        {"5 x 5 RGBA, interlaced", {5, 5, 6, 8, true}, 5 + 5 + 9 + 10 + 13 + 27 + 42},
        {"9 x 9 16-bit RGB, interlaced", {9, 9, 2, 16, true}, 26 + 14 + 19 + 39 + 62 + 125 + 220},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = Image::decodeNow(testsupport::pngOfZeros(c.layout, c.needs));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.layout.width);
        EXPECT_EQ(image->pixelHeight(), c.layout.height);
        const ByteVector over = testsupport::pngOfZeros(c.layout, c.needs + 1);
        EXPECT_FALSE(Image::decodeNow(over));
        EXPECT_FALSE(Image::fromData(over));
    }
    // Hundreds of megabytes behind a 1 x 1 header, or behind a first IDAT that fits its header as zlib
    // while a CgBI after it has the decoder read all the data as raw deflate: refused, and never held in
    // memory.
    const ByteVector& inflating = testsupport::inflatingPng();
    const ByteVector readRaw = testsupport::pngWithCgbiBetweenItsData(std::uint64_t{128} << 20);
    const auto growth = testsupport::peakMemoryGrowth([&] {
        for (const ByteVector* bytes : {&inflating, &readRaw}) {
            EXPECT_FALSE(Image::fromData(*bytes));
            EXPECT_FALSE(decodeStbImage(bytes->data(), bytes->size()));
        }
    });
    EXPECT_LT(growth, 64 << 20);
}

// The decoder walks the chunks up to IEND (only CgBI may come before the one IHDR), keeps every IDAT
// and inflates them at IEND as one stream: raw deflate when a CgBI stood anywhere before IEND, zlib
// otherwise. Whatever the order of its chunks, a PNG decodes when the decoder alone would read it to a
// picture, and not otherwise: its data is checked as the decoder will read it.
TEST_F(ImageTest, APngsImageDataIsCheckedAsTheDecoderWillReadIt) {
    using testsupport::PngChunk;
    // Four grey rows of eight, each a filter byte and its pixels.
    ByteVector rows;
    for (int y = 0; y < 4; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), 8, static_cast<std::uint8_t>(0x10 + 0x40 * y));
    }
    const ByteVector zlib = testsupport::deflateBytes(rows, false), raw = testsupport::deflateBytes(rows, true);
    const ByteVector open = testsupport::deflateBytes(rows, false, false);
    const PngChunk ihdr{"IHDR", testsupport::pngHeaderBody({8, 4, 0, 8, false})};
    const PngChunk cgbi{"CgBI", {0x50, 0x00, 0x20, 0x06}}, iend{"IEND", {}}, text{"tEXt", {'a', 0, 'b'}};
    auto idat = [](const ByteVector& data) { return PngChunk{"IDAT", data}; };
    // The first or second half of a stream, each in an IDAT of its own.
    auto part = [](const ByteVector& data, int half) {
        const auto middle = data.begin() + static_cast<long>(data.size() / 2);
        return PngChunk{"IDAT", half == 0 ? ByteVector(data.begin(), middle) : ByteVector(middle, data.end())};
    };
    // The data reads as zlib within the header, and as raw deflate running on into zeros past it.
    const auto twoWays = testsupport::chunksReadTwoWays(1 << 20);
    auto withTwoWays = [&](std::vector<PngChunk> before, std::vector<PngChunk> between, std::vector<PngChunk> after) {
        std::vector<PngChunk> chunks = std::move(before);
        chunks.insert(chunks.end(), twoWays.begin(), twoWays.end() - 1);
        chunks.insert(chunks.end(), between.begin(), between.end());
        chunks.push_back(twoWays.back());
        chunks.insert(chunks.end(), after.begin(), after.end());
        chunks.push_back(iend);
        return testsupport::pngOfChunks(chunks);
    };
    ByteVector noEndCrc = testsupport::pngOfChunks({ihdr, idat(zlib), iend});
    noEndCrc.resize(noEndCrc.size() - 4);
    struct Case {
        const char* what;
        ByteVector png;
        bool decodes;
    };
    const Case cases[] = {
        {"zlib", testsupport::pngOfChunks({ihdr, idat(zlib), iend}), true},
        {"zlib over two IDATs", testsupport::pngOfChunks({ihdr, part(zlib, 0), part(zlib, 1), iend}), true},
        {"raw, CgBI before IHDR", testsupport::pngOfChunks({cgbi, ihdr, idat(raw), iend}), true},
        {"raw, CgBI before the IDAT", testsupport::pngOfChunks({ihdr, cgbi, idat(raw), iend}), true},
        {"raw, CgBI between the IDATs", testsupport::pngOfChunks({ihdr, part(raw, 0), cgbi, part(raw, 1), iend}),
         true},
        {"raw, CgBI after the last IDAT", testsupport::pngOfChunks({ihdr, idat(raw), cgbi, iend}), true},
        {"raw without CgBI", testsupport::pngOfChunks({ihdr, idat(raw), iend}), false},
        {"zlib, CgBI before IHDR", testsupport::pngOfChunks({cgbi, ihdr, idat(zlib), iend}), false},
        {"zlib, CgBI between the IDATs", testsupport::pngOfChunks({ihdr, part(zlib, 0), cgbi, part(zlib, 1), iend}),
         false},
        {"zlib, CgBI after the last IDAT", testsupport::pngOfChunks({ihdr, idat(zlib), cgbi, iend}), false},
        {"zlib, CgBI after IEND, never read", testsupport::pngOfChunks({ihdr, idat(zlib), iend, cgbi}), true},
        {"zlib, IEND without its CRC", noEndCrc, true},
        {"zlib, IDAT after IEND, never read", testsupport::pngOfChunks({ihdr, idat(zlib), iend, idat(raw)}), true},
        {"another chunk before IHDR", testsupport::pngOfChunks({text, ihdr, idat(zlib), iend}), false},
        {"two IHDRs", testsupport::pngOfChunks({ihdr, ihdr, idat(zlib), iend}), false},
        {"no IEND", testsupport::pngOfChunks({ihdr, idat(zlib)}), false},
        {"no IDAT", testsupport::pngOfChunks({ihdr, iend}), false},
        {"a stream that does not end", testsupport::pngOfChunks({ihdr, idat(open), iend}), false},
        {"two ways, no CgBI", withTwoWays({}, {}, {}), false},
        {"two ways, CgBI before IHDR", withTwoWays({cgbi}, {}, {}), false},
        {"two ways, CgBI between the IDATs", withTwoWays({}, {cgbi}, {}), false},
        {"two ways, CgBI after the last IDAT", withTwoWays({}, {}, {cgbi}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int width = 0, height = 0, components = 0;
        stbi_uc* direct = stbi_load_from_memory(c.png.data(), static_cast<int>(c.png.size()), &width, &height,
                                                &components, 4);
        EXPECT_EQ(direct != nullptr, c.decodes) << "the decoder reads it otherwise";
        stbi_image_free(direct);
        const auto pixels = decodeStbImage(c.png.data(), c.png.size());
        EXPECT_EQ(pixels.has_value(), c.decodes);
        if (!pixels) continue;
        for (int y = 0; y < 4; ++y) {
            const int grey = 0x10 + 0x40 * y;
            EXPECT_EQ(pixels->colorAt(5, y), Color::rgb255(grey, grey, grey)) << y;
        }
    }
}

TEST_F(ImageTest, AGifIsRefusedBeforeDecodingWhenItsFramesTogetherPassTheLimit) {
    // The decoder copies every earlier frame for each new one: thousands of frames would take minutes.
    // The refusal reads the frame count and the logical screen, so tiny frames on a large screen show it.
    struct Case {
        int screen, frames;
        bool decoded;
    };
    const Case cases[] = {
        {4, 2, true},
        {1, kMaxGifFrames, true},
        {1, kMaxGifFrames + 1, false},
        // Each frame alone is far under the limit, the first one more takes them together past it.
        {1000, static_cast<int>(kMaxGifPixels / (1000 * 1000)) + 1, false},
    };
    for (const Case& c : cases) {
        testsupport::GifDescription gif;
        gif.width = gif.height = 1;
        gif.screenWidth = gif.screenHeight = c.screen;
        gif.palette = {0xFF0000, 0x0000FF};
        for (int i = 0; i < c.frames; ++i) {
            gif.frames.emplace_back(1, static_cast<std::uint8_t>(i % 2));
            gif.delaysCs.push_back(10);
        }
        const ByteVector bytes = testsupport::makeGif(gif);
        EXPECT_EQ(platform::countGifFrames(bytes.data(), bytes.size()), c.frames);
        EXPECT_EQ(platform::decodeGif(bytes.data(), bytes.size()).has_value(), c.decoded)
            << c.screen << "x" << c.screen << " x " << c.frames;
    }
}

// Every scan costs the decoder a pass over all the blocks of its components, however little it sends:
// a JPEG of more scans than encoders write is refused before any is decoded, lazily or not, and by the
// decoder alone; ordinary progressive ones, and one just at the bound, decode. The scans are counted
// as the decoder reads the file: past a comment whose length (under 2) it reads as its length bytes
// alone, and not inside an Exif block that carries a thumbnail.
TEST_F(ImageTest, AJpegOfMoreScansThanEncodersWriteIsRefusedBeforeDecoding) {
    const ByteVector atBound = testsupport::manyScanJpeg(48, 32, kMaxJpegScans);
    const ByteVector pastBound = testsupport::manyScanJpeg(48, 32, kMaxJpegScans + 1);
    auto behindShortComment = [](ByteVector jpeg) {
        jpeg.insert(jpeg.begin() + 2, {0xFF, 0xFE, 0x00, 0x00});
        return jpeg;
    };
    ByteVector exif{'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), pastBound.begin(), pastBound.end());
    struct Case {
        const char* what;
        ByteVector bytes;
        int scans;
        bool decoded;  // by the decoder alone
        bool image;    // by Image::fromData and Image::decodeNow
    };
    const Case cases[] = {
        {"one scan", testsupport::makeJpeg(48, 32), 1, true, true},
        {"libjpeg's progression in colour", testsupport::progressiveJpeg(48, 32), 10, true, true},
        {"libjpeg's progression in grey", testsupport::progressiveJpeg(48, 32, true), 6, true, true},
        {"at the bound", atBound, kMaxJpegScans, true, true},
        {"one past the bound", pastBound, kMaxJpegScans + 1, false, false},
        {"every bit plane alone", testsupport::manyScanJpeg(48, 32), testsupport::kManyScanJpegScans, false, false},
        // The structure is not sound, so no image, as before; the decoder alone reads it.
        {"at the bound behind a short comment", behindShortComment(atBound), kMaxJpegScans, true, false},
        {"past the bound behind a short comment", behindShortComment(pastBound), kMaxJpegScans + 1, false, false},
        {"a thumbnail of more scans in its Exif block",
         withSegmentAfterStart(testsupport::makeJpeg(48, 32), 0xE1, exif), 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readJpegStructure(c.bytes.data(), c.bytes.size()).scans, c.scans);
        EXPECT_EQ(decodeJpeg(c.bytes.data(), c.bytes.size()).has_value(), c.decoded);
        EXPECT_EQ(decodeJpeg(c.bytes.data(), c.bytes.size(), {1, 8}).has_value(), c.decoded);
        EXPECT_EQ(Image::fromData(c.bytes) != nullptr, c.image);
        EXPECT_EQ(Image::decodeNow(c.bytes) != nullptr, c.image);
    }
}

TEST_F(ImageTest, ImageLimitsAtTheirEdges) {
    struct Case {
        std::int64_t w, h;
        bool ok;
    };
    const Case cases[] = {{16384, 6103, true}, {16385, 1, false}, {1, 16385, false}, {10000, 10000, true},
                          {10001, 10000, false}, {0, 10, false},  {10, -1, false}};
    for (const auto& c : cases) EXPECT_EQ(withinImageLimits(c.w, c.h), c.ok) << c.w << "x" << c.h;
}

TEST_F(ImageTest, CorruptCodedDataFailsWhenFirstDecoded) {
    // Intact structure, damaged entropy-coded data: accepted lazily, fails at the first decode, draws nothing.
    ByteVector bytes = testsupport::makeJpeg(64, 64);
    const std::size_t sos = findMarker(bytes, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    const std::size_t middle = sos + (bytes.size() - sos) / 2;
    bytes[middle] = 0xFF;
    bytes[middle + 1] = 0xD5;  // a restart marker where none belongs
    ImagePtr image = Image::fromData(bytes);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->pixels());
    EXPECT_FALSE(image->pixelsForSize(8, 8));
    EXPECT_FALSE(Image::decodeNow(bytes));
    auto context = BitmapContext::create({10, 10}, 1.0, false);
    context->drawImage(*image, Rect(0, 0, 10, 10));
    EXPECT_EQ(context->pixels().colorAt(5, 5), Color::clear());
}

TEST_F(ImageTest, JpegDecodesLazilyAtTheSmallestServingScale) {
    const ByteVector bytes = testsupport::makeJpeg(2080, 1560, 0.9);
    ImagePtr image = Image::fromData(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), Image::Format::Jpeg);
    EXPECT_EQ(image->pixelWidth(), 2080);
    EXPECT_FALSE(image->holdsFullSizePixels());
    EXPECT_EQ(image->decodeScaleFor(520, 390), (ScaleFactor{1, 4}));

    ImagePtr drawn = scaledImageToWidth(image, 520);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->pixelWidth(), 520);
    EXPECT_FALSE(image->holdsFullSizePixels()) << "drawing small must not decode the full size";
    auto quarter = image->pixelsForSize(520, 390);
    ASSERT_TRUE(quarter);
    EXPECT_EQ(quarter->width, 520);
    EXPECT_EQ(quarter->height, 390);
    EXPECT_EQ(*image->encodedData(), bytes);

    // The reduced decode looks like the full one scaled down.
    auto full = decodeJpeg(bytes.data(), bytes.size());
    ASSERT_TRUE(full);
    auto reference = resizePixels(*full, 520, 390);
    EXPECT_LT(meanDifference(*drawn->pixels(), *reference), 4.0);

    // The full size is still there on demand, and then serves every size.
    auto pixels = image->pixels();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 2080);
    EXPECT_TRUE(image->holdsFullSizePixels());
    EXPECT_EQ(image->pixelsForSize(100, 100), pixels);
}

TEST_F(ImageTest, DctScaleChoice) {
    struct Case {
        int w, h, minW, minH;
        ScaleFactor expected;
    };
    const Case cases[] = {
        {4032, 3024, 520, 390, {1, 4}},   // 1/8 would be 504 wide
        {4032, 3024, 504, 1, {1, 8}},
        {4032, 3024, 505, 1, {1, 4}},
        {4032, 3024, 1, 1000, {3, 8}},    // 1134 high
        {4032, 3024, 3500, 1, {7, 8}},
        {4032, 3024, 4000, 3000, {1, 1}},
        {4032, 3024, 9000, 9000, {1, 1}},  // never upscaled by the decoder
    };
    for (const auto& c : cases) {
        const ScaleFactor f = jpegScaleFor(c.w, c.h, c.minW, c.minH);
        EXPECT_EQ(f, c.expected) << c.minW << "x" << c.minH << " got " << f.num << "/" << f.denom;
    }
    // Anything but a JPEG decodes whole.
    EXPECT_EQ(Image::fromData(testsupport::makePng(64, 64))->decodeScaleFor(8, 8), (ScaleFactor{1, 1}));
}

TEST_F(ImageTest, JpegEncodingDropsAlphaOverBlack) {
    Pixels p = testsupport::solidPixels(32, 16, 255, 255, 255, 255);
    // Left half transparent white, right half opaque white.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) p.row(y)[x * 4 + 3] = 0;
    auto bytes = encodeJpeg(*Image::fromPixels(p), 0.9);
    ASSERT_TRUE(bytes);
    ImagePtr decoded = Image::fromData(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->hasAlpha());
    const Color left = decoded->pixels()->colorAt(4, 8);
    const Color right = decoded->pixels()->colorAt(28, 8);
    EXPECT_LT(left.r + left.g + left.b, 0.05);
    EXPECT_GT(right.r + right.g + right.b, 2.9);
    EXPECT_EQ(left.a, 1.0);
}

TEST_F(ImageTest, JpegQualityMapsFromZeroToOne) {
    const Pixels p = testsupport::gradientPixels(128, 128);
    auto size = [&](double q) { return encodeJpeg(p, q).value().size(); };
    EXPECT_LT(size(0.0), size(0.5));
    EXPECT_LT(size(0.5), size(1.0));
    EXPECT_EQ(size(1.7), size(1.0));  // clamped
    EXPECT_EQ(size(-1), size(0.0));
}

TEST_F(ImageTest, VariantsShareThePixels) {
    ImagePtr image = Image::fromPixels(testsupport::gradientPixels(40, 20), 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{20, 10}));
    ImagePtr named = image->withName("badge")->withTemplate(true)->withCapInsets({1, 2, 3, 4});
    EXPECT_EQ(named->name(), "badge");
    EXPECT_TRUE(named->isTemplate());
    EXPECT_TRUE(named->isResizable());
    EXPECT_EQ(named->capInsets(), (EdgeInsets{1, 2, 3, 4}));
    EXPECT_EQ(named->pixels(), image->pixels());
    EXPECT_EQ(image->name(), "");
    EXPECT_FALSE(image->isTemplate());
    EXPECT_FALSE(image->isResizable());
    ImagePtr single = image->withScale(1.0);
    EXPECT_EQ(single->size(), (Size{40, 20}));
    EXPECT_FALSE(image->withScale(0));
    EXPECT_EQ(image->format(), Image::Format::Pixels);
    EXPECT_FALSE(image->encodedData());

    ImagePtr animation = Image::animated({image, single}, {0.5, 0.5});
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->frames().size(), 2u);
    EXPECT_DOUBLE_EQ(animation->duration(), 1.0);
    EXPECT_FALSE(Image::animated({}, {}));
    EXPECT_FALSE(Image::animated({image}, {0.1, 0.2}));
}

TEST_F(ImageTest, ContextFillsDrawsAndComposites) {
    auto context = BitmapContext::create({10, 10}, 2.0, false);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->pixelWidth(), 20);
    EXPECT_EQ(context->pixels().colorAt(0, 0), Color::clear());
    context->fill(Color::white());
    context->fill(Color::rgb255(255, 0, 0), Rect(0, 0, 5, 10));  // left half in points
    EXPECT_EQ(context->pixels().colorAt(9, 5).hex(), "#FF0000");
    EXPECT_EQ(context->pixels().colorAt(10, 5).hex(), "#FFFFFF");

    // Half-transparent blue over white mixes; a rect partly outside is clipped.
    ImagePtr blue = Image::fromPixels(testsupport::solidPixels(4, 4, 0, 0, 255, 128));
    context->drawImage(*blue, Rect(8, 8, 10, 10));
    const Color mixed = context->pixels().colorAt(19, 19);
    EXPECT_NEAR(mixed.r, 0.5, 0.02);
    EXPECT_NEAR(mixed.b, 1.0, 0.01);
    EXPECT_EQ(mixed.a, 1.0);
    EXPECT_EQ(context->pixels().colorAt(15, 15).hex(), "#FFFFFF");

    ImagePtr made = context->makeImage();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->scale(), 2.0);
    EXPECT_EQ(made->size(), (Size{10, 10}));

    auto opaque = BitmapContext::create({4, 4}, 1.0, true);
    EXPECT_EQ(opaque->pixels().colorAt(1, 1).hex(), "#000000");
    EXPECT_FALSE(opaque->makeImage()->hasAlpha());
}
