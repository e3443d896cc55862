#pragma once
// The app bundle: the resources folder and its Info.plist. Resources are found by full name
// ("default.gif") or by name and type; images by name, trying "<name>.png", "<name>@2x.png",
// "<name>@3x.png" and "<name>.jpg" and taking the scale from the suffix. A missing resource gives
// nothing, silently.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/json.h"

namespace platform {

class Environment;

// An image resource's encoded bytes; decoding is the media layer's business.
struct BundleImage {
    std::vector<std::uint8_t> bytes;
    double scale = 1.0;
    std::filesystem::path path;
};

class Bundle {
public:
    static constexpr const char* kVersionKey = "CFBundleShortVersionString";
    static constexpr const char* kBuildKey = "CFBundleVersion";
    static constexpr const char* kNameKey = "CFBundleName";

    static std::shared_ptr<Bundle> create(Environment& env);
    explicit Bundle(std::filesystem::path resourcesDir);
    ~Bundle();

    const std::filesystem::path& resourcesDir() const { return dir_; }

    // Info.plist as read (an empty object when it is missing or unreadable).
    Json info() const;
    // A text of Info.plist.
    std::optional<std::string> infoText(std::string_view key) const;
    std::string version() const;      // CFBundleShortVersionString, or ""
    std::string buildNumber() const;  // CFBundleVersion, or ""
    std::string name() const;         // CFBundleName, or ""
    // Replaces the version Info.plist gives (tests of version-dependent behaviour).
    void overrideVersion(std::string version);

    // The path of an existing resource. `type` is the extension without its dot; empty when the
    // name is a full file name. Names may name a sub-folder ("forms/shop.plist") but never leave
    // the resources folder.
    std::optional<std::filesystem::path> pathFor(std::string_view name, std::string_view type = {}) const;
    std::optional<std::vector<std::uint8_t>> resource(std::string_view name, std::string_view type = {}) const;
    std::optional<BundleImage> image(std::string_view name) const;

private:
    std::filesystem::path dir_;
    mutable std::mutex mutex_;
    std::unique_ptr<Json> info_;
};

// The current environment's bundle.
Bundle& bundle();

}  // namespace platform
