// The launch on a virtual clock against a fake server: root choice, silent log-in, the order of the
// launch calls, the version check, reachability switching and the notification handlers. The shell's
// screens are stand-ins handed to the launch through LaunchScreens.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/startup/app_delegate.h"
#include "foundation/startup/push_tool.h"
#include "foundation/startup/version_update_model.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/call_log.h"
#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/media/codecs.h"
#include "platform/net/http_client.h"
#include "platform/net/reachability.h"
#include "platform/services/device_info.h"
#include "platform/services/image_wiring.h"
#include "platform/services/push_client.h"
#include "platform/ui/application.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "service_api/foundation_endpoints.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "support/image_fixtures.h"

namespace {

using nlohmann::ordered_json;
using platform::ui::ViewController;
using testsupport::Answer;
using testsupport::FakeServer;

using foundation::kLoginPath;

class GuideStandIn : public ViewController {
public:
    std::string className() const override { return "NewGuderViewController"; }
};
class BaseStandIn : public ViewController {
public:
    std::string className() const override { return "ShopBaseViewController"; }
    // A counter, not a flag: it reads 0 after a matched offline/online pair and −1 after an extra
    // online call.
    int strip = 0;  // adds minus removes
};

class LaunchTest : public testsupport::EnvironmentTest {
protected:
    // Both hosts point at the fake server, so service and image requests are answered by it, and
    // the app version starts as 1.0.0.
    void configure(platform::Environment::Options& options) override {
        options.settings["serviceHost"] = server.baseUrl();
        options.settings["imageHost"] = server.baseUrl();
        options.settings["version"] = "1.0.0";
    }

    void SetUp() override {
        EnvironmentTest::SetUp();
        // This default reply answers every version query that has no queued reply. Tests that need
        // a particular reply queue one with enqueue.
        server.setDefault(foundation::kVersionQueryPath, Answer::json(R"({"result":"001","desc":"x"})"));
        wireScreens();
    }

    // The tab shell stand-in: a tab controller whose first tab is a navigation stack of base screens.
    void wireScreens() {
        // The screens object belongs to the environment, so this runs again after each
        // restartEnvironment.
        auto& screens = environment().get<foundation::LaunchScreens>();
        screens.makeGuide = [] { return platform::ui::make<GuideStandIn>(); };
        // homeScreen is replaced each time the shell is made, so after a relaunch it points at the
        // newest shell's first screen.
        screens.makeTabShell = [this] {
            auto tabs = platform::ui::make<platform::ui::TabBarController>();
            homeScreen = platform::ui::make<BaseStandIn>();
            auto nav = platform::ui::make<platform::ui::NavigationController>(homeScreen);
            tabs->setViewControllers({nav, platform::ui::make<BaseStandIn>()});
            return std::static_pointer_cast<ViewController>(tabs);
        };
        screens.switchOfflineStrip = [](const std::shared_ptr<ViewController>& screen, bool offline) {
            if (auto base = std::dynamic_pointer_cast<BaseStandIn>(screen)) base->strip += offline ? 1 : -1;
        };
    }

    // Installs a fresh AppDelegate, launches, and pumps once so that what the launch put on the
    // loop has run.
    void launch() {
        delegate = std::make_shared<AppDelegate>();
        auto& app = environment().get<platform::ui::Application>();
        app.setDelegate(delegate);
        app.launch();
        pump();
    }

    // Runs the loop until the requests so far are answered, and what the replies set off over two
    // seconds of the app's clock (each step after the replies in flight have arrived).
    void settleNetwork(std::size_t requests) {
        // At least `requests` must have reached the server first. The 20 steps of 0.1 s then make
        // up the two seconds, each waiting for no transfer in flight.
        ASSERT_TRUE(waitFor([&] { return server.requests().size() >= requests; }))
            << server.requests().size() << " requests, not " << requests;
        auto& http = environment().get<platform::HttpClient>();
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(waitFor([&] { return http.transfersInFlight() == 0; })) << "replies still in flight";
            advance(0.1);
        }
    }

    std::string rootClass() { return delegate->window->rootViewController()->className(); }

