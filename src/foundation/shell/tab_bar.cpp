/*
 * Builds the parts of the drawn tab bar. PTSBaseTabBar makes one PTSTabBarButton per tab item and
 * copies its colours at that moment. It wires the button's touch-down to didClickBtn and keeps the
 * buttons in btnArray_ in tab order, so each button's tag equals its index. Each tab button owns a
 * PTSBadgeButton subview and subscribes to its item's badge value; a change reaches
 * badgeValueChanged, which feeds setBadgeValue and pins the badge to the top-right corner.
 * Selection is single: didClickBtn clears the previous button before marking the new one and
 * reporting its tag to the delegate.
 */
#include "foundation/shell/tab_bar.h"

#include <cctype>

#include "foundation/helpers/image_helpers.h"
#include "platform/base/font.h"
#include "platform/ui/label.h"

using platform::Rect;
namespace ui = platform::ui;

// ---- PTSBadgeButton ---------------------------------------------------------------------------------

void PTSBadgeButton::init() {
    // The badge starts hidden and takes no touches: setBadgeValue reveals it, and touches fall
    // through to the tab button beneath.
    Button::init();
    setUserInteractionEnabled(false);
    setHidden(true);
    setBackgroundImage(UIImageMy::resizeWithImageName("point_red"), platform::ui::ControlStates::Normal);
    titleLabel()->setFont(platform::Font::system(11));
}

long long PTSBadgeButton::integerValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Digits that come after the value reaches 10^12 are read but not added, so a long digit
        // run cannot overflow; for example "  -12abc" reads as -12.
        if (value < 1'000'000'000'000LL) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

void PTSBadgeButton::setBadgeValue(const std::optional<std::string>& value) {
    badgeValue_ = value;
    if (value && integerValue(*value) != 0) {
        setHidden(false);
        // A value of 150 shows "99". The value 99 also fails the test and shows "99", so the shown
        // numbers never exceed 99.
        setTitle(integerValue(*value) < 99 ? *value : std::string("99"), ui::ControlStates::Normal);
    } else {
        setHidden(true);
    }
}

// ---- PTSTabBarButton --------------------------------------------------------------------------------

void PTSTabBarButton::init() {
    Button::init();
    imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    auto badge = ui::make<PTSBadgeButton>();
    addSubview(badge);
    badge_ = badge;
}

// Drops the subscription so the item no longer calls into a button that is gone.
PTSTabBarButton::~PTSTabBarButton() {
    if (item_ && badgeObserver_) item_->removeBadgeObserver(badgeObserver_);
}

void PTSTabBarButton::setSelected(bool selected) {
    Button::setSelected(selected);
    setBackgroundColor(selected ? itemColor_ : std::optional<platform::Color>(platform::Color::clear()));
}

Rect PTSTabBarButton::imageRectForContentRect(Rect contentRect) const {
    // A 35 × 30 image centred at the top: in a button 80 points wide it sits at x 22.5.
    return Rect((contentRect.width() - 35) / 2, 0, 35, 30);
}

Rect PTSTabBarButton::titleRectForContentRect(Rect contentRect) const {
    // The title starts at y 27, so it overlaps the bottom 3 points of the 30-point image.
    return Rect(0, 27, contentRect.width(), 20);
}

void PTSTabBarButton::setItem(ui::TabItemPtr item) {
    // The old item's observer is removed before the item is replaced, so a button follows only its
    // current item; a null item leaves no observer.
    if (item_ && badgeObserver_) item_->removeBadgeObserver(badgeObserver_);
    badgeObserver_ = 0;
    item_ = std::move(item);
    if (!item_) return;
    // The callback holds the button weakly, so the item's observer list does not keep the button
    // alive. Only later changes reach the badge; the value the item holds now is not applied here.
    std::weak_ptr<PTSTabBarButton> weak = sharedAs<PTSTabBarButton>();
    badgeObserver_ = item_->observeBadgeValue(
        [weak](ui::TabItem&) {
            if (auto self = weak.lock()) self->badgeValueChanged();
        },
        weak);
}

