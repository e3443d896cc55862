/*
 * Converts between seconds and microseconds and supplies the two clocks: SteadyClock reads the
 * std::chrono steady and system clocks, and VirtualClock returns atomic counters that only moveTo
 * and setWallTime change.
 */
#include "platform/base/clock.h"

#include <chrono>
#include <cmath>

namespace platform {

// llround gives the nearest whole microsecond; for example 0.3 s gives 300000.
Micros secondsToMicros(double seconds) { return static_cast<Micros>(std::llround(seconds * 1e6)); }

double microsToSeconds(Micros micros) { return static_cast<double>(micros) / 1e6; }

Micros SteadyClock::now() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

Micros SteadyClock::wallNow() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

VirtualClock::VirtualClock(Micros wallTime) : wallBase_(wallTime) {}

void VirtualClock::moveTo(Micros now) {
    // A request to move backwards, or to stay at the same time, is ignored.
    if (now > now_.load()) now_ = now;
}

}  // namespace platform
