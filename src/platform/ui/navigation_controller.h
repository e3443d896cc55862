#pragma once
// A stack of screens under a navigation bar. Push, pop, pop-to and set-stack run the appearance calls in
// the order view_controller.h pins; a delegate may hear will/did-show and supply an animator for push
// and pop, which ends the transition itself through its context. Misuse (pushing a controller that is
// already in a stack, popping the root) is refused and reported.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class NavigationBar;
class NavigationController;
class View;

enum class NavigationOperation { None, Push, Pop };

// What a custom animator works with. Add the views to the container as the animation needs them;
// call completeTransition() when done: then the did-calls run.
class TransitionContext : public std::enable_shared_from_this<TransitionContext> {
public:
    TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                      std::shared_ptr<ViewController> to, NavigationOperation operation, bool animated,
                      Rect finalFrame, std::function<void()> onComplete);

    const std::shared_ptr<View>& containerView() const { return container_; }
    const std::shared_ptr<ViewController>& fromViewController() const { return from_; }
    const std::shared_ptr<ViewController>& toViewController() const { return to_; }
    std::shared_ptr<View> fromView() const;
    std::shared_ptr<View> toView() const;
    NavigationOperation operation() const { return operation_; }
    bool isAnimated() const { return animated_; }
    // The frame the controller's view has when the transition ends (empty for one that leaves).
    Rect finalFrameFor(const ViewController& controller) const;
    Rect initialFrameFor(const ViewController& controller) const;

    // Ends the transition (once; later calls do nothing).
    void completeTransition();
    bool isCompleted() const { return completed_; }

private:
    std::shared_ptr<View> container_;
    std::shared_ptr<ViewController> from_;
    std::shared_ptr<ViewController> to_;
    NavigationOperation operation_;
    bool animated_;
    Rect finalFrame_;
    Rect initialFrame_;
    std::function<void()> onComplete_;
    bool completed_ = false;
};

class TransitionAnimator {
public:
    virtual ~TransitionAnimator() = default;
    virtual double transitionDuration(const TransitionContext& context) const = 0;
    virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
};

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    // After the shown controller's will-appear.
    virtual void willShow(NavigationController& /*navigation*/, ViewController& /*shown*/, bool /*animated*/) {}
    // After its did-appear.
    virtual void didShow(NavigationController& /*navigation*/, ViewController& /*shown*/, bool /*animated*/) {}
    // Null: the default transition.
    virtual std::shared_ptr<TransitionAnimator> animatorFor(NavigationController& /*navigation*/,
                                                            NavigationOperation /*operation*/,
                                                            ViewController& /*from*/, ViewController& /*to*/) {
        return nullptr;
    }
};

class NavigationController : public ViewController {
public:
    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;
    void init() override;
    std::string className() const override { return "NavigationController"; }
    void loadView() override;

    // ---- Stack ----------------------------------------------------------------------------------
    virtual void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // The popped controller, or null when refused (the root cannot be popped).
    std::shared_ptr<ViewController> popViewController(bool animated);
    // The popped controllers, bottom to top.
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                     bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
    std::shared_ptr<ViewController> topViewController() const;
    // What is presented over this controller, else the top one.
    std::shared_ptr<ViewController> visibleViewController() const;
    // A push or pop has not ended yet.
    bool isTransitioning() const;
    // The full-screen back swipe: possible when a screen lies below the top one and the top one
    // allows it (ViewController::allowsBackSwipe). Pops like the back button.
    bool canSwipeBack() const;
    std::shared_ptr<ViewController> swipeBack();

    // ---- Bar ------------------------------------------------------------------------------------
    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }

    // Where child views live; custom animators get it as their container.
    std::shared_ptr<View> contentView();
    // The frame a child's view gets: under the bar unless its extended layout leaves the top out,
    // above a visible tab bar unless it leaves the bottom out.
    Rect contentFrameFor(const ViewController& controller);

    void addChild(std::shared_ptr<ViewController> child) override;
    void finishPendingTransitions() override;
    TabItemPtr tabBarItem() override;

protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
    void placeChildView(ViewController& child) override;
    void removeChildController(const std::shared_ptr<ViewController>& child) override;

private:
    void transition(NavigationOperation operation, std::shared_ptr<ViewController> from,
                    std::shared_ptr<ViewController> to, std::vector<std::shared_ptr<ViewController>> leaving,
                    bool animated);
    void syncBar();
    void updateTabBar();
    void runQueued();
    bool deferWhileAnimating(std::function<void()> operation);

    std::shared_ptr<ViewController> initialRoot_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> content_;
    bool barHidden_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    TransitionEnd end_;
    std::shared_ptr<TransitionContext> customContext_;  // a custom animator's transition in flight
    std::shared_ptr<TransitionAnimator> customAnimator_;  // kept until it completes
    std::deque<std::function<void()>> queued_;           // operations waiting for it
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace platform::ui
