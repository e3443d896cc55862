/*
 * Runs the tab shell. PTSTabBarViewController lays its drawn PTSBaseTabBar over the system tab bar
 * when its view loads, and removes the system bar's own controls on each appearance.
 * setupChildView wraps each screen in a navigation controller, fills in the screen's tab item and
 * adds a drawn button for it. A tap on a button comes back through baseTabBarGetItemTag, which
 * switches the selected child and then runs the tap completion. ShopTabBarController sets the
 * colours and the four tabs in init, then installs a completion that refreshes the home or
 * overview screen on each tap.
 */
#include "foundation/shell/tab_bar_controller.h"

#include "foundation/helpers/color_helpers.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/ui/control.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/tab_bar.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"

using platform::Rect;
namespace ui = platform::ui;

// ---- PTSTabBarViewController ------------------------------------------------------------------------

void PTSTabBarViewController::viewDidLoad() {
    TabBarController::viewDidLoad();
    // This is set before the bar exists, so the tag-0 selection made while the first tab is added
    // already switches the selected child.
    openItemClick_ = true;
    setupTabBar();
}

void PTSTabBarViewController::setupTabBar() {
    auto systemBar = tabBar();
    auto bar = ui::make<PTSBaseTabBar>(systemBar->bounds());
    auto self = sharedAs<PTSTabBarViewController>();
    // An aliasing pointer: it shares the controller's ownership but points at the delegate part.
    // The bar keeps it weakly, so the bar does not keep the controller alive.
    bar->setDelegate(std::shared_ptr<PTSBaseTabBarDelegate>(self, static_cast<PTSBaseTabBarDelegate*>(this)));
    systemBar->addSubview(bar);
    tabBarView_ = bar;
}

void PTSTabBarViewController::viewWillAppear(bool animated) {
    TabBarController::viewWillAppear(animated);
    auto systemBar = tabBar();
    auto subviews = systemBar->subviews();
    for (auto& v : subviews) {
        // The drawn bar is a plain view, not a control, so it survives this sweep while the
        // system's own item buttons are removed.
        if (std::dynamic_pointer_cast<ui::Control>(v)) v->removeFromSuperview();
    }
}

void PTSTabBarViewController::setupTabBarBackgroundColor(std::optional<platform::Color> color) {
    if (auto bar = tabBarView()) bar->setBackgroundColor(color);
}

void PTSTabBarViewController::setupSelectedItemColor(std::optional<platform::Color> color) {
    if (auto bar = tabBarView()) bar->setupSelectedItemColor(color);
}

void PTSTabBarViewController::setupLineColor(std::optional<platform::Color> color) {
    if (auto bar = tabBarView()) bar->setupLineColor(color);
}

void PTSTabBarViewController::setupTitleColor(std::optional<platform::Color> titleColor,
                                               std::optional<platform::Color> selectedColor) {
    if (auto bar = tabBarView()) {
        bar->setTitleColor(titleColor);
        bar->setSelectedColor(selectedColor);
    }
}

void PTSTabBarViewController::setupSubViesWithTitleArray(
    const std::vector<std::string>& titles, const std::vector<std::shared_ptr<ui::ViewController>>& screens,
    const std::vector<std::string>& normalImages, const std::vector<std::string>& selectedImages) {
    // The loop stops at the shortest of the four lists; extra entries in the longer lists are
    // ignored.
    for (std::size_t i = 0; i < screens.size() && i < titles.size() && i < normalImages.size() &&
                            i < selectedImages.size();
         ++i) {
        setupChildView(screens[i], titles[i], ui::imageNamed(normalImages[i]), ui::imageNamed(selectedImages[i]));
    }
}

