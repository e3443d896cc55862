/*
 * Resolves string settings by key from four layers. The first layer holding the key wins:
 * overrides set in code, then environment variables named from a prefix and the key, then a JSON
 * file flattened to dotted keys when the object is built, then defaults. Reading the file is
 * bounded in size and nesting depth. A failure is kept in fileError_ with the file layer left
 * empty, so construction does not fail. The typed readers parse the resolved string and return the
 * caller's fallback when it is missing or unparsable. Every layer change and every lookup take the
 * same mutex.
 */
#include "platform/base/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/base/text.h"

namespace platform {

namespace {
// Recurses once per level; the file was refused when deeper than kMaxSettingsDepth.
void flatten(const nlohmann::json& value, const std::string& prefix, std::map<std::string, std::string>& out) {
    // Example: {"ui":{"scale":1.5,"theme":"dark"}} gives "ui.scale" = "1.5" and "ui.theme" =
    // "dark". A literal key "ui.scale" would land on the same entry as the nested one.
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            flatten(it.value(), prefix.empty() ? it.key() : prefix + "." + it.key(), out);
        }
    } else if (value.is_string()) {
        out[prefix] = value.get<std::string>();
    } else if (value.is_boolean()) {
        // Booleans become words that flagValue reads back.
        out[prefix] = value.get<bool>() ? "true" : "false";
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
        out[prefix] = value.dump();
    } else if (value.is_number_float()) {
        out[prefix] = value.dump();  // shortest text that reads back as the same double
    } else if (!value.is_null()) {
        // Null is skipped, so such a key falls through to the defaults. Arrays are kept as their
        // compact JSON text, e.g. "[1,2]".
        out[prefix] = value.dump();
    }
}
}  // namespace

SettingsFileText readSettingsFile(const std::filesystem::path& file) {
    SettingsFileText result;
    const std::string tooLarge = "is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
    // Without O_NONBLOCK a FIFO would hold the open until a writer came; with it, fstat refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = "cannot be opened (" + std::generic_category().message(errno) + ")";
        return result;
    }
    struct stat st {};
    // A failing fstat is reported the same way as a non-regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = "is not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFileBytes) {
        result.error = tooLarge;
    } else {
        std::string text;
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is retried rather than treated as an error.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.error = "cannot be read (" + std::generic_category().message(errno) + ")";
                break;
            }
            if (n == 0) {
                result.text = std::move(text);
                break;
            }
            // A file may grow after fstat, and one the system makes up says size 0: the bound holds here.
            if (text.size() + static_cast<std::size_t>(n) > kMaxSettingsFileBytes) {
                result.error = tooLarge;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

Settings::Settings(std::string envPrefix, std::optional<std::filesystem::path> file,
                   std::map<std::string, std::string> overrides)
    : envPrefix_(std::move(envPrefix)), overrides_(std::move(overrides)) {
    if (!file) return;
    // Without text the error is recorded and file_ stays empty, so lookups fall through to the
    // defaults.
    auto read = readSettingsFile(*file);
    if (!read.text) {
        fileError_ = "settings file " + file->string() + " " + read.error;
        return;
    }
    // Values nested too deep are not kept while parsing (the parser itself does not recurse), so
    // nothing after it recurses deeper than the limit.
    bool tooDeep = false;
    // The callback returns false past the depth limit, which discards that value. Passing false
    // for exceptions makes malformed text yield a discarded value instead of throwing.
    auto parsed = nlohmann::json::parse(
        *read.text,
        [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth <= kMaxSettingsDepth) return true;
            tooDeep = true;
            return false;
        },
        false);
    // Depth is tested first, so a too-deep file gets its own message rather than the generic one.
    if (tooDeep) {
        fileError_ = "settings file " + file->string() + " nests deeper than " + std::to_string(kMaxSettingsDepth) +
                     " levels";
        return;
    }
    // A top-level array or scalar is refused; only an object gives named keys.
    if (parsed.is_discarded() || !parsed.is_object()) {
        fileError_ = "settings file " + file->string() + " is not a JSON object";
        return;
    }
    flatten(parsed, "", file_);
}

void Settings::setDefault(const std::string& key, std::string value) {
    std::lock_guard lock(mutex_);
    defaults_[key] = std::move(value);
}

// Overrides beat every other layer, the environment included.
void Settings::set(const std::string& key, std::string value) {
    std::lock_guard lock(mutex_);
    overrides_[key] = std::move(value);
}

// Removes only the override; values from the environment, file or defaults show through again.
void Settings::unset(const std::string& key) {
    std::lock_guard lock(mutex_);
    overrides_.erase(key);
}

std::string Settings::environmentName(const std::string& key) const {
    std::string name = envPrefix_;
    // Example: prefix "APP_" and key "ui.scale" give "APP_UI_SCALE". Every non-alphanumeric
    // character becomes '_', so "ui.scale" and "ui_scale" share one variable.
    for (unsigned char c : key) name += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
    return name;
}

std::optional<std::string> Settings::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (!envPrefix_.empty()) {
        // The environment is read on every call, not cached. An empty prefix turns this layer off.
        if (const char* v = std::getenv(environmentName(key).c_str())) return std::string(v);
    }
    if (auto it = file_.find(key); it != file_.end()) return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
    return std::nullopt;
}

std::string Settings::text(const std::string& key, const std::string& fallback) const {
    return get(key).value_or(fallback);
}

double Settings::number(const std::string& key, double fallback) const {
    auto v = get(key);
    if (!v) return fallback;
    char* end = nullptr;
    // strtod takes the leading number: "2.5px" gives 2.5, while "px" falls back.
    double d = std::strtod(v->c_str(), &end);
    return (end == v->c_str()) ? fallback : d;
}

std::int64_t Settings::integer(const std::string& key, std::int64_t fallback) const {
    auto v = get(key);
    if (!v) return fallback;
    char* end = nullptr;
    // Base 10 with a leading-prefix parse: "12.7" gives 12. Out-of-range text is clamped by
    // strtoll to the long long limits.
    long long n = std::strtoll(v->c_str(), &end, 10);
    return (end == v->c_str()) ? fallback : n;
}

bool Settings::flag(const std::string& key, bool fallback) const {
    auto v = get(key);
    if (!v) return fallback;
    return flagValue(*v).value_or(fallback);
}

std::optional<bool> Settings::flagValue(const std::string& text) {
    const std::string s = text::asciiLower(text);
    if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
    // Text is compared after text::asciiLower. Empty counts as false, and any other word yields
    // nullopt, which flag() turns into the fallback.
    if (s == "0" || s == "false" || s == "no" || s == "off" || s.empty()) return false;
    return std::nullopt;
}

std::vector<std::string> Settings::keys() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> all;
    // Environment variables are not listed, since they are only ever looked up by key. The set
    // removes duplicates and sorts the keys.
    for (auto* layer : {&defaults_, &file_, &overrides_}) {
        for (auto& [k, v] : *layer) all.insert(k);
    }
    return {all.begin(), all.end()};
}

}  // namespace platform
