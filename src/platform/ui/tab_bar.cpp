/*
 * Builds the tab bar's buttons and sends their taps to the controller that owns the bar. Items are
 * held strongly in items_, and buttons only weakly in buttons_ at the same index, because the
 * bar's subview list owns them. An expired slot is skipped by every lookup. A tap selects through
 * the owning controller, which then calls setSelectedIndex here to mark each live button.
 */
#include "platform/ui/tab_bar.h"

#include "platform/ui/diagnostics.h"
#include "platform/ui/tab_bar_controller.h"

namespace platform::ui {

std::vector<std::string> TabBarButton::shownTexts() const {
    auto tab = item();
    if (!tab || tab->title().empty()) return {};
    return {tab->title()};
}

std::string TabBarButton::describeContents() const {
    std::string text = Control::describeContents();
    // Appends title="…" after any flags from Control. The separating space is added only when
    // flags are present.
    if (auto i = item()) text += (text.empty() ? "" : " ") + std::string("title=\"") + i->title() + "\"";
    return text;
}

TabBar::TabBar() = default;

TabBar::TabBar(Rect frame) : View(frame) {}

void TabBar::init() {
    View::init();
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
}

TabItemPtr TabBar::selectedItem() const {
    // Returns null for -1 (no tabs) or any index past the items.
    if (selected_ < 0 || selected_ >= static_cast<int>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(selected_)];
}

std::vector<std::shared_ptr<TabBarButton>> TabBar::systemButtons() const {
    std::vector<std::shared_ptr<TabBarButton>> result;
    for (auto& weak : buttons_) {
        if (auto button = weak.lock()) result.push_back(button);
    }
    return result;
}

std::shared_ptr<TabBarButton> TabBar::systemButton(std::size_t index) const {
    return index < buttons_.size() ? buttons_[index].lock() : nullptr;
}

void TabBar::setBarTintColor(std::optional<Color> color) {
    mainThreadOnly("TabBar::setBarTintColor");
    barTintColor_ = color;
}

void TabBar::appendItem(TabItemPtr item) {
    auto button = make<TabBarButton>(item);
    std::weak_ptr<View> weakSelf = sharedAs<View>();
    // The action captures only a weak pointer, so the button does not keep the bar alive. Once the
    // bar is gone, a tap does nothing.
    button->addAction(ControlEvent::TouchUpInside, [weakSelf](Control& sender) {
        if (auto self = std::static_pointer_cast<TabBar>(weakSelf.lock())) {
            self->buttonTapped(static_cast<TabBarButton&>(sender));
        }
    });
    items_.push_back(std::move(item));
    buttons_.push_back(button);
    addSubview(button);  // the bar's subviews own the buttons: one removed and let go is gone for good
    setNeedsLayout();
}

void TabBar::removeItem(std::size_t index) {
    if (index >= items_.size()) return;
    // The button is detached only if it still sits in this bar. A button the app moved elsewhere
    // stays where it is.
    if (auto button = buttons_[index].lock(); button && button->superview().get() == this) button->removeFromSuperview();
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    buttons_.erase(buttons_.begin() + static_cast<std::ptrdiff_t>(index));
    setNeedsLayout();
}

void TabBar::setSelectedIndex(int index) {
    selected_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (auto button = buttons_[i].lock()) button->setSelected(static_cast<int>(i) == index);
    }
}

void TabBar::buttonTapped(const TabBarButton& button) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].lock().get() == &button) {
            // The bar does not change its own selection. The controller's setSelectedIndex calls
            // back into setSelectedIndex here.
            if (auto owner = owner_.lock()) owner->setSelectedIndex(static_cast<int>(i));
            return;
        }
    }
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    if (items_.empty()) return;
    Rect b = bounds();
    // The width is divided by the item count, so each tab keeps its slot even when buttons were
    // removed. For example, 320 wide with 4 items gives 80 each, with button i at x = 80·i.
    double width = b.width() / static_cast<double>(items_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto button = buttons_[i].lock();
        if (!button || button->superview().get() != this) continue;
        button->setFrame({static_cast<double>(i) * width, 0, width, b.height()});
    }
}

}  // namespace platform::ui