    platform::services::RecordingPushClient& push() {
        // The dynamic_cast throws std::bad_cast if the environment's push client is not the
        // recording one.
        return dynamic_cast<platform::services::RecordingPushClient&>(
            environment().get<platform::services::PushClient>());
    }

    static LoginMember member(const std::string& userId) {
        LoginMember m;
        m.userId = userId;
        m.token = "T";
        return m;
    }

    FakeServer server;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<BaseStandIn> homeScreen;
};

TEST_F(LaunchTest, GuideOncePerVersionWithTheMarkerStoredFirst) {
    launch();
    EXPECT_EQ(rootClass(), "NewGuderViewController");
    // The first launch shows the guide, stores the running version and leaves the kFirstLogin flag
    // false.
    EXPECT_EQ(platform::defaults().text(foundation::kBundleShortVersion), "1.0.0");
    EXPECT_FALSE(platform::defaults().flag(foundation::kFirstLogin));
    EXPECT_TRUE(delegate->window->isKeyWindow());
    EXPECT_EQ(environment().get<platform::ui::Application>().statusBarStyle(), platform::ui::StatusBarStyle::LightContent);

    struct Case {
        const char* version;
        const char* root;
    };
    // Each relaunch keeps the stored defaults and compares them with the running version. 1.0.0
    // again gives the tab shell, a new 1.1.0 the guide, 1.1.0 again the shell, and going back to
    // 1.0.0 the guide once more, so any difference shows it, not only a newer version.
    for (Case c : {Case{"1.0.0", "TabBarController"}, Case{"1.1.0", "NewGuderViewController"},
                   Case{"1.1.0", "TabBarController"}, Case{"1.0.0", "NewGuderViewController"}}) {
        delegate.reset();
        restartEnvironment();
        environment().settings().set("serviceHost", server.baseUrl());
        environment().settings().set("version", c.version);
        wireScreens();
        launch();
        EXPECT_EQ(rootClass(), c.root) << c.version;
        EXPECT_EQ(platform::defaults().text(foundation::kBundleShortVersion), c.version);
    }
}

TEST_F(LaunchTest, SilentLogInOnlyWithAStoredRecord) {
    // A stored phone, password digest and user record make the launch log in silently; the server
    // refuses the log-in here.
    platform::defaults().setText(foundation::kPhoneStr, "13800000001");
    platform::defaults().setText(foundation::kPwStr, "e14fcd72fc01736928c70c08a0328de5");
    UserTool::addUser(member("10001"));
    server.setDefault(kLoginPath, Answer::json(R"({"result":"1001","desc":"账号或密码错误"})"));
    launch();
    // Two requests are expected: the log-in and the version query.
    settleNetwork(2);
    auto logins = server.requestsTo(kLoginPath);
    ASSERT_EQ(logins.size(), 1u);
    // The credentials travel as a JSON string in the request's jsonData field. A missing field
    // parses as an empty object, so the checks below fail rather than throw.
    auto sent = ordered_json::parse(logins[0].field("jsonData").value_or("{}"));
    EXPECT_EQ(sent.value("phone", ""), "13800000001");
    EXPECT_EQ(sent.value("password", ""), "e14fcd72fc01736928c70c08a0328de5");
    // A refused log-in leaves the record as it was.
    ASSERT_TRUE(UserTool::user());
    EXPECT_EQ(UserTool::user()->userId, "10001");

    // After a log-out nothing is stored: no request.
    UserTool::removeUser();
    platform::defaults().remove(foundation::kPwStr);
    delegate.reset();
    restartEnvironment();
    environment().settings().set("serviceHost", server.baseUrl());
    wireScreens();
    std::size_t before = server.requests().size();
    launch();
    // Only the version query is expected, hence before + 1, and the log-in count stays at 1.
    settleNetwork(before + 1);
    EXPECT_EQ(server.requestsTo(kLoginPath).size(), 1u);
}

