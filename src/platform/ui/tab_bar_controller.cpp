/*
 * Keeps the tabs' child controllers and the tab bar in step: each child added through appendTab
 * gets a bar item at the same index, and the bar's selection is set from selected_. loadView
 * builds a screen-sized root holding a content view that fills it, with the bar along the bottom.
 * Selection changes go through showSelected. It refreshes the bar's visibility, then either drops
 * the old tab's view quietly when off screen, or runs the will/did appearance calls and places the
 * new tab's view.
 */
#include "platform/ui/tab_bar_controller.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/view.h"

namespace platform::ui {

TabBarController::TabBarController() = default;
TabBarController::~TabBarController() = default;

void TabBarController::init() {
    ViewController::init();
    loadViewIfNeeded();  // kept as the toolkit does it: subclasses find their view loaded after init()
}

void TabBarController::loadView() {
    Rect bounds = Screen::main().bounds();
    auto view = make<View>(bounds);
    // content_ fills the root and resizes with it. Tab views go in here, so the bar, added after
    // it, stays on top.
    content_ = make<View>(Rect({0, 0}, bounds.size));
    content_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    view->addSubview(content_);
    tabBar_ = make<TabBar>(Rect(0, bounds.height() - TabBar::kHeight, bounds.width(), TabBar::kHeight));
    // The bar keeps only a weak link back, so it does not keep its controller alive.
    tabBar_->setOwner(sharedAs<TabBarController>());
    view->addSubview(tabBar_);
    setView(view);
}

std::shared_ptr<TabBar> TabBarController::tabBar() {
    loadViewIfNeeded();
    return tabBar_;
}

bool TabBarController::isTabBarShown() const { return tabBar_ && !tabBar_->isHidden(); }

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    if (selected_ < 0 || selected_ >= static_cast<int>(children().size())) return nullptr;
    return children()[static_cast<std::size_t>(selected_)];
}

void TabBarController::addChild(std::shared_ptr<ViewController> child) {
    mainThreadOnly("TabBarController::addChild");
    if (!checkJoinable(child, "addChild")) return;
    appendTab(child);
    // Only the first tab is selected automatically. Later additions keep the current selection.
    if (selected_ < 0) {
        selected_ = 0;
        tabBar_->setSelectedIndex(0);
        showSelected(nullptr, false);
    }
}

void TabBarController::appendTab(const std::shared_ptr<ViewController>& child) {
    loadViewIfNeeded();
    attachChild(child, children().size());
    tabBar_->appendItem(child->tabBarItem());
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
    mainThreadOnly("TabBarController::setViewControllers");
    // The whole list is checked before anything changes. A duplicate aborts with the old tabs
    // intact; for example, [a, b, a] fails at index 2. A child that checkJoinable rejects also
    // aborts.
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        auto& c = controllers[i];
        if (std::find(controllers.begin(), controllers.begin() + static_cast<std::ptrdiff_t>(i), c) !=
            controllers.begin() + static_cast<std::ptrdiff_t>(i)) {
            reportMisuse("setViewControllers: " + (c ? c->className() : std::string("null")) + " appears twice");
            return;
        }
        if (!checkJoinable(c, "setViewControllers", this)) return;
    }
    loadViewIfNeeded();
    auto old = selectedViewController();
    for (auto& c : children()) {
        // Only children missing from the new list lose their parent link. Children that are kept
        // are re-added below.
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) c->clearParentLink();
    }
    while (!tabBar_->items().empty()) tabBar_->removeItem(tabBar_->items().size() - 1);
    mutableChildren().clear();
    for (auto& c : controllers) appendTab(c);

    auto it = std::find(controllers.begin(), controllers.end(), old);
    // The controller shown before keeps its selection at its new index. Otherwise the first tab is
    // chosen, or -1 for an empty list. For example, old [a, b] with b selected and new [c, b, d]
    // gives 1.
    selected_ = controllers.empty() ? -1 : it != controllers.end() ? static_cast<int>(it - controllers.begin()) : 0;
    tabBar_->setSelectedIndex(selected_);
    // A view switch runs only when the shown controller changed. Otherwise only the bar's
    // visibility is refreshed for the new stacks.
    if (selectedViewController() != old) {
        showSelected(old, false);
    } else {
        updateTabBarVisibility();
    }
}

