#pragma once
// Every path on the servers that the app calls, read from the layers' src/service_api/<layer>_endpoints.h
// files, so a path added there is swept without touching the sweep.
#include <filesystem>
#include <string>
#include <vector>

namespace sweep {

struct Endpoint {
    std::string name;     // the constant, "kLoginPath"
    std::string path;     // "/app/mvlf_seller_userLogin"
    std::string section;  // its heading comment in the file: "Service API", "Image host", ...
    std::string file;     // relative to src/
};

struct Problem {
    std::string name;  // the constant
    std::string text;  // what is wrong and what to do
};

struct Catalogue {
    std::vector<Endpoint> endpoints;
    // Path constants the sweep cannot place: outside a service_api/<layer>_endpoints.h, or under no heading.
    std::vector<Problem> problems;
};

// Reads src/service_api/*_endpoints.h under `sourceDir` (headings are "// <Section>." lines), and looks
// through every other file under src/ (the sandbox aside, which answers on these constants) for path
// constants declared elsewhere.
Catalogue readCatalogue(const std::filesystem::path& sourceDir);

}  // namespace sweep
