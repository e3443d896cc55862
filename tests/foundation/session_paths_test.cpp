// The signed-in-elsewhere and re-login paths: the application delegate's alert (started by its
// notification) and the base screen's operations, driven through the alert like a user, against a
// fake server on a virtual clock. The log-in screen of the account layer is stood in for by a small
// screen registered under its name.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/startup/app_delegate.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/data/defaults.h"
#include "platform/data/files.h"
#include "platform/testing/driver.h"
#include "platform/ui/alert.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/application.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "service_api/foundation_endpoints.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"

namespace {

namespace ui = platform::ui;
using nlohmann::ordered_json;
using testsupport::Answer;
using testsupport::FakeServer;
using HUD = ui::ProgressHUD;

using foundation::kLoginPath;
// The phone stored as the account, put into every record made by member, and expected as the phone
// field of each log-in body sent.
constexpr const char* kPhone = "13800000001";
// The password digest stored under kPwStr; the re-login test expects it verbatim in the request
// body and never in any captured log line.
constexpr const char* kDigest = "e10adc3949ba59abbe56e057f20f883e";

// What the account layer's log-in screen is to foundation: a base screen with one input, handed over
// by name.
class LoginStandIn : public ShopBaseViewController {
public:
    std::string className() const override { return foundation::kLoginScreen; }
    // Set by the input handler registered in launch from the kIsPresentInput value, false when
    // that input is absent; the quit and signed-out tests expect it to be true once the screen is
    // up.
    bool isPresent = false;
};

// A base screen whose class name is chosen per instance, so tab roots, pushed details and modals
// can be told apart in logs and checks.
class NamedScreen : public ShopBaseViewController {
public:
    explicit NamedScreen(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }

private:
    std::string name_;
};

// Each test starts from a freshly launched application wired to one fake server, with diagnostics
// collected during the test and required to be empty at tear-down.
class SessionPathsTest : public testsupport::EnvironmentTest {
protected:
    // Points both the service host and the image host at the fake server before the environment is
    // built, so every request the app makes lands there; version 1.0.0 matches the bundle version
    // that launch stores.
    void configure(platform::Environment::Options& options) override {
        options.settings["serviceHost"] = server.baseUrl();
        options.settings["imageHost"] = server.baseUrl();
        options.settings["version"] = "1.0.0";
    }

    void SetUp() override {
        EnvironmentTest::SetUp();
        // Every launch's version check gets this answer unless a test queues another, so the wait
        // in launch always has a request to see.
        server.setDefault(foundation::kVersionQueryPath, Answer::json(R"({"result":"001","desc":"x"})"));
        // Launching in SetUp means every test body begins with the delegate, the tab shell and the
        // driver already in place.
        launch();
    }

    void TearDown() override {
        // Drops the app objects before the base tear-down, so none of them outlive the environment
        // they were made in.
        shutDown();
        // The message is streamed only when the check fails, so front() is read only when misuse
        // holds at least one entry.
        EXPECT_TRUE(misuse.empty()) << misuse.front();
        EnvironmentTest::TearDown();
    }

