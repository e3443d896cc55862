#pragma once
// The registration screen: creates an account from a phone number, an SMS code and a password. It
// does not sign the new account in; on success it remembers the phone for the next log-in screen and
// goes back.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "account/register_scroll_view.h"
#include "foundation/shell/shop_base_view_controller.h"

namespace platform::ui {
class Button;
}

namespace account {
inline constexpr const char* kRegisterPath = "/app/mvlf_user_userRegister";
inline constexpr const char* kRegisterAgreementPath = "/morvenlife/html/admin6-4-2.html";
inline constexpr const char* kRegisterAgreementTitle = "用户注册协议";
inline constexpr double kRegisterSubmitDelay = 0.1;
}  // namespace account

class RegisterViewController : public ShopBaseViewController, public RegisterScrollViewDelegate {
public:
    RegisterViewController() = default;
    std::string className() const override { return "RegisterViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<RegisterScrollView> scrollView() const { return scrollView_.lock(); }

    void setupNav();
    void setupLoginScrollView();
    void addSubViewsTarget();
    // The code button: the phone's checks, then the request.
    void didClickCodeBtn(const std::shared_ptr<platform::ui::Button>& button);
    void requestCodeMessage(const std::shared_ptr<platform::ui::Button>& button);
    // A run with this screen's disabled title; the run keeps nothing of the screen.
    static void setupCountDownWithCodeBtn(const std::shared_ptr<platform::ui::Button>& button);
    // Posts the form's dictionary; the reply finds the screen through `screen` only while it lives.
    static void postDataToDatebase(const nlohmann::ordered_json& params,
                                   std::weak_ptr<RegisterViewController> screen);

    // Opens the agreement page.
    void RegisterScrollViewDelegateAddmit() override;

private:
    std::weak_ptr<RegisterScrollView> scrollView_;
};
