#pragma once
// One ordered record of what the app asks the outside clients at launch (hot-patch, analytics,
// push) and of the application's registration for remote notifications, so the order of a launch
// can be read back as a whole. Entries carry call names and plain flags, never a key, token, alias,
// registration id or payload.
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Environment;
}

namespace platform::services {

inline constexpr const char* kLaunchHotPatch = "hotpatch";
inline constexpr const char* kLaunchAnalytics = "analytics";
inline constexpr const char* kLaunchPush = "push";
inline constexpr const char* kLaunchApplication = "application";

struct LaunchEntry {
    std::string client;  // one of the kLaunch... names
    std::string call;    // e.g. "start", "registerForNotifications"
    std::string detail;  // e.g. "types=7", "production=no"; may be empty
    // "push.setup(production=no)"
    std::string text() const;
};

class LaunchLog {
public:
    static std::shared_ptr<LaunchLog> create(Environment& env);

    void record(std::string client, std::string call, std::string detail = {});
    const std::vector<LaunchEntry>& entries() const { return entries_; }
    // Every entry's text(), in order.
    std::vector<std::string> lines() const;
    void clear() { entries_.clear(); }

private:
    std::vector<LaunchEntry> entries_;
};

}  // namespace platform::services
