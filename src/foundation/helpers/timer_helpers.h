#pragma once
// A main run-loop timer that runs a block on every fire. The timer keeps its block (and what the block
// holds) until it is invalidated, or a one-shot timer has fired.
#include <functional>
#include "platform/base/source_location.h"

#include "platform/base/run_loop.h"

namespace NSTimerMy {
// `origin` (the caller) is where the timer says it was scheduled.
platform::TimerPtr eoc_scheduledTimerWithTimeInterval(double interval, std::function<void()> block, bool repeats,
                                                      platform::SourceLocation origin = platform::SourceLocation::current());
}  // namespace NSTimerMy
