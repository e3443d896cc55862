#pragma once
// The log-in form: the account and password fields and the register, forgot-password and log-in
// buttons. It lays itself out once, on its first layout pass, and reports taps to its delegate after
// ending editing.
#include <memory>

#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Button;
}

class LoginText;
class LoginScrollView;

// Every operation is optional.
class LoginScrollViewDelegate : public platform::ui::ScrollViewDelegate {
public:
    virtual void loginScrollViewDidClickRegisterBtn(LoginScrollView& /*form*/, platform::ui::Button& /*button*/) {}
    virtual void loginScrollViewDidClickForgetBtn(LoginScrollView& /*form*/, platform::ui::Button& /*button*/) {}
    // button is null when the password field's Return key stands in for the log-in button.
    virtual void loginScrollViewDidClickLoginBtn(LoginScrollView& /*form*/,
                                                 const std::shared_ptr<platform::ui::Button>& /*button*/,
                                                 LoginText& /*userText*/, LoginText& /*pwText*/) {}
};

class LoginScrollView : public platform::ui::ScrollView, public platform::ui::TextFieldDelegate {
public:
    static constexpr int kUserTextTag = 0;
    static constexpr int kPwTextTag = 1;

    using ScrollView::ScrollView;
    // The fields and buttons; the account field shows the last stored "kPhoneStr".
    void init() override;
    std::string className() const override { return "LoginScrollView"; }
    // The base layout, then, the first time only, the fields and buttons.
    void layoutSubviews() override;

    // Return on the account field moves to the password field; on the password field it acts as a
    // log-in tap without a button.
    std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

    std::shared_ptr<LoginScrollViewDelegate> loginDelegate() const { return loginDelegate_.lock(); }
    void setLoginDelegate(std::weak_ptr<LoginScrollViewDelegate> delegate) { loginDelegate_ = std::move(delegate); }
    bool hasSubView() const { return hasSubView_; }

    std::shared_ptr<LoginText> userText() const { return userText_.lock(); }
    std::shared_ptr<LoginText> pwText() const { return pwText_.lock(); }
    std::shared_ptr<platform::ui::Button> registerBtn() const { return registerBtn_.lock(); }
    std::shared_ptr<platform::ui::Button> forgetBtn() const { return forgetBtn_.lock(); }
    std::shared_ptr<platform::ui::Button> loginBtn() const { return loginBtn_.lock(); }

    void didClickRegisterBtn(platform::ui::Button& button);
    void didClickForgetBtn(platform::ui::Button& button);
    void didClickLoginBtn(const std::shared_ptr<platform::ui::Button>& button);

private:
    std::weak_ptr<LoginScrollViewDelegate> loginDelegate_;
    bool hasSubView_ = false;
    std::weak_ptr<LoginText> userText_;
    std::weak_ptr<LoginText> pwText_;
    std::weak_ptr<platform::ui::Button> registerBtn_;
    std::weak_ptr<platform::ui::Button> forgetBtn_;
    std::weak_ptr<platform::ui::Button> loginBtn_;
};
