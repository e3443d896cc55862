// A reply body as the service client receives it: decoded as the HTTP client decodes it, then the
// reply check every call relies on.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "platform/data/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    auto verdict = foundation::checkReply(parsed ? &*parsed.value : nullptr);
    // A success is only ever "000"; a failure always says something about itself.
    if (verdict.success && verdict.code != "000") __builtin_trap();
    if (!verdict.success && verdict.code.empty()) __builtin_trap();
    return 0;
}
