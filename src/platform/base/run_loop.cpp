/*
 * Implements the main thread's run loop. Tasks posted from any thread go into a locked deque, and
 * timers go into a set ordered by due time and then sequence number. Both are drained on the main
 * thread by run() in production, or by pump, advance and waitFor in tests. fire() is the one place
 * a timer runs: it reschedules a repeating timer before calling its handler, and hands queue
 * timers to their dispatch queue with coalescing. The test pumps consult Queues::busy() so that
 * they wait for background work and the main hops it posts. shutdown() swaps all state out under
 * the lock and releases closures outside it.
 */
#include "platform/base/run_loop.h"

#include <algorithm>
#include <atomic>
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

// Read from any thread by assertMainThread.
std::atomic<RunLoop*> gMainLoop{nullptr};
// Guards gViolationHandler. assertMainThread copies the handler under this lock and calls it after
// releasing it, so a handler may install another handler without deadlocking.
std::mutex gViolationMutex;
std::function<void(const std::string&)> gViolationHandler;
}  // namespace

// ---- Timer -------------------------------------------------------------------------------------

Timer::Timer(Micros due, Micros interval, bool repeats, Handler handler, std::weak_ptr<DispatchQueue> target,
             bool onQueue, std::uint64_t seq, platform::SourceLocation origin)
    : due_(due),
      interval_(interval),
      repeats_(repeats),
      handler_(std::make_shared<Handler>(std::move(handler))),
      target_(std::move(target)),
      onQueue_(onQueue),
      seq_(seq),
      origin_(origin) {}

// Copied out under the timer's own mutex, which also guards valid_, handler_, due_ and
// onQueueRunning_ while the timer is being fired.
std::string Timer::label() const {
    std::lock_guard lock(mutex_);
    return label_;
}

void Timer::setLabel(std::string label) {
    std::lock_guard lock(mutex_);
    label_ = std::move(label);
}

std::string Timer::origin() const {
    // From the source or test folder down: the build's absolute paths say nothing more.
    std::string file = origin_.file_name();
    std::size_t from = 0;
    for (const char* folder : {"/src/", "/tests/"}) {
        if (auto at = file.rfind(folder); at != std::string::npos) from = std::max(from, at + 1);
    }
    file = file.substr(from);
    return file + ":" + std::to_string(origin_.line());
}

// The handler is taken out under the lock and destroyed after the lock is released. Its destructor
// therefore may call back into this timer. takeDueTimer later drops the invalid timer from the
// loop's set.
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

// seq_ comes from nextSeq_++ on every insert, so two distinct timers never compare equal and the
// set never drops one as a duplicate.
bool RunLoop::TimerOrder::operator()(const TimerPtr& a, const TimerPtr& b) const {
    if (a->due_ != b->due_) return a->due_ < b->due_;
    return a->seq_ < b->seq_;
}

// ---- RunLoop -----------------------------------------------------------------------------------

RunLoop::RunLoop(Clock& clock, Queues& queues)
    : clock_(clock), queues_(queues), mainThread_(std::this_thread::get_id()) {
    // The newest loop becomes the one assertMainThread checks. The previous one is kept so that
    // the destructor can restore it.
    previousMain_ = gMainLoop.exchange(this);
}

RunLoop::~RunLoop() {
    shutdown();
    RunLoop* self = this;
    // This restores the previous loop only if this loop is still registered. Destroying an older
    // loop therefore does not unregister a newer one.
    gMainLoop.compare_exchange_strong(self, previousMain_);
}

// After shutdown the task is dropped without running. The notify comes outside the lock so the
// woken thread does not block on it.
void RunLoop::post(Task fn) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        tasks_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

