#pragma once
// Time as integer microseconds, so sums of fractional seconds never drift (0.3 s + 0.2 s == 0.5 s).
#include <atomic>
#include <cstdint>

namespace platform {

using Micros = std::int64_t;

// Rounds to the nearest microsecond.
Micros secondsToMicros(double seconds);
double microsToSeconds(Micros micros);

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time, for timers and durations.
    virtual Micros now() const = 0;
    // Wall time since the Unix epoch, for dates shown or sent.
    virtual Micros wallNow() const = 0;
    virtual bool isVirtual() const = 0;
};

class SteadyClock final : public Clock {
public:
    Micros now() const override;
    Micros wallNow() const override;
    bool isVirtual() const override { return false; }
};

// Stands still until the run loop advances it; tests fix the wall time.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(Micros wallTime);
    Micros now() const override { return now_.load(); }
    Micros wallNow() const override { return wallBase_.load() + now_.load(); }
    bool isVirtual() const override { return true; }

    void setWallTime(Micros wallTime) { wallBase_ = wallTime - now_.load(); }
    // Only the run loop moves time, and only forwards.
    void moveTo(Micros now);

private:
    std::atomic<Micros> now_{0};
    std::atomic<Micros> wallBase_;
};

}  // namespace platform
