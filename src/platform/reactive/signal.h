#pragma once
// Cold signals built from a subscribe function, in the style of the phone's reactive library: a subscriber
// receives any number of values, then at most one error or completion. After termination (or dispose) nothing
// more is delivered and the subscriber's callbacks and the producer's clean-up are released, so closures
// that hold their owner cannot keep it alive past the end of the subscription.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/reactive/error.h"

namespace platform {

// A handle that ends something once. Copies share it; an empty handle is already disposed.
class Disposable {
public:
    Disposable() = default;
    explicit Disposable(std::function<void()> action) : state_(std::make_shared<State>()) {
        state_->action = std::move(action);
    }
    void dispose() const {
        if (!state_) return;
        std::function<void()> action;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->disposed) return;
            state_->disposed = true;
            action = std::move(state_->action);
            state_->action = nullptr;
        }
        if (action) action();
    }
    bool isDisposed() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->disposed;
    }

private:
    struct State {
        std::mutex mutex;
        bool disposed = false;
        std::function<void()> action;
    };
    std::shared_ptr<State> state_;
};

// Disposes when it goes out of scope (owners keep their subscriptions in one).
class ScopedDisposable {
public:
    ScopedDisposable() = default;
    ScopedDisposable(Disposable d) : disposable_(std::move(d)) {}  // NOLINT: implicit by design
    ScopedDisposable(ScopedDisposable&&) noexcept = default;
    ScopedDisposable& operator=(ScopedDisposable&& other) noexcept {
        if (this != &other) {
            disposable_.dispose();
            disposable_ = std::move(other.disposable_);
            other.disposable_ = Disposable();
        }
        return *this;
    }
    ScopedDisposable(const ScopedDisposable&) = delete;
    ScopedDisposable& operator=(const ScopedDisposable&) = delete;
    ~ScopedDisposable() { disposable_.dispose(); }
    void dispose() { disposable_.dispose(); }

private:
    Disposable disposable_;
};

// The receiving end of one subscription; producers send into it. E is what an error carries.
template <class T, class E = Error>
class Subscriber {
public:
    using NextFn = std::function<void(const T&)>;
    using ErrorFn = std::function<void(const E&)>;
    using CompletedFn = std::function<void()>;

    Subscriber(NextFn next, ErrorFn error, CompletedFn completed)
        : callbacks_(std::make_shared<Callbacks>(Callbacks{std::move(next), std::move(error), std::move(completed)})) {}

    void sendNext(const T& value) {
        std::shared_ptr<Callbacks> callbacks;
        {
            std::lock_guard lock(mutex_);
            callbacks = callbacks_;
        }
        if (callbacks && callbacks->next) callbacks->next(value);
    }
    void sendError(const E& error) {
        auto ended = terminate();
        if (ended.callbacks && ended.callbacks->error) ended.callbacks->error(error);
        runCleanups(ended.cleanups);
    }
    void sendCompleted() {
        auto ended = terminate();
        if (ended.callbacks && ended.callbacks->completed) ended.callbacks->completed();
        runCleanups(ended.cleanups);
    }
    // Stops delivery without a terminal event.
    void dispose() { runCleanups(terminate().cleanups); }
    bool isTerminated() const {
        std::lock_guard lock(mutex_);
        return terminated_;
    }
    // Run on termination or dispose; at once if that already happened.
    void addCleanup(Disposable cleanup) {
        {
            std::lock_guard lock(mutex_);
            if (!terminated_) {
                cleanups_.push_back(std::move(cleanup));
                return;
            }
        }
        cleanup.dispose();
    }

private:
    struct Callbacks {
        NextFn next;
        ErrorFn error;
        CompletedFn completed;
    };
    struct Ended {
        std::shared_ptr<Callbacks> callbacks;
        std::vector<Disposable> cleanups;
    };
    Ended terminate() {
        std::lock_guard lock(mutex_);
        if (terminated_) return {};
        terminated_ = true;
        return {std::exchange(callbacks_, nullptr), std::exchange(cleanups_, {})};
    }
    static void runCleanups(const std::vector<Disposable>& cleanups) {
        for (const auto& c : cleanups) c.dispose();
    }

    mutable std::mutex mutex_;
    bool terminated_ = false;
    std::shared_ptr<Callbacks> callbacks_;
    std::vector<Disposable> cleanups_;
};

