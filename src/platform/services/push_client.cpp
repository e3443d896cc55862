/*
 * Push client implementations. The factory picks one by services mode. RecordingPushClient does
 * the shared bookkeeping: recorded calls, launch-log entries, and registering tokens, app keys and
 * registration ids as log secrets. It then calls hooks that the subclasses fill in.
 * SimulatedPushClient answers those hooks on later run-loop turns: a device token after
 * registration, and the setup, register and login events one turn apart. ScriptablePushClient
 * leaves each answer to the driver's explicit deliver and emit calls. The app-facing calls assert
 * the main thread, but the emit calls do not.
 */
#include "platform/services/push_client.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/run_loop.h"
#include "platform/services/launch_log.h"
#include "platform/services/services_mode.h"

namespace platform::services {

namespace {

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// Writes two hex digits per byte; a buffer of 3 holds the two digits plus the terminator. For
// example, bytes {0x0A, 0xFF} give "0aff", or "0AFF" when upper is true.
std::string hex(const std::vector<std::uint8_t>& bytes, bool upper) {
    std::string out;
    char buffer[3];
    for (auto b : bytes) {
        std::snprintf(buffer, sizeof buffer, upper ? "%02X" : "%02x", b);
        out += buffer;
    }
    return out;
}

}  // namespace

std::shared_ptr<PushClient> PushClient::create(Environment& env) {
    // Every mode other than Scriptable gets the simulated client.
    if (servicesMode(env) == ServicesMode::Scriptable) return std::make_shared<ScriptablePushClient>(env);
    return std::make_shared<SimulatedPushClient>(env);
}

// ---- Recording -------------------------------------------------------------------------------------

RecordingPushClient::RecordingPushClient(Environment& env) : env_(env) { registerServiceSettings(env); }

void RecordingPushClient::registerForNotifications(unsigned types, const std::vector<std::string>& categories) {
    assertMainThread("PushClient::registerForNotifications");
    types_ = types;
    std::string detail = "types=" + std::to_string(types);
    record("registerForNotifications(" + detail + ", categories=" + std::to_string(categories.size()) + ")");
    // The push registration is logged before the application's remote registration, and both are
    // logged before the application is asked to register.
    auto& launch = env_.get<LaunchLog>();
    launch.record(kLaunchPush, "registerForNotifications", detail);
    launch.record(kLaunchApplication, "registerForRemoteNotifications");
    env_.get<ui::Application>().registerForRemoteNotifications();
    // The subclass hook; the simulated client answers by delivering a token on a later turn.
    applicationRegistered();
}

void RecordingPushClient::setup(const nlohmann::ordered_json& launchOptions, const std::string& appKey,
                                const std::optional<std::string>& channel, bool production) {
    assertMainThread("PushClient::setup");
    // The app key is registered as a secret before any line that could print it is logged.
    env_.log().addSecretValue(appKey);
    SetupRecord setup;
    // A null options value and an empty object both count as no launch options.
    setup.hadLaunchOptions = !launchOptions.is_null() && !launchOptions.empty();
    setup.channel = channel;
    setup.production = production;
    setups_.push_back(setup);
    std::string detail = std::string("production=") + yesNo(production);
    record(std::string("setup(launchOptions=") + yesNo(setup.hadLaunchOptions) +
           ", channel=" + (channel ? "given" : "none") + ", " + detail + ")");
    env_.get<LaunchLog>().record(kLaunchPush, "setup", detail);
    didSetup();
}

void RecordingPushClient::takeDeviceToken(const std::vector<std::uint8_t>& token) {
    assertMainThread("PushClient::takeDeviceToken");
    // The token is masked before it is stored, so later log lines show it hidden.
    maskToken(token);
    token_ = token;
    record("takeDeviceToken");
    env_.get<LaunchLog>().record(kLaunchPush, "takeDeviceToken");
}

void RecordingPushClient::receiveRemoteNotification(const nlohmann::ordered_json& payload) {
    assertMainThread("PushClient::receiveRemoteNotification");
    received_.push_back(std::make_shared<const nlohmann::ordered_json>(payload));
    record("receiveRemoteNotification");
}

void RecordingPushClient::bindAlias(const std::string& alias, const std::vector<std::string>& tags,
                                    AliasCompletion completion) {
    assertMainThread("PushClient::bindAlias");
    aliasCalls_.push_back({alias, tags});
    alias_ = alias;
    record("bindAlias(tags=" + std::to_string(tags.size()) + ")");
    if (!completion) return;
    // The answer code is read now, not when the completion runs. Together with the copied tags and
    // alias, it is fixed at the time of the call.
    int code = aliasAnswerCode();
    env_.runLoop().post([completion = std::move(completion), code, tags, alias] { completion(code, tags, alias); });
}

void RecordingPushClient::scheduleLocalNotification(const ui::LocalNotification& notification) {
    assertMainThread("PushClient::scheduleLocalNotification");
    scheduled_.push_back(notification);
    record("scheduleLocalNotification");
    localNotificationScheduled(notification);
}

void RecordingPushClient::showInForeground(const ui::LocalNotification& notification,
                                           const std::optional<std::string>& identifierKey) {
    assertMainThread("PushClient::showInForeground");
    shown_.push_back({notification, identifierKey});
    record("showInForeground");
}

// One line per shown notification, in the order they were shown; sound and identifier key are
// appended only when present.
std::vector<std::string> RecordingPushClient::describeShown() const {
    std::vector<std::string> lines;
    for (auto& s : shown_) {
        std::string line = "LocalNotification at front: body=\"" + s.notification.alertBody + "\" badge=" +
                           std::to_string(s.notification.badgeNumber);
        if (s.notification.soundName) line += " sound=" + *s.notification.soundName;
        if (s.identifierKey) line += " identifierKey=" + *s.identifierKey;
        lines.push_back(std::move(line));
    }
    return lines;
}

void RecordingPushClient::setRegistrationId(std::string id) {
    // The id is registered as a secret before it is stored or posted.
    env_.log().addSecretValue(id);
    registrationId_ = std::move(id);
}

void RecordingPushClient::postConnectionEvent(const std::string& name, const nlohmann::ordered_json* userInfo) {
    record("post " + name);
    // The sender is this client in both cases; only the presence of userInfo differs.
    if (userInfo) {
        env_.notifications().post(name, std::any(), this, *userInfo);
    } else {
        env_.notifications().post(name, std::any(), this);
    }
}

void RecordingPushClient::maskToken(const std::vector<std::uint8_t>& token) {
    // An empty token is skipped and registers no secrets.
    if (token.empty()) return;
    auto& log = env_.log();
    log.addSecretValue(hex(token, false));
    log.addSecretValue(hex(token, true));
    // The grouped form a token is usually printed in: "<0a1b2c3d 4e5f6071 ...>".
    std::string grouped;
    std::string lower = hex(token, false);
    for (std::size_t i = 0; i < lower.size(); i += 8) {
        if (i) grouped += ' ';
        grouped += lower.substr(i, 8);
    }
    log.addSecretValue(grouped);
}

void RecordingPushClient::deliverTokenToApplication(const std::vector<std::uint8_t>& token) {
    // The token is masked before the application sees it, so anything the app logs about it is
    // hidden.
    maskToken(token);
    env_.get<LaunchLog>().record(kLaunchApplication, "didRegisterForRemoteNotifications");
    env_.get<ui::Application>().deliverDeviceToken(token);
}

// ---- Simulated -------------------------------------------------------------------------------------

std::vector<std::uint8_t> SimulatedPushClient::simulatedDeviceToken() {
    // A fixed 32-byte token computed from each index, so every run delivers the same token.
    std::vector<std::uint8_t> token(32);
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(0xA0 + i * 3);
    return token;
}

SimulatedPushClient::SimulatedPushClient(Environment& env) : RecordingPushClient(env) {}

SimulatedPushClient::SimulatedPushClient() : SimulatedPushClient(platform::env()) {}

std::weak_ptr<SimulatedPushClient> SimulatedPushClient::weakSelf() {
    // Empty when the client is not owned by a shared_ptr, in which case the posted tasks below do
    // nothing.
    return std::static_pointer_cast<SimulatedPushClient>(weak_from_this().lock());
}

void SimulatedPushClient::applicationRegistered() {
    std::weak_ptr<SimulatedPushClient> weak = weakSelf();
    // Only a weak reference is captured, so a client destroyed before the turn receives no token.
    env_.runLoop().post([weak] {
        if (auto client = weak.lock()) client->deliverTokenToApplication(simulatedDeviceToken());
    });
}

void SimulatedPushClient::didSetup() {
    // The connection comes up one step a turn: set up, registered, logged in.
    std::weak_ptr<SimulatedPushClient> weak = weakSelf();
    // Each turn re-locks the weak pointer. If the client is destroyed midway, the remaining events
    // are not posted.
    env_.runLoop().post([weak] {
        auto client = weak.lock();
        if (!client) return;
        client->postConnectionEvent(kPushDidSetupNotification);
        client->env_.runLoop().post([weak] {
            auto c = weak.lock();
            if (!c) return;
            // The id is stored before did-register is posted, so observers that read it from the
            // client find it set.
            c->setRegistrationId(kRegistrationId);
            nlohmann::ordered_json info{{kPushRegistrationIdKey, kRegistrationId}};
            c->postConnectionEvent(kPushDidRegisterNotification, &info);
            c->env_.runLoop().post([weak] {
                if (auto last = weak.lock()) last->postConnectionEvent(kPushDidLoginNotification);
            });
        });
    });
}

void SimulatedPushClient::localNotificationScheduled(const ui::LocalNotification& notification) {
    Environment* e = &env_;
    double delay = 0;
    // The delay is fireDate minus the current wall time. For example, a fire date 2.5 s ahead
    // gives postAfter(2.5). A past or absent fireDate delivers on the next turn.
    if (notification.fireDate) delay = microsToSeconds(*notification.fireDate - e->clock().wallNow());
    // The task captures the environment and a copy of the notification, not the client, so
    // delivery happens even if the client is gone by then.
    auto deliver = [e, notification] { e->get<ui::Application>().deliverLocalNotification(notification); };
    if (delay > 0) {
        e->runLoop().postAfter(delay, deliver);
    } else {
        e->runLoop().post(deliver);
    }
}


// ---- Scriptable ------------------------------------------------------------------------------------

ScriptablePushClient::ScriptablePushClient(Environment& env) : RecordingPushClient(env) {}

void ScriptablePushClient::deliverDeviceToken(const std::vector<std::uint8_t>& token) {
    assertMainThread("ScriptablePushClient::deliverDeviceToken");
    record("deliver deviceToken");
    // Driver-supplied tokens go through the same masking and launch-log step as simulated ones.
    deliverTokenToApplication(token);
}

void ScriptablePushClient::deliverRegistrationFailure(const std::string& error) {
    assertMainThread("ScriptablePushClient::deliverRegistrationFailure");
    record("deliver registrationFailure");
    env_.get<LaunchLog>().record(kLaunchApplication, "didFailToRegisterForRemoteNotifications");
    env_.get<ui::Application>().deliverRegistrationFailure(error);
}

void ScriptablePushClient::emitSetup() { postConnectionEvent(kPushDidSetupNotification); }

void ScriptablePushClient::emitClosed() { postConnectionEvent(kPushDidCloseNotification); }

void ScriptablePushClient::emitRegistered(const std::string& registrationId) {
    setRegistrationId(registrationId);
    nlohmann::ordered_json info{{kPushRegistrationIdKey, registrationId}};
    postConnectionEvent(kPushDidRegisterNotification, &info);
}

void ScriptablePushClient::emitLoggedIn() { postConnectionEvent(kPushDidLoginNotification); }

void ScriptablePushClient::emitCustomMessage(const nlohmann::ordered_json& message) {
    postConnectionEvent(kPushDidReceiveMessageNotification, &message);
}

void ScriptablePushClient::emitServiceError(const std::string& error) {
    nlohmann::ordered_json info{{"error", error}};
    postConnectionEvent(kPushServiceErrorNotification, &info);
}

void ScriptablePushClient::deliverRemoteNotification(const nlohmann::ordered_json& payload, bool withFetchCompletion) {
    assertMainThread("ScriptablePushClient::deliverRemoteNotification");
    record(std::string("deliver remoteNotification") + (withFetchCompletion ? " with fetch" : ""));
    env_.get<ui::Application>().deliverRemoteNotification(payload, withFetchCompletion);
}

// fired_ persists across calls, so each scheduled notification is delivered once, in scheduling
// order. For example, with 3 scheduled, one call fires 3. If a delegate schedules a fourth
// meanwhile, end stays 3 and the next call fires the fourth.
std::size_t ScriptablePushClient::fireLocalNotifications() {
    assertMainThread("ScriptablePushClient::fireLocalNotifications");
    std::size_t count = 0;
    // A delegate may schedule more while these are delivered; those wait for the next call.
    std::size_t end = scheduled_.size();
    while (fired_ < end) {
        // The notification is copied because delivery may append to scheduled_, which can
        // reallocate the vector under a reference.
        ui::LocalNotification notification = scheduled_[fired_++];
        record("fire localNotification");
        env_.get<ui::Application>().deliverLocalNotification(notification);
        ++count;
    }
    return count;
}

}  // namespace platform::services
