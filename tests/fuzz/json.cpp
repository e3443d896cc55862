// JSON as a server sends it: parsed, then read through the kind-tolerant accessors the app uses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/data/json.h"

// Each run treats the raw bytes as JSON text. Input that does not parse ends the run at once, so
// only parsed values reach the accessors below.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    const platform::Json& value = *parsed.value;
    namespace json = platform::json;
    (void)json::text(value);
    (void)json::flag(value);
    (void)json::integer(value);
    (void)json::number(value);
    (void)json::array(value);
    (void)json::object(value);
    // Only objects have keys. Each key is read back through the keyed form of every accessor, so
    // each member meets each accessor whatever its kind.
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            (void)json::text(value, it.key());
            (void)json::flag(value, it.key());
            (void)json::integer(value, it.key());
            (void)json::number(value, it.key());
            (void)json::array(value, it.key());
            (void)json::object(value, it.key());
        }
    }
    (void)platform::toJsonText(value);
    (void)platform::toJsonText(value, platform::Slashes::plain);
    // Returning zero tells libFuzzer the input ran normally; a crash or sanitizer report is the
    // only failure signal here.
    return 0;
}
