/*
 * Builds the row cells in which the applicant picks rather than types, plus the shop avatar
 * header, on top of BussinessRowCell. Each row cell makes its subviews in init and places them by
 * fixed frames in layoutSubviews. In setModel it keeps the record with keepModel before reading it
 * through model_, then fills lines, title and fields. Taps go out through actions that hold only a
 * weak pointer to the cell and forward to a weakly held delegate. The multi-choice cell builds its
 * option buttons once from the placeholder's comma list and reports choices back as a comma list.
 */
#include "onboarding_kit/form_cells/choice_cells.h"

#include <algorithm>
#include <limits>

#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/image_address.h"
#include "foundation/helpers/string_helpers.h"
#include "onboarding_kit/form_cells/row_binding.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "platform/base/environment.h"
#include "platform/base/text_metrics.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
using NSStringHelpers::nullWithStr;
using UIColorMy::colorFormHexRGB;

namespace {

// The prompts a located-address row shows before an address is chosen.
bool isLocationPrompt(const std::string& text) {
    return text == "点击定位地址" || text == "请选择详细地址" || text == "点击定位发货地址";
}

// Keeps empty pieces: "A,,B" gives three parts, a trailing comma adds an empty last part, and an
// empty text gives one empty part. The option counter in the row type table counts the same way.
std::vector<std::string> splitOnComma(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

}  // namespace

// ---- MVBussinessSelectedCell ----------------------------------------------------------------------

void MVBussinessSelectedCell::init() {
    BussinessRowCell::init();
    textField_ = ui::make<ui::TextField>();
    textField_->setFont(platform::Font::system(15));
    rightArrow_ = ui::make<ui::ImageView>();
    rightArrow_->setContentMode(ui::ContentMode::Center);
    selectedBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    contentView()->addSubview(textField_);
    contentView()->addSubview(rightArrow_);
    contentView()->addSubview(selectedBtn_);
    // A strong capture would make the cell own its button, the button own the closure, and the
    // closure own the cell.
    std::weak_ptr<MVBussinessSelectedCell> weak = weakAs<MVBussinessSelectedCell>();
    selectedBtn_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) {
            // The sender is selectedBtn_, so the cast to Button matches its real type.
            delegate->mvBussinessSelectedCellDidClickSelectedBtn(*self, static_cast<ui::Button&>(sender));
        }
    });
}

void MVBussinessSelectedCell::layoutSubviews() {
    BussinessRowCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    title_->setFrame({15, 0, 100, 50});
    // On a 375-wide content view the field spans 115 to 340 and the arrow spans 345 to 365. The
    // max keeps the width from going negative on a narrow view.
    textField_->setFrame({115, 0, std::max(0.0, width - 150), 50});
    rightArrow_->setFrame({width - 30, 15, 20, 20});
    // The tap button covers the value and the arrow, so a tap anywhere there asks for the picker.
    selectedBtn_->setFrame({115, 0, std::max(0.0, width - 115), 50});
}

void MVBussinessSelectedCell::setModel(std::shared_ptr<BussinessBaseModel> model) {
    if (!model) return;
    // model has been moved from here on, so everything below reads model_.
    keepModel(std::move(model));
    textField_->setEnabled(model_->enable);
    selectedBtn_->setEnabled(model_->enable);
    bindLines();
    title_->setText(nullWithStr(model_->title));
    textField_->setPlaceholder(nullWithStr(model_->placeHolder));
    onboarding_kit::applyRowTag(*textField_, *model_);
    textField_->setReturnKeyType(onboarding_kit::returnKeyForRow(*model_));
    // Whether a tap reaches the picker follows hasSelected, separately from the enable flag
    // applied above.
    selectedBtn_->setUserInteractionEnabled(model_->hasSelected);
    textField_->setText(nullWithStr(model_->inputText));
    // tap_ comes from BussinessRowCell and shows only for rows marked hasWrite.
    tap_->setHidden(!model_->hasWrite);
    rightArrow_->setImageNamed(model_->hasMoreArrow ? "rightArrow_gray_more" : "slide");
}

