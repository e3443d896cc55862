#pragma once
// The services' names in the environment's ordered call log (platform/base/call_log.h): what the app
// asks the outside clients at launch and the application's registration for remote notifications.
// LaunchLog is that same log, so the services' calls, the window, reachability and HTTP entries
// read back as one order.
#include "platform/base/call_log.h"

namespace platform::services {

inline constexpr const char* kLaunchHotPatch = "hotpatch";
inline constexpr const char* kLaunchAnalytics = "analytics";
inline constexpr const char* kLaunchPush = "push";
inline constexpr const char* kLaunchApplication = "application";

using LaunchEntry = platform::CallEntry;
using LaunchLog = platform::CallLog;

}  // namespace platform::services
