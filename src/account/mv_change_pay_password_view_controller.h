#pragma once
// The six-digit pay-password entry, in one of three modes: check the current pay password, take a
// new one, or take it again and store it. The digits go into a field outside the visible area; six
// dots in a box show how many are typed. Each step is a fresh entry on the stack.
//
// One check runs at a time per entry. A check reply or an update reply for an entry that has left
// its stack pushes and shows nothing.
#include <memory>
#include <string>

#include "foundation/shell/shop_base_view_controller.h"
#include "platform/ui/alert.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace account {
inline constexpr int kWrongPayPasswordAlertTag = 1345;
inline constexpr int kPayPasswordStoredAlertTag = 1456;
inline constexpr const char* kWrongPayPassword = "支付密码输入错误";
inline constexpr const char* kPayPasswordStored = "支付密码修改成功";
inline constexpr const char* kPayPasswordMismatch = "两次密码不一致";
inline constexpr const char* kSettingPayPassword = "正在设置支付密码";
inline constexpr const char* kSetPayPasswordTitle = "设置支付密码";
inline constexpr const char* kNewPayPasswordTips = "请输入新支付密码";
inline constexpr const char* kRepeatPayPasswordTips = "请再次输入支付密码";
inline constexpr const char* kCheckPayPasswordTitle = "验证支付密码";
inline constexpr const char* kCheckPayPasswordTips = "请输入支付密码，以验证身份";
inline constexpr std::size_t kPayPasswordLength = 6;
}  // namespace account

class MVChangePayPasswordViewController : public ShopBaseViewController, public platform::ui::TextFieldDelegate {
public:
    enum class Mode { Check, New, Repeat };

    // The entries the flows open.
    static std::shared_ptr<MVChangePayPasswordViewController> checkEntry();
    static std::shared_ptr<MVChangePayPasswordViewController> newEntry();
    static std::shared_ptr<MVChangePayPasswordViewController> repeatEntry(const std::string& lastPassword);

    MVChangePayPasswordViewController() = default;
    std::string className() const override { return "MVChangePayPasswordViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void touchesBegan(const platform::ui::Touches& touches) override;

    // ---- Set by the opener ---------------------------------------------------------------------
    const std::string& titleName() const { return titleName_; }
    void setTitleName(std::string value) { titleName_ = std::move(value); }
    const std::string& tipsTitle() const { return tipsTitle_; }
    void setTipsTitle(std::string value) { tipsTitle_ = std::move(value); }
    bool showForgetBtn() const { return showForgetBtn_; }
    void setShowForgetBtn(bool value) { showForgetBtn_ = value; }
    bool isRepy() const { return isRepy_; }
    void setIsRepy(bool value) { isRepy_ = value; }
    const std::string& lastPassword() const { return lastPassword_; }
    void setLastPassword(std::string value) { lastPassword_ = std::move(value); }
    // Kept for openers that set it; nothing reads it.
    bool editingOrSetting() const { return editingOrSetting_; }
    void setEditingOrSetting(bool value) { editingOrSetting_ = value; }
    // Check first, then repeat, then new.
    Mode mode() const;

    void passwordFieldChange();
    void requestWithString(const std::string& text);
    void forgetBtnClick();
    void buttonClick();

    std::shared_ptr<platform::ui::TextField> passWordField() const { return passWordField_; }
    std::shared_ptr<platform::ui::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<platform::ui::Label> textLabel() const { return textLabel_; }
    std::shared_ptr<platform::ui::Button> forgetBtn() const { return forgetBtn_; }
    bool checkPending() const { return checkPending_; }

private:
    class Alerts;
    void createUI();
    void createPoint();
    void emptyField();
    void postCheck(const std::string& text);
    void alertDismissed(platform::ui::Alert& alert, int buttonIndex);

    std::string titleName_;
    std::string tipsTitle_;
    bool showForgetBtn_ = false;
    bool isRepy_ = false;
    std::string lastPassword_;
    bool editingOrSetting_ = false;
    bool checkPending_ = false;

    std::shared_ptr<platform::ui::TextField> passWordField_;
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::Label> textLabel_;
    std::shared_ptr<platform::ui::Button> forgetBtn_;
    std::shared_ptr<platform::ui::AlertDelegate> alerts_;
};