// ---- SortMoreBtn ----------------------------------------------------------------------------------

void SortMoreBtn::init() {
    ui::Button::init();
    setTitleColor(colorFormHexRGB("F75B47"), ui::ControlStates::Normal);
    setTitleColor(platform::Color::white(), ui::ControlStates::Selected);
    titleLabel()->setFont(platform::Font::system(13));
    titleLabel()->setAdjustsFontSizeToFitWidth(true);
    layer()->setCornerRadius(4);
    setClipsToBounds(true);
    layer()->setBorderWidth(0.5);
    layer()->setBorderColor(colorFormHexRGB("f75b47"));
    setBackgroundColor(platform::Color::white());
}

void SortMoreBtn::setSelected(bool selected) {
    // Title colours are set per state in init, and the background is swapped here on every change.
    // Selected gives a red fill with a white title; unselected gives a white fill with a red
    // title.
    ui::Button::setSelected(selected);
    setBackgroundColor(selected ? colorFormHexRGB("f75b47") : platform::Color::white());
}

// ---- MVBussinessSortMoreCell ----------------------------------------------------------------------

void MVBussinessSortMoreCell::init() {
    BussinessRowCell::init();
}

double MVBussinessSortMoreCell::buttonWidth() {
    // Based on the screen width, not the cell's. On a 375-point screen, w = (375 − 95 − 10 − 24) /
    // 3 = 82, so the third column ends at 95 + 2 × 90 + 82 = 357.
    return (ui::Screen::main().bounds().size.width - kTitleRight - 10 - 24) / 3;
}

double MVBussinessSortMoreCell::fittingHeight() const {
    // With buttons this comes to 50 + 40 × ⌊(n − 1)/3⌋ for n buttons, for example 90 for four.
    if (btns_.empty()) return 50;
    return bottomLineY() + kLineThickness;
}

double MVBussinessSortMoreCell::bottomLineY() const {
    // The last button's bottom sits 10 above the hairline's bottom edge.
    if (btns_.empty()) return BussinessRowCell::bottomLineY();
    const auto last = static_cast<int>(btns_.size()) - 1;
    // The last button's row is last / 3. Five buttons put the last one in row 1, whose bottom is
    // 10 + 40 + 30 = 80, so the hairline ends at 90.
    return 10 + 40 * (last / 3) + 30 + 10 - kLineThickness;
}

void MVBussinessSortMoreCell::layoutSubviews() {
    BussinessRowCell::layoutSubviews();
    title_->setFrame({15, 0, kTitleRight - 15, 50});
    const double w = buttonWidth();
    for (std::size_t i = 0; i < btns_.size(); ++i) {
        // Button i goes to column i % 3 and row i / 3. With w = 82, button 4 sits at x 185, y 50.
        btns_[i]->setFrame({kTitleRight + (8 + w) * static_cast<double>(i % 3), 10 + 40 * static_cast<double>(i / 3), w,
                            30});
    }
}

void MVBussinessSortMoreCell::makeButtons() {
    std::weak_ptr<MVBussinessSortMoreCell> weak = weakAs<MVBussinessSortMoreCell>();
    // Called only after keepModel, since it reads model_. Each comma part becomes one button,
    // empty parts included, with the part as its title.
    for (const auto& option : splitOnComma(nullWithStr(model_->placeHolder))) {
        auto button = ui::make<SortMoreBtn>();
        button->setTitle(option);
        button->setUserInteractionEnabled(model_->hasSelected);
        button->addAction(ui::ControlEvent::TouchDown, [weak](ui::Control& sender) {
            if (auto self = weak.lock()) self->didClickBtn(static_cast<SortMoreBtn&>(sender));
        });
        contentView()->addSubview(button);
        btns_.push_back(button);
    }
    // New buttons have no frames until layoutSubviews places them.
    setNeedsLayout();
}

