#pragma once
// View animations and springs on the Environment's clock. Changes are final at once (as on the
// phone: the model jumps to the end value); what is recorded is who changed, from what to what,
// and when. The completion runs when the clock passes delay + duration, with finished = false when
// the animation was interrupted (its view's layer animations removed, the view left its window, or
// interruptAll()). Views changed by a running animation without allowUserInteraction refuse touches.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/run_loop.h"
#include "platform/ui/layer.h"

namespace platform {
class Environment;
}

namespace platform::ui {

class View;

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool allowUserInteraction = false;
    bool layoutSubviews = false;  // lay out the changed views inside the animation
    bool beginFromCurrentState = false;
    bool repeat = false;
    bool autoreverse = false;
};

// One property of one view changed inside an animation.
struct PropertyChange {
    std::weak_ptr<View> view;
    std::string property;  // "frame", "bounds", "center", "transform", "alpha", "backgroundColor"
    LayerValue from;
    LayerValue to;
};

struct ViewAnimationRecord {
    std::uint64_t id = 0;
    double duration = 0;
    double delay = 0;
    AnimationOptions options;
    std::optional<double> springDamping;  // set for spring animations
    std::optional<double> springVelocity;
    Micros startedAt = 0;
    std::vector<PropertyChange> changes;
    bool running = true;
    std::optional<bool> finished;  // set once the completion ran (or would have)
    // The views that changed, without duplicates.
    std::vector<std::shared_ptr<View>> views() const;
    // The last change of `property` on `view`, if any.
    const PropertyChange* change(const View* view, const std::string& property) const;
};

using Completion = std::function<void(bool finished)>;

// The view animation family.
void animate(double duration, std::function<void()> changes, Completion completion = {});
void animate(double duration, double delay, AnimationOptions options, std::function<void()> changes,
             Completion completion = {});
void animateWithSpring(double duration, double delay, double damping, double initialVelocity, AnimationOptions options,
                       std::function<void()> changes, Completion completion = {});
// Runs changes with no recording (nested inside an animation, too).
void performWithoutAnimation(const std::function<void()>& changes);

// A spring on a layer's scale (both axes) or a view's centre: recorded at once, the to-value
// applies after a nominal 0.5 s on the clock, then the completion runs (finished = true). Adding
// another spring under the same key on the same target replaces it (the old one: finished = false).
enum class SpringProperty { LayerScaleXY, ViewCenter };

struct Spring {
    SpringProperty property = SpringProperty::LayerScaleXY;
    Point toValue;             // scale (x, y) or centre
    std::optional<Point> fromValue;
    Point velocity;
    double bounciness = 4;     // 0...20
    double speed = 12;         // 0...20
    std::function<void(bool finished)> completion;
};

struct SpringRecord {
    std::uint64_t id = 0;
    std::string key;
    SpringProperty property = SpringProperty::LayerScaleXY;
    std::weak_ptr<Layer> layer;  // LayerScaleXY
    std::weak_ptr<View> view;    // ViewCenter
    Point from;                     // what the spring started from
    std::optional<Point> fromValue;  // the from-value given, unset when it started from the current value
    Point toValue;
    Point velocity;
    double bounciness = 0;
    double speed = 0;
    Micros startedAt = 0;
    bool running = true;
    std::optional<bool> finished;
};

inline constexpr double kNominalSpringDuration = 0.5;

void addSpring(const std::shared_ptr<Layer>& layer, Spring spring, const std::string& key);
void addSpring(const std::shared_ptr<View>& view, Spring spring, const std::string& key);
void removeSpring(const std::shared_ptr<Layer>& layer, const std::string& key);
void removeSpring(const std::shared_ptr<View>& view, const std::string& key);

struct TransactionRecord {
    std::uint64_t id = 0;
    std::optional<double> duration;
    bool disableActions = false;
    bool hasCompletion = false;
    Micros committedAt = 0;
    std::vector<std::string> animationKeys;  // layer animations added inside it
};

// Environment component: the record of all of the above, and the running bookkeeping.
class Animations {
public:
    static std::shared_ptr<Animations> create(Environment& env);
    explicit Animations(Environment& env);
    ~Animations();
    Animations(const Animations&) = delete;
    Animations& operator=(const Animations&) = delete;

    const std::vector<std::shared_ptr<ViewAnimationRecord>>& viewAnimations() const { return records_; }
    std::shared_ptr<ViewAnimationRecord> lastViewAnimation() const;
    const std::vector<std::shared_ptr<SpringRecord>>& springs() const { return springs_; }
    const std::vector<std::shared_ptr<TransactionRecord>>& transactions() const { return transactions_; }
    // Running view animations that changed `view`.
    std::vector<std::shared_ptr<ViewAnimationRecord>> runningFor(const View* view) const;

    // Ends every running view animation now with finished = false (the driver's interruption).
    void interruptAll();
    // Ends the running view animations that changed `view` (finished = false).
    void interrupt(const View* view);
    void clearRecords();

    // ---- Internal: used by View, Layer and the free functions above ----------------------------
    struct Context;
    Context* activeContext() const;
    bool recordingSuppressed() const { return suppressDepth_ > 0; }
    void record(View& view, const char* property, const LayerValue& from, const LayerValue& to);
    void run(double duration, double delay, AnimationOptions options, std::optional<double> damping,
             std::optional<double> velocity, const std::function<void()>& changes, Completion completion);
    void withoutAnimation(const std::function<void()>& changes);
    void spring(std::weak_ptr<Layer> layer, std::weak_ptr<View> view, Spring spring, const std::string& key);
    void stopSpring(const void* target, const std::string& key);
    void transactionBegin();
    void transactionCommit();
    void transactionSetDuration(double seconds);
    void transactionSetDisableActions(bool disable);
    void transactionSetCompletion(std::function<void()> completion);
    void layerAnimationAdded(const std::string& key, const std::shared_ptr<LayerAnimation>& animation);
    std::optional<double> transactionDuration() const;

private:
    struct Running;
    struct SpringRunning;
    struct OpenTransaction;
    void finish(std::uint64_t id, bool finished);
    void finishSpring(std::uint64_t id, bool finished, bool apply);

    Environment& env_;
    std::vector<std::unique_ptr<Context>> contexts_;
    int suppressDepth_ = 0;
    std::vector<std::shared_ptr<ViewAnimationRecord>> records_;
    std::vector<std::unique_ptr<Running>> running_;
    std::vector<std::shared_ptr<SpringRecord>> springs_;
    std::vector<std::unique_ptr<SpringRunning>> runningSprings_;
    std::vector<std::shared_ptr<TransactionRecord>> transactions_;
    std::vector<std::unique_ptr<OpenTransaction>> openTransactions_;
    std::uint64_t nextId_ = 1;
};

}  // namespace platform::ui
