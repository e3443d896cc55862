/*
 * Builds the picker's grey search bar as one rounded placeholder button. A tap on the button is
 * forwarded to the delegate. The delegate is held weakly, as is the button, which the view's
 * subview list owns.
 */
#include "onboarding_kit/location/go_location_search_view.h"

#include "foundation/helpers/color_helpers.h"
#include "platform/base/font.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"

namespace ui = platform::ui;

void GoLocationSearchView::init() {
    // The base init runs first, and then the background is set and the button is built.
    View::init();
    setBackgroundColor(UIColorMy::colorFormHexRGB("efeff4"));
    setupSubViews();
}

void GoLocationSearchView::setupSubViews() {
    auto button = ui::make<ui::Button>();
    button->setBackgroundColor(platform::Color::white());
    button->setContentMode(ui::ContentMode::Center);
    button->setImageNamed("littleSearch");
    button->setTitle(std::string(kPlaceholder));
    button->titleLabel()->setFont(platform::Font::system(15));
    button->setTitleColor(UIColorMy::colorFormHexRGB("8e8e93"));
    button->setTitleEdgeInsets({0, 5, 0, 0});
    button->layer()->setCornerRadius(6);
    button->layer()->setBorderWidth(0.5);
    button->layer()->setBorderColor(UIColorMy::colorFormHexRGB("dadbdf"));
    button->setClipsToBounds(true);
    // The action captures a weak pointer, so the button does not keep this view alive through its
    // closure.
    std::weak_ptr<GoLocationSearchView> weakSelf = sharedAs<GoLocationSearchView>();
    button->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control& sender) {
            if (auto self = weakSelf.lock()) self->didClickSearchBtn(static_cast<ui::Button&>(sender));
        },
        weakSelf);
    addSubview(button);
    btn_ = button;
}

void GoLocationSearchView::layoutSubviews() {
    View::layoutSubviews();
    // The button is framed only on the first layout, so later changes to the bounds do not move
    // it.
    if (hasSubViews_) return;
    hasSubViews_ = true;
    if (auto button = btn_.lock()) {
        // The button has an 8-point inset on each side and a 6-point inset top and bottom. For
        // example, bounds of 375×44 give (8, 6, 359×32).
        button->setFrame(platform::Rect(8, 6, bounds().width() - 16, bounds().height() - 12));
    }
}

void GoLocationSearchView::didClickSearchBtn(ui::Button& button) {
    // A delegate that has been freed makes the tap do nothing.
    if (auto d = delegate_.lock()) d->goLocationSearchViewDidClickSearchBtn(*this, button);
}
