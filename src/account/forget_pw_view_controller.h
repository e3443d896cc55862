#pragma once
// The password-reset screen: sets a new login password for a phone number proven by an SMS code, then
// goes back. The same form as registration, without the agreement row.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "account/code_form_view_controller.h"

class ForgetPwViewController : public CodeFormViewController {
public:
    ForgetPwViewController() = default;
    std::string className() const override { return "ForgetPwViewController"; }

    // Runs on any thread; the reply's effects run on the main queue and find the screen through
    // `screen` only while it lives.
    static void postDataToDatebase(const nlohmann::ordered_json& params,
                                   std::weak_ptr<ForgetPwViewController> screen);
    // The stores after a successful reset of `phone` to the digest `password`. The stored record and
    // "kPwStr" change only when the record is this phone's or none is stored, so resetting another
    // merchant's password never signs the next launch in as that merchant. The service has reset it: what
    // the disk cannot take now is held for the session and written with a later save.
    static void storeReset(const std::string& phone, const std::string& password);

protected:
    std::string screenTitle() const override { return "忘记密码"; }
    void configureForm(RegisterScrollView& form) override;
};
