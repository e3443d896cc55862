#pragma once
// One finger on the glass, and the gate through which modal pieces (alerts, a masking HUD) refuse
// touches elsewhere. Touches are made and moved by Window::beginTouch/moveTouch/endTouch.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/geometry.h"

namespace platform {
class Environment;
}

namespace platform::ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    // Location in `view`'s coordinates; nullptr gives window coordinates.
    Point locationIn(const View* view) const;
    Point previousLocationIn(const View* view) const;
    Point locationIn(const std::shared_ptr<View>& view) const { return locationIn(view.get()); }
    Point previousLocationIn(const std::shared_ptr<View>& view) const { return previousLocationIn(view.get()); }

    // Where the touch began, in window coordinates.
    Point startLocation() const { return startLocation_; }
    TouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    Micros timestamp() const { return timestamp_; }
    // The hit view (null when nothing took the touch).
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    // Why nothing took the touch: a blocker's reason, or "nothing hit". Empty when a view took it.
    const std::string& refusal() const { return refusal_; }
    // The view got touchesCancelled (a recogniser took over) and hears no more of this touch.
    bool cancelledForView() const { return cancelledForView_; }

private:
    friend class Window;
    Point location_;          // window coordinates
    Point previousLocation_;  // window coordinates
    Point startLocation_;     // window coordinates
    TouchPhase phase_ = TouchPhase::Began;
    int tapCount_ = 1;
    Micros timestamp_ = 0;
    std::weak_ptr<View> view_;
    std::weak_ptr<Window> window_;
    std::string refusal_;
    bool cancelledForView_ = false;
};

// Environment component. Each blocker looks at a touch about to begin (the hit view, possibly null,
// and the window point) and answers a reason to refuse it, or nullopt to let it through.
class TouchGate {
public:
    using Blocker = std::function<std::optional<std::string>(const std::shared_ptr<View>& hit, const Window& window,
                                                             Point windowPoint)>;
    static std::shared_ptr<TouchGate> create(Environment& env);

    std::uint64_t addBlocker(Blocker blocker);
    void removeBlocker(std::uint64_t id);
    std::optional<std::string> check(const std::shared_ptr<View>& hit, const Window& window, Point windowPoint) const;

private:
    std::map<std::uint64_t, Blocker> blockers_;
    std::uint64_t nextId_ = 1;
};

}  // namespace platform::ui
