/*
 * Builds the nickname change screen. viewDidLoad creates a ChangeNicknameView form, makes the
 * controller its delegate and keeps only a weak pointer to it. The save button or the keyboard's
 * Done key runs didClickSaveBtn, which rejects empty text and hands the name to the delegate. The
 * controller then posts the user id and new name to the service. On success it writes the reply's
 * name into the stored user record and pops itself if still on top; on failure the HUD shows the
 * service's message.
 */
#include "account/change_nickname_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/account_helpers.h"
#include "account/modify_the_password_view_controller.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/font.h"
#include "platform/data/fields.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/account_endpoints.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

const platform::Fields<NickNameChangeModel>& NickNameChangeModel::fields() {
    // Built once, on first use, and shared by every reply parse.
    static const auto table = platform::Fields<NickNameChangeModel>("NickNameChangeModel")
                                  .lenient("newNickName", &NickNameChangeModel::newNickName);
    return table;
}

// ---- Form ----------------------------------------------------------------------------------------

void ChangeNicknameView::init() {
    ScrollView::init();
    platform::env().get<ui::KeyboardAvoidance>().registerView(sharedAs<ChangeNicknameView>());

    textField_ = ui::make<ui::TextField>();
    textField_->setPlaceholder(account::kEmptyNickname);
    // Pre-fills only when a user record exists and has a nickname; otherwise the placeholder
    // shows.
    if (auto user = UserTool::user(); user && user->nickName) textField_->setText(*user->nickName);
    textField_->setReturnKeyType(ui::ReturnKeyType::Done);
    // The form is its own field delegate, held weakly, so Done reaches textFieldShouldReturn
    // below.
    textField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(sharedAs<ChangeNicknameView>()));
    textField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    textField_->setFont(platform::Font::system(15));
    textField_->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    textField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    addSubview(textField_);

    warningLabel_ = ui::make<ui::Label>();
    warningLabel_->setNumberOfLines(0);
    warningLabel_->setText(account::kNicknameRule);
    warningLabel_->setFont(platform::Font::system(15));
    warningLabel_->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    addSubview(warningLabel_);

    saveBtn_ = ui::make<ui::Button>();
    saveBtn_->layer()->setCornerRadius(6);
    saveBtn_->setClipsToBounds(true);
    saveBtn_->setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    saveBtn_->titleLabel()->setFont(platform::Font::system(15));
    saveBtn_->setTitle(std::string("保存"));
    saveBtn_->setTitleColor(UIColorMy::colorFormHexRGB("EFEFF4"));
    // The action holds the form weakly, so a tap after the form is destroyed does nothing.
    std::weak_ptr<ChangeNicknameView> weakSelf = weakAs<ChangeNicknameView>();
    saveBtn_->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->didClickSaveBtn();
        },
        weakSelf);
    addSubview(saveBtn_);
}

void ChangeNicknameView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Frames are set on the first layout only, and later layouts keep them. The width comes from
    // the main screen, not from this view's bounds.
    if (hasSubViews_) return;
    hasSubViews_ = true;
    const double width = ui::Screen::main().bounds().width();
    textField_->setFrame(platform::Rect(10, 40, width - 20, 50));
    // Measures the rule at 15 points in a box as wide as the field and practically unbounded in
    // height, so the label gets its full height and the button sits 20 points below it.
    auto measured = NSStringMV::calculatorLableRectWithSize(account::kNicknameRule,
                                                                 platform::Size{width - 20, 1e9}, 15);
    warningLabel_->setFrame(platform::Rect(10, textField_->frame().maxY() + 20, width - 20, measured.height()));
    saveBtn_->setFrame(platform::Rect(30, warningLabel_->frame().maxY() + 20, width - 60, 53));
}

std::optional<bool> ChangeNicknameView::textFieldShouldReturn(ui::TextField&) {
    didClickSaveBtn();
    return true;
}

void ChangeNicknameView::didClickSaveBtn() {
    endEditing(true);
    // The status shows before the empty check. Empty text follows it at once with the error;
    // otherwise the reply's success or error message comes next.
    ui::hud().showStatus(account::kChangingPassword, ui::ProgressHUD::Mask::Clear);
    const std::string text = textField_->text();
    if (text.empty()) {
        ui::hud().showError(account::kEmptyNickname);
        return;
    }
    // With no live delegate, the tap only ends editing and shows the status.
    if (auto delegate = delegate_.lock()) delegate->changeNicknameViewDidClickSaveBtnWithNickName(*this, text);
}

// ---- Screen --------------------------------------------------------------------------------------

void ChangeNicknameViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setTitle("修改昵称");
    setEdgesForExtendedLayout(ui::RectEdge::None);
    account::paintBar(*this);
    auto form = ui::make<ChangeNicknameView>();
    form->setFrame(view()->bounds());
    form->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    // Both links are weak. The view hierarchy owns the form, and the controller reaches it through
    // nicknameView().
    form->setDelegate(std::weak_ptr<ChangeNicknameViewDelegate>(sharedAs<ChangeNicknameViewController>()));
    form->setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    form->setBounces(false);
    view()->addSubview(form);
    nicknameView_ = form;
}

void ChangeNicknameViewController::changeNicknameViewDidClickSaveBtnWithNickName(ChangeNicknameView&,
                                                                                 const std::string& nickName) {
    ordered_json params;
    // The user id goes in only when a stored record has one; otherwise the request carries the
    // nickname alone.
    if (auto userId = account::storedUserId()) params["userId"] = *userId;
    params["newNickName"] = nickName;
    std::weak_ptr<ChangeNicknameViewController> weakSelf = weakAs<ChangeNicknameViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kUpdateNickNamePath), true, MVManageTool::tranformParameter(params),
        [weakSelf, nickName](const ordered_json& reply) {
            ui::hud().showSuccess(account::kNicknameChanged);
            // The service's own form of the name when it says one, else what was sent.
            std::string stored = NSStringHelpers::nullWithStr(NickNameChangeModel::fields().fromJson(reply).newNickName);
            if (stored.empty()) stored = nickName;
            // Without a stored record nothing is saved locally, although the success message has
            // already shown.
            if (auto user = UserTool::user()) {
                user->nickName = stored;
                UserTool::addUser(user);
            }
            // Pops only while this screen is still top of its stack. If the user has moved on, or
            // the controller is gone, nothing moves.
            account::popIfTop(weakSelf.lock());
        },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); });
}
