#pragma once
// Base-screen tests: a visible 375 × 667 key window, a driver over it, reachability that the test
// sets, and screens that record what happens to them.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "platform/base/environment.h"
#include "platform/net/reachability.h"
#include "platform/testing/driver.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "support/geometry.h"
#include "support/screen_fixture.h"

namespace shelltest {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using platform::Rect;

// A feature screen of a later layer: named, with a button whose tap opens the next screen through
// the double-tap guard.
class SampleScreen : public ShopBaseViewController {
public:
    explicit SampleScreen(std::string name = "SampleScreen") : name_(std::move(name)) {}
    std::string className() const override { return name_; }

    void viewDidLoad() override {
        ShopBaseViewController::viewDidLoad();
        openButton = ui::Button::withType(ui::ButtonType::Custom);
        openButton->setTitle(std::string("打开"));
        openButton->setFrame({100, 300, 100, 40});
        std::weak_ptr<SampleScreen> weakSelf = weakAs<SampleScreen>();
        openButton->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->guardedTap([self] { self->openNext(); });
        });
        view()->addSubview(openButton);
    }
    void openNext() {
        ++opened;
        if (auto navigation = navigationController()) navigation->pushViewController(ui::make<SampleScreen>("NextScreen"), true);
    }

    std::shared_ptr<ui::Button> openButton;
    int opened = 0;

private:
    std::string name_;
};

class ShellTest : public testsupport::ScreenTest {
protected:
    void setOnline(bool online) {
        environment().get<platform::Reachability>().setStatus(online ? platform::Reachability::ReachableViaWiFi
                                                                      : platform::Reachability::NotReachable);
        driver->pump();
    }

    // The screen as the root of a navigation controller that is the window's root, shown.
    template <class S>
    std::shared_ptr<PTSBaseNavigationController> showInNavigation(const std::shared_ptr<S>& screen) {
        auto navigation = ui::make<PTSBaseNavigationController>(screen);
        window->setRootViewController(navigation);
        driver->pump();
        return navigation;
    }
    void push(const std::shared_ptr<ui::NavigationController>& navigation,
              const std::shared_ptr<ui::ViewController>& screen) {
        navigation->pushViewController(screen, true);
        driver->pump();
    }

};

}  // namespace shelltest
