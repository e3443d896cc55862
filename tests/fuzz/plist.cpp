// A property list (XML or binary), as the bundle and pushed files bring them.
#include <cstddef>
#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "platform/data/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = platform::readPropertyList(std::span<const std::uint8_t>(data, size));
    if (read) (void)read.value->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
