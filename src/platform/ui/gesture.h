#pragma once
// Gesture recognisers fed by Window's touch delivery: they see each touch before the hit view.
// A recogniser that fires with cancelsTouchesInView on turns the view's ended into cancelled.
// Delegates and target owners are held weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/geometry.h"

namespace platform::ui {

class GestureRecognizer;
class Touch;
class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr GestureState GestureRecognized = GestureState::Ended;
const char* gestureStateName(GestureState state);

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual std::optional<bool> gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return std::nullopt; }
    virtual std::optional<bool> gestureRecognizerShouldReceiveTouch(GestureRecognizer& /*recognizer*/,
                                                                    const Touch& /*touch*/) {
        return std::nullopt;
    }
    virtual std::optional<bool> gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& /*recognizer*/,
                                                                               GestureRecognizer& /*other*/) {
        return std::nullopt;
    }
    virtual std::optional<bool> gestureRecognizerShouldRequireFailureOf(GestureRecognizer& /*recognizer*/,
                                                                        GestureRecognizer& /*other*/) {
        return std::nullopt;
    }
    virtual std::optional<bool> gestureRecognizerShouldBeRequiredToFailBy(GestureRecognizer& /*recognizer*/,
                                                                          GestureRecognizer& /*other*/) {
        return std::nullopt;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;
    virtual ~GestureRecognizer() = default;
    virtual void init() {}
    virtual std::string className() const { return "GestureRecognizer"; }

    // The action runs on every state change a client sees (discrete: recognized; continuous: began,
    // changed, ended, cancelled). With an owner, it never runs once the owner is gone.
    std::uint64_t addTarget(Action action, std::weak_ptr<const void> owner = {});
    void removeTarget(std::uint64_t id);

    GestureState state() const { return state_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
    // This recogniser waits until `other` fails before it recognises.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    const std::vector<std::weak_ptr<GestureRecognizer>>& requiredToFail() const { return requiredToFail_; }

    // Location of the (last) touch in `view`'s coordinates; nullptr = window.
    Point locationIn(const View* view) const;
    Point locationIn(const std::shared_ptr<View>& view) const { return locationIn(view.get()); }
    std::size_t numberOfTouches() const { return touch_ ? 1 : 0; }

    // ---- Fed by Window (and the test driver through Window) ------------------------------------
    virtual void touchBegan(const std::shared_ptr<Touch>& touch);
    virtual void touchMoved(const std::shared_ptr<Touch>& touch);
    virtual void touchEnded(const std::shared_ptr<Touch>& touch);
    virtual void touchCancelled(const std::shared_ptr<Touch>& touch);
    virtual bool isContinuous() const { return false; }
    // Back to Possible at the end of a touch sequence.
    virtual void reset();

    // Subclasses ask for a state while fed; Window's arbitration then decides whether a Possible
    // recogniser may begin (delegate, the view, required failures, other recognisers) and sends
    // the actions.
    void setState(GestureState state);
    void sendActions();

protected:
    std::shared_ptr<Touch> touch_;

private:
    friend class View;
    friend class Window;
    struct Target {
        std::uint64_t id;
        Action action;
        std::weak_ptr<const void> owner;
        bool hasOwner;
    };
    std::weak_ptr<View> view_;
    GestureState state_ = GestureState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::vector<Target> targets_;
    std::uint64_t nextTarget_ = 1;
    std::uint64_t stateChanges_ = 0;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    // A tap fails once its touch has moved further than this from where it began.
    static constexpr double kAllowableMovement = 10;
    std::string className() const override { return "TapGestureRecognizer"; }
    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps; }

    void touchBegan(const std::shared_ptr<Touch>& touch) override;
    void touchMoved(const std::shared_ptr<Touch>& touch) override;
    void touchEnded(const std::shared_ptr<Touch>& touch) override;
    void touchCancelled(const std::shared_ptr<Touch>& touch) override;

private:
    int tapsRequired_ = 1;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    // A pan begins once its touch has moved this far from where it began.
    static constexpr double kHysteresis = 10;
    std::string className() const override { return "PanGestureRecognizer"; }
    bool isContinuous() const override { return true; }

    // Movement since the touch began (or since the last setTranslation), in `view`'s coordinates.
    Point translationIn(const View* view) const;
    Point translationIn(const std::shared_ptr<View>& view) const { return translationIn(view.get()); }
    void setTranslation(Point translation, const View* view);
    void setTranslation(Point translation, const std::shared_ptr<View>& view) { setTranslation(translation, view.get()); }
    // Points per second over the last move on the clock (zero when no time passed).
    Point velocityIn(const View* view) const;

    void touchBegan(const std::shared_ptr<Touch>& touch) override;
    void touchMoved(const std::shared_ptr<Touch>& touch) override;
    void touchEnded(const std::shared_ptr<Touch>& touch) override;
    void touchCancelled(const std::shared_ptr<Touch>& touch) override;
    void reset() override;

private:
    Point origin_;  // window coordinates the translation is measured from
    Point lastLocation_;
    Point velocity_;  // window coordinates per second
    Micros lastTime_ = 0;
};

}  // namespace platform::ui