void MVBussinessSortMoreCell::setModel(std::shared_ptr<BussinessBaseModel> model) {
    if (!model) return;
    keepModel(std::move(model));
    bindLines();
    if (!nullWithStr(model_->placeHolder).empty()) {
        // Buttons are made only while none exist. Later records bound to this cell only change
        // which of the existing buttons are selected and tappable.
        if (btns_.empty()) makeButtons();
        const auto chosen = nullWithStr(model_->selectedTitle);
        if (!chosen.empty()) {
            // selectedTitle uses the same comma format that didClickBtn reports. For example,
            // "A,C" selects the buttons titled A and C and clears the others.
            auto parts = splitOnComma(chosen);
            for (auto& button : btns_) {
                button->setUserInteractionEnabled(model_->hasSelected);
                const auto titleText = button->titleForState(ui::ControlStates::Normal).value_or("");
                button->setSelected(std::find(parts.begin(), parts.end(), titleText) != parts.end());
            }
        }
    }
    bindTitleAndMark();
}

void MVBussinessSortMoreCell::didClickBtn(SortMoreBtn& button) {
    // Toggles first, so the joined list below already includes or drops this button.
    button.setSelected(!button.isSelected());
    std::string joined;
    // Joined in grid order, not click order: A and C selected give "A,C", and none selected gives
    // an empty string. The cell does not write the choice into the record; the delegate receives
    // only the text.
    for (auto& option : btns_) {
        if (!option->isSelected()) continue;
        if (!joined.empty()) joined += ",";
        joined += option->titleForState(ui::ControlStates::Normal).value_or("");
    }
    if (auto delegate = this->delegate()) delegate->mvBussinessSortMoreCellDidClickSortMoreWithStr(*this, joined);
}

// ---- MVBussinessLocationCell ----------------------------------------------------------------------

void MVBussinessLocationCell::init() {
    BussinessRowCell::init();
    text_ = ui::make<ui::Label>();
    text_->setFont(platform::Font::system(15));
    text_->setNumberOfLines(0);
    locationBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    locationBtn_->setImageNamed("slide");
    contentView()->addSubview(text_);
    contentView()->addSubview(locationBtn_);
}

double MVBussinessLocationCell::fittingHeight() const {
    // Measures at the label width used in layoutSubviews, so the result depends on the content
    // view's current width and on text_ already holding the bound address.
    const double width = std::max(0.0, contentView()->bounds().size.width - kTextLeft - kTextRightInset);
    const auto size = platform::env().textMetrics().boundingSize(text_->text(), text_->font(),
                                                                 {width, std::numeric_limits<double>::max()});
    // 30 covers the 15-point insets above and below the label, and a short address still gets the
    // 50 of a plain row.
    return std::max(50.0, 30 + size.height);
}

void MVBussinessLocationCell::layoutSubviews() {
    BussinessRowCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    title_->setFrame({15, 0, kTextLeft - 15, 50});
    text_->setFrame({kTextLeft, 15, std::max(0.0, bounds.size.width - kTextLeft - kTextRightInset),
                     std::max(0.0, bounds.size.height - 30)});
    // The 44-wide button covers the right edge at full row height, inside the 52 points the label
    // leaves free.
    locationBtn_->setFrame({bounds.size.width - 44, 0, 44, std::max(50.0, bounds.size.height)});
}

void MVBussinessLocationCell::setModel(std::shared_ptr<BussinessBaseModel> model) {
    if (!model) return;
    keepModel(std::move(model));
    bindLines();
    locationBtn_->setEnabled(model_->hasDisable);
    const auto address = nullWithStr(model_->inputText);
    text_->setText(address);
    // The prompt texts are shown in light grey, and a chosen address in black.
    text_->setTextColor(isLocationPrompt(address) ? colorFormHexRGB("C9C9CE") : platform::Color::black());
    bindTitleAndMark();
}

// ---- MVBussinessImageCell -------------------------------------------------------------------------

