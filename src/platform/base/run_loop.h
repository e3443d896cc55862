#pragma once
// The main thread's run loop: a queue of tasks, timers on the one clock, and the test controls
// (pump, advance, waitFor) that make time-dependent behaviour run in no real time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include "platform/base/source_location.h"
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/clock.h"

namespace platform {

class DispatchQueue;
class Queues;
class RunLoop;

// A one-shot or repeating timer. It keeps what its handler holds until it is invalidated
// (a one-shot timer: until it has fired). Safe to invalidate from inside its own handler.
class Timer {
public:
    using Handler = std::function<void(Timer&)>;

    void invalidate();
    bool isValid() const;
    Micros fireDate() const;
    Micros interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // What the timer is for, in a few words; set by owners whose timers are meant to outlive the
    // screens that started them, so that checks of what a screen left running can name them.
    std::string label() const;
    void setLabel(std::string label);
    // Where it was scheduled, "src/…/file.cpp:line", for messages about it.
    std::string origin() const;

    Timer(Micros due, Micros interval, bool repeats, Handler handler, std::weak_ptr<DispatchQueue> target,
          bool onQueue, std::uint64_t seq, platform::SourceLocation origin);

private:
    friend class RunLoop;
    mutable std::mutex mutex_;
    Micros due_;
    Micros interval_;
    bool repeats_;
    bool valid_ = true;
    std::shared_ptr<Handler> handler_;
    std::weak_ptr<DispatchQueue> target_;
    bool onQueue_;
    bool onQueueRunning_ = false;  // a queue handler is dispatched or running; fires meanwhile coalesce
    std::uint64_t seq_;
    platform::SourceLocation origin_;
    std::string label_;
};

using TimerPtr = std::shared_ptr<Timer>;

class RunLoop {
public:
    using Task = std::function<void()>;

    RunLoop(Clock& clock, Queues& queues);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // From any thread: runs fn on the main thread on a later turn, in posting order.
    void post(Task fn);
    // The timers below remember where they were scheduled (`origin`, the caller unless a wrapper
    // passes its own caller on).
    // Runs fn after `seconds` on the clock; invalidate the timer to cancel.
    TimerPtr postAfter(double seconds, Task fn, platform::SourceLocation origin = platform::SourceLocation::current());
    // A main-thread timer: first fire after `interval`, then every `interval` when repeating.
    TimerPtr scheduleTimer(double interval, bool repeats, Timer::Handler handler,
                           platform::SourceLocation origin = platform::SourceLocation::current());
    // A timer whose handler runs on a dispatch queue (see DispatchQueue::makeTimer / after).
    TimerPtr scheduleQueueTimer(const std::shared_ptr<DispatchQueue>& queue, double firstDelay, double interval,
                                bool repeats, Timer::Handler handler,
                                platform::SourceLocation origin = platform::SourceLocation::current());

    // Production: runs until stop().
    void run();
    void stop();

    // Test controls. Main thread only.
    // Runs ready work (tasks, timers due now, main hops of queue work) until nothing is ready or running.
    // Due timers fire one at a time, each only once the tasks and queue work before it have settled;
    // only timers due when the pump began fire, so a handler slower than its interval cannot keep it going.
    void pump();
    // Moves the clock forward, firing due timers one at a time in due order (ties in scheduling order),
    // pumping after each. On a steady clock it runs the loop for that much real time instead.
    void advance(double seconds);
    // Pumps until pred() holds or the real deadline passes (then returns false). The deadline holds
    // even while queue work is still running.
    bool waitFor(const std::function<bool()>& pred, double realDeadlineSeconds = 5.0);

    // Called on the main thread after every turn that ran something (layout hooks).
    using ObserverId = std::uint64_t;
    ObserverId addTurnObserver(std::function<void()> fn);
    void removeTurnObserver(ObserverId id);

    bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }
    std::thread::id mainThreadId() const { return mainThread_; }
    Clock& clock() { return clock_; }

    std::size_t pendingTaskCount() const;
    std::size_t activeTimerCount() const;
    // The timers still to fire (delayed work included), soonest first.
    std::vector<TimerPtr> activeTimers() const;
    std::optional<Micros> nextTimerDue() const;

    // Wakes a waiting run()/pump(); queues call it when their work finishes.
    void wake();
    // Drops every pending task and timer (environment teardown). Their closures are released, and
    // timers scheduled afterwards come back already invalid.
    void shutdown();

private:
    struct TimerOrder {
        bool operator()(const TimerPtr& a, const TimerPtr& b) const;
    };

    TimerPtr addTimer(Micros due, Micros interval, bool repeats, Timer::Handler handler,
                      const std::shared_ptr<DispatchQueue>& target, bool onQueue, platform::SourceLocation origin);
    bool runTasks();
    // pump(), but giving up while queue work is still running once `deadline` passes or `done()`
    // holds; returns whether everything settled.
    bool pumpUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);
    bool runReadyOnce();
    TimerPtr takeDueTimer(Micros limit);
    void fire(const TimerPtr& timer);
    void notifyTurn();

    Clock& clock_;
    Queues& queues_;
    std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> tasks_;
    std::set<TimerPtr, TimerOrder> timers_;  // ordered by (due, seq); keys change only while out of the set
    std::uint64_t nextSeq_ = 0;
    std::uint64_t timerGeneration_ = 0;  // bumped when a timer is added, so run() re-plans its sleep
    bool stopped_ = false;
    bool shutDown_ = false;
    std::map<ObserverId, std::function<void()>> turnObservers_;
    ObserverId nextObserver_ = 1;
    RunLoop* previousMain_ = nullptr;
};

// Main-thread checks for platform objects that must not be touched from other threads.
// In strict (test) builds a violation aborts with the message unless a handler is installed.
bool isMainThread();
void assertMainThread(const char* what);
void setMainThreadViolationHandler(std::function<void(const std::string& message)> handler);

}  // namespace platform
