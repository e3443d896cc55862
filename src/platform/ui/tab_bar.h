#pragma once
// The bar along the bottom of a tab controller: (0, H − 49, W, 49), one system tab button (a Control)
// per tab as a direct subview. Apps may remove those buttons and lay their own views over the bar;
// removed buttons are never put back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/control.h"

namespace platform::ui {

class TabBarController;

// The toolkit's own button for one tab; a tap selects its tab.
class TabBarButton : public Control {
public:
    explicit TabBarButton(TabItemPtr item) : item_(std::move(item)) {}
    std::string className() const override { return "TabBarButton"; }
    TabItemPtr item() const { return item_.lock(); }
    std::vector<std::string> shownTexts() const override;

protected:
    std::string describeContents() const override;

private:
    std::weak_ptr<TabItem> item_;
};

class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    TabBar();
    explicit TabBar(Rect frame);
    void init() override;
    std::string className() const override { return "TabBar"; }

    // The tabs' items, in tab order.
    const std::vector<TabItemPtr>& items() const { return items_; }
    int selectedIndex() const { return selected_; }
    TabItemPtr selectedItem() const;
    // The system buttons still alive, in tab order (a button an app removed and let go is gone).
    std::vector<std::shared_ptr<TabBarButton>> systemButtons() const;
    // The system button of a tab, if it is still alive.
    std::shared_ptr<TabBarButton> systemButton(std::size_t index) const;

    std::optional<Color> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color);

    void layoutSubviews() override;

    // Internal (TabBarController).
    void setOwner(std::weak_ptr<TabBarController> owner) { owner_ = std::move(owner); }
    void appendItem(TabItemPtr item);
    void removeItem(std::size_t index);
    void setSelectedIndex(int index);

private:
    void buttonTapped(const TabBarButton& button);

    std::weak_ptr<TabBarController> owner_;
    std::vector<TabItemPtr> items_;
    std::vector<std::weak_ptr<TabBarButton>> buttons_;
    int selected_ = -1;
    std::optional<Color> barTintColor_;
};

}  // namespace platform::ui
