/*
 * Runs the lifecycle of a screen controller: lazy view loading, an appearance state machine passed
 * down to the children whose views lie in this view, parent/child bookkeeping, and full-screen
 * modal presentation and dismissal. Presentation and dismissal always act on the outermost
 * container. They send the will-calls at once and defer the rest (view removal, did-calls,
 * completion) through TransitionEnd to the next run-loop turn. Every new transition first runs any
 * pending end with finishNow, so one transition's did-calls come before the next one's will-calls.
 * Parents and presenters hold their children and presented controllers strongly; the back links
 * are weak.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace platform::ui {

// ---- TransitionEnd ---------------------------------------------------------------------------------

void TransitionEnd::schedule(std::function<void()> end) {
    // Only the posted closure owns the slot and slot_ is weak, so once the run loop drops the
    // closure, pending() reads false and finishNow does nothing.
    auto slot = std::make_shared<Slot>();
    slot->end = std::move(end);
    slot_ = slot;
    env().runLoop().post([slot] {
        // finishNow may already have run this end; the emptied slot makes the posted closure a
        // no-op, so an end never runs twice.
        if (!slot->end) return;
        auto run = std::move(slot->end);
        slot->end = nullptr;
        run();
    });
}

void TransitionEnd::finishNow() {
    auto slot = slot_.lock();
    if (!slot || !slot->end) return;
    // The end is cleared before it runs, so a nested finishNow or pending() inside it sees nothing
    // pending.
    auto run = std::move(slot->end);
    slot->end = nullptr;
    run();
}

bool TransitionEnd::pending() const {
    auto slot = slot_.lock();
    return slot && slot->end;
}

// ---- ViewController --------------------------------------------------------------------------------

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

// Superview comes first, then presenter, then parent; a presented controller whose view sits in
// the window answers the window.
std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (view_) {
        if (auto superview = view_->superview()) return superview;
    }
    if (auto presenter = presenting_.lock()) return presenter;
    return parent_.lock();
}

std::shared_ptr<View> ViewController::view() {
    loadViewIfNeeded();
    return view_;
}

void ViewController::loadViewIfNeeded() {
    // loadingView_ stops recursion: a loadView override that calls view() gets null instead of
    // loading again.
    if (view_ || loadingView_) return;
    mainThreadOnly("ViewController::view");
    loadingView_ = true;
    loadView();
    // The qualified call skips virtual dispatch, so an override that set no view still gets the
    // base's plain view with the screen's bounds.
    if (!view_) {
        logLine(className() + ": loadView set no view; a plain one stands in");
        ViewController::loadView();
    }
    loadingView_ = false;
    // viewDidLoad runs after loadingView_ is cleared, so calling view() inside it returns the
    // loaded view.
    viewDidLoad();
}

void ViewController::loadViewsForAppearance() {
    loadViewIfNeeded();
    // Depth first, parents before children, so every viewDidLoad in the subtree comes before any
    // appearance call.
    for (auto& child : appearanceChildren()) child->loadViewsForAppearance();
}

void ViewController::setView(std::shared_ptr<View> view) {
    mainThreadOnly("ViewController::setView");
    if (view_ == view) return;
    // The old view's controller link is only cleared if it still points here, so a view already
    // handed to another controller keeps that link.
    if (view_ && view_->viewController().get() == this) view_->clearViewController();
    view_ = std::move(view);
    if (view_) view_->setViewController(sharedAs<ViewController>());
}

void ViewController::loadView() { setView(make<View>(Screen::main().bounds())); }

void ViewController::deliverMemoryWarning() {
    // self keeps this controller alive while overrides run, and iterating a copy of children_
    // stays valid if a handler changes the children.
    auto self = sharedAs<ViewController>();
    didReceiveMemoryWarning();
    auto children = children_;
    for (auto& child : children) child->deliverMemoryWarning();
    if (presented_) presented_->deliverMemoryWarning();
}

void ViewController::setTitle(std::string title) {
    mainThreadOnly("ViewController::setTitle");
    // title is copied into title_ before it is moved into the navigation item.
    title_ = title;
    navigationItem()->setTitle(std::move(title));
}

NavigationItemPtr ViewController::navigationItem() {
    // Created on first access with the current title; later setTitle calls update both.
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

TabItemPtr ViewController::tabBarItem() {
    // Built from the title at first access; setTitle does not update this item afterwards.
    if (!tabBarItem_) tabBarItem_ = std::make_shared<TabItem>(title_, nullptr, nullptr);
    return tabBarItem_;
}

void ViewController::setTabBarItem(TabItemPtr item) {
    mainThreadOnly("ViewController::setTabBarItem");
    tabBarItem_ = std::move(item);
}

// ---- Appearance ------------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // A repeated begin in the same direction is ignored; beginAppearanceTransition(true) while
    // Appearing sends no second viewWillAppear.
    if (appearing) {
        if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
    } else {
        if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
    }
    auto self = sharedAs<ViewController>();  // an override may drop the last outside reference
    // A pending modal end runs first, so its did-calls precede these will-calls.
    finishPendingTransitions();
    lastAnimated_ = animated;
    if (appearing) {
        loadViewIfNeeded();
        appearance_ = AppearanceState::Appearing;
        viewWillAppear(animated);
    } else {
        appearance_ = AppearanceState::Disappearing;
        viewWillDisappear(animated);
    }
    // Children are gathered after viewWillAppear, so a child view added there takes part.
    // placeChildView runs after the child's will-appear, which gives the frame after will-appear.
    for (auto& child : appearanceChildren()) {
        child->beginAppearanceTransition(appearing, animated);
        if (appearing) placeChildView(*child);
    }
}

void ViewController::endAppearanceTransition() {
    auto self = sharedAs<ViewController>();
    // An end with no matching begin (state Appeared or Disappeared) returns without reaching the
    // children.
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        if (view_) view_->layoutIfNeeded();
        viewDidAppear(lastAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        viewDidDisappear(lastAnimated_);
    } else {
        return;
    }
    for (auto& child : appearanceChildren()) child->endAppearanceTransition();
}

void ViewController::finishPendingTransitions() { modalEnd_.finishNow(); }

std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
    std::vector<std::shared_ptr<ViewController>> result;
    // With no loaded view, no child follows this controller's appearance.
    if (!view_) return result;
    for (auto& child : children_) {
        if (child->view_ && child->view_->isDescendantOf(view_.get())) result.push_back(child);
    }
    return result;
}

// ---- Containment -----------------------------------------------------------------------------------

bool ViewController::checkJoinable(const std::shared_ptr<ViewController>& child, const char* operation,
                                   const ViewController* allowedParent) const {
    std::string op = operation;
    if (!child) {
        reportMisuse(op + ": no controller given");
        return false;
    }
    // Walks from this controller up its parents; accepting this controller or an ancestor as a
    // child would make a cycle.
    for (auto p = sharedAs<ViewController>(); p; p = p->parent_.lock()) {
        if (p == child) {
            reportMisuse(op + ": " + child->className() + " cannot be placed inside itself");
            return false;
        }
    }
    auto parent = child->parent();
    // A child already in allowedParent passes, so a caller can accept a controller that is already
    // its own child.
    if (parent && parent.get() != allowedParent) {
        reportMisuse(op + ": " + child->className() + " is already a child of " + parent->className());
        return false;
    }
    if (auto presenter = child->presenting_.lock()) {
        reportMisuse(op + ": " + child->className() + " is presented by " + presenter->className());
        return false;
    }
    return true;
}

void ViewController::attachChild(const std::shared_ptr<ViewController>& child, std::size_t index) {
    // The index is clamped: index 99 with 3 children inserts at the end.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->parent_ = sharedAs<ViewController>();
}

void ViewController::detachChild(ViewController& child, bool clearParent) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (it != children_.end()) children_.erase(it);
    // The parent link is only reset when it points here and the caller asks for it.
    if (clearParent && child.parent_.lock().get() == this) child.parent_.reset();
}

void ViewController::addChild(std::shared_ptr<ViewController> child) {
    mainThreadOnly("ViewController::addChild");
    if (!checkJoinable(child, "addChild")) return;
    attachChild(child, children_.size());
}

void ViewController::removeFromParent() {
    mainThreadOnly("ViewController::removeFromParent");
    auto parent = parent_.lock();
    if (!parent) return;
    // The virtual removeChildController lets containers also take the child out of their stacks or
    // tabs.
    parent->removeChildController(sharedAs<ViewController>());
}

void ViewController::removeChildController(const std::shared_ptr<ViewController>& child) {
    detachChild(*child, true);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The walk starts at the parent, so this controller itself is never returned.
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    }
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) return tab;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::outermost() {
    auto p = sharedAs<ViewController>();
    while (auto up = p->parent_.lock()) p = up;
    return p;
}

std::shared_ptr<const ViewController> ViewController::outermost() const {
    auto p = sharedAs<ViewController>();
    while (auto up = p->parent_.lock()) p = up;
    return p;
}

// ---- Presentation ----------------------------------------------------------------------------------

std::shared_ptr<ViewController> ViewController::presentedViewController() const { return outermost()->presented_; }

// Asking any child of a container answers for that container.
std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    return outermost()->presenting_.lock();
}

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
    mainThreadOnly("ViewController::present");
    auto host = outermost();
    // Runs a dismissal's pending end before the checks, so presented_ reflects settled state.
    host->modalEnd_.finishNow();  // a dismissal still ending settles first
    if (!controller) {
        reportMisuse("present: no controller given");
        return;
    }
    if (host->presented_) {
        reportMisuse("present: " + host->className() + " is already presenting " + host->presented_->className() +
                     ", so " + controller->className() + " was not presented");
        return;
    }
    if (!checkJoinable(controller, "present")) return;
    // Walks back up the presenters' outermost containers. If A presents B and B then presents A,
    // the walk finds A and refuses.
    for (auto p = host; p; p = p->presenting_.lock() ? p->presenting_.lock()->outermost() : nullptr) {
        if (p == controller) {
            reportMisuse("present: " + controller->className() + " already presents this controller");
            return;
        }
    }
    auto window = host->view_ ? host->view_->window() : nullptr;
    if (!window) {
        logLine("present: " + host->className() + " is not in a window, so " + controller->className() +
                " was not presented");
        return;
    }

    host->presented_ = controller;
    controller->presenting_ = host;
    // Views load before the host's will-disappear, so the new screen's viewDidLoad comes first.
    controller->loadViewsForAppearance();
    host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // The frame is set after will-appear, in the order the header pins.
    controller->view_->setFrame(window->bounds());
    window->addSubview(controller->view_);

    std::weak_ptr<ViewController> weakHost = host;
    // The host is held weakly and the presented controller strongly, so the deferred end does not
    // keep the host alive.
    host->modalEnd_.schedule([weakHost, controller, completion = std::move(completion)] {
        auto presenter = weakHost.lock();
        // Full screen: the presenter's view leaves the window until the dismissal.
        if (presenter && presenter->view_ && controller->presenting_.lock() == presenter) {
            presenter->view_->removeFromSuperview();
        }
        if (presenter) presenter->endAppearanceTransition();
        controller->endAppearanceTransition();
        if (completion) completion();
    });
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    mainThreadOnly("ViewController::dismiss");
    auto host = outermost();
    // The host's own presented controller goes first; otherwise a presented host is dismissed by
    // its presenter; otherwise only the completion runs.
    if (host->presented_) {
        host->dismissPresented(animated, std::move(completion));
    } else if (auto presenter = host->presenting_.lock()) {
        presenter->dismissPresented(animated, std::move(completion));
    } else if (completion) {
        completion();
    }
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
    auto self = sharedAs<ViewController>();
    modalEnd_.finishNow();
    // Settles each pending present down the chain, so every presented controller has had its
    // did-appear before it gets will-disappear.
    for (auto p = presented_; p; p = p->presented_) p->modalEnd_.finishNow();
    if (!presented_) {
        if (completion) completion();
        return;
    }
    std::vector<std::shared_ptr<ViewController>> chain;
    // Ordered from directly presented to topmost: A presents B presents C gives [B, C], and
    // will-disappear goes C then B.
    for (auto p = presented_; p; p = p->presented_) chain.push_back(p);

    // The window is read from the top view while the chain's views are still in it.
    auto topView = chain.back()->view_;
    auto window = topView ? topView->window() : nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->beginAppearanceTransition(false, animated);
    presented_.reset();
    for (auto& c : chain) {
        c->presenting_.reset();
        c->presented_.reset();
    }
    // The presenter's view left the window at the end of present. Putting it below the lowest
    // chain view keeps it covered until the deferred end removes the chain's views.
    if (view_ && window && !view_->superview()) {
        view_->setFrame(window->bounds());
        auto lowest = chain.front()->view_;
        if (lowest && lowest->superview() == window) {
            window->insertSubviewBelow(view_, lowest);
        } else {
            window->addSubview(view_);
        }
    }
    beginAppearanceTransition(true, animated);

    std::weak_ptr<ViewController> weakSelf = self;
    modalEnd_.schedule([weakSelf, chain, completion = std::move(completion)] {
        for (auto& c : chain) {
            if (c->view_) c->view_->removeFromSuperview();
        }
        // did-disappear runs topmost first, then the presenter's did-appear, then the completion.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->endAppearanceTransition();
        if (auto presenter = weakSelf.lock()) presenter->endAppearanceTransition();
        if (completion) completion();
    });
}

}  // namespace platform::ui
