/*
 * Turns bar items into subviews laid out in one row. rebuild clears everything shown, then for
 * each item adds its custom view or a new system button and subscribes to the item's changes, any
 * of which triggers another full rebuild. shown_ runs one to one with items_ and keeps the
 * observer ids that clear and the destructor remove. layoutSubviews first sums the fixed widths,
 * then gives flexible spaces equal shares of the remainder.
 */
#include "platform/ui/toolbar.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/diagnostics.h"

namespace platform::ui {

Toolbar::Toolbar() : View(Rect(0, 0, 320, kDefaultHeight)) {}
Toolbar::Toolbar(Rect frame) : View(frame) {}

Toolbar::~Toolbar() {
    // Unsubscribes from every item so no change callback reaches a destroyed bar; views are not
    // removed here.
    for (auto& shown : shown_)
        if (shown.observer) shown.item->changes().remove(shown.observer);
}

void Toolbar::setItems(std::vector<BarItemPtr> items, bool /*animated*/) {
    mainThreadOnly("Toolbar::setItems");
    items_.clear();
    // Null items are dropped, so every entry of items_ can be dereferenced.
    for (auto& item : items)
        if (item) items_.push_back(std::move(item));
    rebuild();
}

void Toolbar::setBarTintColor(std::optional<Color> color) {
    mainThreadOnly("Toolbar::setBarTintColor");
    barTint_ = color;
    setBackgroundColor(color);
}

void Toolbar::clear() {
    for (auto& shown : shown_) {
        if (shown.observer) shown.item->changes().remove(shown.observer);
        // Removes a view only while this bar is its superview, so a custom view moved elsewhere
        // stays put.
        if (shown.view && shown.view->superview().get() == this) shown.view->removeFromSuperview();
    }
    shown_.clear();
}

void Toolbar::rebuild() {
    clear();
    // The observer captures a weak pointer, so it does not keep the bar alive, and it does nothing
    // once the bar is gone.
    std::weak_ptr<Toolbar> weak = weakAs<Toolbar>();
    for (const auto& item : items_) {
        Shown shown;
        shown.item = item;
        if (!item->isSpace()) {
            if (item->customView()) {
                shown.view = item->customView();
            } else {
                auto button = make<Button>(ButtonType::System);
                // Captured weakly so the button does not keep its item alive.
                std::weak_ptr<BarItem> weakItem = item;
                button->addAction(ControlEvent::TouchUpInside, [weakItem](Control&) {
                    if (auto pressed = weakItem.lock()) pressed->press();
                });
                shown.view = button;
                shown.ownButton = true;
                refreshButton(shown);
            }
            addSubview(shown.view);
        }
        // A changed item (title, custom view, enabled) shows again.
        shown.observer = item->changes().add(
            [weak] {
                if (auto self = weak.lock()) self->rebuild();
            },
            weak);
        // Spaces get an entry too, with a null view, so shown_ stays in step with items_ and
        // spaces keep their observer.
        shown_.push_back(std::move(shown));
    }
    setNeedsLayout();
    // Lays out at once so the views have frames when rebuild returns.
    layoutIfNeeded();
}

void Toolbar::refreshButton(Shown& shown) {
    auto button = std::static_pointer_cast<Button>(shown.view);
    const BarItem& item = *shown.item;
    // An empty title or a missing image is just not applied.
    if (!item.title().empty()) button->setTitle(item.title());
    if (item.image()) button->setImage(item.image());
    button->setEnabled(item.isEnabled());
    // Through View: the bar item's tint is the view tint of its button.
    if (item.tintColor()) static_cast<View&>(*button).setTintColor(item.tintColor());
    // Layout uses the button's own width, so it is sized here.
    button->sizeToFit();
}

std::shared_ptr<View> Toolbar::viewForItem(const BarItem& item) const {
    for (const auto& shown : shown_)
        if (shown.item.get() == &item) return shown.view;
    return nullptr;
}

void Toolbar::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    // Starts with both margins, then adds view widths, fixed-space widths and the gaps between
    // views.
    double used = 2 * kMargin;
    int views = 0;
    int flexible = 0;
    for (const auto& shown : shown_) {
        if (shown.view) {
            used += shown.view->frame().width();
            ++views;
        } else if (shown.item->kind() == BarItem::Kind::FixedSpace) {
            used += shown.item->width();
        } else {
            ++flexible;
        }
    }
    // Gaps go only between views: views minus one of them, none beside spaces.
    if (views > 1) used += kItemSpacing * (views - 1);
    // Example: bounds 320, margins 32, two 60-wide views with one 8 gap make 160 used; two
    // flexible spaces get 80 each. Overflow gives them 0.
    double flexWidth = flexible > 0 ? std::max(0.0, b.width() - used) / flexible : 0;
    double x = kMargin;
    int placed = 0;
    for (const auto& shown : shown_) {
        if (shown.view) {
            Rect f = shown.view->frame();
            // Keeps the view's size and centres it vertically.
            shown.view->setFrame(Rect(x, (b.height() - f.height()) / 2, f.width(), f.height()));
            x += f.width();
            // Spacing follows every view but the last, matching the gaps counted above.
            if (++placed < views) x += kItemSpacing;
        } else if (shown.item->kind() == BarItem::Kind::FixedSpace) {
            x += shown.item->width();
        } else {
            x += flexWidth;
        }
    }
}

std::string Toolbar::describeContents() const {
    std::string out = "items=[";
    for (std::size_t i = 0; i < items_.size(); ++i) out += (i ? ", " : "") + items_[i]->describe();
    return out + "]";
}

}  // namespace platform::ui
