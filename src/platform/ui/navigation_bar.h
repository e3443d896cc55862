#pragma once
// The bar across the top of a navigation controller: frame (0, 20, W, 44) unless moved, the top
// screen's title, title view and items, and a back button while a screen lies below and the top item
// sets no left item and does not hide it. Item views (buttons made for plain items, custom views,
// the title view, the back button) are the bar's own subviews; apps may add views of their own.
// Looks not set on the bar come from the Environment's Appearance.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/ui/appearance.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/view.h"

namespace platform {
class Image;
}

namespace platform::ui {

class Button;
class NavigationController;

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kTop = 20;  // below the status bar

    NavigationBar();
    ~NavigationBar() override;
    void init() override;
    std::string className() const override { return "NavigationBar"; }

    // ---- Items ----------------------------------------------------------------------------------
    // Bottom to top; the navigation controller keeps them in step with its stack.
    void setItems(std::vector<NavigationItemPtr> items);
    const std::vector<NavigationItemPtr>& items() const { return items_; }
    NavigationItemPtr topItem() const { return items_.empty() ? nullptr : items_.back(); }
    // The item below the top one.
    NavigationItemPtr backItem() const;
    std::string title() const;

    bool isBackButtonShown() const;
    // The back item's back-item title, else its title.
    std::string backButtonTitle() const;
    // The back button's tap: pops the top screen. False when no back button shows.
    bool pressBack();
    // The view made for an item now shown (its custom view or the button made for it), or null.
    std::shared_ptr<View> viewForItem(const BarItem& item) const;
    std::shared_ptr<Button> backButton() const { return backButton_; }
    // True for the views the bar placed for its items; everything else was added by the app.
    bool isItemView(const View& view) const;

    // ---- Looks ----------------------------------------------------------------------------------
    // A solid background laid over the bar (the bar-colour facility).
    std::optional<Color> barBackgroundColor() const { return barBackgroundColor_; }
    void setBarBackgroundColor(std::optional<Color> color);
    std::optional<Color> barTintColor() const;
    void setBarTintColor(std::optional<Color> color);
    std::shared_ptr<const Image> backgroundImage() const;
    void setBackgroundImage(std::shared_ptr<const Image> image);
    std::shared_ptr<const Image> shadowImage() const;
    void setShadowImage(std::shared_ptr<const Image> image);
    TextAttributes titleTextAttributes() const;
    void setTitleTextAttributes(std::optional<TextAttributes> attributes);
    std::shared_ptr<const Image> backIndicatorImage() const;
    void setBackIndicatorImage(std::shared_ptr<const Image> image);
    std::shared_ptr<const Image> backIndicatorTransitionMaskImage() const;
    void setBackIndicatorTransitionMaskImage(std::shared_ptr<const Image> image);
    // The bar's own tint, else the appearance's, else the inherited one.
    Color effectiveTintColor() const;

    void layoutSubviews() override;

    // Internal (NavigationController).
    void setOwner(std::weak_ptr<NavigationController> owner) { owner_ = std::move(owner); }

protected:
    std::string describeContents() const override;

private:
    struct Placed {
        std::shared_ptr<BarItem> item;
        std::shared_ptr<View> view;
        bool left = true;
    };
    void rebuild();
    void removeItemViews();
    std::shared_ptr<View> makeItemView(const std::shared_ptr<BarItem>& item);

    std::weak_ptr<NavigationController> owner_;
    std::vector<NavigationItemPtr> items_;
    std::vector<Placed> placed_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<View> titleView_;
    // Observers of the top item are owned by this token, so they lapse with the bar.
    std::shared_ptr<int> watchToken_ = std::make_shared<int>(0);
    std::vector<NavigationItemPtr> watched_;

    std::optional<Color> barBackgroundColor_;
    std::optional<Color> barTintColor_;
    std::shared_ptr<const Image> backgroundImage_;
    std::shared_ptr<const Image> shadowImage_;
    bool hasShadowImage_ = false;
    std::optional<TextAttributes> titleAttributes_;
    std::shared_ptr<const Image> backIndicatorImage_;
    std::shared_ptr<const Image> backIndicatorMaskImage_;
};

}  // namespace platform::ui
