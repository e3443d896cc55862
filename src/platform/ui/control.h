#pragma once
// A view that turns touches into events for registered actions: touch-down highlights, release
// inside or outside, drags, cancel; value and editing events come from subclasses. Action owners are
// held weakly and never called once gone. Every sendActions is logged for tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

using ControlEvents = std::uint32_t;
namespace ControlEvent {
inline constexpr ControlEvents TouchDown = 1u << 0;
inline constexpr ControlEvents TouchDownRepeat = 1u << 1;
inline constexpr ControlEvents TouchDragInside = 1u << 2;
inline constexpr ControlEvents TouchDragOutside = 1u << 3;
inline constexpr ControlEvents TouchDragEnter = 1u << 4;
inline constexpr ControlEvents TouchDragExit = 1u << 5;
inline constexpr ControlEvents TouchUpInside = 1u << 6;
inline constexpr ControlEvents TouchUpOutside = 1u << 7;
inline constexpr ControlEvents TouchCancel = 1u << 8;
inline constexpr ControlEvents ValueChanged = 1u << 12;
inline constexpr ControlEvents EditingDidBegin = 1u << 16;
inline constexpr ControlEvents EditingChanged = 1u << 17;
inline constexpr ControlEvents EditingDidEnd = 1u << 18;
inline constexpr ControlEvents EditingDidEndOnExit = 1u << 19;
// Short names for the editing events.
inline constexpr ControlEvents EditBegan = EditingDidBegin;
inline constexpr ControlEvents EditChanged = EditingChanged;
inline constexpr ControlEvents EditEnded = EditingDidEnd;
inline constexpr ControlEvents ReturnPressed = EditingDidEndOnExit;
inline constexpr ControlEvents AllTouchEvents = 0x0FFFu;
inline constexpr ControlEvents AllEditingEvents = 0x000F0000u;
inline constexpr ControlEvents AllEvents = 0xFFFFFFFFu;
}  // namespace ControlEvent
// "TouchDown|TouchUpInside" style names.
std::string controlEventNames(ControlEvents events);

using ControlState = std::uint32_t;
namespace ControlStates {
inline constexpr ControlState Normal = 0;
inline constexpr ControlState Highlighted = 1u << 0;
inline constexpr ControlState Disabled = 1u << 1;
inline constexpr ControlState Selected = 1u << 2;
inline constexpr ControlState Focused = 1u << 3;
}  // namespace ControlStates
std::string controlStateName(ControlState state);

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    using ActionId = std::uint64_t;

    using View::View;
    std::string className() const override { return "Control"; }

    // With an owner, the action never runs once the owner is gone (it is then dropped).
    ActionId addAction(ControlEvents events, Action action, std::weak_ptr<const void> owner = {});
    void removeAction(ActionId id);
    // Removes the actions for any of `events` (all of an owner's when owner is given).
    void removeActions(ControlEvents events);
    void removeActions(const std::weak_ptr<const void>& owner, ControlEvents events = ControlEvent::AllEvents);
    ControlEvents allControlEvents() const;
    std::size_t actionCount(ControlEvents events = ControlEvent::AllEvents) const;
    // Runs the actions registered for any of `events`, in order of registration; logged.
    virtual void sendActions(ControlEvents events);
    // Every sendActions call, in order (tests read it).
    const std::vector<ControlEvents>& sentEvents() const { return sentEvents_; }
    void clearSentEvents() { sentEvents_.clear(); }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    ControlState state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    virtual void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
    ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    virtual void setContentVerticalAlignment(ContentVerticalAlignment alignment);

    // Tracking, in the order the phone calls it; overrides may refuse to begin or continue.
    virtual bool beginTracking(const Touch& touch);
    virtual bool continueTracking(const Touch& touch);
    virtual void endTracking(const Touch& touch);
    virtual void cancelTracking();

    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;
    // A control keeps its own taps: tap recognisers of its ancestors do not begin for them.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    // Called after enabled/selected/highlighted changed (appearance updates).
    virtual void stateChanged() {}
    std::string describeContents() const override;

private:
    struct Entry {
        ActionId id;
        ControlEvents events;
        Action action;
        std::weak_ptr<const void> owner;
        bool hasOwner;
    };
    std::vector<Entry> actions_;
    ActionId nextAction_ = 1;
    std::vector<ControlEvents> sentEvents_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    std::weak_ptr<Touch> trackedTouch_;
    ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::Center;
};

}  // namespace platform::ui
