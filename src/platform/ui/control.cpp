/*
 * Implements Control, a View that turns the first touch of a sequence into bit-flag control events
 * and runs the actions registered for them, along with helpers that name event and state masks.
 * touchesBegan sets the highlight and tracking flags and remembers the touch in trackedTouch_.
 * touchesMoved, touchesEnded and touchesCancelled act only when their first touch is that same
 * object; otherwise they pass to View. Every event goes through sendActions, which logs it, drops
 * actions whose owner has expired and calls the rest from a copy of actions_. The enabled,
 * selected and highlighted setters call stateChanged only when the value really changes.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/base/ownership.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/gesture.h"
#include "platform/ui/touch.h"

namespace platform::ui {

// Bits are named in the table's order, whatever order they were set in, and bits missing from the
// table are ignored; for example TouchUpInside|TouchDown (0x41) gives "TouchDown|TouchUpInside".
std::string controlEventNames(ControlEvents events) {
    static constexpr std::pair<ControlEvents, const char*> kNames[] = {
        {ControlEvent::TouchDown, "TouchDown"},
        {ControlEvent::TouchDownRepeat, "TouchDownRepeat"},
        {ControlEvent::TouchDragInside, "TouchDragInside"},
        {ControlEvent::TouchDragOutside, "TouchDragOutside"},
        {ControlEvent::TouchDragEnter, "TouchDragEnter"},
        {ControlEvent::TouchDragExit, "TouchDragExit"},
        {ControlEvent::TouchUpInside, "TouchUpInside"},
        {ControlEvent::TouchUpOutside, "TouchUpOutside"},
        {ControlEvent::TouchCancel, "TouchCancel"},
        {ControlEvent::ValueChanged, "ValueChanged"},
        {ControlEvent::EditingDidBegin, "EditingDidBegin"},
        {ControlEvent::EditingChanged, "EditingChanged"},
        {ControlEvent::EditingDidEnd, "EditingDidEnd"},
        {ControlEvent::EditingDidEndOnExit, "EditingDidEndOnExit"},
    };
    std::string out;
    for (auto& [bit, name] : kNames) {
        if (events & bit) {
            if (!out.empty()) out += "|";
            out += name;
        }
    }
    // A mask with no named bit, including zero, reads "none".
    return out.empty() ? "none" : out;
}

std::string controlStateName(ControlState state) {
    // Only an exact zero reads "normal"; a nonzero mask with none of the four bits below returns
    // an empty string.
    if (state == ControlStates::Normal) return "normal";
    std::string out;
    auto add = [&](ControlState bit, const char* name) {
        if (state & bit) {
            if (!out.empty()) out += "|";
            out += name;
        }
    };
    // For example, 0x5 gives "highlighted|selected".
    add(ControlStates::Highlighted, "highlighted");
    add(ControlStates::Disabled, "disabled");
    add(ControlStates::Selected, "selected");
    add(ControlStates::Focused, "focused");
    return out;
}

Control::ActionId Control::addAction(ControlEvents events, Action action, std::weak_ptr<const void> owner) {
    mainThreadOnly("Control::addAction");
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    ActionId id = nextAction_++;
    // An empty weak_ptr also reads as expired, so this flag is what separates an ownerless action
    // (always kept) from one whose owner has died.
    bool owned = hasReferent(owner);
    actions_.push_back({id, events, std::move(action), std::move(owner), owned});
    return id;
}

void Control::removeAction(ActionId id) {
    mainThreadOnly("Control::removeAction");
    // An unknown or already removed id matches nothing and is ignored.
    std::erase_if(actions_, [&](const Entry& e) { return e.id == id; });
}

void Control::removeActions(ControlEvents events) {
    mainThreadOnly("Control::removeActions");
    // Only the given bits are cleared, so an entry for TouchDown|TouchUpInside loses TouchDown and
    // stays registered for TouchUpInside; entries left with no bits are erased next.
    for (auto& e : actions_) e.events &= ~events;
    std::erase_if(actions_, [](const Entry& e) { return e.events == 0; });
}

void Control::removeActions(const std::weak_ptr<const void>& owner, ControlEvents events) {
    mainThreadOnly("Control::removeActions");
    for (auto& e : actions_) {
        // owner_before equivalence compares control blocks, so this matches an owner even after it
        // has expired; ownerless entries never match.
        bool same = e.hasOwner && !e.owner.owner_before(owner) && !owner.owner_before(e.owner);
        if (same) e.events &= ~events;
    }
    std::erase_if(actions_, [](const Entry& e) { return e.events == 0; });
}

ControlEvents Control::allControlEvents() const {
    ControlEvents all = 0;
    for (auto& e : actions_) {
        // Entries whose owner has expired stay in actions_ until the next sendActions, so they are
        // skipped here.
        if (!e.hasOwner || !e.owner.expired()) all |= e.events;
    }
    return all;
}

std::size_t Control::actionCount(ControlEvents events) const {
    return static_cast<std::size_t>(std::count_if(actions_.begin(), actions_.end(), [&](const Entry& e) {
        return (e.events & events) && (!e.hasOwner || !e.owner.expired());
    }));
}

// The call is logged even when no action matches, so tests see every event that was fired.
void Control::sendActions(ControlEvents events) {
    mainThreadOnly("Control::sendActions");
    sentEvents_.push_back(events);
    // Actions may remove themselves or the control; work on a copy and keep the control alive.
    auto keep = weak_from_this().lock();
    // Pruning first keeps actions_ free of dead entries; the copy then lets an action add or
    // remove actions, and a removed action still runs for this event.
    std::erase_if(actions_, [](const Entry& e) { return e.hasOwner && e.owner.expired(); });
    auto actions = actions_;
    for (auto& e : actions) {
        if (!(e.events & events)) continue;
        if (e.hasOwner) {
            // The lock holds the owner alive for the length of the call.
            auto owner = e.owner.lock();
            if (!owner) continue;
            e.action(*this);
        } else {
            e.action(*this);
        }
    }
}

void Control::setEnabled(bool enabled) {
    mainThreadOnly("Control::setEnabled");
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Disabling clears the highlight directly, without the virtual setHighlighted, so one
    // stateChanged covers both changes.
    if (!enabled) highlighted_ = false;
    stateChanged();
}

void Control::setSelected(bool selected) {
    mainThreadOnly("Control::setSelected");
    if (selected_ == selected) return;
    selected_ = selected;
    stateChanged();
}

void Control::setHighlighted(bool highlighted) {
    mainThreadOnly("Control::setHighlighted");
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateChanged();
}

// Built from the three flags; for example, a selected, disabled control gives Disabled|Selected
// (0x6).
ControlState Control::state() const {
    ControlState s = ControlStates::Normal;
    if (highlighted_) s |= ControlStates::Highlighted;
    if (!enabled_) s |= ControlStates::Disabled;
    if (selected_) s |= ControlStates::Selected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
    mainThreadOnly("Control::setContentHorizontalAlignment");
    horizontalAlignment_ = alignment;
    // No equality check is made, so setting the same alignment still asks for layout.
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
    mainThreadOnly("Control::setContentVerticalAlignment");
    verticalAlignment_ = alignment;
    setNeedsLayout();
}

// The default hooks accept every touch, so tracking stays on until an override returns false.
bool Control::beginTracking(const Touch&) { return true; }
bool Control::continueTracking(const Touch&) { return true; }
void Control::endTracking(const Touch&) {}
void Control::cancelTracking() {}

void Control::touchesBegan(const Touches& touches) {
    // A disabled control, or an empty set, leaves the touch to View and never becomes the tracked
    // touch.
    if (!enabled_ || touches.empty()) {
        View::touchesBegan(touches);
        return;
    }
    // Holds the control alive in case an action drops its last other owner.
    auto keep = weak_from_this().lock();
    const Touch& touch = *touches.front();
    touchInside_ = true;
    tracking_ = true;
    // Order matters: highlight, then TouchDown, then TouchDownRepeat for a second or later tap,
    // then beginTracking.
    setHighlighted(true);
    sendActions(ControlEvent::TouchDown);
    if (touch.tapCount() > 1) sendActions(ControlEvent::TouchDownRepeat);
    if (tracking_) tracking_ = beginTracking(touch);
    // Recorded last; from here on only events whose first touch is this same object are handled
    // below.
    trackedTouch_ = touches.front();
}

void Control::touchesMoved(const Touches& touches) {
    if (touches.empty() || trackedTouch_.lock() != touches.front()) {
        View::touchesMoved(touches);
        return;
    }
    auto keep = weak_from_this().lock();
    const Touch& touch = *touches.front();
    // Inside is decided by pointInside in the control's own coordinates.
    bool inside = pointInside(touch.locationIn(this));
    // Enter or exit fires only on a crossing: moving out sends TouchDragExit and then
    // TouchDragOutside, and each later move outside sends just TouchDragOutside.
    if (inside != touchInside_) {
        touchInside_ = inside;
        setHighlighted(inside);
        sendActions(inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    }
    sendActions(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
    // Once continueTracking returns false, tracking stays off for the rest of the touch, but drag
    // events are still sent.
    if (tracking_) tracking_ = continueTracking(touch);
}

void Control::touchesEnded(const Touches& touches) {
    if (touches.empty() || trackedTouch_.lock() != touches.front()) {
        View::touchesEnded(touches);
        return;
    }
    auto keep = weak_from_this().lock();
    // Cleared first, so a re-entrant call during the actions below does not match the finished
    // touch.
    trackedTouch_.reset();
    const Touch& touch = *touches.front();
    bool inside = pointInside(touch.locationIn(this));
    touchInside_ = inside;
    setHighlighted(false);
    // endTracking runs only when begin and continue accepted every step.
    if (tracking_) endTracking(touch);
    tracking_ = false;
    // A control disabled while the finger was down hears nothing of the release.
    if (!enabled_) return;
    // The release side comes from the final location, whatever the last drag reported.
    sendActions(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const Touches& touches) {
    if (touches.empty() || trackedTouch_.lock() != touches.front()) {
        View::touchesCancelled(touches);
        return;
    }
    auto keep = weak_from_this().lock();
    // TouchCancel is sent whether or not the control is enabled.
    trackedTouch_.reset();
    setHighlighted(false);
    if (tracking_) cancelTracking();
    tracking_ = false;
    touchInside_ = false;
    sendActions(ControlEvent::TouchCancel);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    // A tap recogniser attached to another view (per the header, an ancestor) is refused; the
    // control's own tap recognisers and every other kind go to View.
    if (recognizer.view().get() != this && dynamic_cast<TapGestureRecognizer*>(&recognizer)) return false;
    return View::gestureRecognizerShouldBegin(recognizer);
}

// Words are space-separated in a fixed order (selected, disabled, highlighted), and the string is
// empty for a normal control.
std::string Control::describeContents() const {
    std::string out;
    auto add = [&](const char* word) {
        if (!out.empty()) out += " ";
        out += word;
    };
    if (selected_) add("selected");
    if (!enabled_) add("disabled");
    if (highlighted_) add("highlighted");
    return out;
}

}  // namespace platform::ui
