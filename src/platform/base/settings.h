#pragma once
// Layered settings: owner defaults, then a JSON file, then prefixed environment variables, then
// explicit overrides (tests, command line). Values are never printed; describe() lists keys only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Deepest nesting a settings file may have: the JSON parser's own limit (kMaxJsonDepth).
inline constexpr int kMaxSettingsDepth = 256;
// Largest settings file read: far above any real one, small enough that a runaway file (a device, a
// file still growing, megabytes of spaces) is refused at once rather than read for minutes.
inline constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;

// A settings file's text, read without blocking and within kMaxSettingsFileBytes: a FIFO, a device, a
// folder or a larger file is refused. The reason instead, which names the file and never its text.
struct SettingsFileText {
    std::optional<std::string> text;
    std::string error;
};
SettingsFileText readSettingsFile(const std::filesystem::path& file);

class Settings {
public:
    // envPrefix: "APP_" makes "http.idleTimeout" readable from APP_HTTP_IDLETIMEOUT.
    Settings(std::string envPrefix, std::optional<std::filesystem::path> file,
             std::map<std::string, std::string> overrides);

    // The owner's compiled-in default for a key; the lowest layer.
    void setDefault(const std::string& key, std::string value);
    // The highest layer.
    void set(const std::string& key, std::string value);
    void unset(const std::string& key);

    std::optional<std::string> get(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback = "") const;
    double number(const std::string& key, double fallback) const;
    std::int64_t integer(const std::string& key, std::int64_t fallback) const;
    bool flag(const std::string& key, bool fallback) const;
    // A flag's text as flag() reads it (1/true/yes/on, 0/false/no/off or empty, any case); absent for
    // anything else.
    static std::optional<bool> flagValue(const std::string& text);

    // Why the settings file could not be used, if it could not.
    const std::optional<std::string>& fileError() const { return fileError_; }
    std::vector<std::string> keys() const;
    std::string environmentName(const std::string& key) const;

private:
    std::string envPrefix_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> file_;
    std::map<std::string, std::string> overrides_;
    std::optional<std::string> fileError_;
};

}  // namespace platform
