// The application: delegate deliveries, windows, status bar, badge, URLs and termination.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "containers_fixture.h"
#include "platform/ui/application.h"

namespace uitest {
namespace {

using Strings = std::vector<std::string>;
using nlohmann::ordered_json;

// Drives the application object through delegate callbacks, window and status-bar state, memory
// warnings, URL opening and termination, and checks each outcome against recorded strings.
// AppRecorder appends one string per delegate call to calls, so a test can compare the whole
// sequence with one assertion. Its didBecomeActive also zeroes the icon badge, which is why a
// badge of 3 set before launch reads 0 afterwards. ApplicationTest reaches the one Application
// held by the fixture's environment, so the delegate, openable schemes and termination handler
// carry from step to step within a test.
struct AppRecorder : ui::ApplicationDelegate {
    bool didFinishLaunching(ui::Application&, const ordered_json& options) override {
        calls.push_back("launch " + options.dump());
        return true;
    }
    void didRegisterForRemoteNotifications(ui::Application&, const std::vector<std::uint8_t>& token) override {
        calls.push_back("token " + std::to_string(token.size()));
    }
    void didFailToRegisterForRemoteNotifications(ui::Application&, const std::string& error) override {
        calls.push_back("token failed " + error);
    }
    void didReceiveRemoteNotification(ui::Application&, const ordered_json& payload,
                                      FetchCompletion completion) override {
        calls.push_back("remote " + payload.dump() + (completion ? " with fetch" : ""));
        // Invoking the completion is what gives the application the single NewData entry that the
        // first test reads back from fetchResults.
        if (completion) completion(ui::FetchResult::NewData);
    }
    void didReceiveLocalNotification(ui::Application&, const ui::LocalNotification& n) override {
        // value_or("-") makes a notification without a sound print as "sound -", as the expected
        // sequence shows.
        calls.push_back("local badge " + std::to_string(n.badgeNumber) + " sound " + n.soundName.value_or("-"));
    }
    void didBecomeActive(ui::Application& app) override {
        calls.push_back("active");
        app.setIconBadgeNumber(0);
    }
    void willResignActive(ui::Application&) override { calls.push_back("resign"); }
    void didEnterBackground(ui::Application&) override { calls.push_back("background"); }
    void willEnterForeground(ui::Application&) override { calls.push_back("foreground"); }
    void willTerminate(ui::Application&) override { calls.push_back("terminate"); }
    Strings calls;
};

class ApplicationTest : public ContainersTest {
protected:
    // Returns the environment's Application by reference, so every call in a test acts on the same
    // shared instance.
    ui::Application& app() { return environment().get<ui::Application>(); }
};

TEST_F(ApplicationTest, DeliveriesReachTheDelegate) {
    auto delegate = std::make_shared<AppRecorder>();
    app().setDelegate(delegate);
    app().setIconBadgeNumber(3);
    // The options reach the delegate and are recorded as compact JSON, {"k":1}. The delegate's
    // didBecomeActive then zeroes the badge, so launch leaves the app Active with badge 0.
    EXPECT_TRUE(app().launch({{"k", 1}}));
    EXPECT_EQ(app().state(), ui::ApplicationState::Active);
    EXPECT_EQ(app().iconBadgeNumber(), 0);
    // The recorder logs only the token's size, so these three bytes appear as "token 3".
    app().deliverDeviceToken({1, 2, 3});
    app().deliverRegistrationFailure("no network");
    // Without the second argument no completion is passed. Only the delivery below therefore
    // appends " with fetch" and produces a fetch result.
    app().deliverRemoteNotification({{"sound", "default"}});
    app().deliverRemoteNotification({{"a", 1}}, true);
    ui::LocalNotification local;
    local.badgeNumber = 1;
    app().deliverLocalNotification(local);
    app().resignActive();
    app().enterBackground();
    app().enterForeground();
    app().becomeActive();
    app().deliverWillTerminate();
    // The first "active" follows launch directly, and the second comes from becomeActive after the
    // foreground call.
    EXPECT_EQ(delegate->calls,
              (Strings{"launch {\"k\":1}", "active", "token 3", "token failed no network",
                       "remote {\"sound\":\"default\"}", "remote {\"a\":1} with fetch", "local badge 1 sound -",
                       "resign", "background", "foreground", "active", "terminate"}));
    EXPECT_EQ(app().fetchResults(), (std::vector<ui::FetchResult>{ui::FetchResult::NewData}));

    delegate.reset();
    // No expectation follows: the test passes as long as this call does not reach the destroyed
    // recorder.
    app().becomeActive();  // a delegate that is gone is not called
}

TEST_F(ApplicationTest, WindowsStatusBarAndMemoryWarnings) {
    auto front = ui::make<ui::Window>();
    front->makeKeyAndVisible();
    // The list holds at least the fixture's window and this new one, with the most recently made
    // key window first.
    auto windows = app().windows();
    ASSERT_GE(windows.size(), 2u);
    EXPECT_EQ(windows.front(), front);
    EXPECT_EQ(app().keyWindow(), front);
    // window is the fixture's window, whose next responder is the same shared Application the
    // environment hands out.
    EXPECT_EQ(window->nextResponder(), environment().getShared<ui::Application>());

    app().setStatusBarStyle(ui::StatusBarStyle::LightContent, true);
    EXPECT_EQ(app().statusBarStyle(), ui::StatusBarStyle::LightContent);
    // The second argument to setStatusBarStyle is kept and read back as
    // lastStatusBarChangeAnimated.
    EXPECT_TRUE(app().lastStatusBarChangeAnimated());

    window->setRootViewController(screen("Root"));
    // pump lets the root's appearance finish, and take then empties the journal, so only the
    // warning's entry remains.
    pump();
    journal->take();
    app().deliverMemoryWarning();
    EXPECT_EQ(journal->take(), (Strings{"Root:memoryWarning"}));
}

TEST_F(ApplicationTest, UrlsOpenByScheme) {
    // By default the settings URL and a tel URL are openable. An unknown scheme, or a string with
    // no scheme, is not.
    EXPECT_TRUE(app().canOpenURL(ui::Application::kOpenSettingsURL));
    EXPECT_TRUE(app().openURL("tel:4000000000"));
    EXPECT_FALSE(app().canOpenURL("weird:thing"));
    EXPECT_FALSE(app().canOpenURL("no scheme"));
    // After this replacement list is set, https is accepted despite the uppercase entry, and tel
    // is no longer openable.
    app().setOpenableSchemes({"HTTPS"});
    EXPECT_TRUE(app().canOpenURL("https://example.com"));
    EXPECT_FALSE(app().openURL("tel:1"));
    // openedURLs keeps only the successful open. urlRequests keeps both openURL attempts and marks
    // the refused second one as not opened.
    EXPECT_EQ(app().openedURLs(), (Strings{"tel:4000000000"}));
    ASSERT_EQ(app().urlRequests().size(), 2u);
    EXPECT_FALSE(app().urlRequests()[1].opened);

    app().registerForRemoteNotifications();
    EXPECT_EQ(app().remoteRegistrationCount(), 1);
    int handled = -1;
    // With no handler installed, terminate only records the status, and the test process goes on.
    app().terminate(1);
    EXPECT_EQ(app().terminationStatus(), 1) << "recorded, the test process goes on";
    // Once a handler is set, terminate passes its status to the handler.
    app().setTerminationHandler([&](int status) { handled = status; });
    app().terminate(2);
    EXPECT_EQ(handled, 2);
}

}  // namespace
}  // namespace uitest
