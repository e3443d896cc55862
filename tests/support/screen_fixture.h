#pragma once
// Screen tests: a fresh environment with the network up, a visible key window, a driver over it, and
// at the test's end two checks: no misuse report of the toolkit, and nothing left running by the
// released screens (support/left_running.h). Golden dumps of the window or a view compare with
// files under tests/golden/ (support/golden.h). Header only: the binaries that use it link the
// toolkit and the driver.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/run_loop.h"
#include "platform/net/http_client.h"
#include "platform/net/reachability.h"
#include "platform/testing/driver.h"
#include "platform/testing/renderer.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"
#include "support/golden.h"
#include "support/left_running.h"

namespace testsupport {

// The image host of screen tests whose images go to the recording image source, never over the network:
// a fixed address keeps their goldens the same from run to run.
inline constexpr const char* kImageHost = "http://127.0.0.1:9";

class ScreenTest : public EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        environment().get<platform::ui::Diagnostics>().setHandler(
            [this](const std::string& message) { misuse.push_back(message); });
        environment().get<platform::Reachability>().setStatus(platform::Reachability::ReachableViaWiFi);
        window = platform::ui::make<platform::ui::Window>();
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::Driver>(environment());
    }
    void TearDown() override {
        driver.reset();
        releaseHeld();
        window.reset();
        checkNothingLeftRunning();
        EXPECT_TRUE(misuse.empty()) << misuse.front();
        EnvironmentTest::TearDown();
    }
    // Lets go of what the test holds (screens, servers) before the window and the environment go.
    virtual void releaseHeld() {}

    platform::HttpClient& http() { return environment().get<platform::HttpClient>(); }
    // Until the replies in flight have arrived and run: all but `keptBack()` of them, for requests a
    // fake server holds (they count as in flight until released). Waits on the transfers themselves,
    // not on a guess of how long they take.
    void waitForReplies(const std::function<std::size_t()>& keptBack = nullptr) {
        auto allowed = [&] { return keptBack ? keptBack() : std::size_t{0}; };
        EXPECT_TRUE(driver->waitFor([&] { return http().transfersInFlight() <= allowed(); }))
            << http().transfersInFlight() << " replies still in flight";
        driver->pump();
    }
    // Lets the replies in flight arrive, then what they set off on the app's clock, three rounds deep.
    void settleReplies(const std::function<std::size_t()>& keptBack = nullptr) {
        driver->pump();
        for (int i = 0; i < 3; ++i) {
            waitForReplies(keptBack);
            driver->advance(0.6);
            driver->pump();
        }
    }

    // With the screens released and what was ready run, no timer or delayed work of theirs may be
    // left to fire; app-wide timers named in support/left_running.cpp are allowed. A test that
    // already failed fatally is not checked: it stopped half-way.
    void checkNothingLeftRunning() {
        if (HasFatalFailure()) return;
        pump();
        auto left = leftRunning(environment().runLoop());
        if (left.empty()) return;
        std::string list;
        for (const auto& line : left) list += "\n  " + line;
        ADD_FAILURE() << "left running after the screens were released:" << list
                      << "\nStop it when its screen goes, or name it in support/left_running.cpp if it outlives "
                         "screens by design.";
    }

    // The window as rendered with frames (or as `options` say: kStyled), against this test's golden
    // file for `state`.
    ::testing::AssertionResult screenMatchesGolden(const std::string& state = "",
                                                   platform::testing::RenderOptions options = {.frames = true}) {
        return matchesGolden(platform::testing::render(window, options), state);
    }
    // One view's subtree as rendered with frames (or as `options` say), against this test's golden
    // file for `state`.
    ::testing::AssertionResult viewMatchesGolden(const std::shared_ptr<platform::ui::View>& view,
                                                 const std::string& state = "",
                                                 platform::testing::RenderOptions options = {.frames = true}) {
        return matchesGolden(platform::testing::renderView(view, options), state);
    }

    std::shared_ptr<platform::ui::Window> window;
    std::unique_ptr<platform::testing::Driver> driver;
    std::vector<std::string> misuse;
};

}  // namespace testsupport
