/*
 * Lists the timers a run loop still holds once a test's screens are gone, leaving out the app-wide
 * ones named in a fixed table and matched by label. leftRunning reads the loop's clock once, skips
 * each app-wide label, and describes every other timer by its label, its repeat interval when it
 * repeats, the time until it next fires and where it was scheduled.
 */
#include "support/left_running.h"

#include <cstdio>

#include "platform/base/clock.h"
#include "platform/base/run_loop.h"

namespace testsupport {

namespace {

std::string seconds(platform::Micros micros) {
    char buffer[32];
    // %.6g drops trailing zeros, so a value of 0.4 seconds prints as "0.4 s" rather than a padded
    // fixed-point number.
    std::snprintf(buffer, sizeof buffer, "%.6g s", platform::microsToSeconds(micros));
    return buffer;
}

bool appWide(const std::string& label) {
    // A timer with no label can never match the table, so it is always reported.
    if (label.empty()) return false;
    for (const auto& timer : appWideTimers()) {
        if (label == timer.label) return true;
    }
    return false;
}

}  // namespace

const std::vector<AppWideTimer>& appWideTimers() {
    // A function-local static: built once on first call, with thread-safe initialisation, then
    // shared by every later caller.
    static const std::vector<AppWideTimer> timers = {
        {"progress HUD hide",
         "the HUD is the app's, not a screen's: a message shown as a screen closes stays its time, then hides"},
        {"view animation",
         "animations are the toolkit's: they run to their end on the clock and call their completion, views gone "
         "or not"},
        {"GIF HUD animation",
         "the GIF HUD is the app's loading indicator, not a screen's: its GIF plays while it shows or fades out, "
         "and a load's HUD stays up when its screen closes before the load ends"},
        {"code count-down",
         "a sent code's count-down runs its 120 s to the end after its screen closed, keeping only the button"},
    };
    return timers;
}

std::vector<std::string> leftRunning(platform::RunLoop& loop) {
    std::vector<std::string> left;
    // Taking now once makes every line's "next in" count from the same instant; an overdue timer
    // shows a negative value.
    const platform::Micros now = loop.clock().now();
    for (const auto& timer : loop.activeTimers()) {
        const std::string label = timer->label();
        if (appWide(label)) continue;
        std::string line = label.empty() ? "timer" : "timer \"" + label + "\"";
        if (timer->repeats()) line += " every " + seconds(timer->interval()) + ",";
        line += " next in " + seconds(timer->fireDate() - now) + ", scheduled at " + timer->origin();
        left.push_back(std::move(line));
    }
    return left;
}

}  // namespace testsupport
