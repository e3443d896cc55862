#pragma once
// The first pay-password set-up, in two screens: the login password checked by the service, then
// the SMS code sent to the stored phone ("kPhoneStr") and checked; a new-mode pay-password entry
// follows. Both are laid out in code the way their interface files would be.
#include <memory>
#include <string>

#include "foundation/shell/shop_base_view_controller.h"

namespace platform::ui {
class Button;
class Label;
class Switch;
class TextField;
}  // namespace platform::ui

namespace account {
inline constexpr const char* kCheckingLoginPassword = "正在验证信息";
inline constexpr const char* kEmptyLoginPassword = "请输入登录密码!";
inline constexpr const char* kCodeCheckedMessage = "验证码验证成功，请设置支付密码!";
inline constexpr const char* kEmptyCode = "请输入验证码";
}  // namespace account

class SetupPayPasswordViewController : public ShopBaseViewController {
public:
    std::string className() const override { return "SetupPayPasswordViewController"; }
    void loadView() override;
    void viewDidLoad() override;

    void showPassword();
    void nextBtnClick();
    void requestCodeMessage();

    std::shared_ptr<platform::ui::TextField> password() const { return password_.lock(); }
    std::shared_ptr<platform::ui::Switch> switchBtn() const { return switchBtn_.lock(); }

private:
    std::weak_ptr<platform::ui::TextField> password_;
    std::weak_ptr<platform::ui::Switch> switchBtn_;
};

class ImportVerificatonController : public ShopBaseViewController {
public:
    std::string className() const override { return "ImportVerificatonController"; }
    void loadView() override;
    void viewDidLoad() override;

    void getCode(const std::shared_ptr<platform::ui::Button>& sender);
    void gotoNext();

    std::shared_ptr<platform::ui::Label> phoneNum() const { return phoneNum_.lock(); }
    std::shared_ptr<platform::ui::TextField> codeNum() const { return codeNum_.lock(); }
    std::shared_ptr<platform::ui::Button> getCodeBtn() const { return getCodeBtn_.lock(); }

private:
    std::weak_ptr<platform::ui::Label> phoneNum_;
    std::weak_ptr<platform::ui::TextField> codeNum_;
    std::weak_ptr<platform::ui::Button> getCodeBtn_;
};
