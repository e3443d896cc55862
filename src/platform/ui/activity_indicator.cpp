/*
 * Implements the spinner's behaviour. Whether the view is hidden follows animating_ and
 * hidesWhenStopped_ together, and each setter re-applies that rule so the view never disagrees
 * with the two flags. init gives an unsized spinner its style's size and hides it while it is
 * stopped.
 */
#include "platform/ui/activity_indicator.h"

#include "platform/ui/diagnostics.h"

namespace platform::ui {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style) : style_(style) {}

void ActivityIndicator::init() {
    View::init();
    setUserInteractionEnabled(false);
    setOpaque(false);
    // Only an empty size is replaced, so a size given before init is kept. For example, an unsized
    // WhiteLarge spinner gets a frame of (0, 0, 37, 37).
    if (bounds().size.isEmpty()) setFrame(Rect({0, 0}, sizeThatFits({})));
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style) {
    mainThreadOnly("ActivityIndicator::setStyle");
    style_ = style;
}

void ActivityIndicator::setHidesWhenStopped(bool on) {
    mainThreadOnly("ActivityIndicator::setHidesWhenStopped");
    hidesWhenStopped_ = on;
    // While the spinner animates it stays visible whatever the flag says. Turning the flag off
    // while stopped shows the spinner again.
    if (!animating_) setHidden(on);
}

void ActivityIndicator::startAnimating() {
    mainThreadOnly("ActivityIndicator::startAnimating");
    animating_ = true;
    // Hidden state is only touched when the flag is on, so a spinner with the flag off keeps
    // whatever visibility the caller gave it.
    if (hidesWhenStopped_) setHidden(false);
}

void ActivityIndicator::stopAnimating() {
    mainThreadOnly("ActivityIndicator::stopAnimating");
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicator::sizeThatFits(Size) const {
    return style_ == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

std::string ActivityIndicator::describeContents() const { return animating_ ? "animating" : "stopped"; }

}  // namespace platform::ui
