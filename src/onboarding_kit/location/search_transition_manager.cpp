/*
 * Runs the animation between the picker and its search screen. animatorFor hands back this same
 * manager with duration_ reset, and animateTransition chooses push or pop from didPush_. Only the
 * end of a push sets didPush_, and only the end of a pop clears it. On a push, a fake copy of the
 * picker's search button is added to the container, widened and its magnifier slid left, after
 * which the real text field takes focus. On a pop, the field resigns, the picker fades in and the
 * fake is removed. The views come from two weakly held delegates; if any view is missing, the
 * transition completes at once.
 */
#include "onboarding_kit/location/search_transition_manager.h"

#include "foundation/helpers/color_helpers.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"

namespace ui = platform::ui;

// Until this runs at least once, duration_ is 0, so transitionDuration reports 0 before the first
// navigation.
std::shared_ptr<ui::TransitionAnimator> SearchTransitionManager::animatorFor(ui::NavigationController&,
                                                                             ui::NavigationOperation,
                                                                             ui::ViewController&, ui::ViewController&) {
    duration_ = kDuration;
    return shared_from_this();
}

double SearchTransitionManager::transitionDuration(const ui::TransitionContext&) const { return duration_; }

void SearchTransitionManager::animateTransition(const std::shared_ptr<ui::TransitionContext>& context) {
    // The choice rests on didPush_, not on the operation that was passed to animatorFor.
    if (didPush_) {
        popControllerAnimateWithTransition(context);
    } else {
        pushControllerAnimateWithTransition(context);
    }
}

std::shared_ptr<ui::Button> SearchTransitionManager::setupFakeBtn(const ui::Button& searchButton) {
    platform::Rect frame = searchButton.frame();
    // The fake sits at the button's x and size, centred in a band 42 high that starts at 64: a
    // button 30 high gives y = (42 - 30) / 2 + 64 = 70.
    auto fake = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(frame.x(), (42 - frame.height()) / 2 + 64, frame.width(), frame.height()));
    fake->setBackgroundColor(platform::Color::white());
    fake->layer()->setCornerRadius(6);
    fake->layer()->setBorderWidth(0.5);
    fake->layer()->setBorderColor(UIColorMy::colorFormHexRGB("dadbdf"));
    fake->setClipsToBounds(true);
    fake->setTitleEdgeInsets({0, 5, 0, 0});
    auto magnifier = ui::make<ui::ImageView>(ui::imageNamed("littleSearch"));
    // This centres the 13-point icon: a button 200 wide and 30 high puts it at x 93.5, y 8.5.
    magnifier->setFrame(platform::Rect((frame.width() - 13) / 2, (frame.height() - 13) / 2, 13, 13));
    fake->addSubview(magnifier);
    // The fake button owns the magnifier as a subview, so the manager keeps only a weak reference.
    leftImage_ = magnifier;
    return fake;
}