    // The shell as a tab controller over a navigation stack whose root is a base screen, and the
    // log-in stand-in under its registry name; the guide is skipped.
    void launch() {
        // Every diagnostics report goes into misuse, which TearDown requires to be empty.
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
        platform::defaults().setText(foundation::kBundleShortVersion, "1.0.0");
        foundation::screenRegistry().add(
            foundation::kLoginScreen, [] { return ui::make<LoginStandIn>(); },
            [](ShopBaseViewController& screen, const foundation::ScreenInput& input) {
                static_cast<LoginStandIn&>(screen).isPresent =
                    foundation::inputValue<bool>(input, foundation::kIsPresentInput).value_or(false);
            });
        // The launch builds this fixture's shell: home inside a base navigation controller as tab
        // 0 and second bare as tab 1, with the members keeping each reachable from the tests.
        environment().get<foundation::LaunchScreens>().makeTabShell = [this] {
            tabs = ui::make<ui::TabBarController>();
            home = ui::make<NamedScreen>("HomeScreen");
            homeNavigation = ui::make<PTSBaseNavigationController>(home);
            second = ui::make<NamedScreen>("SecondScreen");
            tabs->setViewControllers({homeNavigation, second});
            return std::static_pointer_cast<ui::ViewController>(tabs);
        };
        // Counted before launch, so the wait below is satisfied only by this launch's check, even
        // after a relaunch, when earlier checks are still recorded by the same server.
        std::size_t checks = server.requestsTo(foundation::kVersionQueryPath).size();
        delegate = std::make_shared<AppDelegate>();
        environment().get<ui::Application>().setDelegate(delegate);
        environment().get<ui::Application>().launch();
        // The driver is made after launch, over the environment the application has just launched
        // in.
        driver = std::make_unique<platform::testing::Driver>(environment());
        // The launch's version check is on the wire before a test counts requests.
        EXPECT_TRUE(waitFor([&] { return server.requestsTo(foundation::kVersionQueryPath).size() > checks; }));
        // One more tick of the virtual clock once the version request has gone out.
        advance(1);
    }
    // The driver goes first, then the delegate and the screens; resetting these pointers leaves
    // the fixture holding nothing from the old environment when it is restarted.
    void shutDown() {
        driver.reset();
        delegate.reset();
        tabs.reset();
        home.reset();
        homeNavigation.reset();
        second.reset();
    }
    // A new process over the same documents folder, signed out, so the launch signs nobody in.
    void relaunch() {
        // Removing the user before the restart means the next launch finds no stored record and
        // signs nobody in.
        UserTool::removeUser();
        shutDown();
        restartEnvironment();
        launch();
    }

    // A record for user 10001 with the given token; storeAccount passes "OLD", so tests can tell a
    // refreshed record ("tok-5f1e9a") from one left untouched.
    static LoginMember member(const std::string& token) {
        LoginMember m;
        m.userId = "10001";
        m.token = token;
        m.phone = kPhone;
        return m;
    }
    // Sets the stored account exactly: both keys are removed first, so nullopt leaves a key absent
    // while an empty string is still stored. record chooses between storing the OLD member and
    // removing any user.
    void storeAccount(std::optional<std::string> phone, std::optional<std::string> password, bool record = true) {
        auto& defaults = platform::defaults();
        defaults.remove(foundation::kPhoneStr);
        defaults.remove(foundation::kPwStr);
        if (phone) defaults.setText(foundation::kPhoneStr, *phone);
        if (password) defaults.setText(foundation::kPwStr, *password);
        if (record) {
            UserTool::addUser(member("OLD"));
        } else {
            UserTool::removeUser();
        }
    }

    HUD& hud() { return environment().get<HUD>(); }
    ui::AlertPresenter& alerts() { return environment().get<ui::AlertPresenter>(); }
    std::size_t alertsShown() { return alerts().history().size(); }
    // Searches the HUD history only from index from onward, so passing a size taken earlier limits
    // the check to what was shown since then; an older matching entry does not count.
    bool hudShowed(HUD::Kind kind, const std::string& text, std::size_t from = 0) {
        auto& history = hud().history();
        for (std::size_t i = from; i < history.size(); ++i) {
            if (history[i].kind == kind && history[i].text == text) return true;
        }
        return false;
    }
    // Looks at the user file in the documents folder directly, so a test sees what a later launch
    // would read and not only the user held in memory.
    bool userFileExists() { return std::filesystem::exists(environment().documentsDir() / UserTool::kUserFile); }

    // Waits for the log-in reply to reach the app: the re-login status is no longer on top.
    void settleLogin(std::size_t requests) {
        // First the server must have seen the expected total, for example requests + 1 after one
        // log-in.
        ASSERT_TRUE(server.waitForRequests(requests));
        // Then the HUD must have moved off the re-login status, either to nothing or to whatever
        // the reply put up instead.
        ASSERT_TRUE(waitFor([&] {
            auto& current = hud().current();
            return !current || current->text != foundation::kReloginStatus;
        }));
    }

