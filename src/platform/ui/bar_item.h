#pragma once
// Items shown by bars: BarItem (navigation bar and toolbar buttons, custom views, spaces) and TabItem
// (a tab's title, images and observable badge value). Items are plain models; the bars that show
// them watch for changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"

namespace platform {
class Image;
}

namespace platform::ui {

class View;

// Change observers of a model; an observer registered with an owner is dropped once the owner is gone.
class ChangeObservers {
public:
    using Id = std::uint64_t;
    Id add(std::function<void()> handler, std::weak_ptr<const void> owner = {});
    void remove(Id id);
    void removeOwner(const void* owner);
    // Calls every live observer in order of registration; they may add or remove observers.
    void notify();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Id id;
        std::shared_ptr<std::function<void()>> handler;
        std::weak_ptr<const void> owner;
        bool hasOwner;
    };
    std::vector<Entry> entries_;
    Id nextId_ = 1;
};

class BarItem : public std::enable_shared_from_this<BarItem> {
public:
    enum class Style { Plain, Done };
    enum class Kind { Normal, FlexibleSpace, FixedSpace };
    using Action = std::function<void(BarItem& item)>;

    BarItem() = default;
    BarItem(const BarItem&) = delete;
    BarItem& operator=(const BarItem&) = delete;
    virtual ~BarItem() = default;

    // With an owner, the action never runs once the owner is gone.
    static std::shared_ptr<BarItem> withTitle(std::string title, Style style = Style::Plain, Action action = {},
                                              std::weak_ptr<const void> owner = {});
    static std::shared_ptr<BarItem> withImage(std::shared_ptr<const Image> image, Style style = Style::Plain,
                                              Action action = {}, std::weak_ptr<const void> owner = {});
    static std::shared_ptr<BarItem> withCustomView(std::shared_ptr<View> view);
    static std::shared_ptr<BarItem> flexibleSpace();
    static std::shared_ptr<BarItem> fixedSpace(double width);

    Kind kind() const { return kind_; }
    bool isSpace() const { return kind_ != Kind::Normal; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<const Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const Image> image);
    Style style() const { return style_; }
    void setStyle(Style style);
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    // Fixed spaces and custom widths; 0 = natural.
    double width() const { return width_; }
    void setWidth(double width);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::optional<Color> tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void setAction(Action action, std::weak_ptr<const void> owner = {});
    bool hasAction() const;
    // A tap: runs the action when enabled and its owner lives; answers whether it ran.
    bool press();

    // For bars and the renderer: "title", the image's name, or "custom" / "space".
    std::string describe() const;
    ChangeObservers& changes() { return changes_; }

private:
    Kind kind_ = Kind::Normal;
    std::string title_;
    std::shared_ptr<const Image> image_;
    Style style_ = Style::Plain;
    std::shared_ptr<View> customView_;
    double width_ = 0;
    bool enabled_ = true;
    std::optional<Color> tint_;
    int tag_ = 0;
    Action action_;
    std::weak_ptr<const void> owner_;
    bool hasOwner_ = false;
    ChangeObservers changes_;
};

using BarItemPtr = std::shared_ptr<BarItem>;

class TabItem : public std::enable_shared_from_this<TabItem> {
public:
    TabItem() = default;
    TabItem(std::string title, std::shared_ptr<const Image> image, std::shared_ptr<const Image> selectedImage);
    TabItem(const TabItem&) = delete;
    TabItem& operator=(const TabItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<const Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const Image> image);
    // Falls back to image() when none is set.
    std::shared_ptr<const Image> selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
    void setSelectedImage(std::shared_ptr<const Image> image);
    const std::optional<std::string>& badgeValue() const { return badge_; }
    // Observers hear every set, also of an equal value.
    void setBadgeValue(std::optional<std::string> value);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    using BadgeObserver = std::function<void(TabItem& item)>;
    // Runs on every badge change; dropped once the owner (when given) is gone.
    ChangeObservers::Id observeBadgeValue(BadgeObserver observer, std::weak_ptr<const void> owner = {});
    void removeBadgeObserver(ChangeObservers::Id id) { badgeObservers_.remove(id); }
    // Any change (title, images, badge, enabled), for the tab bar.
    ChangeObservers& changes() { return changes_; }

private:
    std::string title_;
    std::shared_ptr<const Image> image_;
    std::shared_ptr<const Image> selectedImage_;
    std::optional<std::string> badge_;
    bool enabled_ = true;
    int tag_ = 0;
    ChangeObservers badgeObservers_;
    ChangeObservers changes_;
};

using TabItemPtr = std::shared_ptr<TabItem>;

}  // namespace platform::ui
