/*
 * Builds the sign-up form as a scroll view: phone, code, password and repeat fields, an agreement
 * row and a submit button, stacked top to bottom. The agreement row reports tick toggles and taps
 * on its text to its delegate. The form acts as that delegate and enables or greys out the submit
 * button along with the tick. Submitting, by the button or by Return on the last field, checks the
 * tick and then the fields in a fixed order, and shows the first failure in the HUD. Once all
 * checks pass, it hands the phone, the hashed password and the code to completedBlock_. The fields
 * are tagged 0 to 3 so that Return can move focus by tag.
 */
#include "account/register_scroll_view.h"

#include <nlohmann/json.hpp>

#include "account/login_text.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/text.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;
using platform::Font;
using platform::Rect;

namespace {

constexpr double kRowHeight = 60;
constexpr double kSubmitWidth = 290;
constexpr double kSubmitHeight = 55;
constexpr double kSubmitGap = 55;
// This minimum is counted in UTF-16 units in didClickRegisterBtn.
constexpr std::size_t kMinimumPasswordLength = 6;

double screenWidth() { return ui::Screen::main().bounds().width(); }

// Returns void, so validation code in void functions can write `return showError(...)`.
void showError(const std::string& message) { ui::hud().showError(message); }

}  // namespace

// ---- Agreement row --------------------------------------------------------------------------------

void MVRgisteAddmitView::init() {
    View::init();
    setBackgroundColor(platform::Color::white());
    const double width = screenWidth();
    // Control actions capture only a weak pointer, so they do not keep the row alive.
    std::weak_ptr<MVRgisteAddmitView> weakSelf = weakAs<MVRgisteAddmitView>();

    auto tick = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(20, 20, 20, 20));
    tick->setImageNamed("BecomeSeller_emty", ui::ControlStates::Normal);
    tick->setImageNamed("BecomeSeller_tick", ui::ControlStates::Selected);
    tick->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control& sender) {
            if (auto self = weakSelf.lock()) self->tickDidClick(static_cast<ui::Button&>(sender));
        },
        weakSelf);
    // The tick starts selected, so the agreement counts as accepted at first and the submit button
    // starts enabled.
    tick->setSelected(true);
    addSubview(tick);
    tick_ = tick;
    const Rect tickFrame = tick->frame();

    // The terms label starts 5 points right of the tick, and sizeToFit then fits it to its text.
    auto terms = ui::make<ui::Label>(Rect(tickFrame.maxX() + 5, tickFrame.minY(), 50, 30));
    terms->setText("条款");
    terms->setTextColor(platform::Color::black());
    terms->setFont(Font::system(14));
    terms->sizeToFit();
    addSubview(terms);

    const Rect termsFrame = terms->frame();
    // The title starts where the fitted terms label ends. Its width is reset by sizeToFit.
    auto title = ui::make<ui::Label>(Rect(termsFrame.maxX(), tickFrame.minY(), width - termsFrame.minX(), 30));
    title->setText(account::kAgreementTitle);
    title->setTextColor(UIColorMy::colorFormHexRGB("ff5252"));
    title->setFont(Font::system(14));
    title->sizeToFit();
    addSubview(title);

    // Over both texts, so a tap anywhere on them opens the agreement.
    auto jump = ui::make<ui::Button>(ui::ButtonType::Custom,
                                     Rect(tickFrame.maxX() + 5, 0, width - tickFrame.maxX(), kRowHeight));
    // The button starts 5 points right of the tick (x 45 for a tick ending at 40), so taps on the
    // tick still reach the tick button. It is as tall as the whole 60-point row.
    jump->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->addmitBtnDidClick();
        },
        weakSelf);
    addSubview(jump);
    jumpBtn_ = jump;
}

void MVRgisteAddmitView::tickDidClick(ui::Button& tick) {
    // The state flips before the delegate is told, so the delegate reads the new state.
    tick.setSelected(!tick.isSelected());
    if (auto delegate = delegate_.lock()) delegate->mvRgisteAddmitViewDidClickSelectBtn(*this, tick);
}

