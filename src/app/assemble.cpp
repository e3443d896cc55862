#include "app/assemble.h"

#include "account/account_screens.h"
#include "operations/home_view_controller.h"
#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "service_api/app_config.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "wholesaler_onboarding/wholesaler_screens.h"

namespace app {

void assemble(platform::Environment& env, const Hosts& hosts) {
    env.get<foundation::AppConfig>();
    const std::pair<const char*, const std::string*> settings[] = {{foundation::kServiceHostSetting, &hosts.service},
                                                                   {foundation::kWholesaleHostSetting, &hosts.wholesale},
                                                                   {foundation::kImageHostSetting, &hosts.image},
                                                                   {foundation::kH5HostSetting, &hosts.h5}};
    for (const auto& [key, host] : settings) {
        if (!host->empty()) env.settings().set(key, *host);
    }
    account::registerScreens();
    operations::registerScreens();
    shop_onboarding::registerScreens();
    wholesaler_onboarding::registerScreens();
}

}  // namespace app
