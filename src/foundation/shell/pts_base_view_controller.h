#pragma once
// The root of every screen: the back arrow with an empty back title, full-screen layout under the
// bars, removal of the system tab bar's own buttons, and notification observers that end with the
// screen. Its destructor logs "<class>已经销毁".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/ui/gesture.h"
#include "platform/ui/view_controller.h"

namespace platform {
class Image;
}

class PTSBaseViewController : public platform::ui::ViewController, public platform::ui::GestureRecognizerDelegate {
public:
    PTSBaseViewController() = default;
    ~PTSBaseViewController() override;
    void init() override;
    std::string className() const override { return "PTSBaseViewController"; }

    void viewDidLoad() override;
    // Removes every control among the direct subviews of the enclosing tab bar, so that only the
    // app's own drawn tab bar shows.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The bar's back indicator (and its mask) become "nav_back_btn"; screens pushed over this one
    // show the arrow alone.
    void setupBackBtn();
    // Sets the title; the colour is not applied.
    void setupNavTitle(const std::string& title, const platform::Color& color);
    // The bar's background image and a white tint.
    void setupNavImage(std::shared_ptr<const platform::Image> image);
    // Pops to the root screen, animated.
    void back();

    // The swipe guard: one swipe may begin, the next only after a screen has appeared.
    std::optional<bool> gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
    // Makes the other recogniser wait for this one to fail; answers no.
    std::optional<bool> gestureRecognizerShouldRequireFailureOf(platform::ui::GestureRecognizer& recognizer,
                                                                platform::ui::GestureRecognizer& other) override;
    bool isPoping() const { return isPoping_; }
    void setIsPoping(bool poping) { isPoping_ = poping; }

    // ---- Observers that end with the screen -------------------------------------------------------
    // The handler gets the screen itself, which the registration holds only weakly: a screen that is
    // gone hears nothing, and no handler keeps its screen alive. S is this screen's class or a base.
    template <class S>
    void observe(const std::string& name, std::function<void(S& screen, const platform::Notification& note)> handler,
                 const void* sender = nullptr) {
        std::weak_ptr<S> weakSelf = weakAs<S>();
        addObserverToken(platform::notifications().addObserver(
            name, sender, [weakSelf, handler = std::move(handler)](const platform::Notification& note) {
                if (auto self = weakSelf.lock()) handler(*self, note);
            }));
    }
    template <class S>
    void observe(const std::string& name, void (S::*method)(const platform::Notification& note),
                 const void* sender = nullptr) {
        observe<S>(name, std::function<void(S&, const platform::Notification&)>(
                             [method](S& self, const platform::Notification& note) { (self.*method)(note); }),
                   sender);
    }
    // Ends every registration made through observe().
    void removeObservers() { observers_.clear(); }
    std::size_t observerCount() const { return observers_.size(); }

private:
    void addObserverToken(platform::ObserverToken token) { observers_.push_back(std::move(token)); }

    bool isPoping_ = false;
    std::vector<platform::ObserverToken> observers_;
    // The most derived class's name, taken once the screen is made (a destructor cannot ask).
    std::string madeAs_;
};