void PTSTabBarButton::badgeValueChanged() {
    auto b = badge();
    if (!b || !item_) return;
    b->setBadgeValue(item_->badgeValue());
    // The badge is 18 × 18 and sits 5 points in from the top and right edges: a button 80 wide
    // puts it at x 57.
    b->setFrame(Rect(bounds().width() - 18 - 5, 5, 18, 18));
}

// ---- PTSBaseTabBar ----------------------------------------------------------------------------------

void PTSBaseTabBar::init() {
    View::init();
    setBackgroundColor(platform::Color::white());
    auto lineView = ui::make<ui::View>();
    lineView->setBackgroundColor(platform::Color::black());
    addSubview(lineView);
    line_ = lineView;
}

void PTSBaseTabBar::setupLineColor(std::optional<platform::Color> color) {
    if (auto l = line()) l->setBackgroundColor(color);
}

void PTSBaseTabBar::addTabBarButtonWithItem(const ui::TabItemPtr& item) {
    auto button = ui::make<PTSTabBarButton>();
    // The tag is the number of buttons added before this one, so tags run 0, 1, 2 in insertion
    // order and match the btnArray_ indices that didSelectedItemWithTag uses.
    button->setTag(static_cast<int>(btnArray_.size()));
    button->titleLabel()->setFont(platform::Font::system(12));
    button->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    button->imageView()->setContentMode(ui::ContentMode::Center);
    if (item) {
        button->setImage(item->image(), ui::ControlStates::Normal);
        button->setImage(item->selectedImage(), ui::ControlStates::Selected);
        button->setTitle(item->title(), ui::ControlStates::Normal);
    }
    std::weak_ptr<PTSBaseTabBar> weak = sharedAs<PTSBaseTabBar>();
    button->addAction(
        ui::ControlEvent::TouchDown,
        [weak](ui::Control& sender) {
            if (auto self = weak.lock()) self->didClickBtn(static_cast<PTSTabBarButton&>(sender));
        },
        weak);
    // The colours are copied now: changing the bar's title, selected or item colour later does not
    // reach buttons already added.
    button->setTitleColor(titleColor_, ui::ControlStates::Normal);
    button->setTitleColor(selectedColor_, ui::ControlStates::Selected);
    button->setItemColor(itemColor_);
    button->setItem(item);
    // The first button is selected as it is added, and the delegate hears tag 0 at this point.
    if (button->tag() == 0) didClickBtn(*button);
    addSubview(button);
    btnArray_.push_back(button);
}

void PTSBaseTabBar::didClickBtn(PTSTabBarButton& button) {
    // The old button is deselected first. For a tap on the button already selected, this clears
    // and then sets the same button, which leaves it selected.
    if (auto old = selectedBtn()) old->setSelected(false);
    button.setSelected(true);
    selectedBtn_ = button.sharedAs<PTSTabBarButton>();
    if (auto d = delegate()) d->baseTabBarGetItemTag(*this, button.tag());
}

void PTSBaseTabBar::didSelectedItemWithTag(int tag) {
    if (tag < 0 || tag >= static_cast<int>(btnArray_.size())) return;
    didClickBtn(*btnArray_[static_cast<std::size_t>(tag)]);
}

void PTSBaseTabBar::layoutSubviews() {
    View::layoutSubviews();
    // Layout runs once: buttons added after the first layout keep whatever frame they had.
    if (hasLayout_) return;
    double w = bounds().width(), h = bounds().height();
    if (auto l = line()) l->setFrame(Rect(0, 0, w, 0.1));
    auto n = static_cast<double>(btnArray_.size());
    for (std::size_t i = 0; i < btnArray_.size(); ++i) {
        // The buttons get equal slices of the width under the 0.1-point line: four buttons in a
        // 320-wide bar get x 0, 80, 160 and 240, each 80 wide.
        btnArray_[i]->setFrame(Rect(static_cast<double>(i) * w / n, 0.1, w / n, h - 0.1));
    }
    hasLayout_ = true;
}
