#pragma once
// Dispatch queues: one global pool of a few threads, and private serial queues on top of it.
// The run loop knows how much queue work is in flight, so pump() can wait for it and its main hops.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include "platform/base/source_location.h"
#include <string>
#include <thread>
#include <vector>

#include "platform/base/run_loop.h"

namespace platform {

class Queues;

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Task = std::function<void()>;
    virtual ~DispatchQueue() = default;

    virtual void async(Task task) = 0;
    virtual bool isSerial() const = 0;
    const std::string& label() const { return label_; }

    // Runs task on this queue after `seconds` on the run loop's clock.
    TimerPtr after(double seconds, Task task, platform::SourceLocation origin = platform::SourceLocation::current());
    // A dispatch timer on this queue: fires at once, then every `interval`, leeway 0.
    // Invalidate it (also from its own handler) to cancel.
    TimerPtr makeTimer(double interval, Timer::Handler handler,
                       platform::SourceLocation origin = platform::SourceLocation::current());

protected:
    friend class Queues;
    DispatchQueue(Queues& owner, std::string label) : owner_(owner), label_(std::move(label)) {}
    // Shutdown: drops work that waits in the queue itself (a serial queue's backlog).
    virtual void dropPending() {}
    Queues& owner_;

private:
    std::string label_;
};

class Queues {
public:
    explicit Queues(std::size_t threads = 4);
    ~Queues();
    Queues(const Queues&) = delete;
    Queues& operator=(const Queues&) = delete;

    void attach(RunLoop& loop) { loop_ = &loop; }
    RunLoop& runLoop() { return *loop_; }

    const std::shared_ptr<DispatchQueue>& global() const { return global_; }
    std::shared_ptr<DispatchQueue> makeSerial(std::string label);

    // Work queued or running on any queue. Never true once shut down: dropped work never finishes.
    bool busy() const { return !stopped_.load() && inFlight_.load() > 0; }
    // Stops the workers; queued work is dropped, running work finishes first. Work queued
    // afterwards is dropped at once.
    void shutdown();
    bool isShutDown() const { return stopped_.load(); }

private:
    friend class GlobalQueue;
    friend class SerialQueue;
    // To the pool; false (and the job dropped) once shut down.
    bool submit(std::function<void()> job);
    void jobDone();
    void worker();

    std::size_t threadCount_;
    RunLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    std::atomic<bool> stopped_{false};  // stopping_, readable without the lock
    std::atomic<long> inFlight_{0};
    std::shared_ptr<DispatchQueue> global_;
    std::vector<std::weak_ptr<DispatchQueue>> serials_;  // guarded by mutex_
};

}  // namespace platform
