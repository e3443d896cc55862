/*
 * Holds what a screen puts in the navigation bar and reports each change through one observer
 * list. Each setter checks that it runs on the main thread, stores the value and calls changed(),
 * which notifies changes_. Left, right and back bar items are watched. Each one gets an observer
 * owned by watchToken_, so a change in an item's looks also counts as a change of this item.
 * Before a list or the back item is replaced, the observers it put on the old items are removed.
 */
#include "platform/ui/navigation_item.h"

#include "platform/ui/diagnostics.h"
#include "platform/ui/view.h"

namespace platform::ui {

void NavigationItem::setTitle(std::string title) {
    mainThreadOnly("NavigationItem::setTitle");
    title_ = std::move(title);
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    mainThreadOnly("NavigationItem::setTitleView");
    titleView_ = std::move(view);
    changed();
}

// A null item becomes an empty list, so passing nullptr clears the left items instead of storing a
// null entry.
void NavigationItem::setLeftBarButtonItem(BarItemPtr item, bool animated) {
    std::vector<BarItemPtr> items;
    if (item) items.push_back(std::move(item));
    setLeftBarButtonItems(std::move(items), animated);
}

void NavigationItem::setRightBarButtonItem(BarItemPtr item, bool animated) {
    std::vector<BarItemPtr> items;
    if (item) items.push_back(std::move(item));
    setRightBarButtonItems(std::move(items), animated);
}

// The old items are unwatched before they are replaced. An item that stays in the new list loses
// its old observer before it gets a new one. animated has no effect here.
void NavigationItem::setLeftBarButtonItems(std::vector<BarItemPtr> items, bool /*animated*/) {
    mainThreadOnly("NavigationItem::setLeftBarButtonItems");
    unwatch(left_);
    left_ = std::move(items);
    watch(left_);
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<BarItemPtr> items, bool /*animated*/) {
    mainThreadOnly("NavigationItem::setRightBarButtonItems");
    unwatch(right_);
    right_ = std::move(items);
    watch(right_);
    changed();
}

void NavigationItem::setBackBarButtonItem(BarItemPtr item) {
    mainThreadOnly("NavigationItem::setBackBarButtonItem");
    // Removal goes by owner: every observer this item added to the old back item, matched by the
    // token's address, is taken off.
    if (back_) back_->changes().removeOwner(watchToken_.get());
    back_ = std::move(item);
    if (back_) back_->changes().add([this] { changed(); }, watchToken_);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool /*animated*/) {
    mainThreadOnly("NavigationItem::setHidesBackButton");
    hidesBack_ = hides;
    changed();
}

void NavigationItem::watch(const std::vector<BarItemPtr>& items) {
    // Owned by watchToken_: once this item is gone the observers are dropped, so `this` is never stale.
    for (auto& item : items) {
        if (item) item->changes().add([this] { changed(); }, watchToken_);
    }
}

// Null entries are skipped here as in watch, so lists holding nulls are tolerated.
void NavigationItem::unwatch(const std::vector<BarItemPtr>& items) {
    for (auto& item : items) {
        if (item) item->changes().removeOwner(watchToken_.get());
    }
}

// Every setter ends here, and so does every change reported by a watched bar item.
void NavigationItem::changed() { changes_.notify(); }

}  // namespace platform::ui
