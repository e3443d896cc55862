#pragma once
// Notifications of a name as a signal: each subscription observes the current environment's notification
// centre until it is disposed (or the environment goes away). Values arrive on the posting thread.
#include <string>

#include "platform/base/notifications.h"
#include "platform/reactive/signal.h"

namespace platform {

Signal<Notification> signalForNotification(const std::string& name, const void* sender = nullptr);

}  // namespace platform
