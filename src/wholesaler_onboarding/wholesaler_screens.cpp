/*
 * Registers factories that make a fresh controller for each of the three wholesaler screens
 * whenever its registry name is requested.
 */
#include "wholesaler_onboarding/wholesaler_screens.h"

#include "foundation/shell/screen_registry.h"
#include "platform/ui/make.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"
#include "wholesaler_onboarding/wholesalers_view_controller.h"

namespace wholesaler_onboarding {

void registerScreens() {
    // registerScreens has to run before any of these names is looked up.
    auto& registry = foundation::screenRegistry();
    registry.add(foundation::kWholesalerFormScreen, [] { return platform::ui::make<WholesalersViewController>(); });
    registry.add(foundation::kMarketChooserScreen, [] { return platform::ui::make<ChooseShopViewController>(); });
    registry.add(foundation::kWholesalerModuleChooserScreen,
                 [] { return platform::ui::make<WholesalersChooseViewController>(); });
}

}  // namespace wholesaler_onboarding
