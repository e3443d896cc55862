// A script for the text driver, line by line as the executable reads it.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<cli::ScriptLine> script;
    std::ostringstream err;
    (void)cli::readScript(in, script, err);
    return 0;
}