template <class T, class E = Error>
class Signal {
public:
    using SubscriberPtr = std::shared_ptr<Subscriber<T, E>>;
    using SubscribeFn = std::function<Disposable(const SubscriberPtr&)>;

    // `subscribe` runs for each subscriber. It returns the clean-up to run when the subscription ends
    // (a Disposable), or nothing.
    template <class F, std::enable_if_t<std::is_invocable_v<F&, const SubscriberPtr&>, int> = 0>
    explicit Signal(F subscribe) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, const SubscriberPtr&>>) {
            subscribe_ = [fn = std::move(subscribe)](const SubscriberPtr& s) mutable {
                fn(s);
                return Disposable();
            };
        } else {
            subscribe_ = std::move(subscribe);
        }
    }

    // Subscribes; the result ends the subscription early.
    Disposable subscribe(typename Subscriber<T, E>::NextFn next, typename Subscriber<T, E>::ErrorFn error = nullptr,
                         typename Subscriber<T, E>::CompletedFn completed = nullptr) const {
        auto subscriber = std::make_shared<Subscriber<T, E>>(std::move(next), std::move(error), std::move(completed));
        if (subscribe_) subscriber->addCleanup(subscribe_(subscriber));
        return Disposable([weak = std::weak_ptr<Subscriber<T, E>>(subscriber)] {
            if (auto s = weak.lock()) s->dispose();
        });
    }

    static Signal just(T value) {
        return Signal([v = std::move(value)](const SubscriberPtr& s) {
            s->sendNext(v);
            s->sendCompleted();
        });
    }
    static Signal error(E e) {
        return Signal([e = std::move(e)](const SubscriberPtr& s) { s->sendError(e); });
    }
    static Signal empty() {
        return Signal([](const SubscriberPtr& s) { s->sendCompleted(); });
    }

private:
    SubscribeFn subscribe_;
};

// A hot signal fed by hand. Values go to the current subscribers; after an error or completion the subject
// lets its subscribers go, and later subscribers receive that terminal event at once. Copies share the subject.
template <class T>
class Subject {
public:
    Subject() : state_(std::make_shared<State>()) {}

    void sendNext(const T& value) const {
        std::vector<std::shared_ptr<Subscriber<T>>> targets;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->terminal) return;
            targets = state_->subscribers;
        }
        for (auto& s : targets) s->sendNext(value);
    }
    void sendError(const Error& error) const {
        for (auto& s : end(Terminal{true, error})) s->sendError(error);
    }
    void sendCompleted() const {
        for (auto& s : end(Terminal{false, Error()})) s->sendCompleted();
    }

    Signal<T> signal() const {
        return Signal<T>([state = state_](const std::shared_ptr<Subscriber<T>>& subscriber) -> Disposable {
            std::unique_lock lock(state->mutex);
            if (state->terminal) {
                const Terminal terminal = *state->terminal;
                lock.unlock();
                if (terminal.isError)
                    subscriber->sendError(terminal.error);
                else
                    subscriber->sendCompleted();
                return Disposable();
            }
            state->subscribers.push_back(subscriber);
            // Weak on both sides: the subject does not own this clean-up, and the clean-up does not own the subject.
            return Disposable([weakState = std::weak_ptr<State>(state),
                               weakSubscriber = std::weak_ptr<Subscriber<T>>(subscriber)] {
                auto s = weakState.lock();
                if (!s) return;
                auto target = weakSubscriber.lock();
                if (!target) return;
                std::lock_guard l(s->mutex);
                std::erase(s->subscribers, target);
            });
        });
    }

    // Subscribes to the subject's signal (a shorthand).
    Disposable subscribe(typename Subscriber<T>::NextFn next, typename Subscriber<T>::ErrorFn error = nullptr,
                         typename Subscriber<T>::CompletedFn completed = nullptr) const {
        return signal().subscribe(std::move(next), std::move(error), std::move(completed));
    }

private:
    struct Terminal {
        bool isError = false;
        Error error;
    };
    struct State {
        std::mutex mutex;
        std::vector<std::shared_ptr<Subscriber<T>>> subscribers;
        std::optional<Terminal> terminal;
    };
    std::vector<std::shared_ptr<Subscriber<T>>> end(Terminal terminal) const {
        std::lock_guard lock(state_->mutex);
        if (state_->terminal) return {};
        state_->terminal = std::move(terminal);
        return std::exchange(state_->subscribers, {});
    }

    std::shared_ptr<State> state_;
};

}  // namespace platform
