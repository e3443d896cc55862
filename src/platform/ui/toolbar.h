#pragma once
// A bar of items along the bottom of a panel (pickers' Cancel / Done). Custom-view items show their
// own view; title and image items show a system button whose tap presses the item. Items are laid
// out left to right from kMargin to kMargin, kItemSpacing between neighbouring views; fixed spaces
// take their width and flexible spaces share what is left equally. Views keep their own size and
// sit centred in the bar's height.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/bar_item.h"
#include "platform/ui/view.h"

namespace platform::ui {

class Toolbar : public View {
public:
    static constexpr double kMargin = 16;
    static constexpr double kItemSpacing = 8;
    static constexpr double kDefaultHeight = 44;

    Toolbar();
    explicit Toolbar(Rect frame);
    ~Toolbar() override;
    std::string className() const override { return "Toolbar"; }

    const std::vector<BarItemPtr>& items() const { return items_; }
    void setItems(std::vector<BarItemPtr> items, bool animated = false);
    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> color);
    // The view shown for an item (its custom view or the toolbar's button), null for spaces.
    std::shared_ptr<View> viewForItem(const BarItem& item) const;

    void layoutSubviews() override;

protected:
    std::string describeContents() const override;

private:
    struct Shown {
        BarItemPtr item;
        std::shared_ptr<View> view;  // null for spaces
        bool ownButton = false;
        ChangeObservers::Id observer = 0;
    };
    void rebuild();
    void clear();
    void refreshButton(Shown& shown);

    std::vector<BarItemPtr> items_;
    std::vector<Shown> shown_;
    std::optional<Color> barTint_;
};

}  // namespace platform::ui
