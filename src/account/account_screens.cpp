#include "account/account_screens.h"

#include "account/login_view_controller.h"
#include "foundation/shell/screen_registry.h"
#include "platform/ui/make.h"

namespace account {

void registerScreens() {
    foundation::screenRegistry().add(foundation::kLoginScreen,
                                     [] { return platform::ui::make<LoginViewController>(); });
}

}  // namespace account
