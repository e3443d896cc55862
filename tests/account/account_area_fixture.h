/*
 * Gives account-area tests one fixture where the service, image and H5 host settings all point at
 * the same fake server, the account screens are registered by name, and a merchant record can be
 * stored before a screen opens. Screens are pushed onto the navigation stack and then settled by
 * pumping the driver and moving its clock. The HUD is read through its history: a test notes
 * history().size() before an action, and the helpers look only at records after that index.
 * Requests come back from the server through each one's "jsonData" field, parsed as ordered JSON.
 */
#pragma once
// Account-area screen tests: the screens pushed over a root screen, against a fake server that is the
// service host and the image host, with a signed-in merchant stored.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/account_screens.h"
#include "account/personal_message_view_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/stack_fixture.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/data/defaults.h"
#include "platform/testing/driver.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "service_api/app_config.h"
#include "support/fake_server.h"

namespace accounttest {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using nlohmann::ordered_json;
using testsupport::Answer;
using Kind = ui::ProgressHUD::Kind;

// The default phone for storeUser; tests also expect it in request bodies and on masked labels.
inline constexpr const char* kPhone = "13800000001";

class AccountAreaTest : public testsupport::StackScreenTest {
protected:
    void configure(platform::Environment::Options& options) override {
        // All three hosts share the server's base URL, so every request and image fetch a screen
        // makes reaches the fake server.
        options.settings[foundation::kServiceHostSetting] = server.baseUrl();
        options.settings[foundation::kImageHostSetting] = server.baseUrl();
        options.settings[foundation::kH5HostSetting] = server.baseUrl();
    }
    void SetUp() override {
        StackScreenTest::SetUp();
        // Registration lets open() build a screen from its name through foundation::makeScreen.
        account::registerScreens();
    }

    // A merchant record as a log-in stores it, with "kPhoneStr".
    static LoginMember storeUser(const std::string& phone = kPhone, const std::string& setPayPassword = "0") {
        LoginMember member;
        member.userId = "10001";
        member.token = "tok-1";
        member.phone = phone;
        // The stored password is the md5 digest of "123456", the same form the change-password
        // flow writes.
        member.pw = UserTool::md5("123456");
        member.nickName = "示例汽配店";
        // "0" or "1" here decides whether the security menu offers setting up or changing the pay
        // password.
        member.setPayPassword = setPayPassword;
        UserTool::addUser(member);
        // The phone also goes into defaults under kPhoneStr, which is a separate store from the
        // merchant record.
        platform::defaults().setText(foundation::kPhoneStr, phone);
        return member;
    }

    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
        navigation->pushViewController(screen, true);
        settle();
        return screen;
    }
    template <class Screen>
    std::shared_ptr<Screen> open(const std::string& name) {
        // The cast gives null when the name builds a screen of another type; the expectation then
        // reports the name.
        auto screen = std::dynamic_pointer_cast<Screen>(foundation::makeScreen(name));
        EXPECT_TRUE(screen) << name;
        return push(screen);
    }
    // "商家信息" pushed, once its rows are read.
    std::shared_ptr<PersonalMessageViewController> openInfo() {
        auto screen = push(ui::make<PersonalMessageViewController>());
        // The rows arrive after the push, so this waits for the screen's list to fill, then
        // settles so the table draws them.
        EXPECT_TRUE(waitUntil([&] { return !screen->personalArray().empty(); }));
        settle();
        return screen;
    }
    std::string nicknameShown(const std::shared_ptr<PersonalMessageViewController>& screen) {
        // The nickname is in the cell at section 1, row 0; "" when that cell is missing or is not
        // a PersonalCell.
        auto cell = std::dynamic_pointer_cast<PersonalCell>(screen->tableView()->cellForRow({1, 0}));
        return cell && cell->nicknameLabel() ? cell->nicknameLabel()->text() : std::string();
    }
    // Covered by another screen, then shown again.
    void appearAgain() {
        // Pushing and popping another screen, both without animation, runs the covered screen's
        // disappear and appear again.
        navigation->pushViewController(ui::make<testsupport::RootScreen>(), false);
        settle();
        navigation->popViewController(false);
        settle();
    }
    // Pump, move the clock by `seconds` (0.6 by default), then pump again so work from timers that
    // fired during the move is run.
    void settle(double seconds = 0.6) {
        driver->pump();
        driver->advance(seconds);
        driver->pump();
    }
    bool waitUntil(const std::function<bool()>& condition) {
        return driver->waitFor([&] {
            // Each poll pumps first, so queued main-thread work has run before the condition is
            // checked.
            driver->pump();
            return condition();
        });
    }
    ui::ProgressHUD& hud() { return driver->hud(); }
    // The HUD records from `from` on.
    std::vector<ui::ProgressHUD::Record> shownSince(std::size_t from) {
        const auto& history = hud().history();
        // `from` is clamped to the history's size, so a stale index gives an empty list rather
        // than an out-of-range start: with 3 records and from 5, the result is empty.
        return {history.begin() + static_cast<std::ptrdiff_t>(std::min(from, history.size())), history.end()};
    }
    // Until a success or an error shows after `from`; its text.
    std::string waitForOutcome(std::size_t from) {
        std::string text;
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& record : shownSince(from)) {
                // Info records are skipped; the first Success or Error after `from` wins. If none
                // comes, the expectation fails with the rendered screen and "" is returned.
                if (record.kind == Kind::Success || record.kind == Kind::Error) {
                    text = record.text;
                    return true;
                }
            }
            return false;
        })) << driver->render();
        driver->pump();
        return text;
    }
    ordered_json sentTo(const std::string& path, std::size_t n = 0) const {
        auto requests = server.requestsTo(path);
        // Gives null when the path has fewer than n+1 requests; a request without "jsonData"
        // parses as null.
        if (requests.size() <= n) return nullptr;
        return ordered_json::parse(requests[n].field("jsonData").value_or("null"));
    }
    static Answer ok(ordered_json payload = ordered_json::object(), const std::string& desc = "") {
        // "000" is the success code; these two keys overwrite any with the same names in
        // `payload`.
        payload["result"] = "000";
        payload["desc"] = desc;
        return Answer::json(payload.dump());
    }
    static Answer refused(const std::string& result, const std::string& desc) {
        // A refusal is only a result code other than "000" plus the text the screen is expected to
        // show.
        return Answer::json(ordered_json{{"result", result}, {"desc", desc}}.dump());
    }
    std::shared_ptr<ui::Button> button(const std::string& title) {
        // The search covers only the top screen's view and expects exactly one button with that
        // title; null when none is found.
        auto found = driver->findAll(by::text(title).type<ui::Button>().in(navigation->topViewController()->view()));
        EXPECT_EQ(found.size(), 1u) << title << "\n" << driver->render();
        return found.empty() ? nullptr : std::dynamic_pointer_cast<ui::Button>(found.front());
    }
    void fill(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
        ASSERT_TRUE(field);
        // Existing text is cleared first so the typed text replaces it; an empty `text` leaves the
        // field empty without typing.
        if (!field->text().empty()) field->setText("");
        if (!text.empty()) {
            auto typed = driver->typeText(field, text);
            ASSERT_TRUE(typed) << typed.reason();
        }
    }
    std::string alertMessage() {
        auto alert = driver->currentAlert();
        // "" both when no alert is up and when the alert has no message.
        return alert && alert->message() ? *alert->message() : std::string();
    }

    testsupport::FakeServer server;
};

}  // namespace accounttest
