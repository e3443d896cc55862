#pragma once
// "验证手机号": pay-password recovery. Sends an SMS code to the stored phone ("kPhoneStr"), counts
// 60 seconds on its own two-line code button, checks the code with the service and opens a new-mode
// pay-password entry. "收不到验证码" offers a call to customer service.
//
// The count never shows a negative number and never leaves the button disabled for good: a failed
// send enables it again, and a count stopped by leaving the screen goes on when it comes back.
#include <memory>
#include <string>

#include "foundation/shell/shop_base_view_controller.h"
#include "platform/base/run_loop.h"
#include "platform/ui/button.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Label;
}

namespace account {
inline constexpr int kRecoveryCountdownSeconds = 60;
inline constexpr const char* kRecoveryTitle = "验证手机号";
}  // namespace account

// The code button: "获取验证码" over the count "(n)" while disabled.
class CountdownSMSButton : public platform::ui::Button {
public:
    explicit CountdownSMSButton(platform::Rect frame = {})
        : Button(platform::ui::ButtonType::Custom, frame) {}
    void init() override;
    std::string className() const override { return "CountdownSMSButton"; }
    void setEnabled(bool enabled) override;
    int second() const { return second_; }
    void setSecond(int second);
    std::shared_ptr<platform::ui::Label> getSMSLabel() const { return getSMSLabel_; }
    std::shared_ptr<platform::ui::Label> countdownLabel() const { return countdownLabel_; }

private:
    int second_ = 0;
    std::shared_ptr<platform::ui::Label> getSMSLabel_;
    std::shared_ptr<platform::ui::Label> countdownLabel_;
};

class ForgetPayPasswordViewController : public ShopBaseViewController, public platform::ui::TextFieldDelegate {
public:
    std::string className() const override { return "ForgetPayPasswordViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void touchesBegan(const platform::ui::Touches& touches) override;
    std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

    // Set by both openers; nothing reads it.
    bool isPresent() const { return isPresent_; }
    void setIsPresent(bool value) { isPresent_ = value; }
    int countdown() const { return countdown_; }

    void sendSMS();
    void requestCodeMessage();
    void timeReduce();
    void nextStep();
    void verifySMS();
    void noSMSClick();

    std::shared_ptr<platform::ui::TextField> textField() const { return textField_; }
    std::shared_ptr<CountdownSMSButton> sendSMSBtn() const { return sendSMSBtn_.lock(); }
    platform::TimerPtr timer() const { return timer_.lock(); }
    std::shared_ptr<platform::ui::Label> phoneLabel() const { return phoneLabel_.lock(); }

private:
    void startTimer();
    void stopTimer();

    bool isPresent_ = false;
    int countdown_ = account::kRecoveryCountdownSeconds;
    std::shared_ptr<platform::ui::TextField> textField_;
    std::weak_ptr<CountdownSMSButton> sendSMSBtn_;
    std::weak_ptr<platform::Timer> timer_;
    std::weak_ptr<platform::ui::Label> phoneLabel_;
};
