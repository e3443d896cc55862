/*
 * Runs the shared flow of a form screen that sends an SMS code. viewDidLoad sets the background
 * and a title from screenTitle, then builds a RegisterScrollView shaped by configureForm and wires
 * the form's code button. A tap ends editing and checks the phone field. It then calls
 * account::requestCodeMessage with the phone, the button and setupCountDownWithCodeBtn, which
 * starts the resend countdown on that button.
 */
#include "account/code_form_view_controller.h"

#include "account/login_text.h"
#include "account/sms_code.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "platform/base/environment.h"
#include "platform/base/text.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"

namespace ui = platform::ui;

void CodeFormViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setupNav();
    setupLoginScrollView();
    setupBackView();
}

void CodeFormViewController::setupNav() {
    view()->setBackgroundColor(UIColorMy::colorFormHexRGB("F3F4F6"));
    setTitle(screenTitle());
}

void CodeFormViewController::setupLoginScrollView() {
    auto form = ui::make<RegisterScrollView>();
    // configureForm runs before the frame and keyboard registration. addSubViewsTarget must follow
    // the assignment to scrollView_, since it finds the button through scrollView().
    configureForm(*form);
    form->setFrame(view()->bounds());
    platform::env().get<ui::KeyboardAvoidance>().registerView(form);
    view()->addSubview(form);
    scrollView_ = form;
    addSubViewsTarget();
}

void CodeFormViewController::addSubViewsTarget() {
    auto form = scrollView();
    auto button = form ? form->codeBtn() : nullptr;
    // A form without a code button gets no action, so the code flow never starts.
    if (!button) return;
    std::weak_ptr<CodeFormViewController> weakSelf = weakAs<CodeFormViewController>();
    button->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control& sender) {
            if (auto self = weakSelf.lock()) self->didClickCodeBtn(sender.sharedAs<ui::Button>());
        },
        weakSelf);
}

void CodeFormViewController::didClickCodeBtn(const std::shared_ptr<ui::Button>& button) {
    view()->endEditing(true);
    auto form = scrollView();
    auto phone = form ? form->phoneText() : nullptr;
    // A missing phone field counts as empty text and fails the check.
    if (!checkPhoneForCode(phone ? phone->text() : std::string())) return;
    requestCodeMessage(button);
}

void CodeFormViewController::requestCodeMessage(const std::shared_ptr<ui::Button>& button) {
    auto form = scrollView();
    auto phone = form ? form->phoneText() : nullptr;
    account::requestCodeMessage(phone ? phone->text() : std::string(), button, &setupCountDownWithCodeBtn);
}

void CodeFormViewController::setupCountDownWithCodeBtn(const std::shared_ptr<ui::Button>& button) {
    account::CodeCountDown::start(button, account::kCodeTitleSecondsAgain);
}

bool CodeFormViewController::checkPhoneForCode(const std::string& phone) {
    auto& hud = ui::hud();
    // The status shows before the checks, and each refusal follows it with an error.
    hud.showStatus(account::kSendingCodeStatus, ui::ProgressHUD::Mask::None);
    if (NSStringHelpers::isBlank(phone)) {
        hud.showError("需要填写手机号码!");
        return false;
    }
    // Counts in UTF-16 units, and exactly 11 passes: "1380000000" (10 units) is refused. No digit
    // check is made here.
    if (platform::text::utf16Length(phone) != 11) {
        hud.showError("请输入正确的手机号码");
        return false;
    }
    return true;
}

// Same rule as account::popIfTop: pops only while the screen is top of its stack.
void CodeFormViewController::popIfOnTop(const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) return;
    auto navigation = screen->navigationController();
    if (navigation && navigation->topViewController() == screen) navigation->popViewController(true);
}
