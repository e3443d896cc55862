// A page as a server sends it: the web engine's title and text extraction.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/services/web_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string html(reinterpret_cast<const char*>(data), size);
    (void)platform::services::htmlTitle(html);
    (void)platform::services::htmlText(html);
    return 0;
}
