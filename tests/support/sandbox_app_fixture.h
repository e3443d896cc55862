#pragma once
// The whole app against the sandbox on 127.0.0.1, driven like a merchant would: the app assembled as
// the executable assembles it, every host pointed at the sandbox, the tab shell in the window. Helpers
// for the screen on top, typing into fields, the outcome a tap ends in, signing in through the log-in
// screen, and a check that nothing secret reached the log.
// Header only: the binaries that use it link the app and the sandbox.
#include <cctype>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "account/login_text.h"
#include "app/assemble.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/user_store/user_tool.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/text_field.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "support/screen_fixture.h"

namespace testsupport {

// Whole words only: the seeded money (1234567.89) holds the seed password's digits.
inline bool containsWord(const std::string& text, const std::string& word) {
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool before = at > 0 && isWordChar(text[at - 1]);
        bool after = at + word.size() < text.size() && isWordChar(text[at + word.size()]);
        if (!before && !after) return true;
    }
    return false;
}

class SandboxAppTest : public ScreenTest {
protected:
    using Kind = platform::ui::ProgressHUD::Kind;
    // The password of every seeded merchant.
    static constexpr const char* kSeedPassword = "123456";

    void SetUp() override {
        ScreenTest::SetUp();
        server = std::make_unique<sandbox::Server>(environment());
        sandbox::installMerchantRoutes(*server);
        server->start();
        app::assemble(environment(), {server->baseUrl(sandbox::Role::Service), server->baseUrl(sandbox::Role::Wholesale),
                                      server->baseUrl(sandbox::Role::ImageHost), server->baseUrl(sandbox::Role::H5)});
        shell = ShopTabBarController::create();
        window->setRootViewController(shell);
        settleReplies();
    }
    void releaseHeld() override {
        shell.reset();
        server.reset();
    }

    // Runs what is due after `seconds` of the app's clock.
    void settle(double seconds = 0.6) {
        driver->pump();
        driver->advance(seconds);
        driver->pump();
    }
    platform::ui::ProgressHUD& hud() { return environment().get<platform::ui::ProgressHUD>(); }

    std::shared_ptr<platform::ui::NavigationController> tabStack(int tab) {
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(shell->viewControllers().at(tab));
    }
    std::shared_ptr<platform::ui::NavigationController> homeStack() { return tabStack(0); }
    // The screen on top: of a presented stack when one is up, else of the home tab's stack.
    std::shared_ptr<platform::ui::ViewController> top() {
        if (auto presented =
                std::dynamic_pointer_cast<platform::ui::NavigationController>(shell->presentedViewController())) {
            return presented->topViewController();
        }
        return homeStack()->topViewController();
    }
    std::string topName() { return top() ? top()->className() : std::string("none"); }
    // The "管理" tab, tapped on the shell's own tab buttons as a finger finds them.
    void openManageTab() {
        std::shared_ptr<platform::ui::View> manage;
        for (auto& button : driver->findAll(platform::testing::by::className("PTSTabBarButton"))) {
            if (platform::testing::by::text("管理").matches(*button)) manage = button;
        }
        ASSERT_TRUE(manage) << driver->render();
        ASSERT_TRUE(driver->tap(manage));
        settle();
    }
    bool shows(const std::string& text) { return driver->render().find(text) != std::string::npos; }

    // The messages shown from now on answer the next action.
    void markOutcomes() { outcomeFrom = hud().history().size(); }
    // The first success or error shown since the last mark, once it shows; "" when none came.
    std::string waitForOutcome() {
        std::string text;
        bool answered = driver->waitFor([&] {
            driver->pump();
            const auto& history = hud().history();
            for (std::size_t i = outcomeFrom; i < history.size(); ++i) {
                if (history[i].kind == Kind::Success || history[i].kind == Kind::Error) {
                    text = history[i].text;
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(answered) << "no reply\n" << driver->render();
        settle();
        return text;
    }
    // The last success or error shown.
    std::string lastOutcome() {
        const auto& history = hud().history();
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (it->kind == Kind::Success || it->kind == Kind::Error) return it->text;
        }
        return "";
    }

    // Fills the one field of the screen on top that `field` finds: the text it had goes first.
    void fill(const platform::testing::Query& field, const std::string& text) {
        auto scoped = field;
        scoped.in(top()->view());
        auto found = driver->findAll(scoped);
        ASSERT_EQ(found.size(), 1u) << field.describe() << "\n" << driver->render();
        auto textField = std::dynamic_pointer_cast<platform::ui::TextField>(found.front());
        ASSERT_TRUE(textField);
        if (!textField->text().empty()) {
            ASSERT_TRUE(driver->clearText(textField)) << field.describe();
        }
        if (!text.empty()) {
            ASSERT_TRUE(driver->typeText(textField, text)) << field.describe();
        }
    }
    // Taps the button titled `title` on the screen on top; what it shows next is its outcome.
    void tapButton(const std::string& title) {
        markOutcomes();
        auto tapped = driver->tap(platform::testing::by::text(title).type<platform::ui::Button>().in(top()->view()));
        ASSERT_TRUE(tapped) << title << ": " << tapped.reason() << "\n" << driver->render();
    }

    // From the home screen's title bar to the log-in screen.
    void openLogIn() {
        auto tapped = driver->tap(platform::testing::by::text("请登录"));
        ASSERT_TRUE(tapped) << tapped.reason() << "\n" << driver->render();
        settle();
        ASSERT_EQ(topName(), "LoginViewController");
    }
    // On the log-in screen: the phone and password typed, the log-in tapped and answered.
    void logIn(const std::string& phone, const std::string& password) {
        fill(platform::testing::by::type<LoginText>().tag(0), phone);
        fill(platform::testing::by::type<LoginText>().tag(1), password);
        tapButton("登录");
        waitForOutcome();
        rememberToken();
    }
    // A merchant with a signed agreement signs in from the home screen and is back on it once the
    // replies that set off have arrived and the log-in's message, which holds touches, has gone.
    void signIn(const std::string& phone, const std::string& password = kSeedPassword) {
        ASSERT_NO_FATAL_FAILURE(openLogIn());
        ASSERT_NO_FATAL_FAILURE(logIn(phone, password));
        ASSERT_TRUE(UserTool::user()) << phone << " was not signed in: " << lastOutcome();
        settleReplies();
        ASSERT_EQ(topName(), "HomeViewController") << driver->render();
    }

    // The signed-in merchant's token joins the secrets the log must not hold.
    void rememberToken() {
        if (auto user = UserTool::user(); user && user->token) tokens.insert(*user->token);
    }
    // No log line holds a secret or a remembered token as a whole word. The driver's own screen dumps on
    // a failed wait show what a field holds; they are the test's, not the app's.
    void expectNoSecretsInLog(std::vector<std::string> secrets) {
        secrets.insert(secrets.end(), tokens.begin(), tokens.end());
        for (const auto& line : logLines()) {
            if (line.rfind("waitFor:", 0) == 0) continue;
            for (const auto& secret : secrets) {
                EXPECT_FALSE(containsWord(line, secret)) << "log line carries a secret: " << line;
            }
        }
    }

    std::unique_ptr<sandbox::Server> server;
    std::shared_ptr<ShopTabBarController> shell;
    std::set<std::string> tokens;
    std::size_t outcomeFrom = 0;
};

}  // namespace testsupport
