/*
 * Puts the services' setting defaults and log masks in place once per environment, then reads the
 * services mode and the application keys on top of them. Both readers call registerServiceSettings
 * first, so either one may be the first call on a fresh environment and still see the defaults and
 * masks.
 */
#include "platform/services/services_mode.h"

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/services/device_info.h"
#include "platform/services/map_kit_simulated.h"

namespace platform::services {

namespace {
// Placeholders in the keys' own shapes (24 and 16 hex digits); real keys come from the settings file
// or the environment.
constexpr const char* kPlaceholderPushKey = "a0a0a0a0a0a0a0a0a0a0a0a0";
constexpr const char* kPlaceholderAnalyticsKey = "b0b0b0b0b0b0b0b0b0b0b0b0";
constexpr const char* kPlaceholderHotPatchKey = "c0c0c0c0c0c0c0c0";
}  // namespace

void registerServiceSettings(Environment& env) {
    // Only the call for which env.once answers true goes on, so later calls for the same
    // environment return here without setting defaults or adding masks again.
    if (!env.once("platform.services.settings")) return;
    auto& settings = env.settings();
    settings.setDefault(kServicesModeSetting, "simulated");
    settings.setDefault(kDeviceSystemVersionSetting, kDefaultSystemVersion);
    settings.setDefault(kDeviceFoundationVersionSetting, kDefaultFoundationVersion);
    settings.setDefault(kDeviceMachineSetting, kDefaultMachine);
    settings.setDefault(kDeviceScreenSetting, kDefaultScreen);
    settings.setDefault(kDeviceCameraSetting, "true");
    settings.setDefault(kMapFixtureSetting, kDefaultMapFixture);
    settings.setDefault(kMapAuthorizationSetting, "4");
    settings.setDefault(kMapServicesEnabledSetting, "true");
    settings.setDefault(kPushAppKeySetting, kPlaceholderPushKey);
    settings.setDefault(kAnalyticsAppKeySetting, kPlaceholderAnalyticsKey);
    settings.setDefault(kHotPatchAppKeySetting, kPlaceholderHotPatchKey);
    auto& log = env.log();
    // These masks go by field name; the loop below adds masks by value.
    log.addSecretKey("appKey");
    log.addSecretKey("registrationId");
    // Reads each key's current text, which is the placeholder unless the settings give another
    // value, so the key that is in force at registration is masked.
    for (const char* key : {kPushAppKeySetting, kAnalyticsAppKeySetting, kHotPatchAppKeySetting}) {
        log.addSecretValue(settings.text(key));
    }
}

ServicesMode servicesMode(Environment& env) {
    registerServiceSettings(env);
    std::string mode = env.settings().text(kServicesModeSetting, "simulated");
    if (mode == "scriptable") return ServicesMode::Scriptable;
    // Any text other than the two known modes is read as simulated and logged only the first time
    // for this environment. For example, "Scriptable" differs in case, so it counts as unknown.
    if (mode != "simulated" && env.once("platform.services.mode.unknown")) {
        env.log().line("services.mode: unknown mode \"" + mode + "\", using simulated");
    }
    return ServicesMode::Simulated;
}

std::string serviceAppKey(Environment& env, const char* setting) {
    registerServiceSettings(env);
    std::string value = env.settings().text(setting);
    // Registered at every read, so a key changed in the settings is masked too.
    env.log().addSecretValue(value);
    return value;
}

}  // namespace platform::services