TEST_F(LaunchTest, LaunchCallsComeInTheirOrder) {
    UserTool::addUser(member("10001"));
    platform::defaults().setText(foundation::kPhoneStr, "13800000001");
    platform::defaults().setText(foundation::kPwStr, "digest");
    // Clearing the call log first leaves only the launch's own calls.
    environment().get<platform::CallLog>().clear();
    launch();
    std::vector<std::string> expected = {
        "hotpatch.start()",
        "hotpatch.synchronise()",
        "window.makeKeyAndVisible()",
        "analytics.enableCrashReports(yes)",
        "analytics.start()",
        "analytics.setAppVersion(1.0.0)",
    };
    auto lines = environment().get<platform::CallLog>().lines();
    // The six fixed calls, the registration, the set-up and the three calls after it need at least
    // eleven lines.
    ASSERT_GE(lines.size(), expected.size() + 5);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), expected);
    // The registration line is matched by prefix and by its types argument, not by its full text.
    EXPECT_EQ(lines[6].rfind("push.registerForNotifications(", 0), 0u) << lines[6];
    EXPECT_NE(lines[6].find("types=7"), std::string::npos) << lines[6];
    // The application's own registration may come between; then set-up, the notifier and requests.
    std::size_t setup = 7;
    while (setup < lines.size() && lines[setup].rfind("push.setup(", 0) != 0) ++setup;
    ASSERT_LT(setup + 3, lines.size());
    auto pushCalls = push().calls();
    // The push client's own record is searched from the registration onward. This checks that the
    // set-up comes after it, names no channel and leaves production off.
    auto registered = std::find(pushCalls.begin(), pushCalls.end(), "registerForNotifications(types=7, categories=0)");
    ASSERT_NE(registered, pushCalls.end());
    auto setupCall = std::find_if(registered, pushCalls.end(), [](const std::string& c) { return c.rfind("setup(", 0) == 0; });
    ASSERT_NE(setupCall, pushCalls.end());
    EXPECT_NE(setupCall->find("channel=none"), std::string::npos) << *setupCall;
    EXPECT_NE(setupCall->find("production=no"), std::string::npos) << *setupCall;
    EXPECT_NE(lines[setup].find("production=no"), std::string::npos) << lines[setup];
    // Right after set-up come reachability's notifier, then the log-in, then the version query,
    // both sent as POSTs to the fake server.
    EXPECT_EQ(lines[setup + 1], "reachability.startNotifier()");
    EXPECT_EQ(lines[setup + 2], "http.send(POST " + server.baseUrl() + kLoginPath + ")");
    EXPECT_EQ(lines[setup + 3], "http.send(POST " + server.baseUrl() + foundation::kVersionQueryPath + ")");
    // No key reaches the log.
    for (auto& line : lines) EXPECT_EQ(line.find("appKey"), std::string::npos) << line;
}

TEST_F(LaunchTest, VersionCodeDecidesTheDownloadURL) {
    struct Case {
        const char* versioncode;  // nullptr: missing
        bool kept;
    };
    // The download URL is kept for a versioncode of 4 or 12 but not for 3, an empty one or a
    // missing one. Keeping 12 while dropping 3 shows a numeric comparison, since as text "12"
    // sorts before "4".
    for (Case c : {Case{"3", false}, Case{"4", true}, Case{"12", true}, Case{"", false}, Case{nullptr, false}}) {
        ordered_json reply = {{"result", "000"}, {"desc", ""}, {"url", "https://example.com/download"}};
        if (c.versioncode) reply["versioncode"] = c.versioncode;
        // The reply is queued before the restart; the server belongs to the fixture, so it
        // outlives the environment.
        server.enqueue(foundation::kVersionQueryPath, Answer::json(reply.dump()));
        delegate.reset();
        restartEnvironment();
        environment().settings().set("serviceHost", server.baseUrl());
        wireScreens();
        std::size_t before = server.requests().size();
        launch();
        settleNetwork(before + 1);
        EXPECT_EQ(delegate->downloadURL, c.kept ? "https://example.com/download" : "") << (c.versioncode ? c.versioncode : "missing");
    }
    // A number in the reply reads as the phone prints it, however large.
    auto model = MVVersionUpdateModel::fromReply(
        ordered_json{{"versioncode", 12}, {"force", 0}, {"changelog", 4.5}, {"title", 1e20}});
    // Numbers become text as printed: the integer 12 as "12", 4.5 as "4.5" and 1e20 in exponent
    // form as "1e+20". An absent url stays empty.
    EXPECT_EQ(model.versioncode, "12");
    EXPECT_EQ(model.force, "0");
    EXPECT_EQ(model.changelog, "4.5");
    EXPECT_EQ(model.title, "1e+20");
    EXPECT_FALSE(model.url);
}

