// Image bytes from the image host or the album, along the app's decoding paths (with their size
// limits): sniffing, the JPEG header and structure checks, full and scaled JPEG decoding, PNG and GIF.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/codecs.h"
#include "platform/media/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform;
    auto format = sniffImageFormat(data, size);
    if (auto header = readJpegHeader(data, size)) {
        if (readJpegStructure(data, size).complete && withinImageLimits(header->width, header->height)) {
            (void)decodeJpeg(data, size, jpegScaleFor(header->width, header->height, 100, 100));
        }
    }
    (void)decodeGif(data, size);
    if (format) (void)Image::decodeNow(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
