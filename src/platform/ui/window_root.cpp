// The window's root controller: replacing it runs the appearance calls, the old root's disappearance
// and the new one's appearance ending together on the next main-queue turn.
#include <memory>

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {

std::shared_ptr<ViewController> Window::rootViewController() const { return rootViewController_; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    mainThreadOnly("Window::setRootViewController");
    if (controller == rootViewController_) return;
    if (controller && (controller->parent() || controller->presentingViewController())) {
        reportMisuse("setRootViewController: " + controller->className() +
                     " is already in a container or presented");
        return;
    }
    auto old = std::move(rootViewController_);
    rootViewController_ = controller;

    // What the old root presents leaves with it.
    std::vector<std::shared_ptr<ViewController>> leaving;
    if (old) {
        leaving.push_back(old);
        for (auto p = old->presentedViewController(); p; p = p->presentedViewController()) leaving.push_back(p);
    }
    if (controller) controller->loadViewsForAppearance();
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) (*it)->beginAppearanceTransition(false, false);
    for (auto& c : leaving) {
        auto view = c->viewIfLoaded();
        if (view && view->superview().get() == this) view->removeFromSuperview();
    }
    if (controller) {
        controller->beginAppearanceTransition(true, false);
        auto view = controller->view();
        view->setFrame(bounds());
        view->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        insertSubview(view, 0);  // under whatever overlays the window holds
    }

    // A root replaced again before this runs has had its will-disappear: ending gives its did-disappear.
    env().runLoop().post([leaving, controller] {
        for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) (*it)->endAppearanceTransition();
        if (controller) controller->endAppearanceTransition();
    });
}

}  // namespace platform::ui
