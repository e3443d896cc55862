/*
 * Reads the push-environment flag from the environment's settings, with false when it is unset.
 */
#include "foundation/startup/launch_settings.h"

#include "platform/base/environment.h"
#include "platform/base/settings.h"

namespace foundation {

bool pushProduction(platform::Environment& env) { return env.settings().flag(kPushProductionSetting, false); }

}  // namespace foundation
