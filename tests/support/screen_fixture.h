#pragma once
// Screen tests: a fresh environment with the network up, a visible key window, a driver over it, and
// every misuse report of the toolkit failing the test at its end. Header only: the binaries that use
// it link the toolkit and the driver.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/reachability.h"
#include "platform/testing/driver.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace testsupport {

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
        EXPECT_TRUE(misuse.empty()) << misuse.front();
        EnvironmentTest::TearDown();
    }
    // Lets go of what the test holds (screens, servers) before the window and the environment go.
    virtual void releaseHeld() {}

    std::shared_ptr<platform::ui::Window> window;
    std::unique_ptr<platform::testing::Driver> driver;
    std::vector<std::string> misuse;
};

}  // namespace testsupport
