// Push, analytics and hot-patch clients: the launch log, the simulated connection, alias answers,
// notification deliveries, and that nothing secret reaches the log or the network.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/services/analytics_client.h"
#include "platform/services/hot_patch_client.h"
#include "platform/services/launch_log.h"
#include "platform/services/push_client.h"
#include "platform/services/services_mode.h"
#include "platform/ui/application.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "support/recorders.h"

namespace {

namespace services = platform::services;
namespace ui = platform::ui;
using nlohmann::ordered_json;
using Strings = std::vector<std::string>;

// These are the six connection notifications that the recorders listen for, in no order the tests
// depend on.
const Strings kConnectionNames = {services::kPushDidSetupNotification,
                                  services::kPushDidCloseNotification,
                                  services::kPushDidRegisterNotification,
                                  services::kPushDidLoginNotification,
                                  services::kPushDidReceiveMessageNotification,
                                  services::kPushServiceErrorNotification};

// An application delegate that hands what it gets to the push client, as a launch does.
struct AppDelegate : ui::ApplicationDelegate {
    // This passes the token on to the push client, which is how the launch log comes to end with
    // push.takeDeviceToken().
    void didRegisterForRemoteNotifications(ui::Application&, const std::vector<std::uint8_t>& token) override {
        calls.push_back("token " + std::to_string(token.size()));
        platform::env().get<services::PushClient>().takeDeviceToken(token);
    }
    void didFailToRegisterForRemoteNotifications(ui::Application&, const std::string& error) override {
        calls.push_back("token failed " + error);
    }
    void didReceiveRemoteNotification(ui::Application&, const ordered_json& payload,
                                      FetchCompletion completion) override {
        // The text notes whether the delivery came with a fetch completion.
        calls.push_back(std::string("remote") + (completion ? " with fetch" : ""));
        platform::env().get<services::PushClient>().receiveRemoteNotification(payload);
        // The completion, when present, gets NewData. The scriptable test reads it back from
        // app().fetchResults().
        if (completion) completion(ui::FetchResult::NewData);
    }
    void didReceiveLocalNotification(ui::Application&, const ui::LocalNotification& n) override {
        calls.push_back("local badge " + std::to_string(n.badgeNumber));
    }
    Strings calls;
};

class PushTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        delegate = std::make_shared<AppDelegate>();
        app().setDelegate(delegate);
    }
    ui::Application& app() { return environment().get<ui::Application>(); }
    services::PushClient& push() { return environment().get<services::PushClient>(); }
    // This dynamic_cast to a reference throws std::bad_cast if the push client is not the
    // recording kind.
    services::RecordingPushClient& recording() { return dynamic_cast<services::RecordingPushClient&>(push()); }
    platform::Micros now() { return environment().clock().now(); }

    // What a launch asks of the three clients, in its order.
    void launchLikeSequence(const std::string& appKey = "") {
        auto& hotPatch = environment().get<services::HotPatchClient>();
        hotPatch.start(appKey.empty() ? services::serviceAppKey(environment(), services::kHotPatchAppKeySetting) : appKey);
        hotPatch.synchronise();
        auto& analytics = environment().get<services::AnalyticsClient>();
        analytics.enableCrashReports(true);
        analytics.start(appKey.empty() ? services::serviceAppKey(environment(), services::kAnalyticsAppKeySetting) : appKey);
        analytics.setAppVersion("2.3.0");
        // Badge, Sound and Alert combined are logged as types=7.
        push().registerForNotifications(services::PushTypes::Badge | services::PushTypes::Sound |
                                            services::PushTypes::Alert,
                                        {});
        // The object and nullopt arguments leave the setup without a channel. The last argument,
        // false, is recorded as production=no.
        push().setup(ordered_json::object(),
                     appKey.empty() ? services::serviceAppKey(environment(), services::kPushAppKeySetting) : appKey,
                     std::nullopt, false);
    }

    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(PushTest, ALaunchLandsInOneOrderedLog) {
    launchLikeSequence();
    pump();
    // The application's registration and the token callback are interleaved with the client calls.
    // The token arrives after push.setup because it comes on a later turn.
    EXPECT_EQ(environment().get<services::LaunchLog>().lines(),
              (Strings{"hotpatch.start()", "hotpatch.synchronise()", "analytics.enableCrashReports(yes)",
                       "analytics.start()", "analytics.setAppVersion(2.3.0)", "push.registerForNotifications(types=7)",
                       "application.registerForRemoteNotifications()", "push.setup(production=no)",
                       "application.didRegisterForRemoteNotifications()", "push.takeDeviceToken()"}));
    EXPECT_EQ(app().remoteRegistrationCount(), 1);
    // The simulated device token is 32 bytes long.
    EXPECT_EQ(delegate->calls, (Strings{"token 32"}));
    EXPECT_EQ(recording().deviceToken(), services::SimulatedPushClient::simulatedDeviceToken());
    ASSERT_EQ(recording().setups().size(), 1u);
    EXPECT_FALSE(recording().setups()[0].production) << "kept as the app passed it";
    EXPECT_FALSE(recording().setups()[0].channel);
    auto& analytics = dynamic_cast<services::RecordingAnalyticsClient&>(environment().get<services::AnalyticsClient>());
    EXPECT_TRUE(analytics.crashReportsEnabled());
    EXPECT_EQ(analytics.appVersion(), "2.3.0");
}

