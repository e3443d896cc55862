// A --config file: the executable's check, then the settings layer that reads the same file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/options.h"
#include "platform/base/settings.h"
#include "fuzz/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the scratch folder is made once per process and the same file is overwritten for
    // each input.
    static const fuzzing::ScratchDir scratch("fuzz-config");
    const std::filesystem::path file = scratch.path() / "config.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cli::Config config;
    std::ostringstream err;
    (void)cli::readConfig(file.string(), config, err);
    platform::Settings settings("", file, {});
    // Every key the settings layer found is read once.
    for (const auto& key : settings.keys()) (void)settings.get(key);
    return 0;
}
