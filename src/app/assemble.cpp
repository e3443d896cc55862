/*
 * The environment is wired in a fixed order. First the platform: device settings, screen size,
 * services mode, web engine, default services and the call-log listener. Then the app
 * configuration is created, non-empty host overrides are applied to its settings, and each layer
 * registers its screens. The listener captures `env` by reference, so the environment must outlive
 * every later call that logs.
 */
#include "app/assemble.h"

#include <sys/utsname.h>

#include <utility>

#include "account/account_screens.h"
#include "operations/home_view_controller.h"
#include "platform/base/call_log.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/services/device_info.h"
#include "platform/services/image_wiring.h"
#include "platform/services/services_mode.h"
#include "platform/services/web_engine.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "wholesaler_onboarding/wholesaler_screens.h"

namespace app {

namespace {

void wirePlatform(platform::Environment& env) {
    auto& settings = env.settings();
    struct utsname machine {};
    // If uname fails, the machine setting is left as it was.
    if (::uname(&machine) == 0) settings.set(platform::services::kDeviceMachineSetting, machine.machine);
    settings.set(platform::services::kDeviceScreenSetting, "375x667@2");
    env.get<platform::ui::Screen>().setSize({375, 667});
    settings.set(platform::services::kServicesModeSetting, "simulated");
    env.get<platform::services::WebEngines>().use(platform::services::WebEngineKind::Http);
    platform::services::installDefaultServices(env);
    // The launch order in the log, keys masked by the log.
    env.get<platform::CallLog>().setListener(
        [&env](const platform::CallEntry& entry) { env.log().line("call: " + entry.text()); });
}

}  // namespace

void assemble(platform::Environment& env, const Hosts& hosts) {
    wirePlatform(env);
    // The result is dropped; the call is made so that the configuration exists in `env` before the
    // host settings below.
    env.get<foundation::AppConfig>();
    // Pointers into `hosts` avoid copying the strings; they are used only within this call.
    const std::pair<const char*, const std::string*> settings[] = {{foundation::kServiceHostSetting, &hosts.service},
                                                                   {foundation::kWholesaleHostSetting, &hosts.wholesale},
                                                                   {foundation::kImageHostSetting, &hosts.image},
                                                                   {foundation::kH5HostSetting, &hosts.h5}};
    for (const auto& [key, host] : settings) {
        // An empty host is skipped, so the configured address stays.
        if (!host->empty()) env.settings().set(key, *host);
    }
    // Screens are registered last, after the platform and settings they run on are in place.
    account::registerScreens();
    operations::registerScreens();
    shop_onboarding::registerScreens();
    wholesaler_onboarding::registerScreens();
}

}  // namespace app
