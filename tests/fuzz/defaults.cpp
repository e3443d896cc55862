// The defaults store loading whatever file it finds in the documents folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/data/defaults.h"
#include "platform/data/files.h"
#include "fuzz/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzing::ScratchDir scratch("fuzz-defaults");
    const std::filesystem::path& dir = scratch.path();
    // The scratch folder is the documents folder, with a Caches folder inside it.
    auto files = std::make_shared<platform::Files>(dir, dir / "Caches");
    // Removes any file at the bad-suffix name, so each input starts without it.
    std::filesystem::remove(dir / (std::string(platform::Defaults::kFileName) + platform::Defaults::kBadSuffix));
    // If the bytes cannot be written, the input is skipped.
    if (!files->write(platform::Defaults::kFileName, std::span<const std::uint8_t>(data, size))) return 0;
    platform::Defaults store(files);
    // Each key is read through every typed getter, so a value of one type is also asked for as
    // each of the others.
    for (const auto& key : store.keys()) {
        (void)store.text(key);
        (void)store.flag(key);
        (void)store.integer(key);
        (void)store.number(key);
        (void)store.bytes(key);
    }
    return 0;
}