    // The shape both paths must give the signed-in-elsewhere alert: two buttons, the first of them
    // (index 0) the cancel button, and tag 1011.
    void expectOtherUserLoginAlert(const std::shared_ptr<ui::Alert>& alert) {
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "下线通知");
        EXPECT_EQ(alert->message(), "您的帐号在其他设备上登录，请重新登录。");
        EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"退出", "重新登录"}));
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->tag(), 1011);
    }

    // One server for the whole fixture; it outlives relaunches, so its request counts accumulate
    // and tests compare against counts taken just before they act.
    FakeServer server;
    std::shared_ptr<AppDelegate> delegate;
    std::unique_ptr<platform::testing::Driver> driver;
    std::shared_ptr<ui::TabBarController> tabs;
    std::shared_ptr<NamedScreen> home;
    std::shared_ptr<PTSBaseNavigationController> homeNavigation;
    std::shared_ptr<NamedScreen> second;
    // Diagnostics messages gathered through the handler installed in launch.
    std::vector<std::string> misuse;
};

// ---- The application delegate's path -----------------------------------------------------------------

TEST_F(SessionPathsTest, NotificationShowsTheAlertOnceWhileItIsUp) {
    // Before any notice the delegate reports no alert up.
    EXPECT_FALSE(delegate->hadShowAlertView());
    std::size_t before = alertsShown();
    // Two posts and a direct call in a row: the delegate's flag lets only the first one produce an
    // alert, so the count grows by exactly one.
    environment().notifications().post(foundation::kOtherUserLoginNotification);
    environment().notifications().post(foundation::kOtherUserLoginNotification);
    delegate->otherUserLogin();
    // Runs the pending work so that the alert is presented before it is counted.
    pump();
    EXPECT_EQ(alertsShown(), before + 1);
    EXPECT_TRUE(delegate->hadShowAlertView());
    expectOtherUserLoginAlert(driver->currentAlert());

    // Once answered, the next notice shows it again.
    storeAccount(std::nullopt, std::nullopt, false);
    // Nothing is stored (set just above), so the re-login has no account to send; pressing the
    // button still clears the delegate's flag right away.
    ASSERT_TRUE(driver->pressAlertButton("重新登录").ok());
    EXPECT_FALSE(delegate->hadShowAlertView());
    // Moves the virtual clock on before the next notice is posted.
    advance(5);
    // Here the alert is counted right after the post, without a pump.
    environment().notifications().post(foundation::kOtherUserLoginNotification);
    EXPECT_EQ(alertsShown(), before + 2);
    expectOtherUserLoginAlert(driver->currentAlert());
}

TEST_F(SessionPathsTest, QuitLogsOutWhenStoredAndPresentsTheLogInScreen) {
    // Two passes, with and without a stored user record; the phone and digest are stored in both.
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "record stored" : "nothing stored");
        // Each pass starts from a fresh signed-out process, so the previous pass's presented
        // log-in screen does not carry over.
        relaunch();
        storeAccount(std::string(kPhone), std::string(kDigest), stored);
        // HUD entries before this index belong to earlier steps and are skipped by hudShowed.
        std::size_t hudFrom = hud().history().size();
        int logouts = 0;
        // Counts log-out notifications during the pass; with a record exactly one is expected,
        // without one none.
        auto token = environment().notifications().addObserver(foundation::kLogoutNotification,
                                                               [&](const platform::Notification&) { ++logouts; });
        environment().notifications().post(foundation::kOtherUserLoginNotification);
        ASSERT_TRUE(driver->pressAlertButton("退出").ok());
        // One tick lets the quit's work finish before the results are checked.
        advance(1);

        EXPECT_TRUE(logContains("正在退出"));
        EXPECT_FALSE(delegate->hadShowAlertView());
        EXPECT_FALSE(UserTool::user());
        EXPECT_FALSE(userFileExists());
        // The success message appears only when there was a record to log out.
        EXPECT_EQ(hudShowed(HUD::Kind::Success, "已经退出帐号", hudFrom), stored);
        EXPECT_EQ(logouts, stored ? 1 : 0);
        // Log-out drops the digest and keeps the phone; without a record it does nothing at all.
        EXPECT_EQ(platform::defaults().contains(foundation::kPwStr), !stored);
        EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), kPhone);

        // The log-in screen, modal, as the root of its own plain navigation controller.
        auto presented = tabs->presentedViewController();
        ASSERT_TRUE(presented);
        // The controller presented by the tabs must be a plain navigation controller, and is
        // checked not to be the base navigation subclass.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        ASSERT_TRUE(navigation);
        EXPECT_FALSE(std::dynamic_pointer_cast<PTSBaseNavigationController>(presented));
        auto login = std::dynamic_pointer_cast<LoginStandIn>(navigation->visibleViewController());
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->isPresent);
        // The delegate's top-screen walk reaches the log-in screen through the tabs' presentation.
        EXPECT_EQ(AppDelegate::topViewControllerWithRootViewController(tabs), login);
        // No alert is left up after the quit.
        EXPECT_FALSE(driver->currentAlert());
    }
}

