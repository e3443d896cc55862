/*
 * Runs a stack of child screens over a shared content view, with a navigation bar whose items
 * mirror the stack. Push, pop, pop-to and set-stack check their input, change the children, then
 * call transition(). transition() syncs the bar and tab bar, runs the begin-appearance calls and
 * places the incoming view. It then either hands a TransitionContext to the delegate's animator or
 * schedules the shared finish closure on end_. While an animator's context is live, stack calls
 * wait in queued_ and replay in order once it completes. Otherwise each call first forces a
 * pending default end to finish.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/ui/diagnostics.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"

namespace platform::ui {

namespace {
// Matches by address, so it can test a raw pointer such as this or a bare controller against a
// list of shared pointers.
bool contains(const std::vector<std::shared_ptr<ViewController>>& list, const ViewController* controller) {
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.get() == controller; });
}
}  // namespace

// ---- TransitionContext -----------------------------------------------------------------------------

TransitionContext::TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                                     std::shared_ptr<ViewController> to, NavigationOperation operation, bool animated,
                                     Rect finalFrame, std::function<void()> onComplete)
    : container_(std::move(container)),
      from_(std::move(from)),
      to_(std::move(to)),
      operation_(operation),
      animated_(animated),
      finalFrame_(finalFrame),
      initialFrame_(from_ && from_->viewIfLoaded() ? from_->viewIfLoaded()->frame() : Rect{}),
      onComplete_(std::move(onComplete)) {}

// Never loads a view: null when there is no from controller or its view was never loaded.
std::shared_ptr<View> TransitionContext::fromView() const { return from_ ? from_->viewIfLoaded() : nullptr; }

std::shared_ptr<View> TransitionContext::toView() const { return to_ ? to_->viewIfLoaded() : nullptr; }

// Only the incoming controller gets a real frame; the outgoing one and any other get an empty
// Rect. initialFrameFor mirrors this for the outgoing side, using the frame captured at
// construction.
Rect TransitionContext::finalFrameFor(const ViewController& controller) const {
    return &controller == to_.get() ? finalFrame_ : Rect{};
}

Rect TransitionContext::initialFrameFor(const ViewController& controller) const {
    return &controller == from_.get() ? initialFrame_ : Rect{};
}

// completed_ is set before the callback, so a call made from inside the callback returns at once.
// The callback can reset the controller's customContext_, possibly its last owner, so self keeps
// this object alive until the callback returns. Nulling after the move leaves onComplete_
// certainly empty.
void TransitionContext::completeTransition() {
    mainThreadOnly("TransitionContext::completeTransition");
    if (completed_) return;
    completed_ = true;
    auto self = shared_from_this();  // the controller lets go of this context while it finishes
    auto finish = std::move(onComplete_);
    onComplete_ = nullptr;
    if (finish) finish();
}

// ---- NavigationController --------------------------------------------------------------------------

NavigationController::NavigationController() = default;

// The root is only stored here; it is pushed in init(), once the bar exists, because push syncs
// the bar.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) : initialRoot_(std::move(root)) {}

NavigationController::~NavigationController() = default;

// The bar is created and given its owner before the root push, since transition() calls syncBar()
// on bar_.
void NavigationController::init() {
    ViewController::init();
    bar_ = make<NavigationBar>();
    bar_->setFrame({0, NavigationBar::kTop, Screen::main().bounds().width(), NavigationBar::kHeight});
    bar_->setOwner(sharedAs<NavigationController>());
    if (initialRoot_) {
        auto root = std::move(initialRoot_);
        initialRoot_.reset();
        pushViewController(std::move(root), false);  // virtual: subclasses see their root pushed too
    }
}

// The bar keeps its x, y and height and only takes the screen width, so a bar the app moved stays
// moved. It is added after content_, which fills the view and resizes with it.
void NavigationController::loadView() {
    Rect bounds = Screen::main().bounds();
    auto view = make<View>(bounds);
    content_ = make<View>(Rect({0, 0}, bounds.size));
    content_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    view->addSubview(content_);
    Rect barFrame = bar_->frame();
    bar_->setFrame({barFrame.x(), barFrame.y(), bounds.width(), barFrame.height()});
    view->addSubview(bar_);
    setView(view);
}

// Loads the view first, so content_ is non-null on return.
std::shared_ptr<View> NavigationController::contentView() {
    loadViewIfNeeded();
    return content_;
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() { return bar_; }

// Unless this controller was given its own tab item, it shows the root screen's item.
TabItemPtr NavigationController::tabBarItem() {
    if (!hasOwnTabBarItem() && !children().empty()) return children().front()->tabBarItem();
    return ViewController::tabBarItem();
}

bool NavigationController::canSwipeBack() const {
    auto top = topViewController();
    // Needs at least two screens, so there is always one to pop to.
    return viewControllers().size() >= 2 && top && top->allowsBackSwipe();
}

std::shared_ptr<ViewController> NavigationController::swipeBack() {
    if (!canSwipeBack()) return nullptr;
    return popViewController(true);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return children().empty() ? nullptr : children().back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

// True for either kind of transition: a default end still scheduled, or an animator's context not
// yet completed.
bool NavigationController::isTransitioning() const { return end_.pending() || customContext_ != nullptr; }

// ---- Stack operations ------------------------------------------------------------------------------

bool NavigationController::deferWhileAnimating(std::function<void()> operation) {
    // Only animator transitions defer; a default one is ended on the spot by the caller's
    // end_.finishNow(). True means the call was queued and the caller must return.
    if (!customContext_) return false;
    queued_.push_back(std::move(operation));
    return true;
}

// Each entry is removed before it runs, so a replayed call that queues more work is safe. The loop
// stops when a replayed call starts another animator transition; the rest wait for that one's
// finish, which calls runQueued again.
void NavigationController::runQueued() {
    while (!queued_.empty() && !customContext_) {
        auto next = std::move(queued_.front());
        queued_.pop_front();
        next();
    }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
    mainThreadOnly("NavigationController::pushViewController");
    if (deferWhileAnimating([this, controller, animated] { pushViewController(controller, animated); })) return;
    // Ends any scheduled default transition, so the stack and views are settled before this
    // change.
    end_.finishNow();
    if (!controller) {
        reportMisuse("push: no controller given");
        return;
    }
    if (contains(children(), controller.get())) {
        reportMisuse("push: " + controller->className() + " is already in this navigation stack");
        return;
    }
    if (std::dynamic_pointer_cast<NavigationController>(controller)) {
        reportMisuse("push: a navigation controller cannot be pushed");
        return;
    }
    if (!checkJoinable(controller, "push")) return;
    auto from = topViewController();
    // from was read first, so it is the previous top (null for the first push); the new controller
    // goes on the end as the new top.
    attachChild(controller, children().size());
    transition(NavigationOperation::Push, from, controller, {}, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    mainThreadOnly("NavigationController::popViewController");
    if (deferWhileAnimating([this, animated] { popViewController(animated); })) return nullptr;
    end_.finishNow();
    // Also refuses an empty stack.
    if (children().size() <= 1) {
        reportMisuse("pop: the root of " + className() + " cannot be popped");
        return nullptr;
    }
    auto from = topViewController();
    // Because the link is kept, the finish closure clears it later, unless the controller was
    // pushed again in the meantime.
    detachChild(*from, false);  // the parent link stays until the transition ends
    // After the detach, topViewController() is already the screen below.
    transition(NavigationOperation::Pop, from, topViewController(), {from}, animated);
    return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    mainThreadOnly("NavigationController::popToViewController");
    if (deferWhileAnimating([this, controller, animated] { popToViewController(controller, animated); })) return {};
    end_.finishNow();
    auto& stack = children();
    auto it = std::find(stack.begin(), stack.end(), controller);
    // A null controller or one not in this stack is refused without any change.
    if (!controller || it == stack.end()) {
        reportMisuse("popTo: " + (controller ? controller->className() : std::string("null")) +
                     " is not in the navigation stack");
        return {};
    }
    // Everything above the target. For stack [A,B,C,D] and target B: popped is [C,D], from is D,
    // to is B.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
    // Popping to the current top does nothing and reports no misuse.
    if (popped.empty()) return {};
    auto from = topViewController();
    for (auto& c : popped) detachChild(*c, false);
    transition(NavigationOperation::Pop, from, controller, popped, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (children().empty()) return {};
    return popToViewController(children().front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    mainThreadOnly("NavigationController::setViewControllers");
    if (deferWhileAnimating([this, controllers, animated] { setViewControllers(controllers, animated); })) return;
    end_.finishNow();
    // Every entry is checked before anything changes, so a refusal leaves the old stack in place.
    // Duplicates are found by searching the entries before index i.
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        auto& c = controllers[i];
        if (!c) {
            reportMisuse("setViewControllers: a null controller in the stack");
            return;
        }
        if (std::find(controllers.begin(), controllers.begin() + static_cast<std::ptrdiff_t>(i), c) !=
            controllers.begin() + static_cast<std::ptrdiff_t>(i)) {
            reportMisuse("setViewControllers: " + c->className() + " appears twice");
            return;
        }
        if (std::dynamic_pointer_cast<NavigationController>(c)) {
            reportMisuse("setViewControllers: a navigation controller cannot be in a navigation stack");
            return;
        }
        if (!checkJoinable(c, "setViewControllers", this)) return;
    }
    // Copied before children are cleared, to find the leavers and to choose the operation.
    auto old = children();
    auto oldTop = topViewController();
    std::vector<std::shared_ptr<ViewController>> leaving;
    for (auto& c : old) {
        if (!contains(controllers, c.get())) leaving.push_back(c);
    }
    mutableChildren().clear();
    for (auto& c : controllers) attachChild(c, children().size());
    auto newTop = topViewController();
    // Same top, so nothing visible moves. For [A,B,C] to [A,C], B leaves: its link and view go at
    // once, with no appearance calls.
    if (oldTop == newTop) {
        for (auto& c : leaving) {
            if (c->parent().get() == this) c->clearParentLink();
            if (c->viewIfLoaded() && content_ && c->viewIfLoaded()->superview() == content_) {
                c->viewIfLoaded()->removeFromSuperview();
            }
        }
        syncBar();
        updateTabBar();
        return;
    }
    // A new top that was already in the stack counts as a pop, otherwise as a push. [A,B,C] to
    // [A,B] pops to B; [A] to [A,X] pushes X. An empty new stack gives a Push with a null to.
    auto op = newTop && contains(old, newTop.get()) ? NavigationOperation::Pop : NavigationOperation::Push;
    transition(op, oldTop, newTop, leaving, animated);
}

// Adding a child is an unanimated push, so it gets the push checks.
void NavigationController::addChild(std::shared_ptr<ViewController> child) { pushViewController(std::move(child), false); }

// Removing the top screen leaves a top that was already in the stack, so setViewControllers runs
// an unanimated pop.
void NavigationController::removeChildController(const std::shared_ptr<ViewController>& child) {
    auto stack = children();
    stack.erase(std::remove(stack.begin(), stack.end(), child), stack.end());
    setViewControllers(std::move(stack), false);
}

// ---- Transitions -----------------------------------------------------------------------------------

void NavigationController::transition(NavigationOperation operation, std::shared_ptr<ViewController> from,
                                      std::shared_ptr<ViewController> to,
                                      std::vector<std::shared_ptr<ViewController>> leaving, bool animated) {
    // Only a weak reference goes into the finish closure, so a pending transition does not keep
    // the controller alive.
    auto self = sharedAs<NavigationController>();
    // Bar items and tab bar follow the new stack even when nothing is on screen.
    syncBar();
    updateTabBar();

    if (!isOnScreen() || !content_) {
        // Nothing shows: the top's view is placed at the next appearance; leavers go now.
        if (from && from != to && from->viewIfLoaded() && content_ &&
            from->viewIfLoaded()->superview() == content_) {
            from->viewIfLoaded()->removeFromSuperview();
        }
        for (auto& c : leaving) {
            if (c->parent().get() == this) c->clearParentLink();
        }
        return;
    }

    // Order: the outgoing will-disappear, then the incoming will-appear, then placement, then the
    // delegate's willShow.
    if (to) to->loadViewsForAppearance();
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) {
        to->beginAppearanceTransition(true, animated);
        placeChildView(*to);
        // On a pop the incoming view goes behind, so the outgoing one stays on top until finish
        // removes it.
        if (operation == NavigationOperation::Pop) content_->sendSubviewToBack(to->viewIfLoaded());
    }
    auto delegate = delegate_.lock();
    if (delegate && to) delegate->willShow(*this, *to, animated);
    std::shared_ptr<TransitionAnimator> animator;
    if (delegate && from && to && operation != NavigationOperation::None) {
        animator = delegate->animatorFor(*this, operation, *from, *to);
    }

    std::weak_ptr<NavigationController> weakSelf = self;
    // Runs even if the controller is gone, so both end-appearance calls still happen; without nav,
    // no view is removed and no link is cleared.
    auto finish = [weakSelf, from, to, leaving, animated] {
        auto nav = weakSelf.lock();
        if (to && to->viewIfLoaded()) to->viewIfLoaded()->layoutIfNeeded();
        auto removeView = [&](const std::shared_ptr<ViewController>& c) {
            // The incoming view is never removed. Only views still in content_ are removed, so a
            // view an animator moved elsewhere stays where it is.
            if (!c || c == to || !c->viewIfLoaded()) return;
            if (nav && c->viewIfLoaded()->superview() == nav->content_) c->viewIfLoaded()->removeFromSuperview();
        };
        removeView(from);
        for (auto& c : leaving) removeView(c);
        if (from) from->endAppearanceTransition();
        if (to) to->endAppearanceTransition();
        if (!nav) return;
        for (auto& c : leaving) {
            // Clears the link only if nav is still the parent and the controller has not been
            // added back.
            if (c->parent() == nav && !contains(nav->children(), c.get())) c->clearParentLink();
        }
        // Cleared before didShow and runQueued, so isTransitioning() is false and replayed calls
        // are not queued again.
        nav->customContext_.reset();
        nav->customAnimator_.reset();
        if (auto d = nav->delegate_.lock(); d && to) d->didShow(*nav, *to, animated);
        nav->runQueued();
    };

    if (animator && to) {
        // The final frame is the one placeChildView just gave the incoming view; view() there
        // loaded it, so viewIfLoaded() is non-null.
        customContext_ = std::make_shared<TransitionContext>(content_, from, to, operation, animated,
                                                             to->viewIfLoaded()->frame(), std::move(finish));
        customAnimator_ = animator;
        auto context = customContext_;
        animator->animateTransition(context);
    } else {
        // The default path ends when end_ fires or when a later call or finishPendingTransitions
        // forces it.
        end_.schedule(std::move(finish));
    }
}

// Base pending work first, then this controller's default end; a live animator context is left to
// its animator.
void NavigationController::finishPendingTransitions() {
    ViewController::finishPendingTransitions();
    end_.finishNow();
}

// Only the top screen is forwarded appearance calls.
std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    auto top = topViewController();
    if (!top) return {};
    return {top};
}

void NavigationController::placeChildView(ViewController& child) {
    if (!content_) return;
    // Bar visibility is set from the top screen first, so contentFrameFor below sees the matching
    // barHidden_.
    if (&child == topViewController().get()) setNavigationBarHidden(child.prefersNavigationBarHidden(), false);
    auto view = child.view();
    view->setFrame(contentFrameFor(child));
    view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    if (view->superview() != content_) content_->addSubview(view);
    // During a transition the outgoing view must stay until finish. Only views owned by a
    // controller are removed; app views stay.
    if (!isTransitioning()) {
        // Placed by an appearance: views of screens no longer on top leave.
        auto subviews = content_->subviews();
        for (auto& v : subviews) {
            if (v != view && v->viewController()) v->removeFromSuperview();
        }
    }
}

// With the bar at (0,20,W,44), top is 64. With content height 480 and a 49-high tab bar shown,
// bottom is 431, giving (0,64,W,367). max clamps a negative height to 0.
Rect NavigationController::contentFrameFor(const ViewController& controller) {
    loadViewIfNeeded();
    Rect b = content_->bounds();
    double top = 0;
    double bottom = b.height();
    if (!(controller.edgesForExtendedLayout() & RectEdge::Top) && !barHidden_) top = bar_->frame().maxY();
    if (!(controller.edgesForExtendedLayout() & RectEdge::Bottom)) {
        if (auto tab = tabBarController(); tab && tab->isTabBarShown()) bottom -= tab->tabBar()->frame().height();
    }
    return {0, top, b.width(), std::max(0.0, bottom - top)};
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    mainThreadOnly("NavigationController::setNavigationBarHidden");
    // Returns early only when both the flag and the bar view already agree, so a bar hidden
    // directly on the view is brought back in line. animated is ignored.
    if (barHidden_ == hidden && bar_->isHidden() == hidden) return;
    barHidden_ = hidden;
    bar_->setHidden(hidden);
    // The top screen's frame follows when it lays out below the bar.
    auto top = topViewController();
    // Only a top view that sits in content_ is resized.
    if (top && top->viewIfLoaded() && content_ && top->viewIfLoaded()->superview() == content_) {
        top->viewIfLoaded()->setFrame(contentFrameFor(*top));
    }
}

void NavigationController::syncBar() {
    std::vector<NavigationItemPtr> items;
    // One item per child, bottom to top, as setItems expects.
    for (auto& c : children()) items.push_back(c->navigationItem());
    bar_->setItems(std::move(items));
}

void NavigationController::updateTabBar() {
    // Does nothing outside a tab bar controller.
    if (auto tab = tabBarController()) tab->updateTabBarVisibility();
}

}  // namespace platform::ui
