/*
 * Runs the pay-password keypad in three modes: checking the current password, entering a new one,
 * and repeating it. A text field placed off-screen takes the digits, while dots inside a box image
 * show how many have been typed. When the count reaches account::kPayPasswordLength,
 * passwordFieldChange acts according to the mode. A successful check pushes a new-entry screen, a
 * new entry pushes a repeat screen carrying the first entry, and a repeat compares the two and
 * posts the update. Alert dismissals come back through the Alerts helper to alertDismissed, which
 * either opens recovery or returns to the safety screen.
 */
#include "account/mv_change_pay_password_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/account_helpers.h"
#include "account/forget_pay_password_view_controller.h"
#include "account/user_safe_view_controller.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/font.h"
#include "platform/base/text.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/account_endpoints.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

// Forwards alert dismissals to the screen through a weak reference, so an alert that outlives the
// screen does nothing when closed.
class MVChangePayPasswordViewController::Alerts : public ui::AlertDelegate {
public:
    explicit Alerts(std::weak_ptr<MVChangePayPasswordViewController> screen) : screen_(std::move(screen)) {}
    void alertDidDismiss(ui::Alert& alert, int buttonIndex) override {
        if (auto screen = screen_.lock()) screen->alertDismissed(alert, buttonIndex);
    }

private:
    std::weak_ptr<MVChangePayPasswordViewController> screen_;
};

// The check entry shows the forget button, and that flag alone makes mode() report Check.
std::shared_ptr<MVChangePayPasswordViewController> MVChangePayPasswordViewController::checkEntry() {
    auto entry = ui::make<MVChangePayPasswordViewController>();
    entry->setTitleName(account::kCheckPayPasswordTitle);
    entry->setTipsTitle(account::kCheckPayPasswordTips);
    entry->setShowForgetBtn(true);
    entry->setIsRepy(false);
    return entry;
}

std::shared_ptr<MVChangePayPasswordViewController> MVChangePayPasswordViewController::newEntry() {
    auto entry = ui::make<MVChangePayPasswordViewController>();
    entry->setIsRepy(false);
    entry->setTitleName(account::kSetPayPasswordTitle);
    entry->setShowForgetBtn(false);
    entry->setTipsTitle(account::kNewPayPasswordTips);
    return entry;
}

// The repeat entry carries the first entry in lastPassword_, which requestWithString compares
// against.
std::shared_ptr<MVChangePayPasswordViewController> MVChangePayPasswordViewController::repeatEntry(
    const std::string& lastPassword) {
    auto entry = ui::make<MVChangePayPasswordViewController>();
    entry->setIsRepy(true);
    entry->setLastPassword(lastPassword);
    entry->setTitleName(account::kSetPayPasswordTitle);
    entry->setShowForgetBtn(false);
    entry->setTipsTitle(account::kRepeatPayPasswordTips);
    return entry;
}

MVChangePayPasswordViewController::Mode MVChangePayPasswordViewController::mode() const {
    // The forget-button flag is tested first, so a screen showing it is in Check mode whatever
    // isRepy_ holds.
    if (showForgetBtn_) return Mode::Check;
    if (isRepy_) return Mode::Repeat;
    return Mode::New;
}

void MVChangePayPasswordViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    // Created before any alert can show, since both request callbacks hand alerts_ to the alerts
    // they make.
    alerts_ = std::make_shared<Alerts>(weakAs<MVChangePayPasswordViewController>());
    setEdgesForExtendedLayout(ui::RectEdge::None);
    createUI();
    createPoint();
    account::paintBar(*this);
    // The title comes from titleName_, so the factory setters run before the view loads.
    setTitle(titleName_);
}