// With a modal already up on the tabs, quitting still logs out, but the tabs keep presenting that
// same modal.
TEST_F(SessionPathsTest, QuitOverAnotherModalLeavesItUp) {
    storeAccount(std::string(kPhone), std::string(kDigest));
    auto modal = ui::make<ui::NavigationController>(ui::make<NamedScreen>("ModalScreen"));
    // Presented without animation; the tick that follows lets the presentation settle.
    tabs->present(modal, false);
    advance(1);
    environment().notifications().post(foundation::kOtherUserLoginNotification);
    ASSERT_TRUE(driver->pressAlertButton("退出").ok());
    advance(1);
    EXPECT_FALSE(UserTool::user());
    EXPECT_EQ(tabs->presentedViewController(), modal);
}

// ---- Re-login, both paths ------------------------------------------------------------------------------

enum class Path { Delegate, BaseScreen };

// Six stored-account cases through both alert paths, twelve passes in all; each checks the request
// sent, the HUD sequence and the stored record afterwards.
TEST_F(SessionPathsTest, ReloginSignsInAgainWithTheStoredAccount) {
    struct Case {
        const char* name;
        std::optional<std::string> phone;
        std::optional<std::string> password;
        const char* reply;  // nullptr: no request expected
        HUD::Kind endKind;  // what the HUD shows once it is over (Status: nothing left)
        const char* endText;
    };
    // A success reply carrying a new session id, a refusal whose desc becomes the error text, and
    // four stored states that never reach the server: the phone missing, empty or the text
    // "(null)", and the password missing.
    const std::vector<Case> cases = {
        {"signed in", std::string(kPhone), std::string(kDigest),
         R"({"result":"000","desc":"登录成功","sessionId":"tok-5f1e9a","userId":"10001","isOnlineSign":"1"})",
         HUD::Kind::Status, ""},
        {"refused", std::string(kPhone), std::string(kDigest), R"({"result":"1001","desc":"账号或密码错误"})",
         HUD::Kind::Error, "账号或密码错误"},
        {"no phone", std::nullopt, std::string(kDigest), nullptr, HUD::Kind::Error, "手机号码为空"},
        {"empty phone", std::string(""), std::string(kDigest), nullptr, HUD::Kind::Error, "手机号码为空"},
        {"null phone", std::string("(null)"), std::string(kDigest), nullptr, HUD::Kind::Error, "手机号码为空"},
        {"no password", std::string(kPhone), std::nullopt, nullptr, HUD::Kind::Error, "密码为空"},
    };
    for (Path path : {Path::Delegate, Path::BaseScreen}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(path == Path::Delegate ? "delegate: " : "base screen: ") + c.name);
            // A fresh signed-out launch for each pass, so marks and flags left by the previous
            // pass are gone.
            relaunch();
            // Also stores the OLD member, so the token check at the end can tell a refresh from no
            // change.
            storeAccount(c.phone, c.password);
            std::size_t requests = server.requestCount();
            std::size_t hudFrom = hud().history().size();
            // A reply is queued only for the cases that expect a request.
            if (c.reply) server.enqueue(kLoginPath, Answer::json(c.reply));

            // The delegate path goes through the notification; the base-screen path calls the home
            // screen directly; both end in the same alert.
            if (path == Path::Delegate) {
                environment().notifications().post(foundation::kOtherUserLoginNotification);
            } else {
                home->otherUserLogin();
            }
            ASSERT_TRUE(driver->pressAlertButton("重新登录").ok());
            // Pressing re-login logs its status text.
            EXPECT_TRUE(logContains("正在重新登录"));

            // The status goes up first, blocking touches and dimming the screen.
            ASSERT_LT(hudFrom, hud().history().size());
            // The first HUD entry after the press.
            EXPECT_EQ(hud().history()[hudFrom].kind, HUD::Kind::Status);
            EXPECT_EQ(hud().history()[hudFrom].text, "正在重新登录");
            EXPECT_EQ(hud().history()[hudFrom].mask, HUD::Mask::Gradient);

            if (c.reply) {
                settleLogin(requests + 1);
                // The last request recorded is the log-in just waited for.
                auto sent = server.requests().back();
                EXPECT_EQ(sent.path, kLoginPath);
                // The form field jsonData carries the body; an absent field parses as an empty
                // object, which then fails the comparison below.
                auto body = ordered_json::parse(sent.field("jsonData").value_or("{}"));
                // ordered_json keeps keys in insertion order and compares them in that order, so
                // phone must come before password in the body.
                EXPECT_EQ(body, (ordered_json{{"phone", kPhone}, {"password", kDigest}}));
            } else {
                // No request is expected; pumping runs the local check that puts up the error.
                pump();
            }
            // Whatever the outcome, the touch-blocking status is down.
            auto& current = hud().current();
            // For the success case endKind is Status, which here means the HUD should show nothing
            // at all.
            if (c.endKind == HUD::Kind::Status) {
                // The text is streamed only when the check fails, that is only when current is
                // set.
                EXPECT_FALSE(current) << current->text;
            } else {
                ASSERT_TRUE(current);
                EXPECT_EQ(current->kind, c.endKind);
                EXPECT_EQ(current->text, c.endText);
            }
            // Six ticks pass before the HUD is checked for being hidden and letting touches
            // through again.
            advance(6);
            EXPECT_FALSE(hud().isVisible());
            EXPECT_FALSE(hud().blocksTouches());

            // Only a successful answer refreshes the record; the rest leave it as it was.
            EXPECT_EQ(server.requestCount(), requests + (c.reply ? 1 : 0));
            ASSERT_TRUE(UserTool::user());
            // A success stores the reply's sessionId as the token; every other case keeps OLD.
            EXPECT_EQ(UserTool::user()->token, c.endKind == HUD::Kind::Status ? "tok-5f1e9a" : "OLD");
            // The base screen's alert mark in the defaults is clear after either path.
            EXPECT_FALSE(platform::defaults().flag(foundation::kAlertViewShow));
            // No password digest or token reaches the console.
            for (auto& line : logLines()) {
                EXPECT_EQ(line.find(kDigest), std::string::npos) << line;
                EXPECT_EQ(line.find("tok-5f1e9a"), std::string::npos) << line;
            }
        }
    }
}