void SearchTransitionManager::pushControllerAnimateWithTransition(const std::shared_ptr<ui::TransitionContext>& context) {
    auto container = context->containerView();
    auto searchScreen = context->toViewController();
    auto toView = context->toView();
    auto fromView = context->fromView();
    if (toView) container->addSubview(toView);
    // fromView is added after toView so it stays on top while toView fades in from alpha 0.
    if (fromView) container->addSubview(fromView);
    if (toView) {
        toView->setAlpha(0);
        toView->setFrame(context->finalFrameFor(*searchScreen));
    }

    auto popDelegate = popDelegate_.lock();
    auto pushDelegate = pushDelegate_.lock();
    auto field = popDelegate ? popDelegate->returnTextField() : nullptr;
    auto cancel = popDelegate ? popDelegate->returnConfirmBtn() : nullptr;
    auto searchButton = pushDelegate ? pushDelegate->returnSearchBtn() : nullptr;
    // The cancel button is hidden first so that it fades in together with the search screen.
    if (cancel) cancel->setAlpha(0);
    if (!field || !cancel || !searchButton || !toView) {
        // Without the three views there is nothing to animate; end now so the navigation goes on.
        if (toView) toView->setAlpha(1);
        if (cancel) cancel->setAlpha(1);
        context->completeTransition();
        return;
    }

    auto fake = setupFakeBtn(*searchButton);
    container->addSubview(fake);
    // The real button and field are hidden, so only the fake appears to move.
    searchButton->setHidden(true);
    field->setHidden(true);
    fakeBtn_ = fake;

    double width = ui::Screen::main().bounds().width();
    // These weak pointers let the completion blocks outlive a manager or field that has already
    // been freed, without touching either one.
    std::weak_ptr<SearchTransitionManager> weakSelf = weak_from_this();
    std::weak_ptr<ui::TextField> weakField = field;
    ui::AnimationOptions easeOut;
    easeOut.curve = ui::AnimationCurve::EaseOut;
    ui::animate(
        duration_, 0, easeOut,
        [&] {
            toView->setAlpha(1);
            cancel->setAlpha(1);
            platform::Rect f = fake->frame();
            // The fake moves to y 28, becomes 58 narrower than the screen and 3 shorter: on a
            // 375-wide screen, a 30-high button becomes 317 by 27, and the magnifier re-centres at
            // x (317 - 13) / 2 = 152.
            fake->setFrame(platform::Rect(f.x(), 28, width - 58, f.height() - 3));
            if (auto magnifier = leftImage_.lock()) {
                magnifier->setFrame(platform::Rect((width - 58 - 13) / 2, (f.height() - 3 - 13) / 2, 13, 13));
            }
        },
        [weakSelf, weakField, context](bool) {
            auto self = weakSelf.lock();
            // Even with the manager gone, the transition is still completed so that navigation
            // goes on.
            if (!self) return context->completeTransition();
            ui::animate(
                self->duration_,
                [weakSelf] {
                    auto s = weakSelf.lock();
                    if (!s) return;
                    if (auto magnifier = s->leftImage_.lock()) {
                        platform::Rect m = magnifier->frame();
                        magnifier->setFrame(platform::Rect(8, m.y(), m.width(), m.height()));
                    }
                },
                [weakSelf, weakField](bool) {
                    auto s = weakSelf.lock();
                    if (!s) return;
                    // The fake is only faded out here; it stays in the container until the end of
                    // a pop removes it.
                    if (auto fakeButton = s->fakeBtn_.lock()) fakeButton->setAlpha(0);
                    if (auto f = weakField.lock()) {
                        f->setHidden(false);
                        f->becomeFirstResponder();
                    }
                    s->didPush_ = true;
                });
            // The transition completes right after the second animation starts, so navigation ends
            // while the magnifier is still sliding.
            context->completeTransition();
        });
}

void SearchTransitionManager::popControllerAnimateWithTransition(const std::shared_ptr<ui::TransitionContext>& context) {
    auto container = context->containerView();
    auto picker = context->toViewController();
    auto toView = context->toView();
    auto fromView = context->fromView();
    if (toView) container->addSubview(toView);
    if (fromView) container->addSubview(fromView);
    if (toView) {
        toView->setAlpha(0);
        toView->setFrame(context->finalFrameFor(*picker));
    }

    auto popDelegate = popDelegate_.lock();
    auto pushDelegate = pushDelegate_.lock();
    auto field = popDelegate ? popDelegate->returnTextField() : nullptr;
    auto cancel = popDelegate ? popDelegate->returnConfirmBtn() : nullptr;
    auto searchButton = pushDelegate ? pushDelegate->returnSearchBtn() : nullptr;
    // Both pop paths share this block: it shows the real button again, clears didPush_, removes
    // the fake and then completes the transition, and it completes even when the manager is gone.
    auto finish = [weakSelf = weak_from_this(), weakButton = std::weak_ptr<ui::Button>(searchButton),
                   context] {
        if (auto s = weakSelf.lock()) {
            if (auto button = weakButton.lock()) button->setHidden(false);
            s->didPush_ = false;
            if (auto fake = s->fakeBtn_.lock()) fake->removeFromSuperview();
        }
        context->completeTransition();
    };
    if (!field || !cancel || !searchButton || !toView) {
        // Nothing to animate: restore and end now so the navigation goes on.
        if (toView) toView->setAlpha(1);
        finish();
        return;
    }
    // The field gives up focus before the fade, so the keyboard goes away as the picker returns.
    field->resignFirstResponder();
    ui::animate(duration_, [toView] { toView->setAlpha(1); }, [finish](bool) { finish(); });
}