void TabBarController::setSelectedIndex(int index) {
    mainThreadOnly("TabBarController::setSelectedIndex");
    if (index < 0 || index >= static_cast<int>(children().size())) {
        logLine("tab switch to " + std::to_string(index) + " ignored: there are " +
                std::to_string(children().size()) + " tabs");
        return;
    }
    if (index == selected_) return;
    auto old = selectedViewController();
    selected_ = index;
    tabBar_->setSelectedIndex(index);
    showSelected(old, false);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
    auto it = std::find(children().begin(), children().end(), controller);
    if (it == children().end()) {
        reportMisuse("setSelectedViewController: " + (controller ? controller->className() : std::string("null")) +
                     " is not a tab of " + className());
        return;
    }
    setSelectedIndex(static_cast<int>(it - children().begin()));
}

void TabBarController::showSelected(const std::shared_ptr<ViewController>& old, bool /*placeOnly*/) {
    auto self = sharedAs<TabBarController>();
    auto now = selectedViewController();
    // Visibility is updated first, because placeChildView sizes the tab view through
    // contentFrameFor, which checks whether the bar is shown.
    updateTabBarVisibility();
    if (!isOnScreen()) {
        // Off screen: swap the views quietly; the appearance calls come with the next appearance.
        if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview() == content_) {
            old->viewIfLoaded()->removeFromSuperview();
        }
        return;
    }
    if (now) now->loadViewsForAppearance();
    if (old) old->beginAppearanceTransition(false, false);
    if (now) {
        now->beginAppearanceTransition(true, false);
        // The view is placed between will-appear and the old tab's did-disappear, which gives the
        // switch order stated for tab switches.
        placeChildView(*now);
    }
    if (old) old->endAppearanceTransition();
    // Only once this controller itself has appeared; otherwise its own did-appear carries the tab's.
    if (now && appearanceState() == AppearanceState::Appeared) now->endAppearanceTransition();
}

void TabBarController::removeChildController(const std::shared_ptr<ViewController>& child) {
    auto it = std::find(children().begin(), children().end(), child);
    if (it == children().end()) return;
    auto index = static_cast<int>(it - children().begin());
    auto old = selectedViewController();
    tabBar_->removeItem(static_cast<std::size_t>(index));
    detachChild(*child, true);
    if (child->viewIfLoaded() && child->viewIfLoaded()->superview() == content_) {
        child->viewIfLoaded()->removeFromSuperview();
    }
    if (children().empty()) {
        selected_ = -1;
    } else if (index < selected_ || selected_ >= static_cast<int>(children().size())) {
        selected_ = std::max(0, selected_ - 1);
    }
    tabBar_->setSelectedIndex(selected_);
    if (old == child) {
        // The shown tab left: it disappears, the new selection appears.
        if (isOnScreen() && child->isOnScreen()) {
            child->beginAppearanceTransition(false, false);
            child->endAppearanceTransition();
        }
        showSelected(nullptr, false);
    } else {
        updateTabBarVisibility();
    }
}

std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const {
    // Only the selected tab takes part in this controller's appearance calls.
    auto selected = selectedViewController();
    if (!selected) return {};
    return {selected};
}

void TabBarController::placeChildView(ViewController& child) {
    if (!content_) return;
    auto view = child.view();
    view->setFrame(contentFrameFor(child));
    view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    if (view->superview() != content_) content_->addSubview(view);
    auto subviews = content_->subviews();
    // A copy of the subview list is walked, so removals do not disturb the loop. Subviews with no
    // view controller are left in place.
    for (auto& v : subviews) {
        if (v != view && v->viewController()) v->removeFromSuperview();
    }
}

Rect TabBarController::contentFrameFor(const ViewController& controller) {
    loadViewIfNeeded();
    Rect b = content_->bounds();
    double height = b.height();
    // A tab whose extended layout leaves out the bottom edge stops above a shown bar. For example,
    // a content view 480 high with the 49-high bar gives 431.
    if (!(controller.edgesForExtendedLayout() & RectEdge::Bottom) && isTabBarShown()) {
        height -= tabBar_->frame().height();
    }
    return {0, 0, b.width(), std::max(0.0, height)};
}

void TabBarController::updateTabBarVisibility() {
    if (!tabBar_) return;
    bool hide = false;
    // Only a navigation controller as the selected tab can hide the bar. Its root at index 0 is
    // skipped, so the bar returns once the stack is back at its root.
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController())) {
        auto& stack = nav->viewControllers();
        for (std::size_t i = 1; i < stack.size(); ++i) {
            if (stack[i]->hidesBottomBarWhenPushed()) hide = true;
        }
    }
    if (tabBar_->isHidden() != hide) tabBar_->setHidden(hide);
}

}  // namespace platform::ui
