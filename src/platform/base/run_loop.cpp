#include "platform/base/run_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base/queues.h"

namespace platform {

namespace {
// Windows in which the loop sleeps while it waits for other threads; short, so nothing waits long.
constexpr auto kQueueWaitSlice = std::chrono::milliseconds(20);
constexpr Micros kMinimumInterval = 100;  // a zero-interval repeating timer must not spin forever

RunLoop* gMainLoop = nullptr;
std::mutex gViolationMutex;
std::function<void(const std::string&)> gViolationHandler;
}  // namespace

// ---- Timer -------------------------------------------------------------------------------------

Timer::Timer(Micros due, Micros interval, bool repeats, Handler handler, std::weak_ptr<DispatchQueue> target,
             bool onQueue, std::uint64_t seq)
    : due_(due),
      interval_(interval),
      repeats_(repeats),
      handler_(std::make_shared<Handler>(std::move(handler))),
      target_(std::move(target)),
      onQueue_(onQueue),
      seq_(seq) {}

void Timer::invalidate() {
    std::shared_ptr<Handler> released;
    {
        std::lock_guard lock(mutex_);
        valid_ = false;
        released = std::move(handler_);
    }
    // `released` may be the last owner of the closure; a firing in progress holds its own copy.
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

Micros Timer::fireDate() const {
    std::lock_guard lock(mutex_);
    return due_;
}

bool RunLoop::TimerOrder::operator()(const TimerPtr& a, const TimerPtr& b) const {
    if (a->due_ != b->due_) return a->due_ < b->due_;
    return a->seq_ < b->seq_;
}

// ---- RunLoop -----------------------------------------------------------------------------------

RunLoop::RunLoop(Clock& clock, Queues& queues)
    : clock_(clock), queues_(queues), mainThread_(std::this_thread::get_id()) {
    gMainLoop = this;
}

RunLoop::~RunLoop() {
    shutdown();
    if (gMainLoop == this) gMainLoop = nullptr;
}

void RunLoop::post(Task fn) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        tasks_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

TimerPtr RunLoop::addTimer(Micros due, Micros interval, bool repeats, Timer::Handler handler,
                           const std::shared_ptr<DispatchQueue>& target, bool onQueue) {
    if (repeats && interval < kMinimumInterval) interval = kMinimumInterval;
    TimerPtr timer;
    {
        std::lock_guard lock(mutex_);
        timer = std::make_shared<Timer>(due, interval, repeats, std::move(handler), target, onQueue, nextSeq_++);
        if (!shutDown_) timers_.insert(timer);
    }
    cv_.notify_all();
    return timer;
}

TimerPtr RunLoop::postAfter(double seconds, Task fn) {
    return addTimer(clock_.now() + secondsToMicros(seconds), 0, false,
                    [fn = std::move(fn)](Timer&) { fn(); }, nullptr, false);
}

TimerPtr RunLoop::scheduleTimer(double interval, bool repeats, Timer::Handler handler) {
    Micros step = secondsToMicros(interval);
    return addTimer(clock_.now() + step, step, repeats, std::move(handler), nullptr, false);
}

TimerPtr RunLoop::scheduleQueueTimer(const std::shared_ptr<DispatchQueue>& queue, double firstDelay,
                                     double interval, bool repeats, Timer::Handler handler) {
    return addTimer(clock_.now() + secondsToMicros(firstDelay), secondsToMicros(interval), repeats,
                    std::move(handler), queue, true);
}

TimerPtr RunLoop::takeDueTimer(Micros limit) {
    std::lock_guard lock(mutex_);
    while (!timers_.empty()) {
        TimerPtr first = *timers_.begin();
        if (!first->isValid()) {
            timers_.erase(timers_.begin());
            continue;
        }
        if (first->due_ > limit) return nullptr;
        timers_.erase(timers_.begin());
        return first;
    }
    return nullptr;
}

void RunLoop::fire(const TimerPtr& timer) {
    std::shared_ptr<Timer::Handler> handler;
    {
        std::lock_guard lock(timer->mutex_);
        if (!timer->valid_) return;
        handler = timer->handler_;
        if (timer->repeats_) {
            timer->due_ += timer->interval_;
            // A real clock that fell behind skips the missed fires instead of bursting them.
            if (!clock_.isVirtual()) {
                Micros now = clock_.now();
                while (timer->due_ <= now) timer->due_ += timer->interval_;
            }
        } else {
            timer->valid_ = false;
            timer->handler_.reset();
        }
    }
    if (timer->repeats_) {
        std::lock_guard lock(mutex_);
        timer->seq_ = nextSeq_++;  // ties with timers scheduled earlier go after them
        if (!shutDown_) timers_.insert(timer);
    }
    if (!handler) return;
    if (timer->onQueue_) {
        auto queue = timer->target_.lock();
        if (!queue) {
            timer->invalidate();
            return;
        }
        queue->async([timer, handler] {
            if (timer->isValid() || !timer->repeats_) (*handler)(*timer);
        });
    } else {
        (*handler)(*timer);
    }
}

bool RunLoop::runReadyOnce() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    bool ran = !batch.empty();
    for (auto& task : batch) {
        task();
    }
    batch.clear();
    Micros now = clock_.now();
    while (TimerPtr timer = takeDueTimer(now)) {
        fire(timer);
        ran = true;
    }
    if (ran) notifyTurn();
    return ran;
}

void RunLoop::notifyTurn() {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, fn] : turnObservers_) observers.push_back(fn);
    }
    for (auto& fn : observers) fn();
}

