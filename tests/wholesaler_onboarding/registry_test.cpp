// The three wholesaler screens in the screen registry, each name a new screen of its class that takes
// the inputs the management grid sets.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/shell/screen_registry.h"
#include "platform/testing/driver.h"
#include "wholesaler_fixture.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

namespace wholesalertest {
namespace {

using RegistryTest = WholesalerScreenTest;

// Checks the screen registry's three wholesaler names. Each name yields a new object of its named
// class on every tryMake, and the market and module choosers also expose their input interfaces
// for the caller to fill. A second test pushes the market chooser and checks its own drawn bar.
// While the chooser is shown, the system bar is hidden. The chooser's back button pops the stack
// to the root and shows the system bar again.
TEST_F(RegistryTest, EachNameGivesANewScreenOfItsClass) {
    struct Case {
        const char* name;
        const char* className;
    } cases[] = {
        {foundation::kWholesalerFormScreen, "WholesalersViewController"},
        {foundation::kMarketChooserScreen, "ChooseShopViewController"},
        {foundation::kWholesalerModuleChooserScreen, "WholesalersChooseViewController"},
    };
    for (const auto& c : cases) {
        auto first = foundation::screenRegistry().tryMake(c.name);
        auto second = foundation::screenRegistry().tryMake(c.name);
        ASSERT_TRUE(first && second) << c.name;
        EXPECT_EQ(first->className(), c.className);
        // Two makes of the same name are different objects, not one shared instance.
        EXPECT_NE(first, second) << "a new screen each time";
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<wholesaler_onboarding::MarketChooserInput>(
        foundation::screenRegistry().tryMake(foundation::kMarketChooserScreen)));
    EXPECT_TRUE(std::dynamic_pointer_cast<wholesaler_onboarding::ModuleChooserInput>(
        foundation::screenRegistry().tryMake(foundation::kWholesalerModuleChooserScreen)));
}

// The chooser hides the navigation controller's bar and draws its own 375 by 64 view at the top in
// its place.
TEST_F(RegistryTest, TheMarketChoosersDrawnBarGoesBack) {
    auto chooser = std::dynamic_pointer_cast<ChooseShopViewController>(
        foundation::screenRegistry().make(foundation::kMarketChooserScreen));
    navigation->pushViewController(chooser, false);
    driver->pump();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(chooser->navView()->frame(), platform::Rect(0, 0, 375, 64));
    ASSERT_TRUE(driver->tap(chooser->navView()->backButton()));
    // One unit of virtual time lets the pop complete before the stack is read.
    driver->advance(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    // Drops the test's own reference to the chooser.
    chooser.reset();
}

}  // namespace
}  // namespace wholesalertest
