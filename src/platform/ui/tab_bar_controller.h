#pragma once
// Tabs of screens over a tab bar. The controller loads its view inside its own init(), so a subclass's
// viewDidLoad runs before the subclass's own set-up. Adding a child appends a tab; the first tab is
// selected. The tab bar hides while any screen above the selected navigation stack's root hides the
// bottom bar.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class TabBar;
class View;

class TabBarController : public ViewController {
public:
    TabBarController();
    ~TabBarController() override;
    void init() override;
    std::string className() const override { return "TabBarController"; }
    void loadView() override;

    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
    // Appends a tab for the child.
    void addChild(std::shared_ptr<ViewController> child) override;

    // -1 without tabs.
    int selectedIndex() const { return selected_; }
    // The tab switch: old will-disappear, new will-appear, old did-disappear, new did-appear.
    void setSelectedIndex(int index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& controller);

    std::shared_ptr<TabBar> tabBar();
    bool isTabBarShown() const;
    // Hides the bar while the selected stack holds a screen above its root that hides the bottom bar.
    void updateTabBarVisibility();
    // The frame a tab's view gets: the whole view, or above a shown tab bar when its extended layout
    // leaves the bottom out.
    Rect contentFrameFor(const ViewController& controller);

protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
    void placeChildView(ViewController& child) override;
    void removeChildController(const std::shared_ptr<ViewController>& child) override;

private:
    void appendTab(const std::shared_ptr<ViewController>& child);
    void showSelected(const std::shared_ptr<ViewController>& old, bool placeOnly);

    std::shared_ptr<View> content_;
    std::shared_ptr<TabBar> tabBar_;
    int selected_ = -1;
};

using TabBarControllerPtr = std::shared_ptr<TabBarController>;

}  // namespace platform::ui
