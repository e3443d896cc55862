/*
 * Runs the log-in screen. On load it builds a full-size form, registers the form for keyboard
 * avoidance and routes the form's three buttons. The log-in button sends the typed account and
 * password through LoginViewModel. The reply arrives in a static callback that holds only a weak
 * reference, so each step after it first checks that the screen still exists and still sits in its
 * stack (isInItsStack). A merchant who must settle in is sent on to the agreement screen; any
 * other success shows a message and closes the screen, either by popping or by dismissing,
 * depending on isPresent_.
 */
#include "account/login_view_controller.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "account/forget_pw_view_controller.h"
#include "account/login_text.h"
#include "account/login_view_model.h"
#include "account/register_view_controller.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "platform/base/environment.h"
#include "platform/data/defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"

namespace ui = platform::ui;

void LoginViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    view()->setBackgroundColor(UIColorMy::colorFormHexRGB("F3F4F6"));
    setupNav();
    setupLoginScrollView();
}

void LoginViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void LoginViewController::setupNav() {
    setupPushBack();
    setTitle("登录");
}

void LoginViewController::setupLoginScrollView() {
    loginScrollView_ = ui::make<LoginScrollView>();
    // The form gets only a weak reference to this controller, so the form does not keep its own
    // owner alive.
    loginScrollView_->setLoginDelegate(std::weak_ptr<LoginScrollViewDelegate>(sharedAs<LoginViewController>()));
    loginScrollView_->setFrame(view()->bounds());
    // The view is sized to fit below the bar after it loads; the form follows it.
    loginScrollView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    platform::env().get<ui::KeyboardAvoidance>().registerView(loginScrollView_);
    view()->addSubview(loginScrollView_);
}

void LoginViewController::loginScrollViewDidClickRegisterBtn(LoginScrollView&, ui::Button&) {
    guardedTap([this] {
        // A screen without a navigation controller opens nothing; the same holds for the
        // forget-password button below.
        if (auto navigation = navigationController()) navigation->pushViewController(ui::make<RegisterViewController>(), true);
    });
}

void LoginViewController::loginScrollViewDidClickForgetBtn(LoginScrollView&, ui::Button&) {
    guardedTap([this] {
        if (auto navigation = navigationController()) navigation->pushViewController(ui::make<ForgetPwViewController>(), true);
    });
}

void LoginViewController::loginScrollViewDidClickLoginBtn(LoginScrollView&, const std::shared_ptr<ui::Button>&,
                                                           LoginText& userText, LoginText& pwText) {
    // No mask: the merchant may still go back while the request runs.
    ui::hud().showStatus(account::kLoggingIn, ui::ProgressHUD::Mask::None);
    // The blank checks run after the status is shown, so an empty field replaces the logging-in
    // status with its error and no request is sent.
    if (NSStringHelpers::isBlank(userText.text())) {
        ui::hud().showError(account::kEmptyAccount);
        return;
    }
    if (NSStringHelpers::isBlank(pwText.text())) {
        ui::hud().showError(account::kEmptyPassword);
        return;
    }
    // Only a weak reference goes into the reply closure, so a pending request never keeps a closed
    // screen alive.
    std::weak_ptr<LoginViewController> weakSelf = weakAs<LoginViewController>();
    LoginViewModel::loginWithUserName(
        userText.text(), pwText.text(), [weakSelf](const platform::Signal<LoginSuccessModel>& signal) {
            // Success goes to the static loginSucceeded with the weak reference. An error shows
            // the text taken from the error record and leaves the screen as it is.
            signal.subscribe([weakSelf](const LoginSuccessModel& model) { loginSucceeded(weakSelf, model); },
                             [](const platform::Error& error) {
                                 ui::hud().showError(foundation::errorStrOf(error));
                             });
        });
}

void LoginViewController::loginSucceeded(const std::weak_ptr<LoginViewController>& weakSelf,
                                         const LoginSuccessModel& model) {
    // The home screen shows its first-load message after every log-in.
    auto& defaults = platform::defaults();
    // This is written before the screen is looked up, so the flag is cleared even when the reply
    // arrives after the screen is gone.
    defaults.setFlag(foundation::kFirstLogin, false);
    (void)defaults.synchronize();  // a failed write is logged and retried with the next change

    auto self = weakSelf.lock();
    // Computed once. It is false when the screen was freed, has no navigation controller, or was
    // dropped from its stack.
    bool inStack = self && self->isInItsStack();
    if (model.isSettleIn) {
        // "登录中" stays up for the agreement screen to take down; with no screen to open it goes now.
        if (inStack) {
            self->openAgreement(model);
        } else {
            ui::hud().dismiss();
        }
        return;
    }
    // An absent or empty message ends up as the empty string, and the default success text is
    // shown in its place. A reply message with any text is shown as it is.
    std::string message = NSStringHelpers::nullWithStr(std::optional<std::string>(model.message));
    ui::hud().showSuccess(message.empty() ? std::string(account::kLoginSucceeded) : message);
    // When the screen has left its stack, only the close is skipped; the success message above
    // still shows.
    if (inStack) self->close();
}

bool LoginViewController::isInItsStack() const {
    auto navigation = navigationController();
    if (!navigation) return false;
    const auto& stack = navigation->viewControllers();
    // Compares raw pointers, so only this exact instance counts, not another log-in screen in the
    // same stack.
    bool inStack = std::any_of(stack.begin(), stack.end(), [this](const auto& screen) { return screen.get() == this; });
    if (!inStack) return false;
    // For a pushed screen, being in the stack is enough. A presented one also needs a presenter:
    // isPresent_ true with the presentation already dismissed gives false.
    return !isPresent_ || presentingViewController() != nullptr;
}

void LoginViewController::openAgreement(const LoginSuccessModel& model) {
    // Called only after isInItsStack has held, so the navigation controller is there.
    auto navigation = navigationController();
    auto screen = foundation::makeScreen(
        foundation::kAgreementScreen, {{foundation::kShopTypeInput, model.shopType},
                                       {foundation::kSellerIdInput, std::optional<std::string>(model.userId)},
                                       {foundation::kMemberInput, std::optional<LoginMember>(model.member)}});
    // The agreement screen gets shop type, user id and member as named inputs and is pushed on
    // top; the log-in screen stays beneath it.
    navigation->pushViewController(screen, true);
}

void LoginViewController::close() {
    // A presented log-in screen dismisses the whole presentation through its presenter and never
    // touches the stack. With no presenter, nothing happens.
    if (isPresent_) {
        if (auto presenter = presentingViewController()) presenter->dismiss(true);
        return;
    }
    auto navigation = navigationController();
    if (!navigation) return;
    const auto& stack = navigation->viewControllers();
    auto it = std::find_if(stack.begin(), stack.end(), [this](const auto& screen) { return screen.get() == this; });
    // If the screen is not found or is the root, there is no screen below to go back to, so the
    // stack stays as it is.
    if (it == stack.end() || it == stack.begin()) return;
    // Example: stack [A, Login] pops back to A. Stack [A, Login, B] also goes back to A, taking B
    // along.
    if (it + 1 == stack.end()) {
        navigation->popViewController(true);
    } else {
        // Screens opened over the log-in while it ran go with it.
        auto below = *(it - 1);
        navigation->popToViewController(below, true);
    }
}