TimerPtr RunLoop::addTimer(Micros due, Micros interval, bool repeats, Timer::Handler handler,
                           const std::shared_ptr<DispatchQueue>& target, bool onQueue, platform::SourceLocation origin) {
    // Example: a repeating timer asked for interval 0 or 50 gets 100, so each fire moves its due
    // time forward.
    if (repeats && interval < kMinimumInterval) interval = kMinimumInterval;
    TimerPtr timer;
    bool scheduled = false;
    {
        std::lock_guard lock(mutex_);
        // The timer is built even after shutdown, so callers always get a non-null pointer back.
        // The generation bump lets a sleeping run() re-plan around a timer that may now be the
        // earliest.
        timer = std::make_shared<Timer>(due, interval, repeats, std::move(handler), target, onQueue, nextSeq_++,
                                        origin);
        if (!shutDown_) {
            timers_.insert(timer);
            ++timerGeneration_;
            scheduled = true;
        }
    }
    if (!scheduled) {
        // A loop that is shut down never fires it; release its closure now (outside the lock).
        timer->invalidate();
        return timer;
    }
    cv_.notify_all();
    return timer;
}

TimerPtr RunLoop::postAfter(double seconds, Task fn, platform::SourceLocation origin) {
    // A one-shot timer with no target queue; its interval of 0 is never clamped, because repeats
    // is false.
    return addTimer(clock_.now() + secondsToMicros(seconds), 0, false,
                    [fn = std::move(fn)](Timer&) { fn(); }, nullptr, false, origin);
}

TimerPtr RunLoop::scheduleTimer(double interval, bool repeats, Timer::Handler handler, platform::SourceLocation origin) {
    // Example: now = 1000 and step = 500 give a first due time of 1500, then 2000, 2500 and so on
    // when repeating.
    Micros step = secondsToMicros(interval);
    return addTimer(clock_.now() + step, step, repeats, std::move(handler), nullptr, false, origin);
}

TimerPtr RunLoop::scheduleQueueTimer(const std::shared_ptr<DispatchQueue>& queue, double firstDelay,
                                     double interval, bool repeats, Timer::Handler handler,
                                     platform::SourceLocation origin) {
    // Unlike scheduleTimer, the first delay is separate from the interval, so a first delay of 0
    // gives a fire on the next turn.
    return addTimer(clock_.now() + secondsToMicros(firstDelay), secondsToMicros(interval), repeats,
                    std::move(handler), queue, true, origin);
}

// Invalid timers are discarded only as they reach the front. The returned timer is removed from
// the set, so fire() may change its due_ and seq_ keys while it is outside the set.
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

// The handler is copied under the timer's lock, so an invalidate() during the call cannot destroy
// the closure while it runs. A one-shot timer is marked invalid before its handler runs.
void RunLoop::fire(const TimerPtr& timer) {
    std::shared_ptr<Timer::Handler> handler;
    bool coalesced = false;
    {
        std::lock_guard lock(timer->mutex_);
        if (!timer->valid_) return;
        handler = timer->handler_;
        // Like a dispatch source, a queue timer never runs its handler twice at once: a fire that
        // comes while the previous one is still queued or running is merged into it.
        if (timer->onQueue_) {
            if (timer->onQueueRunning_) {
                coalesced = true;
            } else {
                timer->onQueueRunning_ = true;
            }
        }
        if (timer->repeats_) {
            // Example on a real clock: due 1000, interval 100 and now 1350 step through 1100, 1200
            // and 1300 to 1400, skipping the missed fires. A virtual clock keeps every step, so
            // advance() fires each one.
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
    // The timer is reinserted before its handler runs, so a handler that invalidates it just
    // leaves a dead entry for takeDueTimer to drop.
    if (timer->repeats_) {
        bool rescheduled = false;
        {
            std::lock_guard lock(mutex_);
            timer->seq_ = nextSeq_++;  // ties with timers scheduled earlier go after them
            if (!shutDown_) {
                timers_.insert(timer);
                rescheduled = true;
            }
        }
        if (!rescheduled) timer->invalidate();
    }
    // A coalesced fire still rescheduled its timer above; it only skips the dispatch.
    if (!handler || coalesced) return;
    if (timer->onQueue_) {
        auto queue = timer->target_.lock();
        // Once the queue is gone, invalidating the timer stops it from rescheduling forever.
        if (!queue) {
            timer->invalidate();
            return;
        }
        queue->async([timer, handler] {
            // A repeating timer invalidated after dispatch but before the queue runs it is
            // skipped. A one-shot timer was already marked invalid in fire(), so validity cannot
            // decide its case.
            if (timer->isValid() || !timer->repeats_) (*handler)(*timer);
            std::lock_guard lock(timer->mutex_);
            timer->onQueueRunning_ = false;
        });
    } else {
        (*handler)(*timer);
    }
}

// The whole deque is swapped out, so tasks posted by running tasks wait for the next batch, and no
// lock is held while tasks run.
bool RunLoop::runTasks() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        task();
        task = nullptr;  // release captures in order, before the next task runs
    }
    return !batch.empty();
}

