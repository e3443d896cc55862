#pragma once
// Tests of screens that are pushed: a plain base screen as the root of the app's navigation
// controller, which is the window's root, shown.
#include <memory>
#include <string>
#include <vector>

#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "support/screen_fixture.h"

namespace testsupport {

class RootScreen : public ShopBaseViewController {
public:
    std::string className() const override { return "RootScreen"; }
};

class StackScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        root = platform::ui::make<RootScreen>();
        navigation = platform::ui::make<PTSBaseNavigationController>(root);
        window->setRootViewController(navigation);
        driver->pump();
    }
    void releaseHeld() override {
        navigation.reset();
        root.reset();
    }

    // The class names of the stack, bottom first.
    std::vector<std::string> stack() const {
        std::vector<std::string> names;
        for (auto& screen : navigation->viewControllers()) names.push_back(screen->className());
        return names;
    }

    std::shared_ptr<RootScreen> root;
    std::shared_ptr<PTSBaseNavigationController> navigation;
};

}  // namespace testsupport