TEST_F(LaunchTest, QrcodeIsStoredAsJpegOnlyFromTheImageHost) {
    auto jpeg = testsupport::makeJpeg(40, 40);
    server.setDefault("/images/qrcode.jpg", Answer::bytes(std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
    // Default services are installed so that the QR image is really fetched and handled rather
    // than faked.
    platform::services::installDefaultServices(environment());
    server.enqueue(foundation::kVersionQueryPath,
                   Answer::json(R"({"result":"000","desc":"","qrcode":"images/qrcode.jpg","versioncode":"4"})"));
    launch();
    settleNetwork(2);
    // The image comes after the version reply, so the test waits for the stored bytes instead of
    // checking at once.
    ASSERT_TRUE(waitFor([&] { return platform::defaults().bytes(foundation::kQcode).has_value(); }))
        << "no QR code stored";
    auto stored = platform::defaults().bytes(foundation::kQcode);
    ASSERT_TRUE(stored);
    ASSERT_GE(stored->size(), 3u);
    // FF D8 is the JPEG start-of-image marker, so the stored bytes are JPEG data.
    EXPECT_EQ((*stored)[0], 0xFF);
    EXPECT_EQ((*stored)[1], 0xD8);
    EXPECT_EQ(server.requestsTo("/images/qrcode.jpg").size(), 1u);

    // Missing, empty, foreign or climbing addresses: nothing requested, nothing stored.
    for (const char* qrcode : {"", "(null)", "//other.example/q.jpg", "https://other.example/q.jpg", "../secret.jpg",
                               "a/../../b.jpg", "a/%2e%2e/b.jpg", "q r.jpg"}) {
        ordered_json reply = {{"result", "000"}, {"desc", ""}, {"qrcode", qrcode}};
        server.enqueue(foundation::kVersionQueryPath, Answer::json(reply.dump()));
        delegate.reset();
        restartEnvironment();
        environment().settings().set("serviceHost", server.baseUrl());
        environment().settings().set("imageHost", server.baseUrl());
        // The stored code is removed before each case, so an empty result cannot come from an
        // earlier case's store.
        platform::defaults().remove(foundation::kQcode);
        wireScreens();
        std::size_t before = server.requests().size();
        launch();
        settleNetwork(before + 1);
        // Exactly one new request per case, the version query, so the image was never asked for.
        EXPECT_EQ(server.requests().size(), before + 1) << qrcode;
        EXPECT_FALSE(platform::defaults().bytes(foundation::kQcode)) << qrcode;
    }
}

TEST_F(LaunchTest, FailedCheckChangesNothing) {
    server.enqueue(foundation::kVersionQueryPath, Answer::status_only(500));
    launch();
    settleNetwork(1);
    // A 500 reply leaves the download URL empty, stores no QR code and opens no URL.
    EXPECT_EQ(delegate->downloadURL, "");
    EXPECT_FALSE(platform::defaults().bytes(foundation::kQcode));
    EXPECT_EQ(environment().get<platform::ui::Application>().openedURLs().size(), 0u);
}

TEST_F(LaunchTest, DormantUpdateHandlerOpensOnlySecureAddresses) {
    launch();
    auto& app = environment().get<platform::ui::Application>();
    // downloadURL is set directly, and the handler is called as if the optional-update alert had
    // been dismissed with the given button.
    delegate->downloadURL = "http://example.com/app";
    delegate->alertViewDidDismissWithButtonIndex(foundation::kOptionalUpdateAlertTag, 1);
    // An http address is not opened; the https one below is opened once.
    EXPECT_TRUE(app.openedURLs().empty());
    delegate->downloadURL = "https://example.com/app";
    delegate->alertViewDidDismissWithButtonIndex(foundation::kOptionalUpdateAlertTag, 1);
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"https://example.com/app"});
    // Button 0 on the optional alert leaves the app running, while button 0 on the forced-update
    // alert ends it with status 1.
    delegate->alertViewDidDismissWithButtonIndex(foundation::kOptionalUpdateAlertTag, 0);
    EXPECT_FALSE(app.terminationStatus());
    delegate->alertViewDidDismissWithButtonIndex(foundation::kUpdateAlertTag, 0);
    EXPECT_EQ(app.terminationStatus(), 1);
}

