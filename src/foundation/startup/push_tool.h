#pragma once
// Class operations over the push client. Only showLocalNotificationAtFront is used; the others are
// kept for callers that set push up themselves.
#include <cstdint>
#include <functional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/application.h"

class PushTool {
public:
    // Presents the notification while the app is in the foreground, with no identifier key.
    static void showLocalNotificationAtFront(const platform::ui::LocalNotification& notification);
    // Registers for badge, sound and alert (on system 8 or later) with no categories, then sets the
    // client up with the options, the push key, no channel and the configured environment.
    static void setupWithOptions(const nlohmann::ordered_json& launchOptions);
    static void registerDeviceToken(const std::vector<std::uint8_t>& token);
    // Hands the payload over, then reports new data to the completion, if any.
    static void handleRemoteNotification(const nlohmann::ordered_json& payload,
                                         const std::function<void(platform::ui::FetchResult)>& completion);
};