// A status put up by someone else while the log-in was under way stays.
TEST_F(SessionPathsTest, ReloginSuccessLeavesALaterStatusAlone) {
    storeAccount(std::string(kPhone), std::string(kDigest));
    // The answer is held by the server until release, so the test can act while the log-in is
    // still in flight.
    server.enqueue(kLoginPath,
                   Answer::json(R"({"result":"000","desc":"","sessionId":"tok-5f1e9a","isOnlineSign":"1"})").heldUntilRelease());
    // Called directly, without going through the alert.
    delegate->relogin();
    ASSERT_TRUE(server.waitForHeld(1));
    // A second status put up over the re-login one while the request is held.
    hud().showStatus("正在加载", HUD::Mask::Clear);
    server.release();
    // The new token in the record shows that the reply has been handled.
    ASSERT_TRUE(waitFor([&] { return UserTool::user() && UserTool::user()->token == "tok-5f1e9a"; }));
    pump();
    // Handling the success took down only its own status; the later one is still current.
    ASSERT_TRUE(hud().current());
    EXPECT_EQ(hud().current()->text, "正在加载");
}

// ---- The base screen's alert -----------------------------------------------------------------------

TEST_F(SessionPathsTest, BaseScreenAlertIsMarkedUpInTheDefaults) {
    // Counts UI alert-show notifications; each one is expected to carry no object.
    int announced = 0;
    auto token = environment().notifications().addObserver(foundation::kUIAlertViewShowNotification,
                                                           [&](const platform::Notification& n) {
                                                               ++announced;
                                                               EXPECT_FALSE(n.object.has_value());
                                                           });
    std::size_t before = alertsShown();
    // Three calls from two screens: the mark set in the defaults by the first call keeps the other
    // two from showing anything, across screens.
    home->otherUserLogin();
    second->otherUserLogin();
    home->otherUserLogin();
    EXPECT_EQ(alertsShown(), before + 1);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(platform::defaults().flag(foundation::kAlertViewShow));
    expectOtherUserLoginAlert(driver->currentAlert());
    // The application delegate's alert is its own.
    EXPECT_FALSE(delegate->hadShowAlertView());

    // "退出" with a record: logged out, and no log-in screen is opened from here.
    storeAccount(std::string(kPhone), std::string(kDigest));
    // HUD entries from here on belong to the quit.
    std::size_t hudFrom = hud().history().size();
    ASSERT_TRUE(driver->pressAlertButton("退出").ok());
    advance(1);
    EXPECT_FALSE(platform::defaults().flag(foundation::kAlertViewShow));
    EXPECT_TRUE(logContains("正在退出"));
    EXPECT_TRUE(hudShowed(HUD::Kind::Success, "已经退出帐号", hudFrom));
    EXPECT_FALSE(UserTool::user());
    EXPECT_FALSE(userFileExists());
    // The base screen's quit presents nothing over the tabs.
    EXPECT_FALSE(tabs->presentedViewController());

    // Without a record nothing is shown; the alert may come again.
    advance(6);
    // From here only entries made by the second quit would count.
    hudFrom = hud().history().size();
    // The quit above cleared the mark, so the alert shows again; no record has been stored since
    // that log-out.
    home->otherUserLogin();
    EXPECT_EQ(alertsShown(), before + 2);
    EXPECT_EQ(announced, 2);
    ASSERT_TRUE(driver->pressAlertButton("退出").ok());
    advance(1);
    // Without a record the quit adds nothing to the HUD history.
    EXPECT_EQ(hud().history().size(), hudFrom);
    EXPECT_FALSE(platform::defaults().flag(foundation::kAlertViewShow));
}

