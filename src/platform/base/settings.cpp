#include "platform/base/settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/text.h"

namespace platform {

namespace {
// Recurses once per level; the file was refused when deeper than kMaxSettingsDepth.
void flatten(const nlohmann::json& value, const std::string& prefix, std::map<std::string, std::string>& out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            flatten(it.value(), prefix.empty() ? it.key() : prefix + "." + it.key(), out);
        }
    } else if (value.is_string()) {
        out[prefix] = value.get<std::string>();
    } else if (value.is_boolean()) {
        out[prefix] = value.get<bool>() ? "true" : "false";
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
        out[prefix] = value.dump();
    } else if (value.is_number_float()) {
        out[prefix] = value.dump();  // shortest text that reads back as the same double
    } else if (!value.is_null()) {
        out[prefix] = value.dump();
    }
}
}  // namespace

Settings::Settings(std::string envPrefix, std::optional<std::filesystem::path> file,
                   std::map<std::string, std::string> overrides)
    : envPrefix_(std::move(envPrefix)), overrides_(std::move(overrides)) {
    if (!file) return;
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        fileError_ = "cannot open settings file " + file->string();
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Values nested too deep are not kept while parsing (the parser itself does not recurse), so
    // nothing after it recurses deeper than the limit.
    bool tooDeep = false;
    auto parsed = nlohmann::json::parse(
        buffer.str(),
        [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth <= kMaxSettingsDepth) return true;
            tooDeep = true;
            return false;
        },
        false);
    if (tooDeep) {
        fileError_ = "settings file " + file->string() + " nests deeper than " + std::to_string(kMaxSettingsDepth) +
                     " levels";
        return;
    }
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

void Settings::set(const std::string& key, std::string value) {
    std::lock_guard lock(mutex_);
    overrides_[key] = std::move(value);
}

void Settings::unset(const std::string& key) {
    std::lock_guard lock(mutex_);
    overrides_.erase(key);
}

std::string Settings::environmentName(const std::string& key) const {
    std::string name = envPrefix_;
    for (unsigned char c : key) name += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
    return name;
}

std::optional<std::string> Settings::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (!envPrefix_.empty()) {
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
    double d = std::strtod(v->c_str(), &end);
    return (end == v->c_str()) ? fallback : d;
}

std::int64_t Settings::integer(const std::string& key, std::int64_t fallback) const {
    auto v = get(key);
    if (!v) return fallback;
    char* end = nullptr;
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
    if (s == "0" || s == "false" || s == "no" || s == "off" || s.empty()) return false;
    return std::nullopt;
}

std::vector<std::string> Settings::keys() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> all;
    for (auto* layer : {&defaults_, &file_, &overrides_}) {
        for (auto& [k, v] : *layer) all.insert(k);
    }
    return {all.begin(), all.end()};
}

}  // namespace platform
