#pragma once
// One ordered record of the calls that make up a launch, whichever layer makes them: the outside
// clients (hot-patch, analytics, push), the application's registration, the window becoming key and
// visible, the reachability notifier starting and each HTTP request sent. Entries carry call names,
// plain flags and addresses without their query, never a key, token, alias, registration id, header
// or body. Any thread may record; a listener (the executable's console mirror) hears each entry.
// Only the most recent entries are kept, so a long run does not grow without bound.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class Environment;

inline constexpr const char* kCallLogWindow = "window";
inline constexpr const char* kCallLogReachability = "reachability";
inline constexpr const char* kCallLogHttp = "http";

struct CallEntry {
    std::string client;  // e.g. "push", "window", "http"
    std::string call;    // e.g. "start", "makeKeyAndVisible", "send"
    std::string detail;  // e.g. "types=7", "POST http://127.0.0.1:8080/a"; may be empty
    // "push.setup(production=no)"
    std::string text() const;
};

class CallLog {
public:
    using Listener = std::function<void(const CallEntry& entry)>;
    // How many of the latest entries are kept: a launch and far more than any test looks at.
    static constexpr std::size_t kKeptEntries = 1000;

    static std::shared_ptr<CallLog> create(Environment& env);

    void record(std::string client, std::string call, std::string detail = {});
    // A copy of the kept entries, oldest first: entries may be added from other threads.
    std::vector<CallEntry> entries() const;
    // Every entry's text(), in order.
    std::vector<std::string> lines() const;
    void clear();
    // Runs on the recording thread, outside the log's lock.
    void setListener(Listener listener);

private:
    mutable std::mutex mutex_;
    std::deque<CallEntry> entries_;
    std::shared_ptr<const Listener> listener_;
};

}  // namespace platform
