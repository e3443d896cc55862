#pragma once
// The registration screen: creates an account from a phone number, an SMS code and a password. It
// does not sign the new account in; on success it remembers the phone for the next log-in screen and
// goes back.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "account/code_form_view_controller.h"

namespace account {
inline constexpr const char* kRegisterAgreementTitle = "用户注册协议";
inline constexpr double kRegisterSubmitDelay = 0.1;
}  // namespace account

class RegisterViewController : public CodeFormViewController, public RegisterScrollViewDelegate {
public:
    RegisterViewController() = default;
    std::string className() const override { return "RegisterViewController"; }

    // Posts the form's dictionary; the reply finds the screen through `screen` only while it lives.
    static void postDataToDatebase(const nlohmann::ordered_json& params,
                                   std::weak_ptr<RegisterViewController> screen);

    // Opens the agreement page.
    void RegisterScrollViewDelegateAddmit() override;

protected:
    std::string screenTitle() const override { return "注册"; }
    void configureForm(RegisterScrollView& form) override;
};
