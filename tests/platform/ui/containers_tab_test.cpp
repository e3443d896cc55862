// Tab controllers: set-up order of subclasses, tab switches, the system tab buttons, the tab bar
// hiding under pushed screens, badge observation; and the window's root replacement.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "containers_fixture.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/control.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"

namespace uitest {
namespace {

using Strings = std::vector<std::string>;

// Sets its tabs up after the base initialisation, as app shells do, relying on what viewDidLoad made.
class Shell : public ui::TabBarController {
public:
    // Tests a tab bar controller subclass and the window's root replacement. Shell's init calls
    // the base init, which already runs viewDidLoad, so its drawn bar exists before init adds a
    // Home stack and a Stats stack. Each addChild gives the bar one system button and one item.
    // TabTest helpers remove or count the Control subviews of a bar, as app code that strips the
    // system buttons does, and a test checks those buttons stay gone across pushes and layout.
    // Other tests cover selection order, hiding the tab bar while a pushed screen asks for it,
    // badge observers tied to an owner's lifetime, and the lifecycle that a root replacement runs.
    explicit Shell(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void init() override {
        TabBarController::init();
        journal_->add("init: drawn bar " + std::string(drawnBar ? "exists" : "missing"));
        for (const char* name : {"Home", "Stats"}) {
            auto root = ui::make<JournalScreen>(name, journal_);
            root->tabBarItem()->setTitle(name);
            addChild(ui::make<ui::NavigationController>(root));
        }
    }
    void viewDidLoad() override {
        TabBarController::viewDidLoad();
        journal_->add("viewDidLoad: tab bar " + std::string(tabBar() ? "exists" : "missing"));
        // Sized to the bar's bounds. Once the system buttons are removed, this is the bar's only
        // subview.
        drawnBar = ui::make<ui::View>(tabBar()->bounds());
        tabBar()->addSubview(drawnBar);
    }
    std::shared_ptr<JournalScreen> root(std::size_t tab) const {
        // The static casts rely on init having made every tab a NavigationController with a
        // JournalScreen root.
        auto nav = std::static_pointer_cast<ui::NavigationController>(viewControllers().at(tab));
        return std::static_pointer_cast<JournalScreen>(nav->viewControllers().front());
    }
    std::shared_ptr<ui::View> drawnBar;

private:
    std::shared_ptr<Journal> journal_;
};

class TabTest : public ContainersTest {
protected:
    // Like the app's base screens: the system's own tab buttons go whenever a screen appears.
    static void removeSystemTabButtons(ui::TabBar& bar) {
        // Iterates over a copy, so removing views does not disturb the loop.
        auto subviews = bar.subviews();
        for (auto& v : subviews) {
            if (std::dynamic_pointer_cast<ui::Control>(v)) v->removeFromSuperview();
        }
    }
    static int controlCount(const ui::TabBar& bar) {
        int count = 0;
        for (auto& v : bar.subviews()) count += std::dynamic_pointer_cast<ui::Control>(v) ? 1 : 0;
        return count;
    }
};

TEST_F(TabTest, SubclassViewDidLoadRunsInsideInitBeforeItsOwnSetUp) {
    auto shell = ui::make<Shell>(journal);
    // The viewDidLoad entry comes first because the base init triggers it before Shell's own
    // set-up.
    EXPECT_EQ(journal->take(), (Strings{"viewDidLoad: tab bar exists", "init: drawn bar exists"}));
    EXPECT_EQ(shell->viewControllers().size(), 2u);
    EXPECT_EQ(shell->selectedIndex(), 0) << "the first tab is selected";
    auto bar = shell->tabBar();
    // The bar fills the bottom 49 pt, so its y is 667 − 49 = 618.
    EXPECT_EQ(bar->frame(), Rect(0, 667 - 49, 375, 49));
    EXPECT_EQ(controlCount(*bar), 2) << "one system button per tab";
    EXPECT_EQ(bar->items().at(1)->title(), "Stats");
    EXPECT_FALSE(shell->root(0)->isViewLoaded()) << "tabs load when they first show";
}

TEST_F(TabTest, TabSwitchOrderAndSystemButtonTaps) {
    auto shell = ui::make<Shell>(journal);
    journal->take();
    window->setRootViewController(shell);
    // Installing the root loads and shows only the selected tab's root.
    EXPECT_EQ(journal->take(), (Strings{"Home:didLoad", "Home:willAppear"}));
    pump();
    EXPECT_EQ(journal->take(), (Strings{"Home:didAppear"}));

    shell->setSelectedIndex(1);
    // A tab switch runs the whole cycle inside the call, with no pump needed.
    EXPECT_EQ(journal->take(),
              (Strings{"Stats:didLoad", "Home:willDisappear", "Stats:willAppear", "Home:didDisappear", "Stats:didAppear"}));
    EXPECT_EQ(shell->selectedViewController(), shell->viewControllers()[1]);
    shell->setSelectedIndex(1);
    EXPECT_TRUE(journal->take().empty()) << "the selected tab again: nothing";
    // Index 7 is out of range and is ignored, so selection stays at 1.
    shell->setSelectedIndex(7);
    EXPECT_TRUE(journal->take().empty());
    EXPECT_EQ(shell->selectedIndex(), 1);

    auto button = shell->tabBar()->systemButton(0);
    ASSERT_TRUE(button);
    button->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(shell->selectedIndex(), 0);
    EXPECT_TRUE(button->isSelected());
    EXPECT_FALSE(shell->tabBar()->systemButton(1)->isSelected());
    // Home is already loaded, so the tap gives four entries: Stats willDisappear, Home willAppear,
    // Stats didDisappear, Home didAppear.
    EXPECT_EQ(journal->take().size(), 4u);
}

TEST_F(TabTest, RemovedSystemTabButtonsStayRemoved) {
    auto shell = ui::make<Shell>(journal);
    showRoot(shell);
    removeSystemTabButtons(*shell->tabBar());
    EXPECT_EQ(controlCount(*shell->tabBar()), 0);
    EXPECT_TRUE(shell->tabBar()->systemButtons().empty()) << "let go by the bar, the buttons are gone";

    shell->setSelectedIndex(1);
    auto pushed = screen("Pushed");
    auto nav = std::static_pointer_cast<ui::NavigationController>(shell->selectedViewController());
    nav->pushViewController(pushed, true);
    pump();
    nav->popViewController(true);
    pump();
    // Forcing a layout does not bring the removed buttons back.
    shell->tabBar()->setNeedsLayout();
    shell->tabBar()->layoutIfNeeded();
    EXPECT_EQ(controlCount(*shell->tabBar()), 0);
    EXPECT_EQ(shell->tabBar()->subviews().size(), 1u) << "only the app's drawn bar";

    shell->addChild(ui::make<ui::NavigationController>(screen("More")));
    // A new tab adds one button, for itself only.
    EXPECT_EQ(controlCount(*shell->tabBar()), 1) << "a new tab brings its own button only";
    EXPECT_EQ(shell->tabBar()->items().size(), 3u);
}

TEST_F(TabTest, HidesBottomBarPushHidesTheTabBarAndThePopShowsIt) {
    auto shell = ui::make<Shell>(journal);
    showRoot(shell);
    auto home = shell->root(0);
    home->setEdgesForExtendedLayout(ui::RectEdge::None);
    auto nav = std::static_pointer_cast<ui::NavigationController>(shell->selectedViewController());
    EXPECT_TRUE(shell->isTabBarShown());

    auto pushed = screen("Pushed");
    pushed->setHidesBottomBarWhenPushed(true);
    pushed->setEdgesForExtendedLayout(ui::RectEdge::None);
    nav->pushViewController(pushed, true);
    // The tab bar hides as soon as the push is called, before pump.
    EXPECT_FALSE(shell->isTabBarShown());
    pump();
    // With the tab bar hidden the view reaches the screen's bottom: 667 − 64 = 603.
    EXPECT_EQ(pushed->frameAtDidAppear, Rect(0, 64, 375, 603)) << "no tab bar to keep clear of";

    auto deeper = screen("Deeper");  // does not hide it itself, but a screen below it does
    nav->pushViewController(deeper, true);
    pump();
    // It stays hidden because a screen lower in the stack asked for it.
    EXPECT_FALSE(shell->isTabBarShown());

    nav->popToRootViewController(true);
    EXPECT_TRUE(shell->isTabBarShown());
    pump();
    // 667 − 64 − 49 = 554, keeping clear of both the top bars and the tab bar.
    EXPECT_EQ(home->frameAtDidAppear, Rect(0, 64, 375, 554)) << "above the shown tab bar";

    shell->setSelectedIndex(1);
    nav->pushViewController(screen("Behind"), false);
    // nav still refers to the first tab's stack while tab 1 is selected, so this flag does not
    // affect visibility.
    nav->viewControllers().back()->setHidesBottomBarWhenPushed(true);
    shell->updateTabBarVisibility();
    EXPECT_TRUE(shell->isTabBarShown()) << "only the selected stack counts";
}

TEST_F(TabTest, BadgeObserversFireUntilTheirOwnerGoes) {
    auto shell = ui::make<Shell>(journal);
    auto item = shell->viewControllers()[0]->tabBarItem();
    std::vector<std::string> seen;
    auto owner = std::make_shared<int>(0);
    // The observer is tied to owner's lifetime and fires on every set, including a cleared value,
    // which it records as "(none)".
    item->observeBadgeValue([&](ui::TabItem& i) { seen.push_back(i.badgeValue().value_or("(none)")); }, owner);
    item->setBadgeValue("5");
    item->setBadgeValue(std::nullopt);
    item->setBadgeValue("5");
    EXPECT_EQ(seen, (Strings{"5", "(none)", "5"}));
    // Once the owner is gone, later changes are no longer reported.
    owner.reset();
    item->setBadgeValue("9");
    EXPECT_EQ(seen.size(), 3u);
    // The bar holds the controller's own item object, so it shows the new value directly.
    EXPECT_EQ(shell->tabBar()->items()[0]->badgeValue(), "9") << "the bar shows the controller's own item";
}

TEST_F(TabTest, WindowRootReplacementRunsTheLifecycle) {
    auto first = screen("First");
    window->setRootViewController(first);
    EXPECT_EQ(journal->take(), (Strings{"First:didLoad", "First:willAppear"}));
    pump();
    EXPECT_EQ(journal->take(), (Strings{"First:didAppear"}));
    EXPECT_EQ(first->view()->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(first->view()->superview(), window);
    // Touches go from the view to its controller and then to the window.
    EXPECT_EQ(first->nextResponder(), window) << "a root's controller hands touches to the window";
    EXPECT_EQ(first->view()->nextResponder(), first);

    std::weak_ptr<ui::ViewController> weakFirst = first;
    auto second = screen("Second");
    window->setRootViewController(second);
    // After this only the window's replacement transition holds First, and it is freed once pump
    // ends that transition.
    first.reset();
    // Second loads before First is told it will disappear.
    EXPECT_EQ(journal->take(), (Strings{"Second:didLoad", "First:willDisappear", "Second:willAppear"}));
    pump();
    EXPECT_EQ(journal->take(), (Strings{"First:didDisappear", "Second:didAppear"}));
    EXPECT_TRUE(weakFirst.expired());
    EXPECT_EQ(window->subviews().front(), second->view());
}

}  // namespace
}  // namespace uitest