void RunLoop::pump() {
    assertMainThread("RunLoop::pump");
    for (;;) {
        if (runReadyOnce()) continue;
        if (!queues_.busy()) {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) break;
            continue;
        }
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, kQueueWaitSlice, [&] { return !tasks_.empty() || !queues_.busy(); });
    }
}

void RunLoop::advance(double seconds) {
    assertMainThread("RunLoop::advance");
    if (!clock_.isVirtual()) {
        Micros until = clock_.now() + secondsToMicros(seconds);
        waitFor([&] { return clock_.now() >= until; }, seconds + 1.0);
        return;
    }
    auto& clock = static_cast<VirtualClock&>(clock_);
    Micros target = clock.now() + secondsToMicros(seconds);
    pump();
    while (TimerPtr timer = takeDueTimer(target)) {
        clock.moveTo(timer->fireDate());
        fire(timer);
        notifyTurn();
        pump();
    }
    clock.moveTo(target);
    pump();
}

bool RunLoop::waitFor(const std::function<bool()>& pred, double realDeadlineSeconds) {
    assertMainThread("RunLoop::waitFor");
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::microseconds(secondsToMicros(realDeadlineSeconds));
    for (;;) {
        pump();
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(mutex_);
        auto wake = deadline;
        if (!clock_.isVirtual() && !timers_.empty()) {
            auto untilTimer = std::chrono::microseconds((*timers_.begin())->due_ - clock_.now());
            wake = std::min(wake, std::chrono::steady_clock::now() + untilTimer);
        }
        wake = std::min(wake, std::chrono::steady_clock::now() + kQueueWaitSlice);
        cv_.wait_until(lock, wake, [&] { return !tasks_.empty(); });
    }
}

void RunLoop::run() {
    assertMainThread("RunLoop::run");
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    for (;;) {
        runReadyOnce();
        std::unique_lock lock(mutex_);
        if (stopped_ || shutDown_) return;
        if (!tasks_.empty()) continue;
        if (!timers_.empty()) {
            Micros wait = (*timers_.begin())->due_ - clock_.now();
            if (wait <= 0) continue;
            if (clock_.isVirtual()) {
                cv_.wait(lock, [&] { return stopped_ || !tasks_.empty(); });
            } else {
                cv_.wait_for(lock, std::chrono::microseconds(wait),
                             [&] { return stopped_ || !tasks_.empty(); });
            }
        } else {
            cv_.wait(lock, [&] { return stopped_ || !tasks_.empty() || !timers_.empty(); });
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    cv_.notify_all();
}

void RunLoop::wake() { cv_.notify_all(); }

RunLoop::ObserverId RunLoop::addTurnObserver(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    ObserverId id = nextObserver_++;
    turnObservers_[id] = std::move(fn);
    return id;
}

void RunLoop::removeTurnObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    turnObservers_.erase(id);
}

std::size_t RunLoop::pendingTaskCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

std::size_t RunLoop::activeTimerCount() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& t : timers_) n += t->isValid() ? 1 : 0;
    return n;
}

std::optional<Micros> RunLoop::nextTimerDue() const {
    std::lock_guard lock(mutex_);
    for (auto& t : timers_) {
        if (t->isValid()) return t->due_;
    }
    return std::nullopt;
}

void RunLoop::shutdown() {
    std::deque<Task> tasks;
    std::set<TimerPtr, TimerOrder> timers;
    std::map<ObserverId, std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        stopped_ = true;
        tasks.swap(tasks_);
        timers.swap(timers_);
        observers.swap(turnObservers_);
    }
    for (auto& t : timers) t->invalidate();
    cv_.notify_all();
    // Closures are released here, outside the lock: their destructors may post or cancel.
}

// ---- main-thread checks --------------------------------------------------------------------------

bool isMainThread() { return gMainLoop == nullptr || gMainLoop->isMainThread(); }

void setMainThreadViolationHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(gViolationMutex);
    gViolationHandler = std::move(handler);
}

void assertMainThread(const char* what) {
    if (isMainThread()) return;
    std::string message = std::string("main thread only: ") + what + " was called from another thread";
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(gViolationMutex);
        handler = gViolationHandler;
    }
    if (handler) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
#ifdef PLATFORM_STRICT_CHECKS
    std::abort();
#endif
}

}  // namespace platform
