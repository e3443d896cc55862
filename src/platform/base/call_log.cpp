/*
 * Keeps a mutex-guarded deque of the latest call entries and hands copies out, so readers never
 * iterate while another thread records.
 */
#include "platform/base/call_log.h"

#include "platform/base/environment.h"

namespace platform {

std::string CallEntry::text() const { return client + "." + call + "(" + detail + ")"; }

std::shared_ptr<CallLog> CallLog::create(Environment&) { return std::make_shared<CallLog>(); }

void CallLog::record(std::string client, std::string call, std::string detail) {
    CallEntry entry{std::move(client), std::move(call), std::move(detail)};
    std::shared_ptr<const Listener> listener;
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
        // Once 1000 entries are held, each new one pushes out the oldest, so the log never exceeds
        // kKeptEntries.
        if (entries_.size() > kKeptEntries) entries_.pop_front();
        // The listener pointer is copied under the lock and called after the lock is released. A
        // listener that records again does not deadlock, and a concurrent setListener does not
        // destroy the function while it runs.
        listener = listener_;
    }
    // An empty std::function is skipped rather than called.
    if (listener && *listener) (*listener)(entry);
}

std::vector<CallEntry> CallLog::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

std::vector<std::string> CallLog::lines() const {
    std::vector<std::string> out;
    for (auto& e : entries()) out.push_back(e.text());
    return out;
}

void CallLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void CallLog::setListener(Listener listener) {
    // The shared copy is made before locking, so only the pointer swap happens under the mutex.
    auto shared = std::make_shared<const Listener>(std::move(listener));
    std::lock_guard lock(mutex_);
    listener_ = std::move(shared);
}

}  // namespace platform
