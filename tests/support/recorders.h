#pragma once
// Records notifications posted under chosen names, in posting order, from any thread.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/notifications.h"

namespace testsupport {

class NotificationRecorder {
public:
    // Observes the names on the current environment's notification centre.
    explicit NotificationRecorder(std::vector<std::string> names);
    NotificationRecorder(platform::NotificationCenter& center, std::vector<std::string> names);
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    // Names of the recorded notifications, in the order they were posted.
    std::vector<std::string> names() const;
    std::vector<platform::Notification> notifications() const;
    std::size_t count(const std::string& name) const;
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<platform::Notification> recorded_;
    std::vector<platform::ObserverToken> tokens_;
};

}  // namespace testsupport
