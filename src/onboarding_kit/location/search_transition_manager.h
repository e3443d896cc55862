#pragma once
// The animation between the picker and its search screen: the picker's search button seems to grow
// into the search field on the push, and the picker fades back in on the pop. One manager answers
// every push and pop of the picker's navigation controller with itself.
#include <memory>

#include "platform/ui/navigation_controller.h"

namespace platform::ui {
class Button;
class ImageView;
class TextField;
}  // namespace platform::ui

// Both screens answer what they have; null: not there.
class SearchTransitionManagerDelegate {
public:
    virtual ~SearchTransitionManagerDelegate() = default;
    virtual std::shared_ptr<platform::ui::TextField> returnTextField() { return nullptr; }
    virtual std::shared_ptr<platform::ui::Button> returnSearchBtn() { return nullptr; }
    virtual std::shared_ptr<platform::ui::Button> returnConfirmBtn() { return nullptr; }
};

class SearchTransitionManager : public platform::ui::NavigationControllerDelegate,
                                public platform::ui::TransitionAnimator,
                                public std::enable_shared_from_this<SearchTransitionManager> {
public:
    static constexpr double kDuration = 0.3;

    std::shared_ptr<platform::ui::TransitionAnimator> animatorFor(platform::ui::NavigationController& navigation,
                                                                  platform::ui::NavigationOperation operation,
                                                                  platform::ui::ViewController& from,
                                                                  platform::ui::ViewController& to) override;
    double transitionDuration(const platform::ui::TransitionContext& context) const override;
    void animateTransition(const std::shared_ptr<platform::ui::TransitionContext>& context) override;

    void setPushDelegate(std::weak_ptr<SearchTransitionManagerDelegate> d) { pushDelegate_ = std::move(d); }
    void setPopDelegate(std::weak_ptr<SearchTransitionManagerDelegate> d) { popDelegate_ = std::move(d); }
    std::shared_ptr<SearchTransitionManagerDelegate> pushDelegate() const { return pushDelegate_.lock(); }
    std::shared_ptr<SearchTransitionManagerDelegate> popDelegate() const { return popDelegate_.lock(); }

    double duration() const { return duration_; }
    bool didPush() const { return didPush_; }
    std::shared_ptr<platform::ui::Button> fakeBtn() const { return fakeBtn_.lock(); }
    std::shared_ptr<platform::ui::ImageView> leftImage() const { return leftImage_.lock(); }

private:
    void pushControllerAnimateWithTransition(const std::shared_ptr<platform::ui::TransitionContext>& context);
    void popControllerAnimateWithTransition(const std::shared_ptr<platform::ui::TransitionContext>& context);
    std::shared_ptr<platform::ui::Button> setupFakeBtn(const platform::ui::Button& searchButton);

    std::weak_ptr<SearchTransitionManagerDelegate> pushDelegate_;
    std::weak_ptr<SearchTransitionManagerDelegate> popDelegate_;
    double duration_ = 0;
    bool didPush_ = false;
    std::weak_ptr<platform::ui::ImageView> leftImage_;
    std::weak_ptr<platform::ui::Button> fakeBtn_;
};
