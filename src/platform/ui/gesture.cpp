/*
 * Implements the gesture recogniser base and its tap and pan forms. Window feeds each recogniser
 * touchBegan, touchMoved, touchEnded or touchCancelled; subclasses move state_ with setState, and
 * sendActions calls the targets whose owner is still alive, working from a copy. Tap recognisers
 * fail on movement and end when the tap count is reached. Pan recognisers begin past a distance
 * threshold, and they track an origin in window coordinates for translation and the last move for
 * velocity.
 */
#include "platform/ui/gesture.h"

#include <algorithm>
#include <cmath>

#include "platform/base/environment.h"
#include "platform/base/ownership.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/touch.h"
#include "platform/ui/view.h"

namespace platform::ui {

const char* gestureStateName(GestureState state) {
    switch (state) {
        case GestureState::Possible: return "possible";
        case GestureState::Began: return "began";
        case GestureState::Changed: return "changed";
        case GestureState::Ended: return "ended";
        case GestureState::Cancelled: return "cancelled";
        case GestureState::Failed: return "failed";
    }
    // Reached only for a value outside the enum.
    return "?";
}

std::uint64_t GestureRecognizer::addTarget(Action action, std::weak_ptr<const void> owner) {
    mainThreadOnly("GestureRecognizer::addTarget");
    auto id = nextTarget_++;
    // As with control actions, this flag keeps an ownerless target, whose empty weak_ptr reads as
    // expired, from being pruned.
    bool owned = hasReferent(owner);
    targets_.push_back({id, std::move(action), std::move(owner), owned});
    return id;
}

void GestureRecognizer::removeTarget(std::uint64_t id) {
    mainThreadOnly("GestureRecognizer::removeTarget");
    std::erase_if(targets_, [&](const Target& t) { return t.id == id; });
}

void GestureRecognizer::setEnabled(bool enabled) {
    mainThreadOnly("GestureRecognizer::setEnabled");
    enabled_ = enabled;
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    mainThreadOnly("GestureRecognizer::requireGestureRecognizerToFail");
    // A null pointer or the recogniser itself is ignored; duplicates are kept, and the entry is
    // held weakly.
    if (other && other.get() != this) requiredToFail_.push_back(other);
}

Point GestureRecognizer::locationIn(const View* view) const {
    // With no touch seen yet, this returns a default Point.
    if (!touch_) return {};
    return touch_->locationIn(view);
}

// The touch stays in touch_ after the sequence ends, because reset does not clear it.
void GestureRecognizer::touchBegan(const std::shared_ptr<Touch>& touch) { touch_ = touch; }
void GestureRecognizer::touchMoved(const std::shared_ptr<Touch>&) {}
void GestureRecognizer::touchEnded(const std::shared_ptr<Touch>&) {}
void GestureRecognizer::touchCancelled(const std::shared_ptr<Touch>&) {
    // Only an active continuous gesture becomes Cancelled; a Possible one Fails, and Ended, Failed
    // or Cancelled stays as it is.
    if (state_ == GestureState::Began || state_ == GestureState::Changed) {
        setState(GestureState::Cancelled);
    } else if (state_ == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

// This resets state_ only; the stateChanges_ count keeps growing.
void GestureRecognizer::reset() { state_ = GestureState::Possible; }

// Every call is counted, even one that sets the same state again.
void GestureRecognizer::setState(GestureState state) {
    state_ = state;
    ++stateChanges_;
}

void GestureRecognizer::sendActions() {
    // Keeps the recogniser alive while its targets run; shared_from_this needs it to be owned by a
    // shared_ptr.
    auto keep = shared_from_this();
    std::erase_if(targets_, [](const Target& t) { return t.hasOwner && t.owner.expired(); });
    // The copy lets a target add or remove targets during the loop.
    auto targets = targets_;
    for (auto& t : targets) {
        if (t.hasOwner) {
            auto owner = t.owner.lock();
            if (!owner) continue;
            t.action(*this);
        } else {
            t.action(*this);
        }
    }
}

// ---- Tap -----------------------------------------------------------------------------------------

void TapGestureRecognizer::touchBegan(const std::shared_ptr<Touch>& touch) { GestureRecognizer::touchBegan(touch); }

void TapGestureRecognizer::touchMoved(const std::shared_ptr<Touch>& touch) {
    if (state() != GestureState::Possible) return;
    // Window coordinates (null view) are compared with startLocation.
    Point now = touch->locationIn(static_cast<const View*>(nullptr));
    Point start = touch->startLocation();
    // The distance must exceed the limit: from (0,0), a move to (6,8) is exactly 10 and stays
    // Possible, while (6,9) fails.
    if (std::hypot(now.x - start.x, now.y - start.y) > kAllowableMovement) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchEnded(const std::shared_ptr<Touch>& touch) {
    // With 2 taps required, tapCount 1 leaves 1 % 2 = 1 and waits, while tapCount 2 (or 4) ends; a
    // count below 1 is treated as 1.
    if (state() != GestureState::Possible) return;
    // A multi-tap recogniser waits for the touch that completes its count.
    if (touch->tapCount() % std::max(tapsRequired_, 1) == 0) setState(GestureState::Ended);
}

void TapGestureRecognizer::touchCancelled(const std::shared_ptr<Touch>& touch) { GestureRecognizer::touchCancelled(touch); }

// ---- Pan -----------------------------------------------------------------------------------------

void PanGestureRecognizer::touchBegan(const std::shared_ptr<Touch>& touch) {
    // Origin, last point, time and velocity all restart at the new touch.
    GestureRecognizer::touchBegan(touch);
    origin_ = touch->locationIn(static_cast<const View*>(nullptr));
    lastLocation_ = origin_;
    lastTime_ = touch->timestamp();
    velocity_ = {};
}

void PanGestureRecognizer::touchMoved(const std::shared_ptr<Touch>& touch) {
    Point p = touch->locationIn(static_cast<const View*>(nullptr));
    // Velocity covers only the latest move: 5 points in dt = 0.01 gives 500 per second; with no
    // elapsed time it is zero.
    double dt = microsToSeconds(touch->timestamp() - lastTime_);
    velocity_ = dt > 0 ? Point{(p.x - lastLocation_.x) / dt, (p.y - lastLocation_.y) / dt} : Point{};
    lastLocation_ = p;
    lastTime_ = touch->timestamp();
    if (state() == GestureState::Possible) {
        // Unlike a tap's limit, reaching the distance is enough: a move of (6,8) from the origin,
        // exactly 10, begins the pan.
        if (std::hypot(p.x - origin_.x, p.y - origin_.y) >= kHysteresis) setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        // After Ended, Failed or Cancelled, moves still update the velocity but not the state.
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchEnded(const std::shared_ptr<Touch>& touch) {
    lastLocation_ = touch->locationIn(static_cast<const View*>(nullptr));
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Ended);
    } else if (state() == GestureState::Possible) {
        // A touch that never moved far enough ends as a failed pan.
        setState(GestureState::Failed);
    }
}

void PanGestureRecognizer::touchCancelled(const std::shared_ptr<Touch>& touch) { GestureRecognizer::touchCancelled(touch); }

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    // origin_ is left alone here; touchBegan sets it for the next touch.
    velocity_ = {};
}

Point PanGestureRecognizer::translationIn(const View* view) const {
    if (!touch_) return {};
    Point now = touch_->locationIn(static_cast<const View*>(nullptr));
    // With origin (100,100) and the touch now at (130,90), this gives (30,-10).
    if (!view) return {now.x - origin_.x, now.y - origin_.y};
    // Both points are converted into the view's space before subtracting, so the offset is
    // measured in that view's units.
    Point a = view->convertPointFrom(origin_, nullptr);
    Point b = view->convertPointFrom(now, nullptr);
    return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    mainThreadOnly("PanGestureRecognizer::setTranslation");
    // Without a touch there is nothing to measure from, so the call is ignored.
    if (!touch_) return;
    Point now = touch_->locationIn(static_cast<const View*>(nullptr));
    if (!view) {
        // Moving the origin makes translationIn(nullptr) return the given value now; for example,
        // (0,0) puts the origin at the current touch.
        origin_ = {now.x - translation.x, now.y - translation.y};
        return;
    }
    Point local = view->convertPointFrom(now, nullptr);
    // The origin is shifted in the view's coordinates, then converted back to window coordinates,
    // where origin_ is kept.
    origin_ = view->convertPointTo(Point{local.x - translation.x, local.y - translation.y}, nullptr);
}

Point PanGestureRecognizer::velocityIn(const View* view) const {
    // With no view, this returns the raw window-space velocity.
    if (!view) return velocity_;
    // Converting zero and the velocity as points and subtracting them removes the view's offset
    // from the result.
    Point a = view->convertPointFrom(Point{0, 0}, nullptr);
    Point b = view->convertPointFrom(velocity_, nullptr);
    return {b.x - a.x, b.y - a.y};
}

}  // namespace platform::ui
