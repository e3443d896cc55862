/*
 * Builds the shared setting for the log-in tests. LoginTest points the serviceHost setting at its
 * own FakeServer in configure. On SetUp it registers the account screens and adds an
 * agreement-screen entry whose factory keeps every RecordingAgreementScreen it makes in
 * agreements, while receive copies the three named inputs into that screen's fields. The helpers
 * then drive the log-in screen as a merchant would: openLogin pushes it, fill and tapLogin type
 * and press, and waitForReply blocks until the HUD stops showing account::kLoggingIn. releaseHeld
 * empties agreements before the base class releases what it holds.
 */
#pragma once
// Log-in tests: a visible key window whose navigation controller holds a root screen, a driver, the
// fake server as the service host, and a stand-in agreement screen under the registry name that
// records what the log-in screen hands it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/account_screens.h"
#include "account/login_scroll_view.h"
#include "account/login_text.h"
#include "account/login_view_controller.h"
#include "account/login_view_model.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/data/defaults.h"
#include "platform/net/reachability.h"
#include "platform/services/push_client.h"
#include "platform/testing/driver.h"
#include "platform/ui/button.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/window.h"
#include "foundation/stack_fixture.h"
#include "support/fake_server.h"

namespace logintest {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using testsupport::Answer;
using Kind = ui::ProgressHUD::Kind;

// Every log-in request goes to this path, so tests queue replies for it and read back what was
// sent to it.
inline constexpr const char* kPath = "/app/mvlf_seller_userLogin";
// MD5 of "123456".
inline constexpr const char* kDigest = "e10adc3949ba59abbe56e057f20f883e";

// What the agreement screen of the shop onboarding layer is to the log-in screen: three inputs handed
// over by name, and "登录中" taken down when its view loads.
class RecordingAgreementScreen : public ShopBaseViewController {
public:
    // Gives the name that stack() lists and that the tests compare against, so this screen shows
    // up under the agreement screen's name.
    std::string className() const override { return "EnterBussinessViewController"; }
    void viewDidLoad() override {
        ShopBaseViewController::viewDidLoad();
        // Takes down whatever the environment's HUD shows once the base view has loaded; the
        // settle-in checks rely on the HUD no longer being visible afterwards.
        platform::env().get<ui::ProgressHUD>().dismiss();
    }
    // Registered as the agreement entry's input handler. value_or(std::nullopt) collapses the
    // outer optional, so an input that is missing and one that is present but empty both leave the
    // field as nullopt.
    static void receive(ShopBaseViewController& screen, const foundation::ScreenInput& input) {
        auto& agreement = static_cast<RecordingAgreementScreen&>(screen);
        using Text = std::optional<std::string>;
        agreement.shopType = foundation::inputValue<Text>(input, foundation::kShopTypeInput).value_or(std::nullopt);
        agreement.sellerId = foundation::inputValue<Text>(input, foundation::kSellerIdInput).value_or(std::nullopt);
        agreement.member =
            foundation::inputValue<std::optional<LoginMember>>(input, foundation::kMemberInput).value_or(std::nullopt);
    }

    // These stay nullopt until receive runs; the tests compare them with the reply's userId,
    // shopType and sessionId and with the typed phone.
    std::optional<std::string> shopType;
    std::optional<std::string> sellerId;
    std::optional<LoginMember> member;
};

class LoginTest : public testsupport::StackScreenTest {
protected:
    // The app's requests reach this test's server, and so the answers each test queues for kPath.
    void configure(platform::Environment::Options& options) override {
        options.settings["serviceHost"] = server.baseUrl();
    }
    void SetUp() override {
        StackScreenTest::SetUp();
        account::registerScreens();
        // Added after account::registerScreens. Each factory call keeps the new screen in
        // agreements, so tests can count how many were pushed and read what receive stored.
        foundation::screenRegistry().add(
            foundation::kAgreementScreen,
            [this] {
                auto screen = ui::make<RecordingAgreementScreen>();
                agreements.push_back(screen);
                return screen;
            },
            RecordingAgreementScreen::receive);
    }
    // Clears agreements first, so the shared pointers this fixture holds are gone before the base
    // class releases its own.
    void releaseHeld() override {
        agreements.clear();
        StackScreenTest::releaseHeld();
    }

