#pragma once
// A command: runs a signal-producing action on input, one run at a time unless concurrent runs are allowed.
// While a run is in progress a further execute is refused with a "not enabled" error and starts nothing.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/reactive/signal.h"

namespace platform {

inline constexpr const char* kCommandErrorDomain = "platform.command";
inline constexpr long kCommandErrorNotEnabled = 1;
// The refusal an execute gets while the command is busy.
Error commandNotEnabledError();

// Copies share the command.
template <class In, class Out>
class Command {
public:
    using Producer = std::function<Signal<Out>(const In&)>;

    explicit Command(Producer producer, bool allowsConcurrentExecution = false)
        : state_(std::make_shared<State>()) {
        state_->producer = std::move(producer);
        state_->allowsConcurrent = allowsConcurrentExecution;
    }

    // Starts a run now. The result replays this run's values and its end to whoever subscribes, early or
    // late. Refused (an error signal, nothing started) while a run is in progress, unless concurrent runs
    // are allowed.
    Signal<Out> execute(const In& input) const {
        bool first;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->running > 0 && !state_->allowsConcurrent) return Signal<Out>::error(commandNotEnabledError());
            first = ++state_->running == 1;
        }
        if (first) state_->executingSubject.sendNext(true);

        auto run = std::make_shared<Run>();
        Signal<Out> produced = state_->producer ? state_->producer(input) : Signal<Out>::empty();
        produced.subscribe(
            [state = state_, run](const Out& value) {
                run->record(value);
                state->results.sendNext(value);
            },
            [state = state_, run](const Error& error) {
                run->finish(true, error);
                state->errors.sendNext(error);
                finishRun(*state);
            },
            [state = state_, run] {
                run->finish(false, Error());
                finishRun(*state);
            });
        return Signal<Out>(
            [run](const std::shared_ptr<Subscriber<Out>>& subscriber) { return Run::attach(run, subscriber); });
    }

    bool isExecuting() const {
        std::lock_guard lock(state_->mutex);
        return state_->running > 0;
    }
    bool allowsConcurrentExecution() const { return state_->allowsConcurrent; }

    // The current executing state at once, then each change.
    Signal<bool> executing() const {
        return Signal<bool>([state = state_](const std::shared_ptr<Subscriber<bool>>& subscriber) {
            bool now;
            {
                std::lock_guard lock(state->mutex);
                now = state->running > 0;
            }
            subscriber->sendNext(now);
            auto inner = state->executingSubject.subscribe([subscriber](const bool& v) { subscriber->sendNext(v); });
            return inner;
        });
    }
    // Every value of every run.
    Signal<Out> results() const { return state_->results.signal(); }
    // The error of every run that fails (refusals are not runs and do not appear here).
    Signal<Error> errors() const { return state_->errors.signal(); }

private:
    // One run's events, replayed to each subscriber of execute()'s result.
    struct Run {
        std::mutex mutex;
        std::vector<Out> values;
        bool ended = false;
        bool failed = false;
        Error error;
        std::vector<std::shared_ptr<Subscriber<Out>>> live;

        void record(const Out& value) {
            std::vector<std::shared_ptr<Subscriber<Out>>> targets;
            {
                std::lock_guard lock(mutex);
                if (ended) return;
                values.push_back(value);
                targets = live;
            }
            for (auto& s : targets) s->sendNext(value);
        }
        void finish(bool isError, const Error& e) {
            std::vector<std::shared_ptr<Subscriber<Out>>> targets;
            {
                std::lock_guard lock(mutex);
                if (ended) return;
                ended = true;
                failed = isError;
                error = e;
                targets = std::exchange(live, {});
            }
            for (auto& s : targets) {
                if (isError)
                    s->sendError(e);
                else
                    s->sendCompleted();
            }
        }
        static Disposable attach(const std::shared_ptr<Run>& run, const std::shared_ptr<Subscriber<Out>>& subscriber) {
            std::vector<Out> replay;
            bool endedNow;
            {
                std::lock_guard lock(run->mutex);
                replay = run->values;
                endedNow = run->ended;
                if (!endedNow) run->live.push_back(subscriber);
            }
            for (const auto& v : replay) subscriber->sendNext(v);
            if (endedNow) {
                if (run->failed)
                    subscriber->sendError(run->error);
                else
                    subscriber->sendCompleted();
                return Disposable();
            }
            return Disposable([weakRun = std::weak_ptr<Run>(run), weak = std::weak_ptr<Subscriber<Out>>(subscriber)] {
                auto r = weakRun.lock();
                auto s = weak.lock();
                if (!r || !s) return;
                std::lock_guard lock(r->mutex);
                std::erase(r->live, s);
            });
        }
    };

    struct State {
        std::mutex mutex;
        Producer producer;
        bool allowsConcurrent = false;
        int running = 0;
        Subject<bool> executingSubject;
        Subject<Out> results;
        Subject<Error> errors;
    };

    static void finishRun(State& state) {
        bool idle;
        {
            std::lock_guard lock(state.mutex);
            idle = --state.running == 0;
        }
        if (idle) state.executingSubject.sendNext(false);
    }

    std::shared_ptr<State> state_;
};

}  // namespace platform
