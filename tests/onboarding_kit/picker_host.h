/*
 * Provides a host screen and a fixture that open the location picker the way the application forms
 * do. PickerHostScreen adds one button titled kOpenPicker, and tapping it runs openPicker. That
 * method presents the picker inside its own navigation controller and, while withCallback is set,
 * appends each delivered result to results. PickerHostTest makes the host the root of a navigation
 * controller in the window during SetUp, and releaseHeld drops both references. Tests call
 * openPicker to tap and advance the clock, then reach the presented picker through picker or
 * pickerNavigation.
 */
#pragma once
// Test screens that host the location picker as the application forms will open it: a base screen in
// the app's navigation controller whose "选择位置" button presents the picker and records every result.
#include <memory>
#include <string>
#include <vector>

#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/location/go_location_view_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "support/screen_fixture.h"

namespace pickertest {

inline constexpr const char* kOpenPicker = "选择位置";

class PickerHostScreen : public ShopBaseViewController {
public:
    std::string className() const override { return "PickerHostScreen"; }
    void viewDidLoad() override {
        ShopBaseViewController::viewDidLoad();
        auto button = platform::ui::make<platform::ui::Button>(platform::ui::ButtonType::Custom,
                                                               platform::Rect(20, 100, 200, 44));
        button->setTitle(std::string(kOpenPicker));
        // The action captures only a weak pointer, so a tap that arrives after the screen is gone
        // finds nothing to lock and does nothing.
        std::weak_ptr<PickerHostScreen> weakSelf = sharedAs<PickerHostScreen>();
        button->addAction(
            platform::ui::ControlEvent::TouchUpInside,
            [weakSelf](platform::ui::Control&) {
                if (auto self = weakSelf.lock()) self->openPicker();
            },
            weakSelf);
        view()->addSubview(button);
    }
    // As the forms do it: create, isPush, the callback, then a new navigation controller, animated.
    void openPicker() {
        auto picker = platform::ui::make<GoLocationViewController>();
        picker->setIsPush(true);
        // With withCallback false, no address option is set, so a test can drive the picker while
        // nobody listens for its result.
        if (withCallback) {
            std::weak_ptr<PickerHostScreen> weakSelf = sharedAs<PickerHostScreen>();
            picker->setAddressOption([weakSelf](const GoLocationResult& result) {
                // Results pile up in delivery order. A result that arrives after the host is freed
                // is dropped by the failed lock.
                if (auto self = weakSelf.lock()) self->results.push_back(result);
            });
        }
        // Because the picker is the root of a fresh navigation controller, picker() finds it as
        // the front view controller of the host's presented controller.
        present(platform::ui::make<PTSBaseNavigationController>(picker), true);
    }

    // Set this to false before tapping to open the picker without a callback.
    bool withCallback = true;
    std::vector<GoLocationResult> results;
};

class PickerHostTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        host = platform::ui::make<PickerHostScreen>();
        navigation = platform::ui::make<PTSBaseNavigationController>(host);
        window->setRootViewController(navigation);
        // Pumping once settles the new root before any test looks for the button.
        driver->pump();
    }
    void releaseHeld() override {
        navigation.reset();
        host.reset();
    }

    // Taps the host's button and lets the presentation end.
    std::shared_ptr<GoLocationViewController> openPicker() {
        EXPECT_TRUE(driver->tap(platform::testing::by::text(kOpenPicker)));
        // One second of virtual time lets the animated presentation finish, so the presented
        // picker can be found right after.
        driver->advance(1);
        return picker();
    }
    std::shared_ptr<GoLocationViewController> picker() const {
        auto presented = std::dynamic_pointer_cast<platform::ui::NavigationController>(host->presentedViewController());
        // Gives null when nothing is presented, when the presented controller is not a navigation
        // controller, or when its stack is empty. The cast below also gives null when the root is
        // not a GoLocationViewController.
        if (!presented || presented->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<GoLocationViewController>(presented->viewControllers().front());
    }
    std::shared_ptr<platform::ui::NavigationController> pickerNavigation() const {
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(host->presentedViewController());
    }

    std::shared_ptr<PickerHostScreen> host;
    std::shared_ptr<PTSBaseNavigationController> navigation;
};

}  // namespace pickertest
