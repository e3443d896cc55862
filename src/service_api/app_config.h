#pragma once
// The app's configuration over the platform settings: compiled-in defaults, then the settings file,
// then environment variables. Secrets are registered with the log's masking and never printed.
#include <memory>
#include <string>

namespace platform {
class Environment;
}

namespace foundation {

// Part of what the peer speaks, not a setting.
inline constexpr const char* kAppKey = "apple";

inline constexpr const char* kServiceHostSetting = "serviceHost";
inline constexpr const char* kWholesaleHostSetting = "wholesaleHost";
inline constexpr const char* kImageHostSetting = "imageHost";
inline constexpr const char* kH5HostSetting = "h5Host";
inline constexpr const char* kHeaderSecretSetting = "headerSecret";
inline constexpr const char* kPayPasswordSaltSetting = "payPasswordSalt";
inline constexpr const char* kVersionSetting = "version";

class AppConfig {
public:
    // Environment component: registers the defaults and the secret masks once per environment.
    static std::shared_ptr<AppConfig> create(platform::Environment& env);
    explicit AppConfig(platform::Environment& env);

    // Base addresses: scheme, host, optional port, no trailing "/".
    std::string serviceHost() const;
    std::string wholesaleHost() const;
    std::string imageHost() const;
    std::string h5Host() const;
    std::string headerSecret() const;
    std::string payPasswordSalt() const;
    // The "version" setting when set, else the bundle's "CFBundleShortVersionString".
    std::string appVersion() const;

private:
    std::string host(const char* key) const;
    platform::Environment& env_;
};

// The current environment's configuration.
AppConfig& config();

}  // namespace foundation
