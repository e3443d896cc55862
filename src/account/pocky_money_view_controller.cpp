/*
 * Builds the wallet screen from two strip views, plus the avatar and nickname rows.
 * PockyMoneyTitleView lays three equal-width buttons across the screen, each holding a value label
 * (fixed at "123") above a caption. It keeps the value labels in column order.
 * PockyMoneyButtonView makes three tagged, line-separated buttons, and setButtonIconAndTitleArray
 * later fills them by tag. The controller stacks the title strip at y 64 and the button strip 15
 * points below it. MVIconView and MVName create their subviews in init and place them against the
 * screen's right edge on every layout pass.
 */
#include "account/pocky_money_view_controller.h"

#include "foundation/helpers/button_helpers.h"
#include "foundation/helpers/color_helpers.h"
#include "platform/base/font.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;

namespace {

std::shared_ptr<ui::Label> whiteCentredLabel(const std::string& text, platform::Rect frame, double fontSize) {
    auto label = ui::make<ui::Label>();
    label->setFrame(frame);
    label->setText(text);
    label->setFont(platform::Font::system(fontSize));
    label->setTextColor(platform::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

}  // namespace

void PockyMoneyTitleView::init() {
    View::init();
    setBackgroundColor(UIColorMy::colorFormHexRGB("686f78"));
    // Each column is a third of the screen width: on a 375-wide screen the buttons sit at x 0, 125
    // and 250, each 125 wide.
    const double third = ui::Screen::main().bounds().width() / 3;
    const char* captions[] = {"余额(元)", "积分", "优惠券"};
    for (int i = 0; i < 3; ++i) {
        auto button = ui::make<ui::Button>();
        button->setFrame(platform::Rect(i * third, 0, third, 80));
        // The value label sits at y 20 and the caption at y 45, both as wide as the column.
        auto value = whiteCentredLabel("123", platform::Rect(0, 20, third, 20), 20);
        button->addSubview(value);
        button->addSubview(whiteCentredLabel(captions[i], platform::Rect(0, 45, third, 30), 15));
        addSubview(button);
        buttonArray_.push_back(button);
        // labelArray_[i] is the value label of column i, so a figure can be replaced by its column
        // index.
        labelArray_.push_back(value);
    }
}

void PockyMoneyButtonView::init() {
    View::init();
    setBackgroundColor(platform::Color::white());
    const double third = ui::Screen::main().bounds().width() / 3;
    for (int i = 0; i < 3; ++i) {
        auto button = ui::make<ui::Button>();
        button->setFrame(platform::Rect(i * third, 0, third, 100));
        // The tag is the column index, which setButtonIconAndTitleArray uses to pick that column's
        // icon and title.
        button->setTag(i);
        // A 0.5-point divider runs down the right edge of every button, the last one included.
        auto line = ui::make<ui::View>(platform::Rect(third - 0.5, 0, 0.5, 100));
        line->setBackgroundColor(UIColorMy::colorFormHexRGB("dedede"));
        button->addSubview(line);
        addSubview(button);
        buttonArray_.push_back(button);
    }
}

void PockyMoneyButtonView::setButtonIconAndTitleArray(const std::vector<std::string>& icons,
                                                      const std::vector<std::string>& titles) {
    for (const auto& button : buttonArray_) {
        auto i = static_cast<std::size_t>(button->tag());
        // Buttons whose tag lies past either array are skipped, so shorter arrays leave the later
        // buttons without icon or title.
        if (i >= icons.size() || i >= titles.size()) continue;
        UIButtonIconWithTitle::setImage(*button, ui::imageNamed(icons[i]), platform::Size{30, 20}, titles[i], 15);
    }
}

void PockyMoneyViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setTitle("我的钱包");
    // The bar item's closure captures only a weak pointer, so it does not keep the controller
    // alive.
    std::weak_ptr<PockyMoneyViewController> weakSelf = weakAs<PockyMoneyViewController>();
    navigationItem()->setRightBarButtonItem(ui::BarItem::withTitle(
        "明细", ui::BarItem::Style::Plain,
        [weakSelf](ui::BarItem&) {
            if (auto self = weakSelf.lock()) self->detailDidClick();
        },
        weakSelf));
    view()->setBackgroundColor(UIColorMy::colorFormHexRGB("dedede"));
    const double width = ui::Screen::main().bounds().width();
    auto title = ui::make<PockyMoneyTitleView>(platform::Rect(0, 64, width, 80));
    view()->addSubview(title);
    titleView_ = title;
    // The button strip starts 15 points below the title strip: 64 + 80 + 15 = 159.
    auto buttons = ui::make<PockyMoneyButtonView>(platform::Rect(0, title->frame().maxY() + 15, width, 100));
    buttons->setButtonIconAndTitleArray({"pockyMoney_0", "pockyMoney_1", "pockyMoney_2"}, {"银行卡", "提现", "充值"});
    view()->addSubview(buttons);
    buttonView_ = buttons;
}

void MVIconView::init() {
    View::init();
    touXiang_ = ui::make<ui::Label>();
    touXiang_->setText("头像");
    addSubview(touXiang_);
    icon_ = ui::make<ui::ImageView>();
    // A radius of 35 is half of the 70 × 70 frame set in layoutSubviews, so the image shows as a
    // circle. Clipping is needed for the image to be cut to that rounding.
    icon_->layer()->setCornerRadius(35);
    icon_->setClipsToBounds(true);
    addSubview(icon_);
}

void MVIconView::layoutSubviews() {
    View::layoutSubviews();
    const double width = ui::Screen::main().bounds().width();
    touXiang_->setFrame(platform::Rect(15, 29, 50, 25));
    // The icon's right edge sits 35 points from the screen edge: x 270 to 340 on a 375-wide
    // screen.
    icon_->setFrame(platform::Rect(width - 105, 4, 70, 70));
}

void MVIconView::setImage(platform::ImagePtr image) {
    // image_ is only a weak reference, so this view's own field does not extend the image's life.
    image_ = image;
    icon_->setImage(image);
}

void MVName::init() {
    View::init();
    niCheng_ = ui::make<ui::Label>();
    niCheng_->setText("昵称");
    niCheng_->setFont(platform::Font::system(15));
    niCheng_->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    addSubview(niCheng_);
    nameLabel_ = ui::make<ui::Label>();
    nameLabel_->setFont(platform::Font::system(12));
    nameLabel_->setTextColor(UIColorMy::colorFormHexRGB("666666"));
    addSubview(nameLabel_);
}

void MVName::layoutSubviews() {
    View::layoutSubviews();
    const double width = ui::Screen::main().bounds().width();
    niCheng_->setFrame(platform::Rect(15, 15, 50, 25));
    // The name label spans the same column as MVIconView's icon, from width − 105 to width − 35.
    nameLabel_->setFrame(platform::Rect(width - 105, 15, 70, 25));
}

void MVName::setUserName(std::string name) {
    userName_ = std::move(name);
    nameLabel_->setText(userName_);
}
