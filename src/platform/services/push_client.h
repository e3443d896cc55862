#pragma once
// The push-notification service client: registration for notification types (forwarded to the
// application), set-up, the device token, remote notifications, the alias with its tag set, the
// registration id, local notifications and their presentation in the foreground. Connection events
// are posted to the notification centre under the six names below, whoever listens.
//
// Nothing here logs a key, device token, alias, registration id or payload; the key and the token
// are registered with the log's masking, so the app's own console lines cannot show them either.
// Completions and deliveries to the application run on the main queue on a later turn.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/application.h"

namespace platform {
class Environment;
}

namespace platform::services {

// Notification types, a bit set.
namespace PushTypes {
inline constexpr unsigned Badge = 1;
inline constexpr unsigned Sound = 2;
inline constexpr unsigned Alert = 4;
}  // namespace PushTypes

// Connection notifications.
inline constexpr const char* kPushDidSetupNotification = "PushConnectionDidSetup";
inline constexpr const char* kPushDidCloseNotification = "PushConnectionDidClose";
// User info: {"registrationId": <id>}.
inline constexpr const char* kPushDidRegisterNotification = "PushConnectionDidRegister";
inline constexpr const char* kPushDidLoginNotification = "PushConnectionDidLogin";
// User info: the message as the service sent it.
inline constexpr const char* kPushDidReceiveMessageNotification = "PushConnectionDidReceiveMessage";
// User info: {"error": <text>}.
inline constexpr const char* kPushServiceErrorNotification = "PushServiceError";
inline constexpr const char* kPushRegistrationIdKey = "registrationId";

class PushClient {
public:
    using AliasCompletion =
        std::function<void(int code, const std::vector<std::string>& tags, const std::string& alias)>;

    // By `services.mode`: the simulated client, or the scriptable one.
    static std::shared_ptr<PushClient> create(Environment& env);
    virtual ~PushClient() = default;

    // Types: PushTypes bits. Forwards the registration to the application.
    virtual void registerForNotifications(unsigned types, const std::vector<std::string>& categories) = 0;
    // channel: none when the app names none. The production flag is kept as passed.
    virtual void setup(const nlohmann::ordered_json& launchOptions, const std::string& appKey,
                       const std::optional<std::string>& channel, bool production) = 0;
    virtual void takeDeviceToken(const std::vector<std::uint8_t>& token) = 0;
    virtual void receiveRemoteNotification(const nlohmann::ordered_json& payload) = 0;
    // Binds the device to an alias (empty clears it) and a tag set; the completion runs on main, later.
    virtual void bindAlias(const std::string& alias, const std::vector<std::string>& tags,
                           AliasCompletion completion) = 0;
    virtual std::optional<std::string> currentAlias() const = 0;
    // Empty until the service has registered the device.
    virtual std::string registrationId() const = 0;
    // Delivered to the application delegate at its fire date (absent or past: on the next turn).
    virtual void scheduleLocalNotification(const ui::LocalNotification& notification) = 0;
    // Presents a notification while the app is in the foreground.
    virtual void showInForeground(const ui::LocalNotification& notification,
                                  const std::optional<std::string>& identifierKey) = 0;
};

// What both implementations share: the ordered call log and everything the app handed over.
class RecordingPushClient : public PushClient, public std::enable_shared_from_this<RecordingPushClient> {
public:
    struct AliasCall {
        std::string alias;
        std::vector<std::string> tags;
    };
    struct SetupRecord {
        bool hadLaunchOptions = false;
        std::optional<std::string> channel;
        bool production = false;
    };
    struct ShownNotification {
        ui::LocalNotification notification;
        std::optional<std::string> identifierKey;
    };

    explicit RecordingPushClient(Environment& env);

    void registerForNotifications(unsigned types, const std::vector<std::string>& categories) override;
    void setup(const nlohmann::ordered_json& launchOptions, const std::string& appKey,
               const std::optional<std::string>& channel, bool production) override;
    void takeDeviceToken(const std::vector<std::uint8_t>& token) override;
    void receiveRemoteNotification(const nlohmann::ordered_json& payload) override;
    void bindAlias(const std::string& alias, const std::vector<std::string>& tags,
                   AliasCompletion completion) override;
    std::optional<std::string> currentAlias() const override { return alias_; }
    std::string registrationId() const override { return registrationId_; }
    void scheduleLocalNotification(const ui::LocalNotification& notification) override;
    void showInForeground(const ui::LocalNotification& notification,
                          const std::optional<std::string>& identifierKey) override;