void MVChangePayPasswordViewController::createUI() {
    const auto screen = ui::Screen::main().bounds();
    const double width = screen.width(), height = screen.height();
    std::weak_ptr<MVChangePayPasswordViewController> weakSelf = weakAs<MVChangePayPasswordViewController>();

    // Outside the visible area: the digits never show.
    passWordField_ = ui::make<ui::TextField>(platform::Rect(width + 200, 50, 200, 50));
    // The controller is also the delegate of this field.
    passWordField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(sharedAs<MVChangePayPasswordViewController>()));
    passWordField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    passWordField_->addAction(
        ui::ControlEvent::EditingChanged,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->passwordFieldChange();
        },
        weakSelf);
    view()->addSubview(passWordField_);
    view()->setBackgroundColor(UIColorMy::colorFormHexRGB("eaedf1"));

    textLabel_ = ui::make<ui::Label>();
    textLabel_->setFrame(platform::Rect(0, 100, width, 18));
    textLabel_->setTextAlignment(ui::TextAlignment::Center);
    textLabel_->setTextColor(UIColorMy::colorFormHexRGB("666666"));
    textLabel_->setFont(platform::Font::system(17));
    // tipsTitle_ is read here, when the label is built.
    textLabel_->setText(tipsTitle_);
    view()->addSubview(textLabel_);

    imageView_ = ui::make<ui::ImageView>(ui::imageNamed("mimakuang"));
    // The box height scales with the screen: 50 on a screen 667 high, about 60.9 on one 812 high.
    // Its width is the screen width less 20 on each side.
    imageView_->setFrame(platform::Rect(20, textLabel_->frame().maxY() + 10, width - 40, height * 50 / 667));
    // The box takes no touches, so taps reach the screen.
    imageView_->setUserInteractionEnabled(false);
    view()->addSubview(imageView_);

    forgetBtn_ = ui::make<ui::Button>();
    forgetBtn_->setFrame(platform::Rect(imageView_->frame().maxX() - 70, imageView_->frame().maxY(), 70, 34));
    forgetBtn_->setTitle(std::string("忘记密码"));
    forgetBtn_->titleLabel()->setFont(platform::Font::system(15));
    forgetBtn_->setTitleColor(UIColorMy::colorFormHexRGB("0e81ff"));
    // The button stays hidden unless showForgetBtn_ is set, which happens only in the check entry.
    forgetBtn_->setHidden(!showForgetBtn_);
    forgetBtn_->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->forgetBtnClick();
        },
        weakSelf);
    view()->addSubview(forgetBtn_);

    auto transparent = ui::make<ui::Button>();
    transparent->setFrame(platform::Rect(0, 0, width - 40, 50));
    transparent->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->buttonClick();
        },
        weakSelf);
    imageView_->addSubview(transparent);
}

void MVChangePayPasswordViewController::createPoint() {
    const double boxWidth = imageView_->frame().width();
    const double boxHeight = imageView_->frame().height();
    for (int i = 0; i < static_cast<int>(account::kPayPasswordLength); ++i) {
        auto dot = ui::make<ui::ImageView>(ui::imageNamed("yuandian"));
        // Dot i sits at the middle of the i-th sixth of the box. For a box 335 wide and 50 high,
        // dot 0 is at x ≈ 23.9, y 21, and dot 5 at x ≈ 303.1.
        dot->setFrame(platform::Rect(boxWidth / 6 * (i + 0.5) - 4, boxHeight / 2 - 4, 8, 8));
        // The tag is the dot's index, which passwordFieldChange compares with the typed length.
        dot->setTag(i);
        dot->setHidden(true);
        imageView_->addSubview(dot);
    }
}

void MVChangePayPasswordViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    passWordField_->setKeyboardType(ui::KeyboardType::NumberPad);
    // Each appearance brings the number pad back, so typing resumes when a pushed screen is
    // popped.
    passWordField_->becomeFirstResponder();
}

void MVChangePayPasswordViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    passWordField_->resignFirstResponder();
}

// A tap on the screen's view toggles the keyboard, the same way buttonClick does.
void MVChangePayPasswordViewController::touchesBegan(const ui::Touches&) { buttonClick(); }

void MVChangePayPasswordViewController::buttonClick() {
    if (passWordField_->isEditing()) {
        passWordField_->resignFirstResponder();
    } else {
        passWordField_->becomeFirstResponder();
    }
}

void MVChangePayPasswordViewController::passwordFieldChange() {
    const std::string text = passWordField_->text();
    const std::size_t length = platform::text::utf16Length(text);
    for (const auto& subview : imageView_->subviews()) {
        // A dot shows when its tag is below the typed length: with 3 characters, tags 0, 1 and 2
        // show and the rest stay hidden.
        subview->setHidden(!(subview->tag() >= 0 && static_cast<std::size_t>(subview->tag()) < length));
    }
    // Only the exact length triggers the mode's action; any other length just updates the dots.
    if (length != account::kPayPasswordLength) return;
    switch (mode()) {
        case Mode::Check:
            postCheck(text);
            break;
        case Mode::Repeat:
            requestWithString(text);
            break;
        case Mode::New:
            // New mode hands the digits to a fresh repeat screen pushed on top; nothing is sent
            // yet.
            account::pushFrom(sharedAs<MVChangePayPasswordViewController>(), repeatEntry(text));
            break;
    }
}

void MVChangePayPasswordViewController::emptyField() {
    passWordField_->setText("");
    // Re-running the change handler on empty text hides every dot, and a length of 0 cannot
    // trigger a request.
    passwordFieldChange();
}

