/*
 * Sets up the titled field's look and the code button that RegisterText adds. The title label and
 * hairline are kept only weakly, so changing the title does nothing once its label has gone.
 */
#include "account/login_text.h"

#include "foundation/helpers/color_helpers.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
using platform::Font;

void LoginText::init() {
    TextField::init();
    setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    setFont(Font::system(15));
    setBackgroundColor(platform::Color::white());

    // A 90-point box on the left holds the title label, inset 18 points.
    auto titleBox = ui::make<ui::View>(platform::Rect(0, 0, 90, 60));
    auto title = ui::make<ui::Label>(platform::Rect(18, 0, 75, 60));
    title->setTextColor(UIColorMy::colorFormHexRGB("6F7179"));
    title->setFont(Font::system(15));
    title->setTextAlignment(ui::TextAlignment::Left);
    titleBox->addSubview(title);
    leftLabel_ = title;
    setLeftView(titleBox);
    setLeftViewMode(ui::TextFieldViewMode::Always);

    auto line = ui::make<ui::ImageView>();
    line->setImageNamed("lineGray");
    // The hairline at y 59.5 sits on the bottom edge of a 60-point-high field, as the forms lay
    // the fields out, and spans the screen's width.
    line->setFrame(platform::Rect(0, 59.5, ui::Screen::main().bounds().width(), 0.5));
    addSubview(line);
    lineImage_ = line;
}

void LoginText::changePalceHodlerWithString(const std::string& placeholder) { setPlaceholder(placeholder); }

void LoginText::changeTitleNameWithString(const std::string& title) {
    if (auto label = leftLabel_.lock()) label->setText(title);
}

void LoginText::changeTitleFontSize(const Font& font) {
    if (auto label = leftLabel_.lock()) label->setFont(font);
    setFont(font);
}

void RegisterText::init() {
    LoginText::init();
    // A 100 by 60 button matches the field's height; it is kept only weakly here, and the form
    // wires its action.
    auto button = ui::make<ui::Button>(ui::ButtonType::System, platform::Rect(0, 0, 100, 60));
    button->setTitle(std::string("获取验证码"));
    button->titleLabel()->setFont(Font::system(15));
    // Shrinking to fit lets a longer disabled title, such as a count-down, fit the 100-point
    // width.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->setTitleColor(UIColorMy::colorFormHexRGB("FF5252"), ui::ControlStates::Normal);
    button->setTitleColor(UIColorMy::colorFormHexRGB("dedede"), ui::ControlStates::Disabled);
    setRightView(button);
    setRightViewMode(ui::TextFieldViewMode::Always);
    getCodeBtn_ = button;
}
