#pragma once
// The tab shell: a tab controller that draws its own bar inside the system one, and this app's four
// tabs ("首页", "统计", "经营概况", "管理"), each root in a PTSBaseNavigationController.
//
// Creation order matters and is pinned by ShopTabBarController::create(): the tab controller's view
// loads inside its own init() (viewDidLoad makes the drawn bar and turns taps on), only then are the
// tabs set up (their buttons need the drawn bar), and only then is the tap completion set, so selecting
// tab 0 during set-up reloads nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/shell/tab_bar.h"
#include "platform/base/color.h"
#include "platform/ui/tab_bar_controller.h"

namespace platform {
class Image;
}

class PTSBaseNavigationController;

// Nothing sets or reads it.
class PTSTabBarViewControllerDelegate {
public:
    virtual ~PTSTabBarViewControllerDelegate() = default;
};

class PTSTabBarViewController : public platform::ui::TabBarController, public PTSBaseTabBarDelegate {
public:
    using ClickCompleted = std::function<void(int index)>;

    std::string className() const override { return "PTSTabBarViewController"; }
    void viewDidLoad() override;
    // Removes the system tab bar's own buttons, leaving the drawn bar.
    void viewWillAppear(bool animated) override;

    void setupTabBar();
    void setupTabBarBackgroundColor(std::optional<platform::Color> color);
    void setupSelectedItemColor(std::optional<platform::Color> color);
    void setupLineColor(std::optional<platform::Color> color);
    void setupTitleColor(std::optional<platform::Color> titleColor, std::optional<platform::Color> selectedColor);
    // Equal lengths; images are loaded by name.
    void setupSubViesWithTitleArray(const std::vector<std::string>& titles,
                                    const std::vector<std::shared_ptr<platform::ui::ViewController>>& screens,
                                    const std::vector<std::string>& normalImages,
                                    const std::vector<std::string>& selectedImages);
    void setupChildView(const std::shared_ptr<platform::ui::ViewController>& screen, const std::string& title,
                        std::shared_ptr<const platform::Image> image,
                        std::shared_ptr<const platform::Image> selectedImage);

    void baseTabBarGetItemTag(PTSBaseTabBar& tabBar, int tag) override;

    bool openItemClick() const { return openItemClick_; }
    void setOpenItemClick(bool on) { openItemClick_ = on; }
    const ClickCompleted& clickCompleted() const { return clickCompleted_; }
    void setClickCompleted(ClickCompleted completion) { clickCompleted_ = std::move(completion); }
    std::shared_ptr<PTSTabBarViewControllerDelegate> delegate2() const { return delegate2_.lock(); }
    void setDelegate2(std::weak_ptr<PTSTabBarViewControllerDelegate> delegate) { delegate2_ = std::move(delegate); }
    std::shared_ptr<PTSBaseTabBar> tabBarView() const { return tabBarView_.lock(); }

private:
    bool openItemClick_ = false;
    ClickCompleted clickCompleted_;
    std::weak_ptr<PTSTabBarViewControllerDelegate> delegate2_;
    std::weak_ptr<PTSBaseTabBar> tabBarView_;
};

class ShopTabBarController : public PTSTabBarViewController {
public:
    // A new shell: view loaded, tabs set up, tap completion set.
    static std::shared_ptr<ShopTabBarController> create();
    void init() override;
    std::string className() const override { return "ShopTabBarController"; }

    // Colours, the four root screens and their buttons; selects tab 0.
    virtual void setupRootController();
    // The tap completion: index 0 reloads the home screen, index 2 updates the business overview.
    void tabTapped(int index);

private:
    // The business-overview page of the third tab: titled "经营状况", a tab root without its bar line.
    std::shared_ptr<platform::ui::ViewController> makeBusinessOverviewScreen();
    // Sends the overview page its update, when the tapped tab's top screen is one.
    void updateBusinessOverview(const std::shared_ptr<platform::ui::ViewController>& top);
};
