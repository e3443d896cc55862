#pragma once
// A screen: owns its view, loaded on first access (loadView, then viewDidLoad), and hears the
// appearance calls in the toolkit's order from its container, its presenter or its window.
//
// Order of the calls, pinned by tests:
//   push  = new viewDidLoad (if needed) → old will-disappear → new will-appear
//           → at the end of the transition: old did-disappear → new did-appear; pop mirrors it;
//   present / dismiss alike, the completion after the did-calls;
//   tab switch = old will-disappear, new will-appear, old did-disappear, new did-appear;
//   a new window root gets will-appear, then did-appear.
// The appearing view gets its frame after will-appear and is laid out before did-appear. Transitions
// end on the next main-queue turn, animated or not (custom push/pop animators end them themselves).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/responder.h"

namespace platform::ui {

class View;
class NavigationController;
class TabBarController;

using RectEdges = std::uint32_t;
namespace RectEdge {
inline constexpr RectEdges None = 0;
inline constexpr RectEdges Top = 1u << 0;
inline constexpr RectEdges Left = 1u << 1;
inline constexpr RectEdges Bottom = 1u << 2;
inline constexpr RectEdges Right = 1u << 3;
inline constexpr RectEdges All = Top | Left | Bottom | Right;
}  // namespace RectEdge

// The end of a transition, run on the next main-queue turn or earlier when another transition needs
// the stage. The pending closure is owned by the run loop, so nothing it holds outlives the environment.
class TransitionEnd {
public:
    void schedule(std::function<void()> end);
    // Runs the pending end now, if any.
    void finishNow();
    bool pending() const;

private:
    struct Slot {
        std::function<void()> end;
    };
    std::weak_ptr<Slot> slot_;
};

class ViewController : public Responder {
public:
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

    ViewController();
    ~ViewController() override;
    std::string className() const override { return "ViewController"; }
    // The view's superview (or, before it has one, the presenter or parent).
    std::shared_ptr<Responder> nextResponder() const override;

    // ---- View -----------------------------------------------------------------------------------
    // Loads the view on first access.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded();
    // Loads this view and those of the children that would appear with it (a new screen's viewDidLoad
    // comes before the old screen's will-disappear).
    void loadViewsForAppearance();
    // Sets the view (from loadView overrides); the view answers this controller as next responder.
    void setView(std::shared_ptr<View> view);
    // Default: a plain view with the screen's bounds. Overrides call setView.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void didReceiveMemoryWarning() {}
    // Sends didReceiveMemoryWarning to this controller, its children and what it presents.
    void deliverMemoryWarning();

    AppearanceState appearanceState() const { return appearance_; }
    // Appeared or on its way in.
    bool isOnScreen() const { return appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared; }

    // ---- Items ----------------------------------------------------------------------------------
    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    virtual void setTitle(std::string title);
    NavigationItemPtr navigationItem();
    // A navigation controller without an item of its own answers its root's.
    virtual TabItemPtr tabBarItem();
    void setTabBarItem(TabItemPtr item);

    // ---- Containment ----------------------------------------------------------------------------
    std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    // Navigation controllers push the child, tab controllers append a tab.
    virtual void addChild(std::shared_ptr<ViewController> child);
    void removeFromParent();
    // The nearest navigation / tab controller among this controller and its ancestors (this one
    // excluded), or along the presenter's chain when this one is presented.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // ---- Presentation ---------------------------------------------------------------------------
    // Presents full screen over the window. Presenting is done by the outermost container of this
    // controller; presenting while it already presents is refused.
    void present(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
    // Dismisses what this controller (or its outermost container) presents, or else this controller
    // itself when it is presented. The completion runs after the did-calls.
    void dismiss(bool animated, std::function<void()> completion = {});
    // What is presented over this controller's outermost container, if anything.
    std::shared_ptr<ViewController> presentedViewController() const;
    // The controller that presented this one's outermost container, if any.
    std::shared_ptr<ViewController> presentingViewController() const;

    // ---- Layout flags ---------------------------------------------------------------------------
    // Whether the full-screen back swipe may pop this screen while it is on top (default yes).
    bool allowsBackSwipe() const { return allowsBackSwipe_; }
    void setAllowsBackSwipe(bool allows) { allowsBackSwipe_ = allows; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    // All: the view spans the container, under the bars. None: below the 64-pt top bars and above a
    // visible tab bar.
    RectEdges edgesForExtendedLayout() const { return edges_; }
    void setEdgesForExtendedLayout(RectEdges edges) { edges_ = edges; }
    // Stored only: scroll views are not adjusted here.
    bool automaticallyAdjustsScrollViewInsets() const { return adjustsScrollInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool on) { adjustsScrollInsets_ = on; }
    // Read by the navigation controller whenever this controller comes on top.
    bool prefersNavigationBarHidden() const { return prefersNavigationBarHidden_; }
    void setPrefersNavigationBarHidden(bool hidden) { prefersNavigationBarHidden_ = hidden; }

    // ---- For containers, presenters and the window --------------------------------------------
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Ends this controller's own pending transitions now (containers add theirs).
    virtual void finishPendingTransitions();

protected:
    // The children whose appearance follows this controller's (default: children whose views lie in
    // this controller's view).
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;
    // Called after a child got will-appear through this controller: give its view its frame and place.
    virtual void placeChildView(ViewController& /*child*/) {}
    // removeFromParent on a child: containers take it out of their stacks or tabs.
    virtual void removeChildController(const std::shared_ptr<ViewController>& child);
    // Child bookkeeping without containers' side effects.
    void attachChild(const std::shared_ptr<ViewController>& child, std::size_t index);
    void detachChild(ViewController& child, bool clearParent);
    void clearParentLink() { parent_.reset(); }
    std::vector<std::shared_ptr<ViewController>>& mutableChildren() { return children_; }
    bool hasOwnTabBarItem() const { return tabBarItem_ != nullptr; }
    // Checks a controller about to join a container: not null, not this or an ancestor, not in a
    // container (other than `allowedParent`) and not presented. Reports misuse and answers false.
    bool checkJoinable(const std::shared_ptr<ViewController>& child, const char* operation,
                       const ViewController* allowedParent = nullptr) const;
    // The outermost container of this controller (itself when it has no parent).
    std::shared_ptr<ViewController> outermost();
    std::shared_ptr<const ViewController> outermost() const;

private:
    friend class NavigationController;
    friend class TabBarController;
    void dismissPresented(bool animated, std::function<void()> completion);

    std::shared_ptr<View> view_;
    bool loadingView_ = false;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool lastAnimated_ = false;
    std::string title_;
    NavigationItemPtr navigationItem_;
    TabItemPtr tabBarItem_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    TransitionEnd modalEnd_;
    bool allowsBackSwipe_ = true;
    bool hidesBottomBarWhenPushed_ = false;
    RectEdges edges_ = RectEdge::All;
    bool adjustsScrollInsets_ = true;
    bool prefersNavigationBarHidden_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace platform::ui
