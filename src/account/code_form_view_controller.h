#pragma once
// What the registration and password-reset screens share: the registration form filling the view,
// its code button with the phone's checks, the SMS code request and the count-down it starts, and
// the pop that a late reply must not turn on the screen below.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "account/register_scroll_view.h"
#include "foundation/shell/shop_base_view_controller.h"

namespace platform::ui {
class Button;
}

class CodeFormViewController : public ShopBaseViewController {
public:
    void viewDidLoad() override;

    std::shared_ptr<RegisterScrollView> scrollView() const { return scrollView_.lock(); }

    // The background and the screen's title.
    void setupNav();
    // Makes the form over the view's bounds, lets the screen set it up, and wires the code button.
    void setupLoginScrollView();
    void addSubViewsTarget();
    // The code button: the sending status, the phone's checks, then the request.
    void didClickCodeBtn(const std::shared_ptr<platform::ui::Button>& button);
    void requestCodeMessage(const std::shared_ptr<platform::ui::Button>& button);
    // A run with the disabled title "%zis后重新获取"; the run keeps nothing of the screen.
    static void setupCountDownWithCodeBtn(const std::shared_ptr<platform::ui::Button>& button);

    // The code button's checks: the sending status without a mask, then "需要填写手机号码!" for an
    // empty phone or "请输入正确的手机号码" unless it is exactly 11 UTF-16 units; true when the code
    // may be sent. Only the length is checked: the server judges the rest.
    static bool checkPhoneForCode(const std::string& phone);
    // Pops the screen, animated, when it is still the top of its stack: a reply that comes after the
    // merchant went back must not pop the screen below.
    static void popIfOnTop(const std::shared_ptr<platform::ui::ViewController>& screen);

protected:
    virtual std::string screenTitle() const = 0;
    // The form is made; the screen sets its flags, delegate and submit block.
    virtual void configureForm(RegisterScrollView& form) = 0;

private:
    std::weak_ptr<RegisterScrollView> scrollView_;
};
