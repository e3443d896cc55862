/*
 * Builds a warning icon, a centred message and a refresh button, stacked near the screen's middle.
 * They are placed on the first layout pass only, and a refresh tap goes to the weakly held
 * delegate.
 */
#include "foundation/shell/net_error_view.h"

#include "foundation/helpers/color_helpers.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
using platform::Font;

void NetErrorView::init() {
    View::init();
    setupSubViews();
}

void NetErrorView::setupSubViews() {
    auto icon = ui::make<ui::ImageView>();
    icon->setImageNamed("errorWarning");
    addSubview(icon);
    warningIcon_ = icon;

    auto label = ui::make<ui::Label>();
    label->setText(kMessage);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(Font::system(17));
    label->setTextColor(UIColorMy::colorFormHexRGB("6a6a6a"));
    addSubview(label);
    warningLabel_ = label;

    auto button = ui::Button::withType(ui::ButtonType::Custom);
    button->setBackgroundColor(UIColorMy::colorFormHexRGB("f75a47"));
    button->setTitle(std::string(kRefreshTitle));
    button->titleLabel()->setFont(Font::system(17));
    button->layer()->setCornerRadius(4);
    button->setClipsToBounds(true);
    // The view is held for the length of the call: the delegate usually removes it.
    std::weak_ptr<NetErrorView> weakSelf = weakAs<NetErrorView>();
    button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& sender) {
        if (auto self = weakSelf.lock()) self->didClickRefreshBtn(static_cast<ui::Button&>(sender));
    });
    addSubview(button);
    refreshBtn_ = button;
}

void NetErrorView::layoutSubviews() {
    View::layoutSubviews();
    // Set after the first pass, so the stack is placed once.
    if (hasSubViews_) return;
    // Placed from the screen's size, not this view's bounds.
    platform::Rect screen = ui::Screen::main().bounds();
    double w = screen.width();
    double h = screen.height();
    double labelBottom = 0;
    if (auto icon = warningIcon_.lock()) {
        icon->setBounds({0, 0, 89.5, 78.5});
        // The icon's centre sits 100 pt above the screen's middle: at 375×667 it is (187.5,
        // 233.5), its bottom 272.75.
        icon->setCenter({w / 2, h / 2 - 100});
        labelBottom = icon->frame().maxY();
    }
    if (auto label = warningLabel_.lock()) {
        // The label starts at the icon's bottom, or at 0 without an icon: 272.75 to 322.75 at
        // 375×667.
        label->setFrame({0, labelBottom, w, 50});
        labelBottom = label->frame().maxY();
    }
    // 10 pt below the label: (125.5, 332.75, 124, 40) at 375×667.
    if (auto button = refreshBtn_.lock()) button->setFrame({(w - 124) / 2, labelBottom + 10, 124, 40});
    hasSubViews_ = true;
}

void NetErrorView::didClickRefreshBtn(ui::Button& button) {
    // With no delegate a tap does nothing.
    if (auto delegate = delegate_.lock()) delegate->netErrorViewDidClickRefreshBtn(*this, button);
}
