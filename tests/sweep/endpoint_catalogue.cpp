#include "sweep/endpoint_catalogue.h"

#include <fstream>
#include <regex>

namespace sweep {

namespace fs = std::filesystem;

namespace {

// inline constexpr const char* kLoginPath = "/app/mvlf_seller_userLogin";
const std::regex& constantLine() {
    static const std::regex re(R"re(constexpr\s+const\s+char\s*\*\s*(k\w+)\s*=\s*"(/[A-Za-z][^"]*)"\s*;)re");
    return re;
}

// "// Service API." as a line of its own.
const std::regex& headingLine() {
    static const std::regex re(R"re(^\s*//\s*([A-Z][A-Za-z0-9 ]*)\.\s*$)re");
    return re;
}

}  // namespace

Catalogue readCatalogue(const fs::path& sourceDir) {
    Catalogue out;
    const fs::path src = sourceDir / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        const std::string relative = fs::relative(entry.path(), src).string();
        if (relative.rfind("sandbox/", 0) == 0) continue;
        // src/service_api/<layer>_endpoints.h: each layer's paths, below the UI for the sandbox too.
        const std::string file = entry.path().filename().string();
        const bool isCatalogue = relative.rfind("service_api/", 0) == 0 && file.size() > 12 &&
                                 file.compare(file.size() - 12, 12, "_endpoints.h") == 0;
        std::ifstream in(entry.path());
        std::string line;
        std::string section;
        while (std::getline(in, line)) {
            std::smatch m;
            if (isCatalogue && std::regex_match(line, m, headingLine())) {
                section = m[1];
                continue;
            }
            if (!std::regex_search(line, m, constantLine())) continue;
            const std::string name = m[1];
            const std::string path = m[2];
            // Elsewhere, only constants named as server paths are taken for one (the layers end them
            // in "Path"); other "/..." texts are resource names and the like.
            const bool namedAsPath = name.size() > 5 && name.compare(name.size() - 4, 4, "Path") == 0;
            if (!isCatalogue && !namedAsPath) continue;
            if (!isCatalogue) {
                out.problems.push_back({name, name + " (\"" + path + "\") in src/" + relative +
                                                  ": a server path belongs in its layer's "
                                                  "service_api/<layer>_endpoints.h, where the sweep reads it"});
            } else if (section.empty()) {
                out.problems.push_back({name, name + " in src/" + relative +
                                                  " is under no heading (\"// Service API.\", ...): the sweep "
                                                  "cannot tell how it is called"});
            } else {
                out.endpoints.push_back({name, path, section, relative});
            }
        }
    }
    return out;
}

}  // namespace sweep
