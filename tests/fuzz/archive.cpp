// A keyed-archive file image as found on disk: decoded, then read as the merchant's record.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/user_store/user_tool.h"
#include "platform/data/archive.h"
#include "platform/data/fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = platform::decodeArchive(std::span<const std::uint8_t>(data, size));
    if (!decoded) return 0;
    (void)decoded.value->depth();
    auto member = LoginMember::fields().fromArchive(*decoded.value);
    (void)CartMember::fields().fromArchive(*decoded.value);
    // What was read writes back and reads again the same.
    std::vector<std::uint8_t> image;
    if (!platform::encodeArchive(*decoded.value, image)) __builtin_trap();
    auto again = platform::decodeArchive(image);
    if (!again || !(*again.value == *decoded.value)) __builtin_trap();
    if (member) (void)LoginMember::fields().toArchive(*member);
    return 0;
}
