#pragma once
// The thin bar that shows a WebViewProgress value: it grows to the value's share of its width, and at
// 1.0 fades out shortly after and falls back to width 0, ready for the next page.
#include <memory>
#include <string>

#include "platform/ui/view.h"

class WebViewProgressView : public platform::ui::View {
public:
    WebViewProgressView() = default;
    explicit WebViewProgressView(platform::Rect frame) : View(frame) {}
    void init() override;
    std::string className() const override { return "WebViewProgressView"; }

    // Not stored: the bar's width is the state.
    void setProgress(float progress) { setProgress(progress, false); }
    void setProgress(float progress, bool animated);

    const std::shared_ptr<platform::ui::View>& progressBarView() const { return progressBarView_; }
    double barAnimationDuration() const { return barAnimationDuration_; }
    void setBarAnimationDuration(double seconds) { barAnimationDuration_ = seconds; }
    double fadeAnimationDuration() const { return fadeAnimationDuration_; }
    void setFadeAnimationDuration(double seconds) { fadeAnimationDuration_ = seconds; }
    double fadeOutDelay() const { return fadeOutDelay_; }
    void setFadeOutDelay(double seconds) { fadeOutDelay_ = seconds; }

private:
    void configureViews();

    std::shared_ptr<platform::ui::View> progressBarView_;
    // Set from 32-bit constants, so they read 0.27000001072883606 and 0.10000000149011612.
    double barAnimationDuration_ = 0;
    double fadeAnimationDuration_ = 0;
    double fadeOutDelay_ = 0;
};