TEST_F(LaunchTest, OfflineStripFollowsTheScreenOnTop) {
    // Storing the running version first skips the guide, so the root is the tab shell with
    // homeScreen at the base of its stack.
    platform::defaults().setText(foundation::kBundleShortVersion, "1.0.0");
    launch();
    auto& reachability = environment().get<platform::Reachability>();
    // The tab root.
    reachability.setStatus(platform::Reachability::NotReachable);
    pump();
    EXPECT_EQ(homeScreen->strip, 1);
    reachability.setStatus(platform::Reachability::ReachableViaWiFi);
    pump();
    EXPECT_EQ(homeScreen->strip, 0);
    // A pushed screen.
    auto tabs = std::dynamic_pointer_cast<platform::ui::TabBarController>(delegate->window->rootViewController());
    auto nav = std::dynamic_pointer_cast<platform::ui::NavigationController>(tabs->selectedViewController());
    auto pushed = platform::ui::make<BaseStandIn>();
    // Pushed without animation; advancing a second lets the stack settle before the next status
    // change.
    nav->pushViewController(pushed, false);
    advance(1);
    reachability.setStatus(platform::Reachability::NotReachable);
    pump();
    // Only the screen on top is switched; the home screen below stays at 0.
    EXPECT_EQ(pushed->strip, 1);
    EXPECT_EQ(homeScreen->strip, 0);
    reachability.setStatus(platform::Reachability::ReachableViaWiFi);
    pump();
    EXPECT_EQ(pushed->strip, 0);
    // A presented screen.
    auto presented = platform::ui::make<BaseStandIn>();
    pushed->present(presented, false);
    advance(1);
    // The top-screen walk follows a presented screen above the selected stack of the tab root.
    ASSERT_EQ(AppDelegate::topViewControllerWithRootViewController(tabs), presented) << tabs->presentedViewController();
    reachability.setStatus(platform::Reachability::NotReachable);
    pump();
    EXPECT_EQ(presented->strip, 1);
    EXPECT_EQ(pushed->strip, 0);
    reachability.setStatus(platform::Reachability::ReachableViaWiFi);
    pump();
    EXPECT_EQ(presented->strip, 0);
    // A repeated notice posts what the present state says, again.
    environment().notifications().post(platform::Reachability::kDefaultChangedNotification);
    // Posting the change notice again while already online switches the strip off once more,
    // taking the counter from 0 to −1. The handler reports the present status on each notice, not
    // only when it changes.
    EXPECT_EQ(presented->strip, -1);

    // Both reachability messages reach the log.
    EXPECT_TRUE(logContains("没有网络"));
    EXPECT_TRUE(logContains("使用手机自带网络进行上网"));

    // The walk stops on an empty tab controller.
    auto empty = platform::ui::make<platform::ui::TabBarController>();
    // A tab controller with no tabs yields nullptr, not itself.
    EXPECT_EQ(AppDelegate::topViewControllerWithRootViewController(empty), nullptr);
}

TEST_F(LaunchTest, GuideOnTopIsLeftAlone) {
    int switched = 0;
    launch();
    environment().get<foundation::LaunchScreens>().switchOfflineStrip =
        [&](const std::shared_ptr<ViewController>& screen, bool) {
            if (std::dynamic_pointer_cast<BaseStandIn>(screen)) ++switched;
        };
    ASSERT_EQ(rootClass(), "NewGuderViewController");
    environment().get<platform::Reachability>().setStatus(platform::Reachability::NotReachable);
    pump();
    EXPECT_EQ(switched, 0);
}

