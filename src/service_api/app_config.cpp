#include "service_api/app_config.h"

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/data/bundle.h"

namespace foundation {

namespace {
// Placeholders of ours: the reserved ".invalid" domain never resolves, and the secret has the form
// the peer expects. Real values come from the settings file or the environment.
constexpr const char* kDefaultServiceHost = "https://service.merchant.invalid";
constexpr const char* kDefaultWholesaleHost = "https://wholesale.merchant.invalid";
constexpr const char* kDefaultImageHost = "https://image.merchant.invalid";
constexpr const char* kDefaultH5Host = "https://h5.merchant.invalid";
constexpr const char* kDefaultHeaderSecret = "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A";
// The peer checks the pay-password encoding against this salt, so the value stays as shipped.
constexpr const char* kDefaultPayPasswordSalt = "qorbentalia_7391";
}  // namespace

std::shared_ptr<AppConfig> AppConfig::create(platform::Environment& env) { return std::make_shared<AppConfig>(env); }

AppConfig::AppConfig(platform::Environment& env) : env_(env) {
    auto& settings = env.settings();
    settings.setDefault(kServiceHostSetting, kDefaultServiceHost);
    settings.setDefault(kWholesaleHostSetting, kDefaultWholesaleHost);
    settings.setDefault(kImageHostSetting, kDefaultImageHost);
    settings.setDefault(kH5HostSetting, kDefaultH5Host);
    settings.setDefault(kHeaderSecretSetting, kDefaultHeaderSecret);
    settings.setDefault(kPayPasswordSaltSetting, kDefaultPayPasswordSalt);
    headerSecret();
    payPasswordSalt();
    auto& log = env.log();
    log.addSecretKey("sessionId");
    log.addSecretKey("pw");
}

std::string AppConfig::host(const char* key) const {
    std::string value = env_.settings().text(key);
    while (!value.empty() && value.back() == '/') value.pop_back();
    return value;
}

std::string AppConfig::serviceHost() const { return host(kServiceHostSetting); }
std::string AppConfig::wholesaleHost() const { return host(kWholesaleHostSetting); }
std::string AppConfig::imageHost() const { return host(kImageHostSetting); }
std::string AppConfig::h5Host() const { return host(kH5HostSetting); }
// Registered at every read, so a value changed in the settings is masked too.
std::string AppConfig::headerSecret() const {
    std::string value = env_.settings().text(kHeaderSecretSetting);
    env_.log().addSecretValue(value);
    return value;
}

std::string AppConfig::payPasswordSalt() const {
    std::string value = env_.settings().text(kPayPasswordSaltSetting);
    env_.log().addSecretValue(value);
    return value;
}

std::string AppConfig::appVersion() const {
    if (auto v = env_.settings().get(kVersionSetting); v && !v->empty()) return *v;
    return env_.get<platform::Bundle>().version();
}

AppConfig& config() { return platform::env().get<AppConfig>(); }

}  // namespace foundation
