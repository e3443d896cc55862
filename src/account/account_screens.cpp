/*
 * Fills the foundation screen registry with the account area's screens. Each entry is a factory
 * that makes a fresh controller through ui::make. Only the log-in entry adds an input handler,
 * which copies an optional is-present flag from the opener's input onto the newly made screen.
 */
#include "account/account_screens.h"

#include "account/change_nickname_view_controller.h"
#include "account/forget_pay_password_view_controller.h"
#include "account/login_view_controller.h"
#include "account/modify_the_password_view_controller.h"
#include "account/mv_change_pay_password_view_controller.h"
#include "account/my_center_view_controller.h"
#include "account/personal_message_view_controller.h"
#include "account/pocky_money_view_controller.h"
#include "account/setup_pay_password_view_controller.h"
#include "account/user_safe_view_controller.h"
#include "foundation/shell/screen_registry.h"
#include "platform/ui/make.h"

namespace account {

namespace {

// Registers a factory with no input handler, so such screens take no opener input.
template <class Screen>
void addScreen(const std::string& name) {
    foundation::screenRegistry().add(name, [] { return platform::ui::make<Screen>(); });
}

}  // namespace

void registerScreens() {
    foundation::screenRegistry().add(
        foundation::kLoginScreen, [] { return platform::ui::make<LoginViewController>(); },
        [](ShopBaseViewController& screen, const foundation::ScreenInput& input) {
            // A missing flag leaves the screen's own default. The reference dynamic_cast throws
            // std::bad_cast unless the made screen is a LoginScreenInputs, so the factory above
            // and this cast must stay in step.
            if (auto isPresent = foundation::inputValue<bool>(input, foundation::kIsPresentInput)) {
                dynamic_cast<LoginScreenInputs&>(screen).setIsPresent(*isPresent);
            }
        });
    // Every other entry is registered under a literal class name. Callers must spell that name
    // exactly to reach the screen, and a second add under the same name depends on how the
    // registry treats duplicates.
    addScreen<MyCenterViewController>(kMyCenterScreen);
    addScreen<AboutUsViewController>("AboutUsViewController");
    addScreen<PersonalMessageViewController>("PersonalMessageViewController");
    addScreen<ChangeNicknameViewController>("ChangeNicknameViewController");
    addScreen<UserSafeViewController>("UserSafeViewController");
    addScreen<ModifyThePasswordViewController>("ModifyThePasswordViewController");
    addScreen<ChangePhoneViewController>("ChangePhoneViewController");
    addScreen<MVChangePayPasswordViewController>("MVChangePayPasswordViewController");
    addScreen<SetupPayPasswordViewController>("SetupPayPasswordViewController");
    addScreen<ImportVerificatonController>("ImportVerificatonController");
    addScreen<ForgetPayPasswordViewController>("ForgetPayPasswordViewController");
    addScreen<PockyMoneyViewController>("PockyMoneyViewController");
}

}  // namespace account
