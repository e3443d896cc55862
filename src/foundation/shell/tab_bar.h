#pragma once
// The tab bar the shell draws over the system one: a top line and one button per tab, switched on
// touch-down. Each button shows its tab item's images and title, and a red badge that follows the
// item's badge value.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/view.h"

class PTSBaseTabBar;

class PTSBaseTabBarDelegate {
public:
    virtual ~PTSBaseTabBarDelegate() = default;
    // The tapped button's tag, which is its tab index.
    virtual void baseTabBarGetItemTag(PTSBaseTabBar& /*tabBar*/, int /*tag*/) {}
};

class PTSBadgeButton : public platform::ui::Button {
public:
    PTSBadgeButton() : Button(platform::ui::ButtonType::Custom) {}
    void init() override;
    std::string className() const override { return "PTSBadgeButton"; }

    // Shows the value, capped at "99", unless it is absent or reads as the number 0 (texts that are no
    // number read as 0).
    void setBadgeValue(const std::optional<std::string>& value);
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    // A badge never shows a highlighted state.
    void setHighlighted(bool) override {}

    // The integer a text reads as: leading spaces, an optional sign and the digits that follow; 0 when
    // there are none.
    static long long integerValue(const std::string& text);

private:
    std::optional<std::string> badgeValue_;
};

class PTSTabBarButton : public platform::ui::Button {
public:
    PTSTabBarButton() : Button(platform::ui::ButtonType::Custom) {}
    ~PTSTabBarButton() override;
    void init() override;
    std::string className() const override { return "PTSTabBarButton"; }

    // The background becomes itemColor while selected, clear otherwise.
    void setSelected(bool selected) override;
    // A tab button never shows a highlighted state.
    void setHighlighted(bool) override {}
    platform::Rect imageRectForContentRect(platform::Rect contentRect) const override;
    platform::Rect titleRectForContentRect(platform::Rect contentRect) const override;

    const platform::ui::TabItemPtr& item() const { return item_; }
    // Stores the item and follows its badge value from now on.
    void setItem(platform::ui::TabItemPtr item);
    const std::optional<platform::Color>& itemColor() const { return itemColor_; }
    void setItemColor(std::optional<platform::Color> color) { itemColor_ = color; }
    std::shared_ptr<PTSBadgeButton> badge() const { return badge_.lock(); }

private:
    void badgeValueChanged();

    platform::ui::TabItemPtr item_;
    std::optional<platform::Color> itemColor_;
    std::weak_ptr<PTSBadgeButton> badge_;
    platform::ui::ChangeObservers::Id badgeObserver_ = 0;
};

class PTSBaseTabBar : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "PTSBaseTabBar"; }

    void addTabBarButtonWithItem(const platform::ui::TabItemPtr& item);
    // Deselects the selected button, selects this one and tells the delegate its tag; also for a tap
    // on the button already selected.
    void didClickBtn(PTSTabBarButton& button);
    // Selects the button of that index as a tap would.
    void didSelectedItemWithTag(int tag);
    void setupSelectedItemColor(std::optional<platform::Color> color) { itemColor_ = color; }
    void setupLineColor(std::optional<platform::Color> color);
    // The first pass only: the line along the top, the buttons side by side below it.
    void layoutSubviews() override;

    bool hasLayout() const { return hasLayout_; }
    std::shared_ptr<PTSBaseTabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PTSBaseTabBarDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<platform::Color>& titleColor() const { return titleColor_; }
    void setTitleColor(std::optional<platform::Color> color) { titleColor_ = color; }
    const std::optional<platform::Color>& selectedColor() const { return selectedColor_; }
    void setSelectedColor(std::optional<platform::Color> color) { selectedColor_ = color; }
    std::shared_ptr<platform::ui::View> line() const { return line_.lock(); }
    const std::vector<std::shared_ptr<PTSTabBarButton>>& btnArray() const { return btnArray_; }
    std::shared_ptr<PTSTabBarButton> selectedBtn() const { return selectedBtn_.lock(); }
    const std::optional<platform::Color>& itemColor() const { return itemColor_; }

private:
    bool hasLayout_ = false;
    std::weak_ptr<PTSBaseTabBarDelegate> delegate_;
    std::optional<platform::Color> titleColor_;
    std::optional<platform::Color> selectedColor_;
    std::weak_ptr<platform::ui::View> line_;
    std::vector<std::shared_ptr<PTSTabBarButton>> btnArray_;
    std::weak_ptr<PTSTabBarButton> selectedBtn_;
    std::optional<platform::Color> itemColor_;
};