TEST_F(SessionPathsTest, OtherAlertsOfAScreenAreLeftToIt) {
    // An alert with tag 7, so it is not the base screen's own alert.
    auto other = ui::Alert::make(std::string("别的"), std::nullopt, {}, std::string("好"));
    other->setTag(7);
    other->show();
    platform::defaults().setFlag(foundation::kAlertViewShow, true);
    // Handed an alert that is not its own, the screen's button handler neither dismisses it nor
    // clears the mark.
    home->alertViewClickedButtonAtIndex(*other, 0);
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(platform::defaults().flag(foundation::kAlertViewShow));
    // Dismissed by hand so the alert does not stay up after the test.
    other->dismiss(0, false);
}

TEST_F(SessionPathsTest, AMarkLeftByAnEndedProcessIsClearedAtLaunch) {
    // The mark is set in the stored defaults while the alert is up.
    home->otherUserLogin();
    ASSERT_TRUE(platform::defaults().flag(foundation::kAlertViewShow));
    // The process ends with the alert up.
    relaunch();
    // The launch cleared the mark, so the next call shows the alert instead of being blocked by
    // it.
    EXPECT_FALSE(platform::defaults().flag(foundation::kAlertViewShow));
    std::size_t before = alertsShown();
    home->otherUserLogin();
    EXPECT_EQ(alertsShown(), before + 1);
    expectOtherUserLoginAlert(driver->currentAlert());
}