// One production turn: the ready tasks, then every timer due by now.
bool RunLoop::runReadyOnce() {
    // now is read once. A virtual-clock repeating timer rescheduled to a time at or before it
    // fires again in this same turn. On a real clock, fire() pushes it past the current time.
    bool ran = runTasks();
    Micros now = clock_.now();
    while (TimerPtr timer = takeDueTimer(now)) {
        fire(timer);
        ran = true;
    }
    // Observers run only after turns that did something, so an idle loop does not call them.
    if (ran) notifyTurn();
    return ran;
}

void RunLoop::notifyTurn() {
    // Copied under the lock and called outside it, so an observer may add or remove observers or
    // post tasks. One removed during this round can still be called once.
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, fn] : turnObservers_) observers.push_back(fn);
    }
    for (auto& fn : observers) fn();
}

void RunLoop::pump() {
    assertMainThread("RunLoop::pump");
    pumpUntil(std::chrono::steady_clock::time_point::max(), nullptr);
}

bool RunLoop::pumpUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done) {
    // Only timers due at this moment fire, even if handlers take real time or move a virtual
    // clock.
    const Micros limit = clock_.now();
    for (;;) {
        if (runTasks()) {
            notifyTurn();
            continue;
        }
        // done() and the deadline are checked only while queue work runs. When nothing is in
        // flight, the pump runs on to the end.
        if (queues_.busy()) {
            if (done && done()) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::unique_lock lock(mutex_);
            // Wakes on a posted task or idle queues, after at most 20 ms, so a missed notify costs
            // one slice.
            cv_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kQueueWaitSlice),
                           [&] { return !tasks_.empty() || !queues_.busy(); });
            continue;
        }
        {
            // Queue work posts its main hop before it counts as done, so once the queues are idle
            // every hop is here; it runs before the next timer.
            std::lock_guard lock(mutex_);
            if (!tasks_.empty()) continue;
        }
        // One timer per pass, so the tasks and queue work it starts settle before the next timer
        // fires.
        if (TimerPtr timer = takeDueTimer(limit)) {
            fire(timer);
            notifyTurn();
            continue;
        }
        return true;
    }
}

