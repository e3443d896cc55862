/*
 * Implements the bar item models and their change notification. ChangeObservers keeps observers in
 * registration order, with ids from a counter that starts at 1, and drops an observer that was
 * given an owner once that owner expires. Most BarItem and TabItem setters store the new value and
 * then call notify on their changes_ list, which the bars subscribe to; TabItem's setBadgeValue
 * first notifies a separate badge list. A BarItem's action can carry an owner too: press checks
 * it, locks it for the length of the call and clears the action for good once the owner has died.
 */
#include "platform/ui/bar_item.h"

#include <algorithm>

#include "platform/base/ownership.h"
#include "platform/media/image.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/view.h"

namespace platform::ui {

// ---- ChangeObservers -------------------------------------------------------------------------------

ChangeObservers::Id ChangeObservers::add(std::function<void()> handler, std::weak_ptr<const void> owner) {
    // Ids only grow, so a removed id is never handed out again.
    Id id = nextId_++;
    // hasOwner is fixed here because an empty weak_ptr also reports expired(); the later checks
    // need it to keep observers that were given no owner.
    bool owned = hasReferent(owner);
    // The handler sits in a shared_ptr so notify's snapshot keeps it alive even if its entry is
    // removed during notification.
    entries_.push_back({id, std::make_shared<std::function<void()>>(std::move(handler)), std::move(owner), owned});
    return id;
}

void ChangeObservers::remove(Id id) {
    // Removing an unknown id does nothing.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                   entries_.end());
}

void ChangeObservers::removeOwner(const void* owner) {
    // A dead owner locks to null, so passing null removes owned entries whose owner has already
    // expired.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [owner](const Entry& e) { return e.hasOwner && e.owner.lock().get() == owner; }),
                   entries_.end());
}

void ChangeObservers::notify() {
    // Drop observers whose owners are gone, then call a snapshot: handlers may change the list.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.hasOwner && e.owner.expired(); }),
                   entries_.end());
    std::vector<std::pair<Id, std::shared_ptr<std::function<void()>>>> snapshot;
    snapshot.reserve(entries_.size());
    for (auto& e : entries_) snapshot.emplace_back(e.id, e.handler);
    // Each id is looked up again, so observers removed by an earlier handler are skipped;
    // observers added during this call are not in the snapshot and first run on the next notify.
    for (auto& [id, handler] : snapshot) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [id = id](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) continue;  // removed by an earlier handler
        // An owner may die during an earlier handler in the same pass.
        if (it->hasOwner && it->owner.expired()) continue;
        (*handler)();
    }
}

// ---- BarItem ---------------------------------------------------------------------------------------

std::shared_ptr<BarItem> BarItem::withTitle(std::string title, Style style, Action action,
                                            std::weak_ptr<const void> owner) {
    auto item = std::make_shared<BarItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    // Going through setAction sets hasOwner_ the same way as a later call to setAction would.
    item->setAction(std::move(action), std::move(owner));
    return item;
}

std::shared_ptr<BarItem> BarItem::withImage(std::shared_ptr<const Image> image, Style style, Action action,
                                            std::weak_ptr<const void> owner) {
    auto item = std::make_shared<BarItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->setAction(std::move(action), std::move(owner));
    return item;
}

std::shared_ptr<BarItem> BarItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarItem> BarItem::flexibleSpace() {
    auto item = std::make_shared<BarItem>();
    // Spaces never run an action: press returns false for them.
    item->kind_ = Kind::FlexibleSpace;
    return item;
}

std::shared_ptr<BarItem> BarItem::fixedSpace(double width) {
    auto item = std::make_shared<BarItem>();
    item->kind_ = Kind::FixedSpace;
    item->width_ = width;
    return item;
}

void BarItem::setTitle(std::string title) {
    mainThreadOnly("BarItem::setTitle");
    title_ = std::move(title);
    changes_.notify();
}

void BarItem::setImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("BarItem::setImage");
    image_ = std::move(image);
    changes_.notify();
}

