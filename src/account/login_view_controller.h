#pragma once
// The log-in screen: the form, the log-in request through LoginViewModel, and the two endings of a
// log-in. A normal log-in closes the screen (dismissing its own presentation when it was presented);
// a merchant who has not signed the online agreement is handed, unsaved, to the agreement screen.
// A reply that comes after the screen has left its stack closes and opens nothing.
#include <memory>
#include <string>

#include "account/login_scroll_view.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"

class LoginSuccessModel;

namespace account {
inline constexpr const char* kLoggingIn = "登录中";
inline constexpr const char* kEmptyAccount = "账户名不能为空!";
inline constexpr const char* kEmptyPassword = "密码不能为空!";
inline constexpr const char* kLoginSucceeded = "登录成功";

// The log-in screen's one input: shown modally as the root of its own navigation controller, it
// dismisses that presentation after a normal log-in instead of popping. Foundation hands it over by
// name (foundation::kIsPresentInput).
class LoginScreenInputs {
public:
    virtual ~LoginScreenInputs() = default;
    virtual void setIsPresent(bool isPresent) = 0;
};
}  // namespace account

class LoginViewController : public ShopBaseViewController,
                            public account::LoginScreenInputs,
                            public LoginScrollViewDelegate {
public:
    std::string className() const override { return "LoginViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setIsPresent(bool isPresent) override { isPresent_ = isPresent; }
    bool isPresent() const { return isPresent_; }
    // Kept for callers that set it; nothing reads it.
    void setIsRest(bool isRest) { isRest_ = isRest; }
    bool isRest() const { return isRest_; }

    std::shared_ptr<LoginScrollView> loginScrollView() const { return loginScrollView_; }

    void loginScrollViewDidClickRegisterBtn(LoginScrollView& form, platform::ui::Button& button) override;
    void loginScrollViewDidClickForgetBtn(LoginScrollView& form, platform::ui::Button& button) override;
    void loginScrollViewDidClickLoginBtn(LoginScrollView& form, const std::shared_ptr<platform::ui::Button>& button,
                                         LoginText& userText, LoginText& pwText) override;

private:
    void setupNav();
    void setupLoginScrollView();
    // Runs inside the reply callback; the screen may be gone or out of its stack by then.
    static void loginSucceeded(const std::weak_ptr<LoginViewController>& weakSelf, const LoginSuccessModel& model);
    // Still where the merchant left it: in a navigation stack, and that stack still presented when
    // this screen was presented as its root.
    bool isInItsStack() const;
    void openAgreement(const LoginSuccessModel& model);
    void close();

    bool isPresent_ = false;
    bool isRest_ = false;
    std::shared_ptr<LoginScrollView> loginScrollView_;
};