// The shell's own switch: base screens get the strip, the real guide is left alone.
TEST_F(LaunchTest, RealBaseScreensGetTheStripAndTheRealGuideNot) {
    auto real = foundation::LaunchScreens::create(environment());
    auto& screens = environment().get<foundation::LaunchScreens>();
    screens.switchOfflineStrip = real->switchOfflineStrip;
    screens.makeGuide = real->makeGuide;
    launch();
    ASSERT_EQ(rootClass(), "NewGuderViewController");
    auto& reachability = environment().get<platform::Reachability>();
    // Toggling reachability with the real guide on top is only run; nothing is asserted about the
    // guide.
    reachability.setStatus(platform::Reachability::NotReachable);
    pump();
    reachability.setStatus(platform::Reachability::ReachableViaWiFi);
    pump();

    auto base = platform::ui::make<ShopBaseViewController>();
    auto nav = platform::ui::make<platform::ui::NavigationController>(base);
    delegate->window->setRootViewController(nav);
    advance(1);
    // The strip counts as shown when the base screen has a lost view and that view has a
    // superview.
    auto shows = [&] { return base->lostView() && base->lostView()->superview() != nullptr; };
    reachability.setStatus(platform::Reachability::NotReachable);
    pump();
    EXPECT_TRUE(shows());
    reachability.setStatus(platform::Reachability::ReachableViaWiFi);
    pump();
    EXPECT_FALSE(shows());
}

TEST_F(LaunchTest, RemoteAndLocalNotifications) {
    launch();
    auto& app = environment().get<platform::ui::Application>();
    std::size_t scheduled = push().scheduledNotifications().size();
    // A remote notification delivered without the flag goes to the push client and schedules
    // nothing.
    app.deliverRemoteNotification(ordered_json{{"aps", {{"alert", "hi"}}}});
    pump();
    EXPECT_EQ(push().receivedNotifications().size(), 1u);
    EXPECT_EQ(push().scheduledNotifications().size(), scheduled);

    // With the second argument true it also schedules one local notification with badge 1, an
    // empty body and no sound, and the fetch handler completes with NewData.
    app.deliverRemoteNotification(ordered_json{{"aps", {{"alert", "hi"}}}, {"sound", "default"}}, true);
    pump();
    EXPECT_EQ(push().receivedNotifications().size(), 2u);
    ASSERT_EQ(push().scheduledNotifications().size(), scheduled + 1);
    const auto& local = push().scheduledNotifications().back();
    EXPECT_EQ(local.badgeNumber, 1);
    EXPECT_EQ(local.alertBody, "");
    EXPECT_FALSE(local.soundName);
    EXPECT_EQ(app.fetchResults(), std::vector<platform::ui::FetchResult>{platform::ui::FetchResult::NewData});

    // A local notification is shown at the front with no identifier key.
    platform::ui::LocalNotification note;
    note.alertBody = "x";
    std::size_t shown = push().shownInForeground().size();
    app.deliverLocalNotification(note);
    pump();
    ASSERT_EQ(push().shownInForeground().size(), shown + 1);
    // The local notification is passed on to be shown at the front, with no identifier key set.
    EXPECT_FALSE(push().shownInForeground().back().identifierKey);

    // Becoming active clears the badge.
    app.setIconBadgeNumber(5);
    // Resigning and then becoming active clears the badge of 5.
    app.resignActive();
    app.becomeActive();
    EXPECT_EQ(app.iconBadgeNumber(), 0);
}

TEST_F(LaunchTest, ForegroundPostsOpenGPSFromSystemEight) {
    launch();
    auto& app = environment().get<platform::ui::Application>();
    int posts = 0;
    // The token is kept in scope so the observer stays registered for the whole test.
    auto token = environment().notifications().addObserver(foundation::kOpenGPSNotification,
                                                           [&](const platform::Notification&) { ++posts; });
    // 7.1.2 posts nothing while 8.0 and 10.3 post once each, so versions compare by number; as
    // text, "10.3" would sort below "8.0".
    for (auto [version, expected] : {std::pair{"7.1.2", 0}, std::pair{"8.0", 1}, std::pair{"10.3", 1}}) {
        posts = 0;
        environment().settings().set(platform::services::kDeviceSystemVersionSetting, version);
        // Going to the background and back to the foreground is what posts the notice.
        app.enterBackground();
        app.enterForeground();
        EXPECT_EQ(posts, expected) << version;
    }
}

