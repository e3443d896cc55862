// Addresses and percent-encoded text from replies, pages and the configuration.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto url = platform::parseUrl(text)) {
        (void)platform::isLoopbackHost(url->host);
        (void)platform::percentDecode(url->path);
        if (url->query) (void)platform::percentDecode(*url->query);
    }
    // Encoding then decoding gives the text back (decoding refuses what is not UTF-8).
    std::string encoded = platform::percentEncode(text);
    auto decoded = platform::percentDecode(encoded);
    if (decoded && *decoded != text) __builtin_trap();
    (void)platform::percentDecode(text);
    (void)platform::isPlainPath(text);
    (void)platform::appendQueryItem("https://a.example/p?x=1", text, text);
    return 0;
}
