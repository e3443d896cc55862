#pragma once
// What a screen shows in the navigation bar while it is on top: title or title view, left and right
// items, the back item screens above it show, and whether the back button hides. The back button shows
// when a screen lies below, no left item is set and it is not hidden.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/bar_item.h"

namespace platform::ui {

class View;

class NavigationItem : public std::enable_shared_from_this<NavigationItem> {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : title_(std::move(title)) {}
    NavigationItem(const NavigationItem&) = delete;
    NavigationItem& operator=(const NavigationItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);

    // Left and right items, the first nearest the bar's edge.
    const std::vector<BarItemPtr>& leftBarButtonItems() const { return left_; }
    const std::vector<BarItemPtr>& rightBarButtonItems() const { return right_; }
    BarItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    BarItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setLeftBarButtonItem(BarItemPtr item, bool animated = false);
    void setRightBarButtonItem(BarItemPtr item, bool animated = false);
    void setLeftBarButtonItems(std::vector<BarItemPtr> items, bool animated = false);
    void setRightBarButtonItems(std::vector<BarItemPtr> items, bool animated = false);

    // Shown as the back button by the screen pushed over this one; absent: this item's title.
    const BarItemPtr& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarItemPtr item);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides, bool animated = false);

    // Title, views, items or their looks changed (bars follow).
    ChangeObservers& changes() { return changes_; }

private:
    void watch(const std::vector<BarItemPtr>& items);
    void unwatch(const std::vector<BarItemPtr>& items);
    void changed();

    std::string title_;
    std::shared_ptr<View> titleView_;
    std::vector<BarItemPtr> left_;
    std::vector<BarItemPtr> right_;
    BarItemPtr back_;
    bool hidesBack_ = false;
    ChangeObservers changes_;
    // Keeps item observers alive only as long as this item (their owner).
    std::shared_ptr<int> watchToken_ = std::make_shared<int>(0);
};

using NavigationItemPtr = std::shared_ptr<NavigationItem>;

}  // namespace platform::ui