void RunLoop::advance(double seconds) {
    assertMainThread("RunLoop::advance");
    if (!clock_.isVirtual()) {
        // The extra second of deadline leaves margin for the real clock to actually reach `until`.
        Micros until = clock_.now() + secondsToMicros(seconds);
        waitFor([&] { return clock_.now() >= until; }, seconds + 1.0);
        return;
    }
    auto& clock = static_cast<VirtualClock&>(clock_);
    // Example with a virtual clock at 0, advance to 300, a timer repeating every 100 and a
    // one-shot at 250: fires come at 100, 200, 250 and 300, with pumps between them, then the
    // clock rests at 300.
    Micros target = clock.now() + secondsToMicros(seconds);
    pump();
    while (TimerPtr timer = takeDueTimer(target)) {
        // fireDate is read before fire(), which moves a repeating timer's due time on by its
        // interval.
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
        // pred doubles as done(), so a condition met while queue work still runs ends the wait
        // early.
        pumpUntil(deadline, pred);
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(mutex_);
        auto wake = deadline;
        if (!clock_.isVirtual() && !timers_.empty()) {
            // A timer already overdue gives a negative span, so the wake time lies in the past and
            // the wait returns at once.
            auto untilTimer = std::chrono::microseconds((*timers_.begin())->due_ - clock_.now());
            wake = std::min(wake, std::chrono::steady_clock::now() + untilTimer);
        }
        wake = std::min(wake, std::chrono::steady_clock::now() + kQueueWaitSlice);
        const bool queueWorkRunning = queues_.busy();
        // A wait that began with queue work running also wakes when that work finishes. A wait
        // begun while idle wakes only on a task, the timer time or the 20 ms slice.
        cv_.wait_until(lock, wake, [&] { return !tasks_.empty() || (queueWorkRunning && !queues_.busy()); });
    }
}

void RunLoop::run() {
    assertMainThread("RunLoop::run");
    {
        std::lock_guard lock(mutex_);
        // Clearing stopped_ on entry means a stop() made before run() does not end it. shutDown_
        // still does.
        stopped_ = false;
    }
    for (;;) {
        runReadyOnce();
        std::unique_lock lock(mutex_);
        // Stop is checked after a full turn, so a stop() from inside a task still lets that turn's
        // due timers fire.
        if (stopped_ || shutDown_) return;
        if (!tasks_.empty()) continue;
        // A timer added from another thread may be due before the one we would sleep until.
        const std::uint64_t generation = timerGeneration_;
        auto woken = [&] { return stopped_ || !tasks_.empty() || timerGeneration_ != generation; };
        if (!timers_.empty() && !clock_.isVirtual()) {
            Micros wait = (*timers_.begin())->due_ - clock_.now();
            // The front timer is already due, so the loop takes another turn instead of waiting.
            if (wait <= 0) continue;
            cv_.wait_for(lock, std::chrono::microseconds(wait), woken);
        } else {
            // A virtual clock only moves through advance(), on this thread.
            cv_.wait(lock, woken);
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        // Only run() reads stopped_; the test pumps ignore it.
        stopped_ = true;
    }
    cv_.notify_all();
}

void RunLoop::wake() {
    // Taking the lock orders this wake after a waiter's predicate check, so it cannot be lost
    // between the check and the wait.
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

RunLoop::ObserverId RunLoop::addTurnObserver(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    // Ids start at 1 and only grow. Removing an unknown id does nothing.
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
    // Invalidated timers stay in the set until they reach the front, so they are filtered out
    // here.
    for (auto& t : timers_) n += t->isValid() ? 1 : 0;
    return n;
}

std::vector<TimerPtr> RunLoop::activeTimers() const {
    std::lock_guard lock(mutex_);
    std::vector<TimerPtr> active;
    for (auto& t : timers_) {
        if (t->isValid()) active.push_back(t);
    }
    return active;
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
        // Both flags are set, so run() returns and post() and addTimer() drop anything that comes
        // later.
        shutDown_ = true;
        stopped_ = true;
        tasks.swap(tasks_);
        timers.swap(timers_);
        observers.swap(turnObservers_);
    }
    // Invalidating the swapped-out timers releases their handlers, and also the handlers of timers
    // still held by callers or queued fires.
    for (auto& t : timers) t->invalidate();
    cv_.notify_all();
    // Closures are released here, outside the lock: their destructors may post or cancel.
}

// ---- main-thread checks --------------------------------------------------------------------------

bool isMainThread() {
    RunLoop* loop = gMainLoop.load();
    // With no loop registered, every thread counts as the main thread.
    return loop == nullptr || loop->isMainThread();
}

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
    // An installed handler replaces both the message on stderr and the strict-build abort.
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
