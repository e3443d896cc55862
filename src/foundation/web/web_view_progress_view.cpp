/*
 * Draws the progress bar as a child view whose width is the progress times this view's width; it
 * ignores touches and stretches with its parent. A value of 1 or more fades the bar out and then
 * collapses its width to 0; any smaller value makes it visible again.
 */
#include "foundation/web/web_view_progress_view.h"

#include "platform/base/environment.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/make.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;

void WebViewProgressView::init() {
    View::init();
    configureViews();
}

void WebViewProgressView::configureViews() {
    setUserInteractionEnabled(false);
    setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    progressBarView_ = ui::make<ui::View>(bounds());
    progressBarView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    // The default tint, replaced by the key window's own tint colour when it has one.
    platform::Color tint{22.0 / 255.0, 126.0 / 255.0, 251.0 / 255.0, 1.0};
    if (auto window = platform::env().get<ui::Application>().keyWindow(); window && window->ownTintColor()) {
        tint = *window->ownTintColor();
    }
    progressBarView_->setBackgroundColor(tint);
    addSubview(progressBarView_);
    barAnimationDuration_ = static_cast<double>(0.27f);
    fadeAnimationDuration_ = static_cast<double>(0.27f);
    fadeOutDelay_ = static_cast<double>(0.1f);
}

void WebViewProgressView::setProgress(float progress, bool animated) {
    bool isGrowing = progress > 0;
    auto bar = progressBarView_;
    // On a 320-point view, progress 0.5 gives a 160-point bar.
    double width = static_cast<double>(progress) * bounds().width();
    // Only a growing bar animates; 0 snaps the width back at once.
    ui::animate(isGrowing && animated ? barAnimationDuration_ : 0.0, 0.0, {}, [bar, width] {
        auto frame = bar->frame();
        frame.size.width = width;
        bar->setFrame(frame);
    });
    if (progress >= 1.0f) {
        // The fade starts after fadeOutDelay, and the width goes to 0 only once the fade has
        // ended.
        ui::animate(animated ? fadeAnimationDuration_ : 0.0, fadeOutDelay_, {}, [bar] { bar->setAlpha(0.0); },
                    [bar](bool) {
                        auto frame = bar->frame();
                        frame.size.width = 0;
                        bar->setFrame(frame);
                    });
    } else {
        ui::animate(animated ? fadeAnimationDuration_ : 0.0, [bar] { bar->setAlpha(1.0); });
    }
}
