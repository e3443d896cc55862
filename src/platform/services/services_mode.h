#pragma once
// Which implementation of the outside facilities the environment hands out, and the settings the
// services own. `services.mode` is "simulated" (the default: sandbox and the interactive run) or
// "scriptable" (tests that drive every answer themselves); tests may also install a component directly.
#include <string>

namespace platform {
class Environment;
}

namespace platform::services {

inline constexpr const char* kServicesModeSetting = "services.mode";

// Application keys of the outside clients. Placeholders by default; never printed or logged.
inline constexpr const char* kPushAppKeySetting = "push.appKey";
inline constexpr const char* kAnalyticsAppKeySetting = "analytics.appKey";
inline constexpr const char* kHotPatchAppKeySetting = "hotpatch.appKey";

enum class ServicesMode { Simulated, Scriptable };

// Registers the services' setting defaults and the masks of their keys, once per environment.
void registerServiceSettings(Environment& env);

// The configured mode; an unknown value is logged and read as simulated.
ServicesMode servicesMode(Environment& env);

// An application key from its setting, registered with the log's masking before it is handed out.
std::string serviceAppKey(Environment& env, const char* setting);

}  // namespace platform::services
