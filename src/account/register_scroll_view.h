#pragma once
// The registration and reset form: phone, SMS code (with the "获取验证码" button), password and repeat,
// the agreement row and the submit button. It checks its fields in a fixed order and hands a ready
// parameter dictionary to its owner; it sends nothing itself. The owner wires the code button.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

class LoginText;
class RegisterText;
class MVRgisteAddmitView;

namespace account {
inline constexpr const char* kAgreementTitle = "《Morven生活用户注册协议》";
inline constexpr const char* kFormSubmitColor = "f75b47";
inline constexpr const char* kFormSubmitOffColor = "e1e1e1";
inline constexpr const char* kSendingCodeStatus = "正在发送验证码";
}  // namespace account

// Reports of the agreement row; every operation is optional.
class MVRgisteAddmitViewDelegate {
public:
    virtual ~MVRgisteAddmitViewDelegate() = default;
    // The agreement text was tapped.
    virtual void MVRgisteAddmitViewAddmitClick() {}
    // The tick changed; its selected state is the new one.
    virtual void mvRgisteAddmitViewDidClickSelectBtn(MVRgisteAddmitView& /*row*/, platform::ui::Button& /*tick*/) {}
};

// The agreement row: a tick box (selected: the user accepts), "条款" and the agreement's title, with an
// invisible button over the texts that opens the agreement. Positions follow the screen width.
class MVRgisteAddmitView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "MVRgisteAddmitView"; }

    std::shared_ptr<platform::ui::Button> tick() const { return tick_.lock(); }
    std::shared_ptr<platform::ui::Button> jumpBtn() const { return jumpBtn_.lock(); }
    std::shared_ptr<MVRgisteAddmitViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVRgisteAddmitViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Flips the tick, then reports it.
    void tickDidClick(platform::ui::Button& tick);
    void addmitBtnDidClick();

private:
    std::weak_ptr<platform::ui::Button> tick_;
    std::weak_ptr<platform::ui::Button> jumpBtn_;
    std::weak_ptr<MVRgisteAddmitViewDelegate> delegate_;
};

// What the form tells its owner; every operation is optional.
class RegisterScrollViewDelegate {
public:
    virtual ~RegisterScrollViewDelegate() = default;
    // The agreement title was tapped.
    virtual void RegisterScrollViewDelegateAddmit() {}
};

class RegisterScrollView : public platform::ui::ScrollView,
                           public platform::ui::TextFieldDelegate,
                           public MVRgisteAddmitViewDelegate {
public:
    // Gets a fresh {"phone", "password" (MD5 hex), "code"} for every submit that passes the checks.
    using CompletedBlock = std::function<void(nlohmann::ordered_json params)>;

    RegisterScrollView() = default;
    void init() override;
    std::string className() const override { return "RegisterScrollView"; }

    std::shared_ptr<LoginText> phoneText() const { return phoneText_.lock(); }
    std::shared_ptr<RegisterText> codeText() const { return codeText_.lock(); }
    std::shared_ptr<LoginText> passwordText() const { return passwordText_.lock(); }
    std::shared_ptr<LoginText> repasswordText() const { return repasswordText_.lock(); }
    std::shared_ptr<platform::ui::Button> codeBtn() const { return codeBtn_.lock(); }
    std::shared_ptr<platform::ui::Button> registerBtn() const { return registerBtn_.lock(); }
    std::shared_ptr<MVRgisteAddmitView> registAddmit() const { return registAddmit_.lock(); }
    std::shared_ptr<platform::ui::View> registAddimt() const { return registAddimt_.lock(); }

    const CompletedBlock& completedBlock() const { return completedBlock_; }
    void setCompletedBlock(CompletedBlock block) { completedBlock_ = std::move(block); }
    std::shared_ptr<RegisterScrollViewDelegate> addmitDelegate() const { return addmitDelegate_.lock(); }
    void setAddmitDelegate(std::weak_ptr<RegisterScrollViewDelegate> delegate) { addmitDelegate_ = std::move(delegate); }
    // Set by the owners; nothing reads it.
    bool isRegist() const { return isRegist_; }
    void setIsRegist(bool regist) { isRegist_ = regist; }
    bool hasSubView() const { return hasSubView_; }

    // The submit: ends editing, then the checks in order; the first that fails shows its error HUD.
    void didClickRegisterBtn();

    void layoutSubviews() override;

    // The repeat field (tag 3) submits; any other field hands the keyboard to the next tag.
    std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;
    void MVRgisteAddmitViewAddmitClick() override;
    // The submit button takes touches only while the tick is selected.
    void mvRgisteAddmitViewDidClickSelectBtn(MVRgisteAddmitView& row, platform::ui::Button& tick) override;

private:
    std::weak_ptr<LoginText> phoneText_;
    std::weak_ptr<RegisterText> codeText_;
    std::weak_ptr<LoginText> passwordText_;
    std::weak_ptr<LoginText> repasswordText_;
    std::weak_ptr<platform::ui::Button> codeBtn_;
    std::weak_ptr<platform::ui::Button> registerBtn_;
    std::weak_ptr<MVRgisteAddmitView> registAddmit_;
    std::weak_ptr<platform::ui::View> registAddimt_;
    CompletedBlock completedBlock_;
    std::weak_ptr<RegisterScrollViewDelegate> addmitDelegate_;
    bool isRegist_ = false;
    bool hasSubView_ = false;
};