TEST_F(PushTest, TheTokenComesOnTheTurnAfterRegistration) {
    // The categories go in as a one-element list, which the scriptable test sees as categories=0
    // when launchLikeSequence passes an empty one.
    push().registerForNotifications(services::PushTypes::Alert, {"category"});
    EXPECT_TRUE(delegate->calls.empty());
    pump();
    EXPECT_EQ(delegate->calls, (Strings{"token 32"}));
    EXPECT_EQ(recording().registeredTypes(), services::PushTypes::Alert);
}

TEST_F(PushTest, SimulatedSetupBringsTheConnectionUpInOrder) {
    testsupport::NotificationRecorder notes(kConnectionNames);
    // Here production is passed as true, and setups()[0] records it as such.
    push().setup(ordered_json::object(), "k", std::nullopt, true);
    EXPECT_EQ(notes.size(), 0u) << "posted on later turns";
    EXPECT_TRUE(push().registrationId().empty());
    // How many had been posted after each turn: one more each time.
    std::vector<std::size_t> afterTurn;
    // The observer stores the notification count after each turn.
    auto observer = environment().runLoop().addTurnObserver([&] { afterTurn.push_back(notes.size()); });
    pump();
    environment().runLoop().removeTurnObserver(observer);
    // std::unique collapses runs of equal counts, so turns that posted nothing drop out. {1, 2, 3}
    // then means exactly one new notification on each of three turns.
    afterTurn.erase(std::unique(afterTurn.begin(), afterTurn.end()), afterTurn.end());
    EXPECT_EQ(afterTurn, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(notes.names(), (Strings{services::kPushDidSetupNotification, services::kPushDidRegisterNotification,
                                      services::kPushDidLoginNotification}));
    EXPECT_FALSE(push().registrationId().empty());
    // The second notification, for registration, carries the new registration id in its userInfo.
    auto registered = notes.notifications()[1];
    EXPECT_EQ(registered.userInfo().value(services::kPushRegistrationIdKey, ""), push().registrationId());
    EXPECT_TRUE(recording().setups()[0].production);
}

TEST_F(PushTest, AliasBindingAnswersOnALaterTurn) {
    std::vector<std::string> answers;
    // The answer is recorded as "code tagCount alias". The simulated client answers with code 0
    // and no tags.
    push().bindAlias("1024", {}, [&](int code, const std::vector<std::string>& tags, const std::string& alias) {
        answers.push_back(std::to_string(code) + " " + std::to_string(tags.size()) + " " + alias);
    });
    // currentAlias changes immediately, even though the callback comes on a later turn.
    EXPECT_EQ(push().currentAlias(), "1024");
    EXPECT_TRUE(answers.empty());
    pump();
    EXPECT_EQ(answers, (Strings{"0 0 1024"}));
    // An empty alias with a null callback clears it. It is still recorded as a second alias call.
    push().bindAlias("", {}, nullptr);
    EXPECT_EQ(push().currentAlias(), "");
    ASSERT_EQ(recording().aliasCalls().size(), 2u);
}

TEST_F(PushTest, LocalNotificationsReachTheDelegateAtTheirFireDate) {
    ui::LocalNotification now;
    now.badgeNumber = 1;
    push().scheduleLocalNotification(now);
    ui::LocalNotification later;
    later.badgeNumber = 2;
    // The fire date is 10 seconds ahead on the wall clock, so the notification fires at 9.9 + 0.1
    // seconds and not before.
    later.fireDate = environment().clock().wallNow() + platform::secondsToMicros(10);
    push().scheduleLocalNotification(later);
    EXPECT_TRUE(delegate->calls.empty());
    pump();
    EXPECT_EQ(delegate->calls, (Strings{"local badge 1"}));
    advance(9.9);
    EXPECT_EQ(delegate->calls.size(), 1u);
    advance(0.1);
    EXPECT_EQ(delegate->calls, (Strings{"local badge 1", "local badge 2"}));

    // Foreground shows are listed by describeShown. Empty fields other than body and badge are
    // left out, as in the first entry.
    push().showInForeground(now, std::nullopt);
    ui::LocalNotification shown;
    shown.alertBody = "Hello";
    shown.badgeNumber = 3;
    shown.soundName = "y62.wav";
    push().showInForeground(shown, std::string("key"));
    EXPECT_EQ(recording().describeShown(),
              (Strings{"LocalNotification at front: body=\"\" badge=1",
                       "LocalNotification at front: body=\"Hello\" badge=3 sound=y62.wav identifierKey=key"}));
}

TEST_F(PushTest, HotPatchSynchroniseSendsNothing) {
    testsupport::FakeServer server;
    // Even with a key configured and a server available, synchronising must not contact it.
    environment().settings().set(services::kHotPatchAppKeySetting, "0123456789abcdef");
    auto& hotPatch = environment().get<services::HotPatchClient>();
    hotPatch.start(services::serviceAppKey(environment(), services::kHotPatchAppKeySetting));
    hotPatch.synchronise();
    hotPatch.synchronise();
    advance(60);
    // waitFor polls for up to 0.3 seconds and returns false here only if the server saw no request
    // and no connection.
    EXPECT_FALSE(waitFor([&] { return server.requestCount() > 0 || server.connectionCount() > 0; }, 0.3));
    EXPECT_EQ(server.requestCount(), 0u);
    auto& recorded = dynamic_cast<services::RecordingHotPatchClient&>(hotPatch);
    EXPECT_EQ(recorded.calls(), (Strings{"start", "synchronise", "synchronise"}));
    // No queued task and no timer may remain, so nothing could reach the network later either.
    EXPECT_EQ(environment().runLoop().pendingTaskCount(), 0u);
    EXPECT_EQ(environment().runLoop().activeTimerCount(), 0u) << "nothing scheduled to run later";
}

TEST_F(PushTest, LogsHoldNoKeyTokenAliasRegistrationIdOrPayload) {
    const std::string key = "9f8e7d6c5b4a39281706f5e4";
    const std::string alias = "alias-4711";
    launchLikeSequence(key);
    push().bindAlias(alias, {"tag-x"}, [](int, const std::vector<std::string>&, const std::string&) {});
    pump();
    ordered_json payload = {{"aps", {{"alert", "payload-text-123"}, {"sound", "default"}}}};
    push().receiveRemoteNotification(payload);
    ui::LocalNotification note;
    note.alertBody = "payload-text-123";
    push().scheduleLocalNotification(note);
    push().showInForeground(note, std::nullopt);
    pump();
    // What the app itself may print: masked, because the client registered the values.
    auto token = services::SimulatedPushClient::simulatedDeviceToken();
    // Three chars hold two hex digits and the terminating NUL for snprintf.
    char hex[3];
    std::string tokenHex;
    for (auto b : token) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        tokenHex += hex;
    }
    environment().log().line("Device Token: " + tokenHex);
    environment().log().line("registered " + push().registrationId());
    environment().log().json("user info", {{"registrationId", push().registrationId()}, {"appKey", key}});

    ASSERT_FALSE(push().registrationId().empty());
    for (const auto& line : logLines()) {
        for (const std::string& secret : {key, alias, std::string("payload-text-123"), tokenHex.substr(0, 16),
                                          push().registrationId(), std::string("tag-x")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    // The token line the app printed must still appear, with its value replaced by the mask.
    EXPECT_TRUE(logContains("Device Token: ***"));
}

TEST_F(PushTest, PlaceholderKeysAreMaskedWhereverTheyAppear) {
    for (const char* setting : {services::kPushAppKeySetting, services::kAnalyticsAppKeySetting,
                                services::kHotPatchAppKeySetting}) {
        // Each default key must be non-empty hex and must not appear in the logged line.
        std::string key = services::serviceAppKey(environment(), setting);
        EXPECT_FALSE(key.empty()) << setting;
        // The cast to unsigned char keeps std::isxdigit defined for chars with a negative value.
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
        environment().log().line(std::string("key ") + key);
        EXPECT_FALSE(logContains(key)) << setting;
    }
    EXPECT_EQ(services::serviceAppKey(environment(), services::kHotPatchAppKeySetting).size(), 16u);
    EXPECT_EQ(services::serviceAppKey(environment(), services::kPushAppKeySetting).size(), 24u);
}

// ---- Scriptable ------------------------------------------------------------------------------------

class ScriptablePushTest : public PushTest {
protected:
    // The scriptable services mode is chosen through the settings options. script() depends on
    // this, because its reference dynamic_cast throws if push() is some other kind.
    void configure(platform::Environment::Options& options) override { options.settings["services.mode"] = "scriptable"; }
    services::ScriptablePushClient& script() { return dynamic_cast<services::ScriptablePushClient&>(push()); }
};

TEST_F(ScriptablePushTest, NothingHappensUntilTheTestDrivesIt) {
    testsupport::NotificationRecorder notes(kConnectionNames);
    launchLikeSequence();
    // Ten seconds of clock time pass without any token or connection notification, so the
    // scriptable client produces nothing by itself.
    advance(10);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(notes.size(), 0u);

    // Scripted deliveries reach the delegate at once, without a pump(). A 3-byte token is recorded
    // as "token 3".
    script().deliverDeviceToken({1, 2, 3});
    script().deliverRegistrationFailure("no network");
    EXPECT_EQ(delegate->calls, (Strings{"token 3", "token failed no network"}));

    // Each emit posts its notification immediately, in call order, whatever the usual connection
    // order would be.
    script().emitSetup();
    script().emitRegistered("reg-1");
    script().emitLoggedIn();
    script().emitClosed();
    script().emitCustomMessage({{"content", "m"}});
    script().emitServiceError("refused");
    EXPECT_EQ(notes.names(), (Strings{services::kPushDidSetupNotification, services::kPushDidRegisterNotification,
                                      services::kPushDidLoginNotification, services::kPushDidCloseNotification,
                                      services::kPushDidReceiveMessageNotification,
                                      services::kPushServiceErrorNotification}));
    EXPECT_EQ(push().registrationId(), "reg-1");
    EXPECT_EQ(notes.notifications()[5].userInfo().value("error", ""), "refused");
    // The first recorded call is the launch's registration with mask 7 and its empty category
    // list.
    EXPECT_EQ(script().calls().front(), "registerForNotifications(types=7, categories=0)");
}

TEST_F(ScriptablePushTest, RemoteNotificationsReachTheDelegateAndTheFetchResultIsRecorded) {
    script().deliverRemoteNotification({{"aps", {{"sound", "default"}}}}, true);
    script().deliverRemoteNotification({{"aps", ordered_json::object()}});
    EXPECT_EQ(delegate->calls, (Strings{"remote with fetch", "remote"}));
    // Only the first delivery passed a completion, so exactly one fetch result is recorded.
    EXPECT_EQ(app().fetchResults(), (std::vector<ui::FetchResult>{ui::FetchResult::NewData}));
    EXPECT_EQ(script().receivedNotifications().size(), 2u);
}

TEST_F(ScriptablePushTest, AliasAnswersAndLocalNotificationsAreTheTestsToGive) {
    // The scripted code is handed to the alias callback unchanged.
    script().setAliasAnswerCode(6002);
    int answered = -1;
    push().bindAlias("7", {}, [&](int code, const std::vector<std::string>&, const std::string&) { answered = code; });
    pump();
    EXPECT_EQ(answered, 6002);

    ui::LocalNotification note;
    note.badgeNumber = 1;
    push().scheduleLocalNotification(note);
    // Unlike the simulated client, a scheduled notification does not fire on its own as time
    // passes. It stays pending until fireLocalNotifications() is called.
    advance(5);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(script().pendingLocalNotificationCount(), 1u);
    EXPECT_EQ(script().fireLocalNotifications(), 1u);
    EXPECT_EQ(delegate->calls, (Strings{"local badge 1"}));
    // The single pending notification has already fired, so a second call fires none.
    EXPECT_EQ(script().fireLocalNotifications(), 0u);
}

// Analytics and hot-patch stay recording clients even in scriptable mode.
TEST_F(ScriptablePushTest, AnalyticsAndHotPatchRecordInEitherMode) {
    EXPECT_NE(dynamic_cast<services::RecordingAnalyticsClient*>(&environment().get<services::AnalyticsClient>()),
              nullptr);
    EXPECT_NE(dynamic_cast<services::RecordingHotPatchClient*>(&environment().get<services::HotPatchClient>()),
              nullptr);
}

}  // namespace