    // A log-in screen from the registry, as foundation makes it, pushed over the root.
    std::shared_ptr<LoginViewController> openLogin() {
        // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning
        // void, and this helper returns the screen.
        auto screen = std::dynamic_pointer_cast<LoginViewController>(foundation::makeScreen(foundation::kLoginScreen));
        EXPECT_TRUE(screen);
        navigation->pushViewController(screen, true);
        driver->pump();
        return screen;
    }
    // Pops without animation, pumps, then moves the clock on one second, so work scheduled within
    // that second runs before the next case starts.
    void backToRoot() {
        navigation->popToRootViewController(false);
        driver->pump();
        driver->advance(1);
    }
    std::shared_ptr<LoginText> field(int tag) {
        // Tag 0 is the account field and tag 1 the password field. On a miss the driver's reason
        // is recorded and null is returned.
        auto found = driver->find<LoginText>(by::type<LoginText>().tag(tag));
        EXPECT_TRUE(found) << found.reason();
        return found ? found.get() : nullptr;
    }
    void fill(int tag, const std::string& text) {
        auto f = field(tag);
        ASSERT_TRUE(f);
        // Start from what the merchant sees: clear what is there first.
        if (!f->text().empty()) {
            ASSERT_TRUE(driver->clearText(f));
        }
        // An empty text leaves the field cleared, which is how the empty-field cases are built.
        if (!text.empty()) {
            ASSERT_TRUE(driver->typeText(f, text));
        }
    }
    // Finds the button by its title text and its type, so a change of title makes every tap here
    // fail.
    platform::testing::ActionResult tapLogin() { return driver->tap(by::text("登录").type<ui::Button>()); }
    // Until "登录中" is no longer what the HUD shows.
    bool waitForReply() {
        auto& hud = driver->hud();
        // Also true when no HUD record is current at all. When one is, any text other than
        // kLoggingIn counts, for example the error or success message that replaces it.
        return driver->waitFor([&] { return !(hud.current() && hud.current()->text == account::kLoggingIn); });
    }
    // Fills the account and then the password, taps, and waits, printing the driver's timeout dump
    // on failure. The last pump runs work that the reply queued.
    void logIn(const std::string& phone, const std::string& password) {
        fill(0, phone);
        fill(1, password);
        ASSERT_TRUE(tapLogin());
        ASSERT_TRUE(waitForReply()) << driver->lastTimeoutDump();
        driver->pump();
    }

    std::optional<ui::ProgressHUD::Record> shown() const { return driver->hud().current(); }
    // The dynamic_cast on a reference throws std::bad_cast if the environment holds another push
    // client. The result lists every alias set so far, in call order, across all cases.
    std::vector<std::string> aliases() {
        auto& push = dynamic_cast<platform::services::SimulatedPushClient&>(
            environment().get<platform::services::PushClient>());
        std::vector<std::string> out;
        for (const auto& call : push.aliasCalls()) out.push_back(call.alias);
        return out;
    }
    // Builds a success body. An empty isOnlineSignEntry leaves that key out, and an empty
    // userIdEntry leaves out userId. For example, reply(R"("isOnlineSign":"0")") gives
    // {"result":"000","desc":"欢迎回来","userId":"88","sessionId":"tok-88","shopType":"1","nickName":"店","isOnlineSign":"0"}.
    static std::string reply(const std::string& isOnlineSignEntry, const std::string& desc = "欢迎回来",
                             const std::string& userIdEntry = R"("userId":"88",)") {
        return R"({"result":"000","desc":")" + desc + R"(",)" + userIdEntry +
               R"("sessionId":"tok-88","shopType":"1","nickName":"店")" +
               (isOnlineSignEntry.empty() ? "" : "," + isOnlineSignEntry) + "}";
    }

    testsupport::FakeServer server;
    // Each agreement screen made since the last clear, in the order it was made.
    std::vector<std::shared_ptr<RecordingAgreementScreen>> agreements;
};

}  // namespace logintest