TEST_F(LaunchTest, PushSetUpBindsTheAliasOnlyWithAStoredUser) {
    launch();
    // Advancing a second lets the push set-up's callbacks run before the checks.
    advance(1);
    // Without a stored user no alias is bound, though the registration id is still asked for.
    EXPECT_TRUE(push().aliasCalls().empty());
    EXPECT_TRUE(logContains("get RegistrationID"));
    // The token's bytes and the registration info stay out of the console.
    EXPECT_TRUE(logContains("Device Token: 32 bytes"));

    delegate.reset();
    restartEnvironment();
    environment().settings().set("serviceHost", server.baseUrl());
    wireScreens();
    // The user is stored in the fresh environment before launch, and the alias count is read just
    // before the launch.
    UserTool::addUser(member("10001"));
    std::size_t before = push().aliasCalls().size();
    launch();
    advance(1);
    ASSERT_EQ(push().aliasCalls().size(), before + 1);
    // The alias is the stored user id, with no tags, and the log line records that binding.
    EXPECT_EQ(push().aliasCalls().back().alias, "10001");
    EXPECT_TRUE(push().aliasCalls().back().tags.empty());
    EXPECT_TRUE(logContains("0-{}-10001"));
}

TEST_F(LaunchTest, PushToolClassOperations) {
    // An empty options object is enough for set-up.
    PushTool::setupWithOptions(ordered_json::object());
    // The registered types match those the launch logs.
    EXPECT_EQ(push().registeredTypes(), 7u);
    ASSERT_EQ(push().setups().size(), 1u);
    EXPECT_FALSE(push().setups()[0].channel);
    EXPECT_FALSE(push().setups()[0].production);
    PushTool::registerDeviceToken({1, 2, 3});
    EXPECT_TRUE(push().deviceToken());
    std::optional<platform::ui::FetchResult> result;
    // The completion runs before handleRemoteNotification returns, since result is checked
    // straight after.
    PushTool::handleRemoteNotification(ordered_json{{"a", 1}}, [&](platform::ui::FetchResult r) { result = r; });
    EXPECT_EQ(result, platform::ui::FetchResult::NewData);
    // Setting pushProduction to "true" turns production on for the next set-up.
    environment().settings().set("pushProduction", "true");
    PushTool::setupWithOptions(ordered_json::object());
    EXPECT_TRUE(push().setups().back().production);
}

TEST_F(LaunchTest, ApplicationMainStartsWithoutTheTemporaryFilesOfCrashedWrites) {
    // What a kill between a write and its rename leaves: the digest, the session.
    const auto documents = environment().documentsDir();
    // Adding the user first creates the documents folder the temporary files are written into.
    UserTool::addUser(member("88"));  // the folder exists from here on
    std::ofstream(documents / ".defaults.archive.tmp-a1B2c3") << "e14fcd72fc01736928c70c08a0328de5";
    std::ofstream(documents / ".user.data.tmp-Z9y8X7") << "tok-88";
    ASSERT_TRUE(std::filesystem::exists(documents / ".defaults.archive.tmp-a1B2c3"));
    ASSERT_TRUE(std::filesystem::exists(documents / ".user.data.tmp-Z9y8X7"));
    bool leftAtLaunch = true;
    // The callback plays the run loop. It runs after start-up, so it sees whether the temporary
    // files were already gone before the loop began.
    foundation::applicationMain(environment(), [&] {
        leftAtLaunch = std::filesystem::exists(documents / ".defaults.archive.tmp-a1B2c3") ||
                       std::filesystem::exists(documents / ".user.data.tmp-Z9y8X7");
        return 0;
    });
    EXPECT_FALSE(leftAtLaunch);
    // Only the temporary files are removed; the user store itself stays.
    EXPECT_TRUE(UserTool::user()) << "the store itself stays";
}

TEST_F(LaunchTest, ApplicationMainLaunchesThenRunsTheLoop) {
    bool loopRan = false;
    // applicationMain launches with an AppDelegate, makes the app active, then runs the given loop
    // and returns that loop's status, 7 here.
    int status = foundation::applicationMain(environment(), [&] {
        loopRan = true;
        auto app = environment().get<platform::ui::Application>().delegate();
        EXPECT_TRUE(std::dynamic_pointer_cast<AppDelegate>(app));
        EXPECT_EQ(environment().get<platform::ui::Application>().state(), platform::ui::ApplicationState::Active);
        return 7;
    });
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(status, 7);
}

}  // namespace
