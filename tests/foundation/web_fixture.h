#pragma once
// Web screen tests: a visible 375 × 667 key window, a driver, the scripted web engine (loads wait for
// the test), the H5 host "https://h5.test", reachability the test sets, and a signed-in merchant.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/net/reachability.h"
#include "platform/services/web_engine_scripted.h"
#include "platform/testing/driver.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/window.h"
#include "support/screen_fixture.h"
#include "support/signed_in.h"

namespace webtest {

namespace ui = platform::ui;
namespace services = platform::services;
namespace by = platform::testing::by;

inline const std::string H = "https://h5.test";

class WebScreenTest : public testsupport::ScreenTest {
protected:
    void configure(platform::Environment::Options& options) override {
        options.settings["web.engine"] = "scripted";
        options.settings["h5Host"] = H;
    }
    void SetUp() override {
        ScreenTest::SetUp();
        engine = environment().getShared<services::ScriptedWebEngine>();
    }
    void releaseHeld() override {
        window->setRootViewController(nullptr);
        navigation.reset();
        engine.reset();
        expectNoGifHudLeft();
    }
    // A web screen takes its GIF HUD down when it goes: with the screens released and the fade run,
    // neither the HUD nor its GIF's frame timer is left.
    void expectNoGifHudLeft() {
        if (HasFatalFailure()) return;
        advance(1);
        EXPECT_FALSE(gifShown()) << "a released web screen left its GIF HUD up";
        EXPECT_FALSE(PTSProgressHUD::shareView()->superview()) << "the GIF HUD is still attached";
        for (const auto& timer : environment().runLoop().activeTimers()) {
            EXPECT_NE(timer->label(), "GIF HUD animation") << "the GIF HUD's frame timer still runs";
        }
    }

    void setOnline(bool online) {
        environment().get<platform::Reachability>().setStatus(online ? platform::Reachability::ReachableViaWiFi
                                                                      : platform::Reachability::NotReachable);
        driver->pump();
    }
    static void signIn(const std::string& userId, bool withToken = true) {
        testsupport::signInStored(userId, withToken ? std::optional<std::string>("tok-" + userId) : std::nullopt,
                                  std::nullopt);
    }

    // The screen as the root of the window's navigation controller, shown.
    void showAsRoot(const std::shared_ptr<ui::ViewController>& screen) {
        navigation = ui::make<PTSBaseNavigationController>(screen);
        window->setRootViewController(navigation);
        driver->pump();
    }

    // Top-level loads waiting in the engine, oldest first.
    std::vector<std::string> pendingPages() const {
        std::vector<std::string> out;
        for (auto& load : engine->pendingLoads()) {
            if (!load.frame) out.push_back(load.url);
        }
        return out;
    }
    std::optional<services::ScriptedWebEngine::PendingLoad> pendingPage() const {
        auto loads = engine->pendingLoads();
        for (auto it = loads.rbegin(); it != loads.rend(); ++it) {
            if (!it->frame) return *it;
        }
        return std::nullopt;
    }
    // Finishes the newest top-level load.
    void finishPage(std::optional<std::string> title = std::nullopt, std::string readyState = "complete") {
        auto load = pendingPage();
        ASSERT_TRUE(load) << "no page is loading";
        engine->finish(load->id, std::move(title), std::move(readyState));
        driver->pump();
    }
    void failPage(services::WebErrorCode code = services::WebErrorCode::Transport) {
        auto load = pendingPage();
        ASSERT_TRUE(load) << "no page is loading";
        engine->fail(load->id, code);
        driver->pump();
    }
    // How often the progress HUD has shown this error.
    std::size_t errorsShown(const std::string& text) const {
        std::size_t n = 0;
        for (auto& record : driver->hud().history()) {
            n += record.kind == ui::ProgressHUD::Kind::Error && record.text == text ? 1 : 0;
        }
        return n;
    }
    bool gifShown() const { return PTSProgressHUD::isVisible(); }

    std::shared_ptr<services::ScriptedWebEngine> engine;
    std::shared_ptr<ui::NavigationController> navigation;
};

}  // namespace webtest
