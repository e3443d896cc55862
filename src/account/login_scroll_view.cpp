/*
 * Builds the log-in form as a scroll view holding two titled fields and three buttons, and places
 * them in a fixed column on the first layout pass that finds them all alive. The form is the
 * fields' text delegate. Each button action locks a weak reference to the form, ends editing and
 * passes the tap to the weak loginDelegate_. The log-in tap hands over both fields so the delegate
 * reads their text itself.
 */
#include "account/login_scroll_view.h"

#include "account/login_text.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "platform/base/font.h"
#include "platform/data/defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
using platform::Font;
using platform::Rect;

namespace {

// The shared look of the two small text links: a system-type button with a grey 15-point title.
std::shared_ptr<ui::Button> linkButton(const std::string& title) {
    auto button = ui::Button::withType(ui::ButtonType::System);
    button->setTitle(title);
    button->setTitleColor(UIColorMy::colorFormHexRGB("6F7179"));
    button->titleLabel()->setFont(Font::system(15));
    return button;
}

}  // namespace

void LoginScrollView::init() {
    ScrollView::init();
    auto self = sharedAs<LoginScrollView>();
    // The fields and actions hold the form only weakly, so none of them keeps it alive.
    std::weak_ptr<LoginScrollView> weakSelf = self;
    std::weak_ptr<ui::TextFieldDelegate> fieldDelegate = std::static_pointer_cast<ui::TextFieldDelegate>(self);

    auto user = ui::make<LoginText>();
    // Prefills the account field with the last stored phone, or leaves it empty when none is
    // stored.
    user->setText(platform::defaults().text(foundation::kPhoneStr).value_or(""));
    user->setReturnKeyType(ui::ReturnKeyType::Next);
    user->setDelegate(fieldDelegate);
    // The tags let textFieldShouldReturn tell the fields apart and find the password field through
    // viewWithTag.
    user->setTag(kUserTextTag);
    user->changePalceHodlerWithString("请输入手机号码");
    user->changeTitleNameWithString("帐 号");
    addSubview(user);
    userText_ = user;

    auto pw = ui::make<LoginText>();
    pw->setReturnKeyType(ui::ReturnKeyType::Done);
    pw->setDelegate(fieldDelegate);
    pw->setTag(kPwTextTag);
    pw->setSecureTextEntry(true);
    // Only a hint: no rule enforces the length it names.
    pw->changePalceHodlerWithString("请输入大于6位的密码");
    pw->changeTitleNameWithString("密 码");
    addSubview(pw);
    pwText_ = pw;

    auto registerButton = linkButton("注册帐号");
    registerButton->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control& control) {
            if (auto s = weakSelf.lock()) s->didClickRegisterBtn(static_cast<ui::Button&>(control));
        },
        weakSelf);
    addSubview(registerButton);
    registerBtn_ = registerButton;

    auto forgetButton = linkButton("忘记密码");
    forgetButton->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control& control) {
            if (auto s = weakSelf.lock()) s->didClickForgetBtn(static_cast<ui::Button&>(control));
        },
        weakSelf);
    addSubview(forgetButton);
    forgetBtn_ = forgetButton;

    auto loginButton = ui::Button::withType(ui::ButtonType::Custom);
    loginButton->setTitle(std::string("登录"));
    loginButton->setTitleColor(platform::Color::white());
    loginButton->setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    loginButton->titleLabel()->setFont(Font::system(18));
    loginButton->layer()->setCornerRadius(4);
    loginButton->setClipsToBounds(true);
    // The action keeps the button only weakly, so the button does not own itself through its own
    // action.
    std::weak_ptr<ui::Button> weakLogin = loginButton;
    loginButton->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf, weakLogin](ui::Control&) {
            if (auto s = weakSelf.lock()) s->didClickLoginBtn(weakLogin.lock());
        },
        weakSelf);
    addSubview(loginButton);
    loginBtn_ = loginButton;
}

void LoginScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Layout happens once; later passes leave the frames alone.
    if (hasSubView_) return;
    auto user = userText_.lock();
    auto pw = pwText_.lock();
    auto registerButton = registerBtn_.lock();
    auto forgetButton = forgetBtn_.lock();
    auto loginButton = loginBtn_.lock();
    // If any part has gone, the flag stays false and the next pass tries again.
    if (!user || !pw || !registerButton || !forgetButton || !loginButton) return;

    // On a 375-point screen the rows sit at y 0 and 60, the links at y 130 (forget at x 285), and
    // the log-in button runs from y 204 to 248, giving a content height of 303.
    double width = ui::Screen::main().bounds().width();
    user->setFrame(Rect(0, 0, width, 60));
    pw->setFrame(Rect(0, user->frame().maxY(), width, 60));
    registerButton->setFrame(Rect(10, pw->frame().maxY() + 10, 80, 30));
    forgetButton->setFrame(Rect(width - 90, pw->frame().maxY() + 10, 80, 30));
    loginButton->setFrame(Rect(15, registerButton->frame().maxY() + 44, width - 30, 44));
    // A zero content width leaves nothing to scroll sideways; the extra 55 points leave room below
    // the button.
    setContentSize(platform::Size{0, loginButton->frame().maxY() + 55});
    hasSubView_ = true;
}

std::optional<bool> LoginScrollView::textFieldShouldReturn(ui::TextField& field) {
    if (field.tag() == kPwTextTag) {
        didClickLoginBtn(nullptr);
    } else if (field.tag() == kUserTextTag) {
        if (auto next = viewWithTag(kPwTextTag)) next->becomeFirstResponder();
    }
    return true;
}

void LoginScrollView::didClickRegisterBtn(ui::Button& button) {
    endEditing(true);
    if (auto delegate = loginDelegate_.lock()) delegate->loginScrollViewDidClickRegisterBtn(*this, button);
}

void LoginScrollView::didClickForgetBtn(ui::Button& button) {
    endEditing(true);
    if (auto delegate = loginDelegate_.lock()) delegate->loginScrollViewDidClickForgetBtn(*this, button);
}

void LoginScrollView::didClickLoginBtn(const std::shared_ptr<ui::Button>& button) {
    // Ending editing first closes the keyboard and ends the fields' edits before the delegate
    // reads them.
    endEditing(true);
    auto delegate = loginDelegate_.lock();
    auto user = userText_.lock();
    auto pw = pwText_.lock();
    // Nothing is reported unless the delegate and both fields are still alive.
    if (delegate && user && pw) delegate->loginScrollViewDidClickLoginBtn(*this, button, *user, *pw);
}
