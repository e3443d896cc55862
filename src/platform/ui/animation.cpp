/*
 * Runs view animations, springs and layer transactions against the environment's clock and run
 * loop. animate pushes a Context while its change block runs. View setters call record, which
 * appends the property change to the innermost context unless withoutAnimation is active. Each
 * block becomes a ViewAnimationRecord kept in records_, plus a Running entry whose timer calls
 * finish after delay plus duration; finish clears the views' runningAnimations_ and calls the
 * completion. Springs drive a layer's scale or a view's centre over a fixed nominal duration.
 * Transactions collect layer animations to time their completion.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/base/environment.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/view.h"

namespace platform::ui {

namespace {
// The name of the timers that end animations and run their completions.
constexpr const char* kAnimationTimerLabel = "view animation";
}  // namespace

// One context per open animate call; nested calls stack, and only the innermost one collects
// changes.
struct Animations::Context {
    std::shared_ptr<ViewAnimationRecord> record;
};

// A live view animation: its record, the completion still owed, and the timer that ends it. A
// repeating animation has no timer and ends only when interrupted.
struct Animations::Running {
    std::uint64_t id;
    std::shared_ptr<ViewAnimationRecord> record;
    Completion completion;
    TimerPtr timer;
};

// The target is the layer's or view's address, used only to match stopSpring calls by key.
struct Animations::SpringRunning {
    std::uint64_t id;
    const void* target;
    std::shared_ptr<SpringRecord> record;
    std::function<void(bool)> completion;
    TimerPtr timer;
};

// A transaction begun but not yet committed. Its animations are held weakly, so one already
// destroyed at commit does not extend the wait.
struct Animations::OpenTransaction {
    std::shared_ptr<TransactionRecord> record;
    std::function<void()> completion;
    std::vector<std::weak_ptr<LayerAnimation>> animations;
};

std::vector<std::shared_ptr<View>> ViewAnimationRecord::views() const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& c : changes) {
        auto v = c.view.lock();
        // Views in the order they first changed, each listed once; views already destroyed are
        // dropped.
        if (v && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    return out;
}

const PropertyChange* ViewAnimationRecord::change(const View* view, const std::string& property) const {
    // Searched newest first, so when a property was set twice in one block, the later change is
    // returned.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->view.lock().get() == view && it->property == property) return &*it;
    }
    return nullptr;
}

// ---- Free functions ------------------------------------------------------------------------------

void animate(double duration, std::function<void()> changes, Completion completion) {
    animate(duration, 0, AnimationOptions{}, std::move(changes), std::move(completion));
}

void animate(double duration, double delay, AnimationOptions options, std::function<void()> changes,
             Completion completion) {
    mainThreadOnly("ui::animate");
    // Damping and velocity stay empty, which marks the record as not a spring.
    env().get<Animations>().run(duration, delay, options, std::nullopt, std::nullopt, changes, std::move(completion));
}

void animateWithSpring(double duration, double delay, double damping, double initialVelocity, AnimationOptions options,
                       std::function<void()> changes, Completion completion) {
    mainThreadOnly("ui::animateWithSpring");
    env().get<Animations>().run(duration, delay, options, damping, initialVelocity, changes, std::move(completion));
}

void performWithoutAnimation(const std::function<void()>& changes) {
    mainThreadOnly("ui::performWithoutAnimation");
    env().get<Animations>().withoutAnimation(changes);
}

void addSpring(const std::shared_ptr<Layer>& layer, Spring spring, const std::string& key) {
    mainThreadOnly("ui::addSpring");
    if (!layer) return;
    // spring() reads and writes only a layer's scale, so any other property on a layer is reported
    // and ignored.
    if (spring.property != SpringProperty::LayerScaleXY) {
        reportMisuse("a layer spring animates only its scale");
        return;
    }
    env().get<Animations>().spring(layer, {}, std::move(spring), key);
}

void addSpring(const std::shared_ptr<View>& view, Spring spring, const std::string& key) {
    mainThreadOnly("ui::addSpring");
    if (!view) return;
    if (spring.property == SpringProperty::LayerScaleXY) {
        // A view's scale spring is registered under the view's layer; any other property drives
        // the view's centre.
        env().get<Animations>().spring(view->layer(), {}, std::move(spring), key);
        return;
    }
    env().get<Animations>().spring({}, view, std::move(spring), key);
}

void removeSpring(const std::shared_ptr<Layer>& layer, const std::string& key) {
    mainThreadOnly("ui::removeSpring");
    env().get<Animations>().stopSpring(layer.get(), key);
}

void removeSpring(const std::shared_ptr<View>& view, const std::string& key) {
    mainThreadOnly("ui::removeSpring");
    env().get<Animations>().stopSpring(view.get(), key);
    // Both the view and its layer are tried, because a scale spring started on a view is keyed by
    // the layer.
    if (view) env().get<Animations>().stopSpring(view->layer().get(), key);
}

// ---- Animations ----------------------------------------------------------------------------------

std::shared_ptr<Animations> Animations::create(Environment& env) { return std::make_shared<Animations>(env); }

Animations::Animations(Environment& env) : env_(env) {}

Animations::~Animations() {
    for (auto& r : running_) {
        // Pending timers capture this and are cancelled so they never fire after destruction; no
        // completions are called.
        if (r->timer) r->timer->invalidate();
    }
    for (auto& s : runningSprings_) {
        if (s->timer) s->timer->invalidate();
    }
}

std::shared_ptr<ViewAnimationRecord> Animations::lastViewAnimation() const {
    return records_.empty() ? nullptr : records_.back();
}

std::vector<std::shared_ptr<ViewAnimationRecord>> Animations::runningFor(const View* view) const {
    std::vector<std::shared_ptr<ViewAnimationRecord>> out;
    for (auto& r : running_) {
        for (auto& c : r->record->changes) {
            // A record is listed once, even when it changed several properties of the view.
            if (c.view.lock().get() == view) {
                out.push_back(r->record);
                break;
            }
        }
    }
    return out;
}

Animations::Context* Animations::activeContext() const {
    // withoutAnimation at any depth turns recording off, even inside an animate block.
    if (suppressDepth_ > 0 || contexts_.empty()) return nullptr;
    return contexts_.back().get();
}

void Animations::record(View& view, const char* property, const LayerValue& from, const LayerValue& to) {
    auto* context = activeContext();
    if (!context) return;
    // A view still being constructed has no owner yet and is not recorded.
    auto self = view.weak_from_this().lock();
    if (!self) return;
    context->record->changes.push_back({std::static_pointer_cast<View>(self), property, from, to});
}

void Animations::run(double duration, double delay, AnimationOptions options, std::optional<double> damping,
                     std::optional<double> velocity, const std::function<void()>& changes, Completion completion) {
    auto record = std::make_shared<ViewAnimationRecord>();
    record->id = nextId_++;
    record->duration = duration;
    record->delay = delay;
    record->options = options;
    record->springDamping = damping;
    record->springVelocity = velocity;
    record->startedAt = env_.clock().now();
    // The context must be on the stack before the changes run, because setters find it through
    // activeContext.
    contexts_.push_back(std::make_unique<Context>(Context{record}));
    // Pops the context even when the changes throw.
    struct Pop {
        std::vector<std::unique_ptr<Context>>& contexts;
        ~Pop() { contexts.pop_back(); }
    };
    {
        Pop pop{contexts_};
        if (changes) changes();
    }
    // Views are gathered after the block, so only views whose setters recorded a change take part.
    auto views = record->views();
    if (options.layoutSubviews) {
        // Layout runs after the context is popped, so changes made by layoutIfNeeded are not
        // recorded.
        for (auto& v : views) v->layoutIfNeeded();
    }
    records_.push_back(record);
    // Each view notes the animation id and whether touches may reach it while the animation runs.
    for (auto& v : views) v->runningAnimations_.emplace_back(record->id, options.allowUserInteraction);
    auto running = std::make_unique<Running>();
    running->id = record->id;
    running->record = record;
    running->completion = std::move(completion);
    if (!options.repeat) {
        std::uint64_t id = record->id;
        // A negative sum is clamped to 0. For example, delay 0.2 and duration 0.3 end 0.5 s after
        // the start.
        running->timer = env_.runLoop().postAfter(std::max(0.0, delay + duration), [this, id] { finish(id, true); });
        // Animations run to their end on the clock, views gone or not, and then call their completion.
        running->timer->setLabel(kAnimationTimerLabel);
    }
    running_.push_back(std::move(running));
}

void Animations::withoutAnimation(const std::function<void()>& changes) {
    // A counter rather than a flag, so nested calls unwind correctly; Restore decrements it even
    // when the changes throw.
    ++suppressDepth_;
    struct Restore {
        int& depth;
        ~Restore() { --depth; }
    } restore{suppressDepth_};
    if (changes) changes();
}

void Animations::finish(std::uint64_t id, bool finished) {
    auto it = std::find_if(running_.begin(), running_.end(), [&](auto& r) { return r->id == id; });
    if (it == running_.end()) return;
    // The entry is taken out before the completion runs, so a completion that starts or interrupts
    // animations sees a consistent list, and a second finish for this id does nothing.
    std::unique_ptr<Running> running = std::move(*it);
    running_.erase(it);
    // Cancels the pending end when the animation is interrupted early.
    if (running->timer) running->timer->invalidate();
    running->record->running = false;
    running->record->finished = finished;
    for (auto& v : running->record->views()) {
        std::erase_if(v->runningAnimations_, [&](auto& entry) { return entry.first == id; });
    }
    if (!running->completion) return;
    if (finished) {
        // A natural end calls the completion at once, inside the timer callback.
        running->completion(true);
    } else {
        // Interrupted animations report on the next turn, as on the phone.
        env_.runLoop().post([completion = std::move(running->completion)] { completion(false); });
    }
}

void Animations::interruptAll() {
    mainThreadOnly("Animations::interruptAll");
    // Ids are copied first because finish erases from running_ during the loop.
    std::vector<std::uint64_t> ids;
    for (auto& r : running_) ids.push_back(r->id);
    for (auto id : ids) finish(id, false);
}

void Animations::interrupt(const View* view) {
    std::vector<std::uint64_t> ids;
    // Ids are copied for the same reason: finish changes running_ while the loop runs.
    for (auto& r : runningFor(view)) ids.push_back(r->id);
    for (auto id : ids) finish(id, false);
}

void Animations::clearRecords() {
    // Only the logs are cleared; running animations, springs and open transactions carry on.
    records_.clear();
    springs_.clear();
    transactions_.clear();
}

// ---- Springs -------------------------------------------------------------------------------------

void Animations::spring(std::weak_ptr<Layer> layer, std::weak_ptr<View> view, Spring params, const std::string& key) {
    auto layerPtr = layer.lock();
    auto viewPtr = view.lock();
    // The layer is preferred when both are set; the address keys later stopSpring calls.
    const void* target = layerPtr ? static_cast<const void*>(layerPtr.get()) : static_cast<const void*>(viewPtr.get());
    // A new spring replaces any running one with the same target and key. The old one ends as not
    // finished and does not jump to its end value.
    stopSpring(target, key);
    auto record = std::make_shared<SpringRecord>();
    record->id = nextId_++;
    record->key = key;
    record->property = params.property;
    record->layer = layer;
    record->view = view;
    record->toValue = params.toValue;
    record->velocity = params.velocity;
    record->bounciness = params.bounciness;
    record->speed = params.speed;
    record->startedAt = env_.clock().now();
    if (layerPtr) {
        // The start value is read from the model: scale x and y as a point for a layer, the centre
        // for a view.
        record->from = {std::get<double>(layerPtr->modelValue("transform.scale.x")),
                        std::get<double>(layerPtr->modelValue("transform.scale.y"))};
    } else if (viewPtr) {
        record->from = viewPtr->center();
    }
    // An explicit fromValue is written to the model first, so the layer or view jumps there before
    // the spring starts.
    if (params.fromValue) {
        record->from = *params.fromValue;
        record->fromValue = params.fromValue;
        if (layerPtr) {
            layerPtr->setModelValue("transform.scale.x", params.fromValue->x);
            layerPtr->setModelValue("transform.scale.y", params.fromValue->y);
        } else if (viewPtr) {
            viewPtr->setCenter(*params.fromValue);
        }
    }
    springs_.push_back(record);
    auto running = std::make_unique<SpringRunning>();
    running->id = record->id;
    running->target = target;
    running->record = record;
    running->completion = std::move(params.completion);
    std::uint64_t id = record->id;
    // Every spring ends after kNominalSpringDuration whatever its speed or bounciness, and then
    // jumps to toValue.
    running->timer = env_.runLoop().postAfter(kNominalSpringDuration, [this, id] { finishSpring(id, true, true); });
    running->timer->setLabel(kAnimationTimerLabel);
    runningSprings_.push_back(std::move(running));
}

void Animations::stopSpring(const void* target, const std::string& key) {
    for (auto& s : runningSprings_) {
        // At most one spring can match, since spring() stops any earlier one with the same target
        // and key.
        if (s->target == target && s->record->key == key) {
            finishSpring(s->id, false, false);
            return;
        }
    }
}

void Animations::finishSpring(std::uint64_t id, bool finished, bool apply) {
    auto it = std::find_if(runningSprings_.begin(), runningSprings_.end(), [&](auto& s) { return s->id == id; });
    if (it == runningSprings_.end()) return;
    std::unique_ptr<SpringRunning> running = std::move(*it);
    runningSprings_.erase(it);
    if (running->timer) running->timer->invalidate();
    auto& record = *running->record;
    record.running = false;
    record.finished = finished;
    // Only a natural end applies the target value; a stopped spring leaves the model where it was.
    if (apply) {
        if (auto layer = record.layer.lock()) {
            layer->setModelValue("transform.scale.x", record.toValue.x);
            layer->setModelValue("transform.scale.y", record.toValue.y);
        } else if (auto view = record.view.lock()) {
            view->setCenter(record.toValue);
        }
    }
    // A stopped spring calls its completion with false at once, unlike an interrupted view
    // animation, which reports on the next turn.
    if (running->completion) running->completion(finished);
}

// ---- Transactions --------------------------------------------------------------------------------

void Animations::transactionBegin() {
    mainThreadOnly("LayerTransaction::begin");
    auto open = std::make_unique<OpenTransaction>();
    open->record = std::make_shared<TransactionRecord>();
    open->record->id = nextId_++;
    // Transactions nest: setters and added animations go to the innermost open one.
    openTransactions_.push_back(std::move(open));
}

void Animations::transactionCommit() {
    mainThreadOnly("LayerTransaction::commit");
    if (openTransactions_.empty()) {
        reportMisuse("LayerTransaction::commit without begin");
        return;
    }
    // Commit closes the innermost transaction only.
    std::unique_ptr<OpenTransaction> open = std::move(openTransactions_.back());
    openTransactions_.pop_back();
    Micros now = env_.clock().now();
    open->record->committedAt = now;
    transactions_.push_back(open->record);
    // Without a completion, the logged record is all that remains.
    if (!open->completion) return;
    // The completion waits for the longest animation added inside the transaction.
    double wait = 0;
    for (auto& w : open->animations) {
        if (auto a = w.lock()) {
            double total = a->totalDuration();
            // Animations that never end are skipped, so they cannot postpone the completion
            // forever.
            if (std::isinf(total)) continue;
            // Each animation's end is measured from the commit: its add time relative to now, plus
            // its total duration. An animation added 0.1 s before commit with a total of 0.5 s
            // gives a wait of 0.4 s.
            wait = std::max(wait, microsToSeconds(a->addedAt() - now) + total);
        }
    }
    if (wait > 0) {
        env_.runLoop().postAfter(wait, std::move(open->completion))->setLabel(kAnimationTimerLabel);
    } else {
        // Even with nothing to wait for, the completion runs on a later turn, never inside commit.
        env_.runLoop().post(std::move(open->completion));
    }
}

void Animations::transactionSetDuration(double seconds) {
    // Calls made outside a transaction are ignored without notice.
    if (openTransactions_.empty()) return;
    openTransactions_.back()->record->duration = seconds;
}

void Animations::transactionSetDisableActions(bool disable) {
    if (openTransactions_.empty()) return;
    openTransactions_.back()->record->disableActions = disable;
}

void Animations::transactionSetCompletion(std::function<void()> completion) {
    if (openTransactions_.empty()) return;
    // The record notes whether a completion was set; an empty function counts as none.
    openTransactions_.back()->record->hasCompletion = static_cast<bool>(completion);
    openTransactions_.back()->completion = std::move(completion);
}

void Animations::layerAnimationAdded(const std::string& key, const std::shared_ptr<LayerAnimation>& animation) {
    // Layer animations added outside any transaction are not tracked.
    if (openTransactions_.empty()) return;
    openTransactions_.back()->record->animationKeys.push_back(key);
    openTransactions_.back()->animations.push_back(animation);
}

std::optional<double> Animations::transactionDuration() const {
    if (openTransactions_.empty()) return std::nullopt;
    // Empty outside a transaction; inside one, the innermost transaction's recorded duration.
    return openTransactions_.back()->record->duration;
}

}  // namespace platform::ui
