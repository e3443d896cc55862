/*
 * Schedules the block on the platform run loop through a wrapper that ignores the timer argument
 * and does nothing on a fire when the block is empty.
 */
#include "foundation/helpers/timer_helpers.h"

#include "platform/base/environment.h"

namespace NSTimerMy {

platform::TimerPtr eoc_scheduledTimerWithTimeInterval(double interval, std::function<void()> block, bool repeats,
                                                      platform::SourceLocation origin) {
    return platform::runLoop().scheduleTimer(
        interval, repeats,
        [block = std::move(block)](platform::Timer&) {
            if (block) block();
        },
        origin);
}

}  // namespace NSTimerMy
