#pragma once
// "修改密码" and "更换手机": a new login password, or a new phone, for a phone proven by an SMS code.
// Both are laid out in code the way their interface files would be. Neither screen checks more than
// its own messages name; the service judges the rest.
#include <memory>
#include <string>

#include "foundation/shell/shop_base_view_controller.h"

namespace platform::ui {
class Button;
class ScrollView;
class TextField;
}  // namespace platform::ui

namespace account {
inline constexpr const char* kChangingPassword = "正在修改";
inline constexpr const char* kPasswordChanged = "密码修改成功!";
inline constexpr const char* kChangingPhone = "正在更换手机";
inline constexpr const char* kPhoneChanged = "手机更换成功!";
}  // namespace account

class ModifyThePasswordViewController : public ShopBaseViewController {
public:
    std::string className() const override { return "ModifyThePasswordViewController"; }
    void loadView() override;
    void viewDidLoad() override;

    void getCode(const std::shared_ptr<platform::ui::Button>& sender);
    void config();

    std::shared_ptr<platform::ui::TextField> phoneNum() const { return phoneNum_.lock(); }
    std::shared_ptr<platform::ui::TextField> codeNum() const { return codeNum_.lock(); }
    std::shared_ptr<platform::ui::TextField> passwordNew() const { return passwordNew_.lock(); }
    std::shared_ptr<platform::ui::TextField> passwordNewSure() const { return passwordNewSure_.lock(); }
    std::shared_ptr<platform::ui::Button> codeBtn() const { return codeBtn_.lock(); }
    std::shared_ptr<platform::ui::Button> configBtn() const { return configBtn_.lock(); }

private:
    std::weak_ptr<platform::ui::ScrollView> scrollView_;
    std::weak_ptr<platform::ui::TextField> phoneNum_;
    std::weak_ptr<platform::ui::TextField> codeNum_;
    std::weak_ptr<platform::ui::TextField> passwordNew_;
    std::weak_ptr<platform::ui::TextField> passwordNewSure_;
    std::weak_ptr<platform::ui::Button> codeBtn_;
    std::weak_ptr<platform::ui::Button> configBtn_;
};

// No screen opens this one.
class ChangePhoneViewController : public ShopBaseViewController {
public:
    std::string className() const override { return "ChangePhoneViewController"; }
    void loadView() override;
    void viewDidLoad() override;

    void getCode(const std::shared_ptr<platform::ui::Button>& sender);
    void config();

    std::shared_ptr<platform::ui::TextField> phoneNum() const { return phoneNum_.lock(); }
    std::shared_ptr<platform::ui::Button> codeNum() const { return codeNum_.lock(); }
    std::shared_ptr<platform::ui::TextField> verificationCode() const { return verificationCode_.lock(); }
    std::shared_ptr<platform::ui::Button> configBtn() const { return configBtn_.lock(); }

private:
    std::weak_ptr<platform::ui::ScrollView> scrollView_;
    std::weak_ptr<platform::ui::TextField> phoneNum_;
    std::weak_ptr<platform::ui::Button> codeNum_;
    std::weak_ptr<platform::ui::TextField> verificationCode_;
    std::weak_ptr<platform::ui::Button> configBtn_;
};