void PTSTabBarViewController::setupChildView(const std::shared_ptr<ui::ViewController>& screen,
                                             const std::string& title, std::shared_ptr<const platform::Image> image,
                                             std::shared_ptr<const platform::Image> selectedImage) {
    auto navigation = ui::make<PTSBaseNavigationController>(screen);
    auto bar = navigation->navigationBar();
    Rect frame = bar->frame();
    // Moves the navigation bar down to y 20 and keeps its x, width and height.
    bar->setFrame(Rect(frame.x(), 20, frame.width(), frame.height()));
    auto item = screen->tabBarItem();
    item->setImage(std::move(image));
    item->setTitle(title);
    item->setSelectedImage(std::move(selectedImage));
    // The child is added before its button, because adding the first button selects tab 0 and that
    // selection needs the child to exist.
    addChild(navigation);
    if (auto drawn = tabBarView()) drawn->addTabBarButtonWithItem(item);
}

void PTSTabBarViewController::baseTabBarGetItemTag(PTSBaseTabBar&, int tag) {
    // The completion runs after the switch, so it sees the newly selected child. It also runs when
    // the tab tapped is already selected.
    if (openItemClick_) setSelectedIndex(tag);
    if (clickCompleted_) clickCompleted_(tag);
}

// ---- ShopTabBarController ---------------------------------------------------------------------------

std::shared_ptr<ShopTabBarController> ShopTabBarController::create() { return ui::make<ShopTabBarController>(); }

void ShopTabBarController::init() {
    PTSTabBarViewController::init();  // loads the view: the drawn bar exists from here on
    // The colours are set before the tabs because buttons copy the bar's colours when they are
    // added.
    setupRootController();
    std::weak_ptr<ShopTabBarController> weak = sharedAs<ShopTabBarController>();
    // The completion is set after the tabs, so the tag-0 selection during setup does not trigger a
    // home reload.
    setClickCompleted([weak](int index) {
        if (auto self = weak.lock()) self->tabTapped(index);
    });
}

void ShopTabBarController::setupRootController() {
    setupTabBarBackgroundColor(platform::Color::white());
    setupSelectedItemColor(platform::Color::white());
    setupTitleColor(UIColorMy::colorFormHexRGB("666666"), UIColorMy::colorFormHexRGB("ff5252"));
    std::vector<std::shared_ptr<ui::ViewController>> screens = {
        foundation::makeScreen(foundation::kHomeScreen),
        foundation::makeScreen(foundation::kStatisticsScreen),
        makeBusinessOverviewScreen(),
        foundation::makeScreen(foundation::kManageScreen),
    };
    setupSubViesWithTitleArray({"首页", "统计", "经营概况", "管理"}, screens,
                               {"Home", "统计2", "money", "Folders"},
                               {"Home_pre", "统计", "money_pre", "Folders_pre"});
    // Selects tab 0 explicitly, as the first button's own selection already did through the
    // delegate.
    setSelectedIndex(0);
}

void ShopTabBarController::tabTapped(int index) {
    // A tab's child is normally a navigation controller, and its top screen is the one refreshed;
    // otherwise the child itself is used.
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(selectedViewController());
    auto top = navigation ? navigation->topViewController() : selectedViewController();
    if (!top) return;
    // Taps on tabs 1 and 3 do nothing here.
    if (index == 0) {
        if (auto home = std::dynamic_pointer_cast<foundation::HomeDataLoading>(top)) home->loadData();
    } else if (index == 2) {
        updateBusinessOverview(top);
    }
}

std::shared_ptr<ui::ViewController> ShopTabBarController::makeBusinessOverviewScreen() {
    auto screen = ui::make<CompanyStateViewController>();
    screen->setSubTitleStr("经营状况");
    // The screen is marked as a tab root, and setIshiden(true) hides its bar line.
    screen->setIsBase(true);
    screen->setIshiden(true);
    // No shop id here: the page's own rules add the current merchant's at every load.
    screen->setRequestURLstr(foundation::config().h5Host() + foundation::kBusinessOverviewPath);
    return screen;
}

void ShopTabBarController::updateBusinessOverview(const std::shared_ptr<ui::ViewController>& top) {
    // Nothing happens when the top screen is not the overview, for example after another screen
    // has been pushed within that tab.
    if (auto overview = std::dynamic_pointer_cast<CompanyStateViewController>(top)) overview->upDateData();
}