void BarItem::setStyle(Style style) {
    mainThreadOnly("BarItem::setStyle");
    style_ = style;
    changes_.notify();
}

void BarItem::setCustomView(std::shared_ptr<View> view) {
    mainThreadOnly("BarItem::setCustomView");
    customView_ = std::move(view);
    changes_.notify();
}

void BarItem::setWidth(double width) {
    mainThreadOnly("BarItem::setWidth");
    width_ = width;
    changes_.notify();
}

void BarItem::setEnabled(bool enabled) {
    mainThreadOnly("BarItem::setEnabled");
    // Unlike the other setters, this notifies only on a real change.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    changes_.notify();
}

void BarItem::setTintColor(std::optional<Color> color) {
    mainThreadOnly("BarItem::setTintColor");
    tint_ = color;
    changes_.notify();
}

void BarItem::setAction(Action action, std::weak_ptr<const void> owner) {
    action_ = std::move(action);
    // As in ChangeObservers, hasOwner_ tells apart an action given no owner from one whose owner
    // died.
    hasOwner_ = hasReferent(owner);
    owner_ = std::move(owner);
}

// An action whose owner has died reports false here, although action_ stays set until the next
// press clears it.
bool BarItem::hasAction() const { return action_ && !(hasOwner_ && owner_.expired()); }

bool BarItem::press() {
    mainThreadOnly("BarItem::press");
    if (!enabled_ || isSpace() || !action_) return false;
    std::shared_ptr<const void> keep;
    if (hasOwner_) {
        // The locked owner stays alive for the whole call.
        keep = owner_.lock();
        if (!keep) {
            action_ = nullptr;  // its owner is gone: never again
            return false;
        }
    }
    // self keeps the item alive even if the action drops the last outside reference; this means
    // the item must be held by a shared_ptr, as every factory here creates it.
    auto self = shared_from_this();
    // Calling a copy keeps the running function alive even if the action calls setAction.
    Action action = action_;  // the action may replace itself
    action(*this);
    return true;
}

std::string BarItem::describe() const {
    switch (kind_) {
        case Kind::FlexibleSpace: return "flexible space";
        case Kind::FixedSpace: return "space";
        case Kind::Normal: break;
    }
    if (customView_) return "custom " + customView_->className();
    if (!title_.empty()) return title_;
    // An unnamed image gives "image"; one named "gear" gives "image gear".
    if (image_) return image_->name().empty() ? std::string("image") : "image " + image_->name();
    return "item";
}

// ---- TabItem ---------------------------------------------------------------------------------------

TabItem::TabItem(std::string title, std::shared_ptr<const Image> image, std::shared_ptr<const Image> selectedImage)
    : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}

void TabItem::setTitle(std::string title) {
    mainThreadOnly("TabItem::setTitle");
    title_ = std::move(title);
    changes_.notify();
}

void TabItem::setImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("TabItem::setImage");
    image_ = std::move(image);
    changes_.notify();
}

void TabItem::setSelectedImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("TabItem::setSelectedImage");
    selectedImage_ = std::move(image);
    changes_.notify();
}

void TabItem::setBadgeValue(std::optional<std::string> value) {
    mainThreadOnly("TabItem::setBadgeValue");
    badge_ = std::move(value);
    // Badge observers hear first, then the general change list; there is no check for an equal
    // value.
    badgeObservers_.notify();
    changes_.notify();
}

void TabItem::setEnabled(bool enabled) {
    mainThreadOnly("TabItem::setEnabled");
    // Unlike BarItem::setEnabled, this notifies even when the value is unchanged.
    enabled_ = enabled;
    changes_.notify();
}

ChangeObservers::Id TabItem::observeBadgeValue(BadgeObserver observer, std::weak_ptr<const void> owner) {
    // The list lives in this item, so the raw pointer is good for as long as the handler can run.
    return badgeObservers_.add([this, observer = std::move(observer)] { observer(*this); }, std::move(owner));
}

}  // namespace platform::ui
