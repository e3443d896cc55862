/*
 * Subscribes to each given notification name and appends every delivered notification to one list
 * under a mutex, so posts from any thread are kept in the order they arrived. The read methods
 * copy, count or clear that list under the same lock.
 */
#include "support/recorders.h"

#include "platform/base/environment.h"

namespace testsupport {

NotificationRecorder::NotificationRecorder(std::vector<std::string> names)
    : NotificationRecorder(platform::notifications(), std::move(names)) {}

NotificationRecorder::NotificationRecorder(platform::NotificationCenter& center, std::vector<std::string> names) {
    for (auto& name : names) {
        // The observer captures this, so the recorder must stay at one address while observed;
        // copying is deleted for that reason.
        tokens_.push_back(center.addObserver(name, [this](const platform::Notification& note) {
            std::lock_guard lock(mutex_);
            recorded_.push_back(note);
        }));
    }
}

std::vector<std::string> NotificationRecorder::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& note : recorded_) out.push_back(note.name);
    return out;
}

std::vector<platform::Notification> NotificationRecorder::notifications() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

std::size_t NotificationRecorder::count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // A linear scan over all records; a name never posted gives 0.
    for (auto& note : recorded_) n += note.name == name ? 1 : 0;
    return n;
}

std::size_t NotificationRecorder::size() const {
    std::lock_guard lock(mutex_);
    return recorded_.size();
}

void NotificationRecorder::clear() {
    std::lock_guard lock(mutex_);
    recorded_.clear();
}

}  // namespace testsupport
