/*
 * Finds and reads files in the app's resources folder and holds its Info.plist as JSON. The
 * constructor reads Info.plist once, falling back to an empty object, and the Info accessors read
 * or change that object under a mutex. Resource lookups build a relative name, refuse any that
 * could leave the folder, require a regular file and read it through a FileFolder with a 64 MiB
 * limit. image tries a list of candidate file names in order and returns the first one that exists
 * and reads.
 */
#include "platform/data/bundle.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/files.h"
#include "platform/data/plist.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kResourceCap = 64u * 1024u * 1024u;

bool isRegularFile(const fs::path& p) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as one.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A relative path inside the folder: no absolute names, no "..", no empty components.
bool isSafeRelative(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    // Runs while start <= size so a trailing slash leaves a final empty part: "a//b", "a/" and
    // "../x" are all refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    // An embedded NUL is refused as well, since the name is later passed to the system as a C
    // string.
    return name.find('\0') == std::string_view::npos;
}

std::optional<std::vector<std::uint8_t>> readWhole(const fs::path& path) {
    // Reads through a folder rooted at the file's own directory; any failed read gives nothing.
    FileFolder folder(path.parent_path());
    auto read = folder.read(path.filename().string(), kResourceCap);
    if (!read) return std::nullopt;
    return std::move(*read.bytes);
}

}  // namespace

std::shared_ptr<Bundle> Bundle::create(Environment& env) {
    auto made = std::make_shared<Bundle>(env.resourcesDir());
    // An empty Info is logged once, when the bundle is created.
    if (made->info().empty()) env.log().line("bundle: no readable Info.plist in " + env.resourcesDir().string());
    return made;
}

Bundle::Bundle(fs::path resourcesDir) : dir_(std::move(resourcesDir)) {
    auto read = readPropertyList(dir_ / "Info.plist");
    // A plist whose top level is not a dictionary is treated like a missing one.
    info_ = std::make_unique<Json>(read.value && read.value->is_object() ? std::move(*read.value) : Json::object());
}

Bundle::~Bundle() = default;

Json Bundle::info() const {
    // Returns a copy, so callers never hold a reference into info_ while overrideVersion changes
    // it.
    std::lock_guard lock(mutex_);
    return *info_;
}

std::optional<std::string> Bundle::infoText(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return json::text(*info_, key);
}

// An absent text gives the empty string.
std::string Bundle::version() const { return infoText(kVersionKey).value_or(""); }
std::string Bundle::buildNumber() const { return infoText(kBuildKey).value_or(""); }
std::string Bundle::name() const { return infoText(kNameKey).value_or(""); }

void Bundle::overrideVersion(std::string version) {
    std::lock_guard lock(mutex_);
    (*info_)[kVersionKey] = std::move(version);
}

std::optional<fs::path> Bundle::pathFor(std::string_view name, std::string_view type) const {
    std::string full(name);
    if (!type.empty()) {
        // A leading dot is dropped, so "png" and ".png" both give "name.png".
        if (type.front() == '.') type.remove_prefix(1);
        full += ".";
        full += type;
    }
    // Checked after joining, so the type cannot add a parent or absolute part either.
    if (!isSafeRelative(full)) return std::nullopt;
    fs::path path = dir_ / full;
    if (!isRegularFile(path)) return std::nullopt;
    return path;
}

std::optional<std::vector<std::uint8_t>> Bundle::resource(std::string_view name, std::string_view type) const {
    auto path = pathFor(name, type);
    if (!path) return std::nullopt;
    return readWhole(*path);
}

std::optional<BundleImage> Bundle::image(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    struct Candidate {
        std::string file;
        double scale;
    };
    std::vector<Candidate> candidates;
    std::string base(name);
    auto slash = base.rfind('/');
    auto dot = base.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        // A full file name: its "@2x"/"@3x" says the scale.
        std::string stem = base.substr(0, dot);
        double scale = 1.0;
        // The size test demands at least one character before the suffix, so "@2x.png" alone keeps
        // scale 1.
        if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) scale = 2.0;
        if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) scale = 3.0;
        candidates.push_back({base, scale});
    }
    // The suffixed names are tried even after a full name, so "a.png" also tries "a.png.png" and
    // the rest.
    candidates.push_back({base + ".png", 1.0});
    candidates.push_back({base + "@2x.png", 2.0});
    candidates.push_back({base + "@3x.png", 3.0});
    candidates.push_back({base + ".jpg", 1.0});
    // The first candidate that exists and reads wins, so a plain .png is preferred over @2x and
    // @3x.
    for (const auto& c : candidates) {
        auto path = pathFor(c.file);
        if (!path) continue;
        auto bytes = readWhole(*path);
        if (!bytes) continue;
        return BundleImage{std::move(*bytes), c.scale, *path};
    }
    return std::nullopt;
}

Bundle& bundle() { return env().get<Bundle>(); }

}  // namespace platform
