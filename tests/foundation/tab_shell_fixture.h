#pragma once
// Tab-shell and guide tests: a visible key window (375 × 667 unless a test resizes the screen first),
// a driver, reachability on, and registered root screens that count their reloads.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "platform/base/environment.h"
#include "platform/net/reachability.h"
#include "platform/testing/driver.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace tabshelltest {

// Frames go through the layer's centre and bounds, so their last bits may differ from the literal.
inline ::testing::AssertionResult nearRect(const platform::Rect& a, const platform::Rect& b) {
    auto close = [](double x, double y) { return std::abs(x - y) < 1e-9; };
    if (close(a.x(), b.x()) && close(a.y(), b.y()) && close(a.width(), b.width()) && close(a.height(), b.height())) {
        return ::testing::AssertionSuccess();
    }
    auto text = [](const platform::Rect& r) {
        return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
               std::to_string(r.height()) + ")";
    };
    return ::testing::AssertionFailure() << text(a) << " is not " << text(b);
}

namespace ui = platform::ui;
namespace by = platform::testing::by;
using platform::Rect;

// A named root screen.
class RootScreen : public ShopBaseViewController {
public:
    explicit RootScreen(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }

private:
    std::string name_;
};

// The home screen as the shell sees it: it counts the reloads sent to it.
class CountingHome : public RootScreen, public foundation::HomeDataLoading {
public:
    CountingHome() : RootScreen(foundation::kHomeScreen) {}
    void loadData() override { ++loads; }
    int loads = 0;
};

class TabShellTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
        environment().get<platform::Reachability>().setStatus(platform::Reachability::ReachableViaWiFi);
        auto& registry = foundation::screenRegistry();
        registry.add(foundation::kHomeScreen, [this] {
            auto home = ui::make<CountingHome>();
            homes.push_back(home);
            return home;
        });
        registry.add(foundation::kStatisticsScreen, [] { return ui::make<RootScreen>(foundation::kStatisticsScreen); });
        registry.add(foundation::kManageScreen, [] { return ui::make<RootScreen>(foundation::kManageScreen); });
    }
    void makeWindow() {
        window = ui::make<ui::Window>();
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::Driver>(environment());
    }
    void TearDown() override {
        driver.reset();
        window.reset();
        homes.clear();
        EXPECT_TRUE(misuse.empty()) << misuse.front();
        EnvironmentTest::TearDown();
    }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<platform::testing::Driver> driver;
    std::vector<std::shared_ptr<CountingHome>> homes;
    std::vector<std::string> misuse;
};

}  // namespace tabshelltest
