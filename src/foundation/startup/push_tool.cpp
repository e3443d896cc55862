/*
 * Forwards push work to the environment's PushClient through static calls. setupWithOptions
 * registers badge, sound and alert only when the device reports system 8.0 or later. It then
 * always sets the client up with the launch options, the push app key and the production flag from
 * the launch settings. The other calls pass a notification, token or payload straight to the
 * client.
 */
#include "foundation/startup/push_tool.h"

#include <nlohmann/json.hpp>

#include "foundation/startup/launch_settings.h"
#include "platform/base/environment.h"
#include "platform/services/device_info.h"
#include "platform/services/push_client.h"
#include "platform/services/services_mode.h"

using platform::services::PushClient;

void PushTool::showLocalNotificationAtFront(const platform::ui::LocalNotification& notification) {
    platform::env().get<PushClient>().showInForeground(notification, std::nullopt);
}

void PushTool::setupWithOptions(const nlohmann::ordered_json& launchOptions) {
    auto& environment = platform::env();
    auto& push = environment.get<PushClient>();
    // On an older system, registration is skipped but setup below still runs.
    if (environment.get<platform::services::DeviceInfo>().systemVersionNumber() >= 8.0) {
        using namespace platform::services::PushTypes;
        push.registerForNotifications(Badge | Sound | Alert, {});
    }
    push.setup(launchOptions,
               platform::services::serviceAppKey(environment, platform::services::kPushAppKeySetting),
               std::nullopt, foundation::pushProduction(environment));
}

void PushTool::registerDeviceToken(const std::vector<std::uint8_t>& token) {
    platform::env().get<PushClient>().takeDeviceToken(token);
}

void PushTool::handleRemoteNotification(const nlohmann::ordered_json& payload,
                                        const std::function<void(platform::ui::FetchResult)>& completion) {
    platform::env().get<PushClient>().receiveRemoteNotification(payload);
    // The payload's content never changes the result: a completion, when given, always hears
    // NewData.
    if (completion) completion(platform::ui::FetchResult::NewData);
}