// A log-out on a full disk (nothing can be written, a removal still goes through) ends the session but leaves
// the digest in the stored defaults. A launch forgets it, and the next one that can write removes it from the
// disk; no log-in is sent with it meanwhile, not even by the re-login that reads the stored digest.
TEST_F(SessionPathsTest, TheNextLaunchFinishesALogOutThatCouldNotSave) {
    // A write-fault hook that reports a fault for every write, whatever the name.
    const auto full = [](std::string_view) { return true; };
    // Reads a new Defaults object over the shared files, which tells whether the digest is still
    // on disk whatever the running environment's defaults say.
    auto digestOnDisk = [&] {
        return platform::Defaults(environment().getShared<platform::Files>()).contains(foundation::kPwStr);
    };
    // After a launch: no user, no digest or user image in the defaults, the phone kept, and a
    // re-login that reports an empty password without sending any log-in.
    auto expectNothingToLogInWith = [&] {
        EXPECT_FALSE(UserTool::user());
        EXPECT_FALSE(platform::defaults().contains(foundation::kPwStr));
        EXPECT_FALSE(platform::defaults().contains(foundation::kUserImage));
        EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), kPhone);
        std::size_t hudFrom = hud().history().size();
        environment().notifications().post(foundation::kOtherUserLoginNotification);
        ASSERT_TRUE(driver->pressAlertButton("重新登录").ok());
        pump();
        EXPECT_TRUE(hudShowed(HUD::Kind::Error, "密码为空", hudFrom));
        EXPECT_TRUE(server.requestsTo(kLoginPath).empty());
        advance(6);
    };
    // 0: the very next launch can write; 1: one launch that cannot write comes first.
    for (int launchesThatCannotWrite : {0, 1}) {
        SCOPED_TRACE(std::to_string(launchesThatCannotWrite) + " launches that cannot write");
        relaunch();
        storeAccount(std::string(kPhone), std::string(kDigest));
        // A user image is stored too, and is expected to be forgotten along with the digest.
        platform::defaults().setBytes(foundation::kUserImage, {1, 2, 3});
        environment().get<platform::Files>().documents().setWriteFaultHook(full);
        std::size_t hudFrom = hud().history().size();
        std::optional<bool> loggedOut;
        // The callback has run by the time logOut returns; false means the log-out could not be
        // saved.
        UserTool::logOut([&](bool ok) { loggedOut = ok; });
        EXPECT_EQ(loggedOut, std::optional<bool>(false));
        EXPECT_TRUE(hudShowed(HUD::Kind::Error, kLogOutFailed, hudFrom));
        EXPECT_FALSE(hudShowed(HUD::Kind::Success, "已经退出帐号", hudFrom));
        // The user file is gone although writes fail.
        EXPECT_FALSE(userFileExists());
        // The digest is still in the defaults on disk.
        EXPECT_TRUE(digestOnDisk());

        for (int i = 0; i < launchesThatCannotWrite; ++i) {
            shutDown();
            restartEnvironment();
            // The hook is set again after the restart and before launch, so this launch cannot
            // write either.
            environment().get<platform::Files>().documents().setWriteFaultHook(full);
            launch();
            expectNothingToLogInWith();
            // Forgotten in the running defaults, yet still on disk.
            EXPECT_TRUE(digestOnDisk());
        }
        // The last launch runs with no fault hook set.
        shutDown();
        restartEnvironment();
        launch();
        expectNothingToLogInWith();
        // This launch could write and removed the digest from the disk.
        EXPECT_FALSE(digestOnDisk());
    }
}

// ReLogin on the base screen writes a log line, but shows nothing on the HUD and sends no request.
TEST_F(SessionPathsTest, ReLoginOnlyLogs) {
    std::size_t hudBefore = hud().history().size();
    std::size_t requests = server.requestCount();
    home->ReLogin();
    pump();
    EXPECT_TRUE(logContains("重新登录"));
    EXPECT_EQ(hud().history().size(), hudBefore);
    EXPECT_EQ(server.requestCount(), requests);
}

// ---- Signed out ------------------------------------------------------------------------------------

