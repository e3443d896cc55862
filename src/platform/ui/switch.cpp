/*
 * Fixes the switch at 51×31 whatever frame it is given, and flips its state when a tap ends inside
 * it while it is enabled. The tap path sends ValueChanged; setOn only stores the new value.
 */
#include "platform/ui/switch.h"

#include "platform/ui/diagnostics.h"
#include "platform/ui/touch.h"

namespace platform::ui {

Switch::Switch() : Control(Rect(0, 0, kWidth, kHeight)) {}

Switch::Switch(Rect frame) : Control(Rect(frame.x(), frame.y(), kWidth, kHeight)) {}

// The animated flag is ignored. The new state applies at once and no action is sent.
void Switch::setOn(bool on, bool /*animated*/) {
    mainThreadOnly("Switch::setOn");
    on_ = on;
}

void Switch::setFrame(Rect frame) { Control::setFrame(Rect(frame.origin, {kWidth, kHeight})); }

Size Switch::sizeThatFits(Size) const { return {kWidth, kHeight}; }

void Switch::endTracking(const Touch& touch) {
    Control::endTracking(touch);
    // A tap anywhere on the switch flips it (drags are not modelled).
    if (!isEnabled() || !pointInside(touch.locationIn(this))) return;
    // The state is toggled before sendActions, so handlers that read isOn() see the new value.
    on_ = !on_;
    sendActions(ControlEvent::ValueChanged);
}

std::string Switch::describeContents() const {
    std::string out = on_ ? "on" : "off";
    std::string flags = Control::describeContents();
    if (!flags.empty()) out += " " + flags;
    return out;
}

}  // namespace platform::ui
