#include "platform/base/queues.h"

#include "platform/base/threads.h"

namespace platform {

class GlobalQueue final : public DispatchQueue {
public:
    explicit GlobalQueue(Queues& owner) : DispatchQueue(owner, "global") {}
    void async(Task task) override {
        ++owner_.inFlight_;
        bool accepted = owner_.submit([this, task = std::move(task)]() mutable {
            task();
            task = nullptr;  // release captures before the work counts as done
            owner_.jobDone();
        });
        if (!accepted) --owner_.inFlight_;
    }
    bool isSerial() const override { return false; }
};

class SerialQueue final : public DispatchQueue {
public:
    SerialQueue(Queues& owner, std::string label) : DispatchQueue(owner, std::move(label)) {}

    void async(Task task) override {
        if (owner_.isShutDown()) return;
        bool schedule = false;
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(task));
            ++owner_.inFlight_;
            if (!scheduled_) schedule = scheduled_ = true;
        }
        if (schedule &&
            !owner_.submit([self = std::static_pointer_cast<SerialQueue>(shared_from_this())] { self->drain(); })) {
            dropPending();  // the pool has shut down: nothing will drain this queue
        }
    }
    bool isSerial() const override { return true; }

protected:
    void dropPending() override {
        std::deque<Task> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(pending_);
            owner_.inFlight_ -= static_cast<long>(dropped.size());
            scheduled_ = false;
        }
        // Released here, outside the lock: a backlog task may hold this very queue.
    }

private:
    void drain() {
        for (;;) {
            Task task;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) {
                    scheduled_ = false;
                    return;
                }
                // Shutting down: what has not started is dropped (by shutdown), like the pool's jobs.
                if (owner_.isShutDown()) return;
                task = std::move(pending_.front());
                pending_.pop_front();
            }
            task();
            task = nullptr;
            owner_.jobDone();
        }
    }

    std::mutex mutex_;
    std::deque<Task> pending_;
    bool scheduled_ = false;
};

TimerPtr DispatchQueue::after(double seconds, Task task, platform::SourceLocation origin) {
    return owner_.runLoop().scheduleQueueTimer(shared_from_this(), seconds, 0, false,
                                               [task = std::move(task)](Timer&) { task(); }, origin);
}

TimerPtr DispatchQueue::makeTimer(double interval, Timer::Handler handler, platform::SourceLocation origin) {
    return owner_.runLoop().scheduleQueueTimer(shared_from_this(), 0, interval, true, std::move(handler), origin);
}

Queues::Queues(std::size_t threads) : threadCount_(threads == 0 ? 1 : threads) {
    global_ = std::make_shared<GlobalQueue>(*this);
    try {
        for (std::size_t i = 0; i < threadCount_; ++i) {
            workers_.push_back(startThread("a dispatch queue's", [this] { worker(); }));
        }
    } catch (...) {
        // The system refused a thread: the ones started are joined, so what was refused is thrown to
        // the maker rather than ending the process on a running thread's destruction.
        shutdown();
        throw;
    }
}

Queues::~Queues() { shutdown(); }

std::shared_ptr<DispatchQueue> Queues::makeSerial(std::string label) {
    auto queue = std::make_shared<SerialQueue>(*this, std::move(label));
    std::lock_guard lock(mutex_);
    std::erase_if(serials_, [](const std::weak_ptr<DispatchQueue>& q) { return q.expired(); });
    serials_.push_back(queue);
    return queue;
}

bool Queues::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
    return true;
}

void Queues::jobDone() {
    --inFlight_;
    if (loop_) loop_->wake();
}

void Queues::worker() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void Queues::shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && workers_.empty()) return;
        stopping_ = true;
        stopped_ = true;
        dropped.swap(jobs_);
    }
    cv_.notify_all();
    for (auto& t : workers_) {
        if (t.joinable()) t.join();
    }
    workers_.clear();
    std::vector<std::weak_ptr<DispatchQueue>> serials;
    {
        std::lock_guard lock(mutex_);
        serials.swap(serials_);
    }
    for (auto& weak : serials) {
        if (auto queue = weak.lock()) queue->dropPending();
    }
    // loop_ stays: the run loop outlives the workers, and a late after()/makeTimer() from another
    // thread gets an already invalid timer from the shut-down loop instead of a null loop.
}

}  // namespace platform
