#pragma once
// A visible 375 × 667 key window in a fresh environment and a driver over it; misuse reports are
// collected instead of failing the process.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/testing/driver.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace drivertest {

using platform::Point;
using platform::Rect;
using platform::Size;
namespace ui = platform::ui;
namespace pt = platform::testing;
namespace by = platform::testing::by;
using platform::testing::Refusal;

// A screen whose view the test fills in.
class PlainScreen : public ui::ViewController {
public:
    explicit PlainScreen(std::string name = "PlainScreen") : name_(std::move(name)) {}
    std::string className() const override { return name_; }

private:
    std::string name_;
};

class DriverTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
        window = ui::make<ui::Window>();
        window->makeKeyAndVisible();
        driver = std::make_unique<pt::Driver>(environment());
    }
    void TearDown() override {
        driver.reset();
        window.reset();
        EnvironmentTest::TearDown();
    }

    // Shows a plain screen as the window's root and returns its view.
    std::shared_ptr<ui::View> showScreen(const std::string& name = "PlainScreen") {
        root = ui::make<PlainScreen>(name);
        window->setRootViewController(root);
        driver->pump();
        return root->view();
    }

    template <class T, class... Args>
    std::shared_ptr<T> add(const std::shared_ptr<ui::View>& parent, Rect frame, Args&&... args) {
        auto v = ui::make<T>(std::forward<Args>(args)...);
        v->setFrame(frame);
        parent->addSubview(v);
        return v;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::unique_ptr<pt::Driver> driver;
    std::vector<std::string> misuse;
};

}  // namespace drivertest
