#pragma once
// The titled text field of the sign-in forms: a fixed-width title as its left view, always shown, and a
// grey hairline along its bottom. RegisterText adds the "获取验证码" button as its right view.
#include <memory>
#include <string>

#include "platform/base/font.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

class LoginText : public platform::ui::TextField {
public:
    using TextField::TextField;
    void init() override;
    std::string className() const override { return "LoginText"; }

    void changePalceHodlerWithString(const std::string& placeholder);
    void changeTitleNameWithString(const std::string& title);
    // The title and the input share the font.
    void changeTitleFontSize(const platform::Font& font);

    std::shared_ptr<platform::ui::Label> leftLabel() const { return leftLabel_.lock(); }
    std::shared_ptr<platform::ui::ImageView> lineImage() const { return lineImage_.lock(); }

private:
    std::weak_ptr<platform::ui::Label> leftLabel_;
    std::weak_ptr<platform::ui::ImageView> lineImage_;
};

class RegisterText : public LoginText {
public:
    using LoginText::LoginText;
    void init() override;
    std::string className() const override { return "RegisterText"; }

    std::shared_ptr<platform::ui::Button> getCodeBtn() const { return getCodeBtn_.lock(); }

private:
    std::weak_ptr<platform::ui::Button> getCodeBtn_;
};
