#pragma once
// Registration and reset screen tests: a visible 375 × 667 key window with a root screen in a
// navigation controller, a driver, the service host on a fake server on 127.0.0.1, the H5 host
// "https://h5.test" on the scripted web engine, and the virtual clock.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/forget_pw_view_controller.h"
#include "account/login_text.h"
#include "account/register_scroll_view.h"
#include "account/register_view_controller.h"
#include "account/sms_code.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/net/reachability.h"
#include "platform/testing/driver.h"
#include "platform/ui/button.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/window.h"
#include "foundation/stack_fixture.h"
#include "service_api/app_config.h"
#include "support/fake_server.h"

namespace registertest {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using nlohmann::ordered_json;
using testsupport::Answer;

inline const std::string kH5Host = "https://h5.test";
inline constexpr const char* kPhone = "13800000001";
// MD5 hex of "123456".
inline constexpr const char* kDigest123456 = "e10adc3949ba59abbe56e057f20f883e";

enum class Screen { Register, Reset };
inline const char* screenName(Screen s) { return s == Screen::Register ? "register" : "reset"; }

class RegisterScreenTest : public testsupport::StackScreenTest {
protected:
    void configure(platform::Environment::Options& options) override {
        options.settings["web.engine"] = "scripted";
        options.settings["h5Host"] = kH5Host;
    }
    void SetUp() override {
        StackScreenTest::SetUp();
        environment().settings().set(foundation::kServiceHostSetting, server.baseUrl());
    }

    // Made the way the log-in screen makes it, pushed and shown.
    std::shared_ptr<ShopBaseViewController> open(Screen which) {
        std::shared_ptr<ShopBaseViewController> screen;
        if (which == Screen::Register) screen = ui::make<RegisterViewController>();
        else screen = ui::make<ForgetPwViewController>();
        navigation->pushViewController(screen, true);
        driver->pump();
        driver->advance(0.5);  // the push animation
        return screen;
    }
    std::shared_ptr<RegisterScrollView> formOf(const std::shared_ptr<ShopBaseViewController>& screen) const {
        if (auto r = std::dynamic_pointer_cast<RegisterViewController>(screen)) return r->scrollView();
        if (auto f = std::dynamic_pointer_cast<ForgetPwViewController>(screen)) return f->scrollView();
        return nullptr;
    }
    std::shared_ptr<ui::Button> codeButton(const std::shared_ptr<ShopBaseViewController>& screen) const {
        return formOf(screen)->codeBtn();
    }

    // Types into the form's fields; an empty text leaves the field as it is.
    void fill(const std::shared_ptr<RegisterScrollView>& form, const std::string& phone, const std::string& code,
              const std::string& password, const std::string& repeat) {
        auto put = [&](const std::shared_ptr<ui::TextField>& field, const std::string& text) {
            field->setText("");
            if (!text.empty()) {
                ASSERT_TRUE(driver->typeText(field, text));
            }
        };
        put(form->phoneText(), phone);
        put(form->codeText(), code);
        put(form->passwordText(), password);
        put(form->repasswordText(), repeat);
        ASSERT_TRUE(driver->endEditing(true)) << "the keyboard stays up";
    }

    // The code button tapped; it shows the sending status at once.
    void tapCode(const std::shared_ptr<ShopBaseViewController>& screen) { ASSERT_TRUE(driver->tap(codeButton(screen))); }

    ui::ProgressHUD& hud() { return driver->hud(); }
    std::optional<ui::ProgressHUD::Record> shown() { return hud().current(); }
    // Waits (real time, the clock stands still) for the HUD to leave `status`.
    bool waitPast(const std::string& status) {
        return driver->waitFor([&] { return hud().current() && hud().current()->text != status; });
    }
    // The JSON of the "jsonData" field of the n-th request to path.
    ordered_json sentTo(const std::string& path, std::size_t n = 0) const {
        auto requests = server.requestsTo(path);
        if (requests.size() <= n) return nullptr;
        return ordered_json::parse(requests[n].field("jsonData").value_or("null"));
    }
    static Answer ok(const std::string& desc = "") { return Answer::json(ordered_json{{"result", "000"}, {"desc", desc}}.dump()); }
    static Answer refused(const std::string& result, const std::string& desc) {
        return Answer::json(ordered_json{{"result", result}, {"desc", desc}}.dump());
    }
    static void storeUser(const std::string& phone, const std::string& token = "tok-1") {
        LoginMember member;
        member.userId = "10001";
        member.token = token;
        member.phone = phone;
        member.pw = "old-digest";
        UserTool::addUser(member);
    }

    testsupport::FakeServer server;
};

}  // namespace registertest