void MVBussinessImageCell::init() {
    BussinessRowCell::init();
    std::weak_ptr<MVBussinessImageCell> weak = weakAs<MVBussinessImageCell>();
    for (int i = 0; i < 3; ++i) {
        auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
        // Tags 1 to 3 tell the delegate which photo slot was tapped; buttons_[i] carries tag i +
        // 1.
        button->setTag(i + 1);
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate()) delegate->mvBussinessImageCellDidClickImageWithTag(*self, sender.tag());
        });
        contentView()->addSubview(button);
        buttons_[i] = button;
    }
}

void MVBussinessImageCell::layoutSubviews() {
    BussinessRowCell::layoutSubviews();
    title_->setFrame({15, 0, 85, 100});
    title_->setNumberOfLines(0);
    // Buttons sit at x 100, 178 and 256, each 70 wide with 8 between. The title is 100 high to
    // match the row's fitting height.
    for (int i = 0; i < 3; ++i) buttons_[i]->setFrame({100.0 + 78 * i, 15, 70, 70});
}

void MVBussinessImageCell::setModel(std::shared_ptr<BussinessBaseModel> model) {
    if (!model) return;
    keepModel(std::move(model));
    // Pointers and flags in slot order let one loop treat the three photos alike.
    const std::optional<std::string>* paths[3] = {&model_->image1Path, &model_->image2Path, &model_->image3Path};
    const bool hidden[3] = {model_->image1Hidden, model_->image2Hidden, model_->image3Hidden};
    bindLines();
    for (int i = 0; i < 3; ++i) {
        auto& button = buttons_[i];
        button->setUserInteractionEnabled(model_->enable);
        button->setHidden(hidden[i]);
        // Only a plain path on the image host is loaded; anything else could name another host.
        auto address = foundation::imageAddressForPath(*paths[i]);
        if (address) {
            button->setBackgroundImageURL(*address, ui::ControlStates::Normal, nullptr);
        } else {
            // A slot without a loadable address shows the add-photo image instead.
            button->setBackgroundImageNamed(kAddPhotoImage, ui::ControlStates::Normal);
        }
    }
    bindTitleAndMark();
}

// ---- ShopBussinessPhotoView -----------------------------------------------------------------------

void ShopBussinessPhotoView::init() {
    ui::View::init();
    logoImage_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    // A radius of half the 76-point side makes the button round.
    logoImage_->layer()->setCornerRadius(38);
    logoImage_->setClipsToBounds(true);
    logoImage_->layer()->setBorderWidth(0.5);
    logoImage_->layer()->setBorderColor(colorFormHexRGB("b4b4b4"));
    logoImage_->setImageNamed("camera");
    logoImage_->imageView()->setContentMode(ui::ContentMode::Center);
    std::weak_ptr<ShopBussinessPhotoView> weak = weakAs<ShopBussinessPhotoView>();
    logoImage_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) {
            delegate->shopBussinessPhotoViewDidClickPhoto(*self, static_cast<ui::Button&>(sender));
        }
    });
    photoName_ = ui::make<ui::Label>();
    photoName_->setText("店铺头像设置(非必填)");
    photoName_->setFont(platform::Font::system(14));
    photoName_->setTextColor(colorFormHexRGB("999999"));
    photoName_->setTextAlignment(ui::TextAlignment::Center);
    topLine_ = ui::make<ui::View>();
    topLine_->setBackgroundColor(colorFormHexRGB("d6d7dc"));
    addSubview(logoImage_);
    addSubview(photoName_);
    addSubview(topLine_);
}

void ShopBussinessPhotoView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double width = bounds().size.width;
    // Placed once, at the first pass that knows the header's width.
    if (hasLayout_ || width <= 0) return;
    hasLayout_ = true;
    // Centred horizontally, so a 375-wide header puts the avatar at x 149.5. The caption starts 12
    // below the avatar's bottom, at y 111.5.
    logoImage_->setFrame({(width - 76) / 2, 23.5, 76, 76});
    photoName_->setFrame({0, 23.5 + 76 + 12, width, 15});
    topLine_->setFrame({0, 0, width, 0.5});
}