    // ---- Inspection -----------------------------------------------------------------------------
    // "registerForNotifications(types=7, categories=0)", "setup(launchOptions=yes, channel=none,
    // production=no)", "takeDeviceToken", "bindAlias(tags=0)", ...: names and flags only.
    const std::vector<std::string>& calls() const { return calls_; }
    unsigned registeredTypes() const { return types_; }
    const std::vector<SetupRecord>& setups() const { return setups_; }
    const std::vector<AliasCall>& aliasCalls() const { return aliasCalls_; }
    const std::optional<std::vector<std::uint8_t>>& deviceToken() const { return token_; }
    const std::vector<std::shared_ptr<const nlohmann::ordered_json>>& receivedNotifications() const {
        return received_;
    }
    const std::vector<ui::LocalNotification>& scheduledNotifications() const { return scheduled_; }
    const std::vector<ShownNotification>& shownInForeground() const { return shown_; }
    // Renderer lines of the notifications shown at the front, oldest first.
    std::vector<std::string> describeShown() const;

protected:
    // After the application was asked to register.
    virtual void applicationRegistered() {}
    virtual void didSetup() {}
    virtual int aliasAnswerCode() const { return 0; }
    // The notification was recorded in scheduledNotifications().
    virtual void localNotificationScheduled(const ui::LocalNotification& /*notification*/) {}

    void setRegistrationId(std::string id);
    // Posts a connection notification now, with this client as sender.
    void postConnectionEvent(const std::string& name, const nlohmann::ordered_json* userInfo = nullptr);
    // Hands a token to the application delegate now, masking it in the log first.
    void deliverTokenToApplication(const std::vector<std::uint8_t>& token);
    void maskToken(const std::vector<std::uint8_t>& token);
    void record(std::string call) { calls_.push_back(std::move(call)); }

    Environment& env_;
    std::vector<ui::LocalNotification> scheduled_;

private:
    std::vector<std::string> calls_;
    unsigned types_ = 0;
    std::vector<SetupRecord> setups_;
    std::vector<AliasCall> aliasCalls_;
    std::optional<std::string> alias_;
    std::string registrationId_;
    std::optional<std::vector<std::uint8_t>> token_;
    std::vector<std::shared_ptr<const nlohmann::ordered_json>> received_;
    std::vector<ShownNotification> shown_;
};

// The simulated service: a fixed 32-byte token reaches the application delegate on the turn after it
// registers; after setup the connection comes up (set up, registered with a registration id, logged
// in, each on a later turn); alias bindings answer 0; local notifications fire on the clock.
class SimulatedPushClient : public RecordingPushClient {
public:
    static constexpr const char* kRegistrationId = "1a1a2b2b3c3c4d4d5e5";
    static std::vector<std::uint8_t> simulatedDeviceToken();

    explicit SimulatedPushClient(Environment& env);
    // On the current environment.
    SimulatedPushClient();

protected:
    std::weak_ptr<SimulatedPushClient> weakSelf();
    void applicationRegistered() override;
    void didSetup() override;
    void localNotificationScheduled(const ui::LocalNotification& notification) override;
};

// The scriptable service (tests): nothing happens by itself. The test delivers the token or a
// registration failure, emits each connection event, chooses the alias answer, delivers remote
// notifications and fires the scheduled local ones. Test-driven deliveries happen at once.
class ScriptablePushClient : public RecordingPushClient {
public:
    explicit ScriptablePushClient(Environment& env);

    void deliverDeviceToken(const std::vector<std::uint8_t>& token);
    void deliverRegistrationFailure(const std::string& error);

    void emitSetup();
    void emitClosed();
    // Sets the registration id, then posts with it in the user info.
    void emitRegistered(const std::string& registrationId);
    void emitLoggedIn();
    void emitCustomMessage(const nlohmann::ordered_json& message);
    void emitServiceError(const std::string& error);

    // The code later alias completions answer with (default 0).
    void setAliasAnswerCode(int code) { aliasCode_ = code; }

    // Through the application to its delegate; with a fetch completion when asked, whose result the
    // application records (ui::Application::fetchResults()).
    void deliverRemoteNotification(const nlohmann::ordered_json& payload, bool withFetchCompletion = false);
    // Delivers every scheduled local notification not yet fired, in scheduling order; the count.
    std::size_t fireLocalNotifications();
    std::size_t pendingLocalNotificationCount() const { return scheduled_.size() - fired_; }

protected:
    int aliasAnswerCode() const override { return aliasCode_; }

private:
    int aliasCode_ = 0;
    std::size_t fired_ = 0;
};

}  // namespace platform::services
