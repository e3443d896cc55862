#pragma once
// Settings the launch reads beyond the app configuration. The three application keys are the
// services' own settings (platform/services/services_mode.h), masked and never logged.
namespace platform {
class Environment;
}

namespace foundation {

// Whether push runs against the production service; false unless set.
inline constexpr const char* kPushProductionSetting = "pushProduction";

bool pushProduction(platform::Environment& env);

}  // namespace foundation