void MVRgisteAddmitView::addmitBtnDidClick() {
    if (auto delegate = delegate_.lock()) delegate->MVRgisteAddmitViewAddmitClick();
}

// ---- Form -----------------------------------------------------------------------------------------

void RegisterScrollView::init() {
    ScrollView::init();
    // The form is the delegate of all four fields, held weakly.
    std::weak_ptr<ui::TextFieldDelegate> fieldDelegate = weakAs<RegisterScrollView>();
    const Font fieldFont = Font::system(16);

    auto phone = ui::make<LoginText>();
    phone->setReturnKeyType(ui::ReturnKeyType::Next);
    phone->setDelegate(fieldDelegate);
    // Tags 0 to 3 drive textFieldShouldReturn: Return moves focus to tag + 1, and on tag 3 it
    // submits.
    phone->setTag(0);
    phone->setKeyboardType(ui::KeyboardType::PhonePad);
    // The phone is pre-filled from the stored user when there is one. A user with no phone gives
    // an empty field.
    if (auto user = UserTool::user()) phone->setText(user->phone.value_or(""));
    phone->changePalceHodlerWithString("请输入手机号码");
    phone->changeTitleNameWithString("手机号");
    phone->changeTitleFontSize(fieldFont);
    addSubview(phone);
    phoneText_ = phone;

    auto code = ui::make<RegisterText>();
    code->setReturnKeyType(ui::ReturnKeyType::Next);
    code->setDelegate(fieldDelegate);
    code->setTag(1);
    code->setKeyboardType(ui::KeyboardType::NumberPad);
    code->changePalceHodlerWithString("请输入验证码");
    code->changeTitleNameWithString("验证码");
    code->changeTitleFontSize(fieldFont);
    addSubview(code);
    codeText_ = code;
    codeBtn_ = code->getCodeBtn();

    auto password = ui::make<LoginText>();
    password->setReturnKeyType(ui::ReturnKeyType::Next);
    password->setDelegate(fieldDelegate);
    password->setTag(2);
    password->setSecureTextEntry(true);
    password->changePalceHodlerWithString("请输入密码");
    password->changeTitleNameWithString("密码");
    password->changeTitleFontSize(fieldFont);
    addSubview(password);
    passwordText_ = password;

    auto repeat = ui::make<LoginText>();
    repeat->setReturnKeyType(ui::ReturnKeyType::Done);
    repeat->setDelegate(fieldDelegate);
    repeat->setTag(3);
    repeat->setSecureTextEntry(true);
    repeat->changePalceHodlerWithString("请再次输入密码");
    repeat->changeTitleNameWithString("确认密码");
    repeat->changeTitleFontSize(fieldFont);
    addSubview(repeat);
    repasswordText_ = repeat;

    auto agreement = ui::make<MVRgisteAddmitView>();
    agreement->setDelegate(std::weak_ptr<MVRgisteAddmitViewDelegate>(weakAs<RegisterScrollView>()));
    addSubview(agreement);
    registAddmit_ = agreement;

    auto submit = ui::make<ui::Button>(ui::ButtonType::System);
    submit->setTitle(std::string("注册"));
    submit->setTitleColor(UIColorMy::colorFormHexRGB("EFEFF4"));
    // The enabled colour matches the tick starting out selected.
    submit->setBackgroundColor(UIColorMy::colorFormHexRGB(account::kFormSubmitColor));
    submit->titleLabel()->setFont(Font::system(18));
    submit->layer()->setCornerRadius(4);
    submit->setClipsToBounds(true);
    std::weak_ptr<RegisterScrollView> weakSelf = weakAs<RegisterScrollView>();
    submit->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->didClickRegisterBtn();
        },
        weakSelf);
    addSubview(submit);
    registerBtn_ = submit;
}

void RegisterScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Frames are set on the first layout pass only, and hasSubView_ is raised at the end.
    if (hasSubView_) return;
    const double width = screenWidth();
    // Each row is 60 points tall, starting at y 64: phone at 64, code at 124, password at 184,
    // repeat at 244 and agreement at 304, so `row` ends at y 364.
    Rect row(0, 64, width, kRowHeight);
    for (const std::shared_ptr<ui::View>& view : {std::static_pointer_cast<ui::View>(phoneText()),
                                                  std::static_pointer_cast<ui::View>(codeText()),
                                                  std::static_pointer_cast<ui::View>(passwordText()),
                                                  std::static_pointer_cast<ui::View>(repasswordText()),
                                                  std::static_pointer_cast<ui::View>(registAddmit())}) {
        if (view) view->setFrame(row);
        // A null view still advances `row`, so the rows below keep their positions.
        row.origin.y = row.maxY();
    }
    // row now starts at the bottom of the agreement row.
    Rect submitFrame((width - kSubmitWidth) / 2, row.minY() + kSubmitGap, kSubmitWidth, kSubmitHeight);
    if (auto submit = registerBtn()) submit->setFrame(submitFrame);
    // The content height is the button's bottom plus the gap (474 + 55 = 529). The zero width
    // leaves horizontal scrolling to the frame.
    setContentSize({0, submitFrame.maxY() + kSubmitGap});
    hasSubView_ = true;
}

void RegisterScrollView::didClickRegisterBtn() {
    endEditing(true);
    auto tick = registAddmit() ? registAddmit()->tick() : nullptr;
    const std::string phone = phoneText() ? phoneText()->text() : std::string();
    const std::string code = codeText() ? codeText()->text() : std::string();
    const std::string password = passwordText() ? passwordText()->text() : std::string();
    const std::string repeat = repasswordText() ? repasswordText()->text() : std::string();

    // The checks run in order: tick, blank fields, length, then match. The first failure shows its
    // message and stops. Return on the last field reaches here even while the submit button is
    // disabled, so the tick is checked again here.
    if (!tick || !tick->isSelected()) return showError("请勾选用户注册协议");
    if (NSStringHelpers::isBlank(phone)) return showError("手机号码不能为空!");
    if (NSStringHelpers::isBlank(code)) return showError("验证码不能为空!");
    if (NSStringHelpers::isBlank(password)) return showError("密码不能为空!");
    if (NSStringHelpers::isBlank(repeat)) return showError("确认密码不能为空!");
    // Lengths are UTF-16 units, so "12345" (5) is rejected and "123456" passes. Both fields are
    // checked, even though they must also match.
    if (platform::text::utf16Length(password) < kMinimumPasswordLength ||
        platform::text::utf16Length(repeat) < kMinimumPasswordLength)
        return showError("密码不能少于6位!");
    if (password != repeat) return showError("两次输入密码不一致!");

    // Only the MD5 of the password leaves the form. ordered_json keeps the key order phone,
    // password, code.
    ordered_json params = {{"phone", phone}, {"password", UserTool::md5(password)}, {"code", code}};
    // Without a block, a valid form only dismisses the keyboard.
    if (completedBlock_) completedBlock_(std::move(params));
}

std::optional<bool> RegisterScrollView::textFieldShouldReturn(ui::TextField& field) {
    // Tag 3 is the repeat field, so Return there submits instead of moving focus.
    if (field.tag() == 3) {
        didClickRegisterBtn();
    } else if (auto next = viewWithTag(field.tag() + 1)) {
        next->becomeFirstResponder();
    }
    return true;
}

void RegisterScrollView::MVRgisteAddmitViewAddmitClick() {
    if (auto delegate = addmitDelegate_.lock()) delegate->RegisterScrollViewDelegateAddmit();
}

void RegisterScrollView::mvRgisteAddmitViewDidClickSelectBtn(MVRgisteAddmitView& /*row*/, ui::Button& tick) {
    auto submit = registerBtn();
    if (!submit) return;
    const bool accepted = tick.isSelected();
    // Disabling interaction blocks taps on the button while the agreement is unticked, and the
    // colour shows the state.
    submit->setUserInteractionEnabled(accepted);
    submit->setBackgroundColor(UIColorMy::colorFormHexRGB(accepted ? account::kFormSubmitColor
                                                                   : account::kFormSubmitOffColor));
}