TEST_F(SessionPathsTest, WithoutSessionPresentsTheLogInScreenFromTheTopScreen) {
    // The detail screen is pushed so that the top screen is not the navigation root.
    auto detail = ui::make<NamedScreen>("DetailScreen");
    homeNavigation->pushViewController(detail, true);
    advance(1);

    // WithoutSectionId logs, shows the error HUD and presents the log-in screen from the top
    // screen found through the tabs.
    home->WithoutSectionId();
    advance(1);
    EXPECT_TRUE(logContains("没有sectionID"));
    // The log line names the top screen.
    EXPECT_TRUE(logContains("DetailScreen"));
    ASSERT_TRUE(hud().current());
    EXPECT_EQ(hud().current()->kind, HUD::Kind::Error);
    EXPECT_EQ(hud().current()->text, "用户未登录，请登录后获取数据!");
    auto presented = detail->presentedViewController();
    ASSERT_TRUE(presented);
    // The detail screen reports the presented controller, but the presenting one is the tab
    // controller.
    EXPECT_EQ(presented->presentingViewController(), tabs);
    // On this path the log-in screen sits in a base navigation controller, unlike the quit path's
    // plain one.
    auto navigation = std::dynamic_pointer_cast<PTSBaseNavigationController>(presented);
    ASSERT_TRUE(navigation);
    auto login = std::dynamic_pointer_cast<LoginStandIn>(navigation->visibleViewController());
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->isPresent);

    // From the log-in screen on top, the next one goes over it.
    login->WithoutSectionId();
    advance(1);
    auto over = login->presentedViewController();
    ASSERT_TRUE(over);
    // A second log-in stack, distinct from the first, presented by the first.
    EXPECT_NE(over, presented);
    EXPECT_EQ(over->presentingViewController(), presented);
}

TEST_F(SessionPathsTest, WithoutSessionDoesNothingWhileTheLogInViewIsMarked) {
    // With kLoginViewShow set, WithoutSectionId writes only its log line: no HUD entry and no
    // presentation.
    platform::defaults().setFlag(foundation::kLoginViewShow, true);
    std::size_t hudBefore = hud().history().size();
    home->WithoutSectionId();
    advance(1);
    EXPECT_TRUE(logContains("没有sectionID"));
    EXPECT_EQ(hud().history().size(), hudBefore);
    EXPECT_FALSE(tabs->presentedViewController());
}

// ---- The screen on top -----------------------------------------------------------------------------

TEST_F(SessionPathsTest, ScreenOnTopFollowsTabsStacksAndPresentations) {
    // Checks that both walks agree for the given root and returns the base screen's answer.
    auto top = [](const std::shared_ptr<ui::ViewController>& root) {
        auto fromScreen = ShopBaseViewController::topViewControllerWithRootViewController(root);
        EXPECT_EQ(AppDelegate::topViewControllerWithRootViewController(root), fromScreen);
        return fromScreen;
    };
    // The selected tab's visible screen.
    EXPECT_EQ(top(tabs), home);
    auto detail = ui::make<NamedScreen>("DetailScreen");
    homeNavigation->pushViewController(detail, true);
    advance(1);
    EXPECT_EQ(top(tabs), detail);
    // Starting the walk from the navigation controller gives the same screen.
    EXPECT_EQ(top(homeNavigation), detail);
    // Another tab: a screen without a container.
    tabs->setSelectedIndex(1);
    advance(1);
    EXPECT_EQ(top(tabs), second);
    // A bare screen that presents nothing is its own top.
    EXPECT_EQ(top(second), second);
    // What the selected screen presents, and the visible screen of a presented stack.
    auto modal = ui::make<NamedScreen>("ModalScreen");
    auto modalNavigation = ui::make<ui::NavigationController>(modal);
    second->present(modalNavigation, true);
    advance(1);
    // The walk follows the selected tab's presentation into the modal stack's visible screen.
    EXPECT_EQ(top(tabs), modal);
    EXPECT_EQ(top(second), modal);
    // Nothing to follow.
    EXPECT_EQ(top(nullptr), nullptr);
    // A tab controller with no tabs yields null, while a loose screen yields itself.
    EXPECT_EQ(top(ui::make<ui::TabBarController>()), nullptr);
    auto loose = ui::make<NamedScreen>("LooseScreen");
    EXPECT_EQ(top(loose), loose);
}

}  // namespace