void MVChangePayPasswordViewController::postCheck(const std::string& text) {
    // Only one check runs at a time; a second full entry while one is pending is ignored.
    if (checkPending_) return;
    checkPending_ = true;
    ordered_json params;
    if (auto userId = account::storedUserId()) params["userId"] = *userId;
    // Both requests send the pay password in UserTool's base64 form, not as typed.
    params["password"] = UserTool::useBase64WithPayPassword(text);
    std::weak_ptr<MVChangePayPasswordViewController> weakSelf = weakAs<MVChangePayPasswordViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kIsPayPasswordPath), true, MVManageTool::tranformParameter(params),
        [weakSelf](const ordered_json&) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->checkPending_ = false;
            // On success the pending flag clears and the new-entry screen is pushed from this one.
            account::pushFrom(self, newEntry());
        },
        [weakSelf](const foundation::ServiceFailure& failure) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->checkPending_ = false;
            // A failure that arrives after the screen has left its stack only clears the pending
            // flag.
            if (!account::isInStack(*self)) return;
            self->emptyField();
            if (failure.kind != foundation::ServiceFailure::Kind::Refused) {
                // The service never judged the password: say what went wrong, not that it was wrong.
                ui::hud().showError(failure.message);
                self->passWordField_->becomeFirstResponder();
                return;
            }
            // A refused password gets an alert with cancel at index 0 and forget at index 1;
            // alertDismissed reads that index.
            auto alert = ui::Alert::make(std::nullopt, std::string(account::kWrongPayPassword), self->alerts_,
                                         std::string("取消"), {std::string("忘记密码")});
            alert->setTag(account::kWrongPayPasswordAlertTag);
            alert->show();
        });
}

void MVChangePayPasswordViewController::requestWithString(const std::string& text) {
    view()->endEditing(true);
    // The comparison is local: a mismatch never reaches the service, the field is cleared and
    // typing starts over.
    if (text != lastPassword_) {
        ui::hud().showError(account::kPayPasswordMismatch);
        emptyField();
        passWordField_->becomeFirstResponder();
        return;
    }
    // The status uses a Clear mask here, unlike the check request, which shows none.
    ui::hud().showStatus(account::kSettingPayPassword, ui::ProgressHUD::Mask::Clear);
    ordered_json params;
    if (auto userId = account::storedUserId()) params["userId"] = *userId;
    params["password"] = UserTool::useBase64WithPayPassword(text);
    std::weak_ptr<MVChangePayPasswordViewController> weakSelf = weakAs<MVChangePayPasswordViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kUpdatePayPasswordPath), true, MVManageTool::tranformParameter(params),
        [weakSelf](const ordered_json&) {
            // Stored before anything is shown: the service has the pay password now.
            if (auto user = UserTool::user()) {
                user->setPayPassword = "1";
                UserTool::addUser(user);
            }
            ui::hud().dismiss();
            auto self = weakSelf.lock();
            if (!self || !account::isInStack(*self)) return;
            auto alert = ui::Alert::make(std::nullopt, std::string(account::kPayPasswordStored), self->alerts_,
                                         std::string("确定"));
            alert->setTag(account::kPayPasswordStoredAlertTag);
            alert->show();
        },
        [weakSelf](const foundation::ServiceFailure& failure) {
            ui::hud().showError(failure.message);
            // On failure the field is cleared so the repeat can be typed again; the screen stays
            // where it is.
            if (auto self = weakSelf.lock()) self->emptyField();
        });
}

void MVChangePayPasswordViewController::forgetBtnClick() {
    auto recovery = ui::make<ForgetPayPasswordViewController>();
    // The recovery screen is pushed onto this stack with its present flag off.
    recovery->setIsPresent(false);
    account::pushFrom(sharedAs<MVChangePayPasswordViewController>(), recovery);
}

void MVChangePayPasswordViewController::alertDismissed(ui::Alert& alert, int buttonIndex) {
    if (alert.tag() == account::kWrongPayPasswordAlertTag) {
        // Index 1 is the forget button of the wrong-password alert. Cancel clears the field and
        // reopens the keyboard instead.
        if (buttonIndex == 1) {
            forgetBtnClick();
        } else {
            emptyField();
            passWordField_->becomeFirstResponder();
        }
        return;
    }
    if (alert.tag() == account::kPayPasswordStoredAlertTag) {
        auto navigation = navigationController();
        if (!navigation || !account::isInStack(*this)) return;
        // Pops to the first UserSafeViewController counting from the bottom of the stack. If there
        // is none, the screen stays where it is.
        for (const auto& screen : navigation->viewControllers()) {
            if (std::dynamic_pointer_cast<UserSafeViewController>(screen)) {
                navigation->popToViewController(screen, true);
                break;
            }
        }
    }
}
