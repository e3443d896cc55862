#pragma once
// What a screen test leaves running once its screens are released: timers and delayed work (run
// loop timers, DispatchQueue::after and dispatch timers) still to fire. A screen stops what it
// started when it goes; the few app-wide timers that outlive screens by design are named, with the
// reason, in one list (appWideTimers, left_running.cpp) by the label their owner gives them.
#include <string>
#include <vector>

namespace platform {
class RunLoop;
}

namespace testsupport {

struct AppWideTimer {
    const char* label;  // Timer::label() as its owner sets it
    const char* why;    // why it may outlive the screen that started it
};
const std::vector<AppWideTimer>& appWideTimers();

// One line per timer still to fire that is not app-wide, e.g.
// "timer every 1 s, next in 0.4 s, scheduled at src/account/sms_code.cpp:73".
std::vector<std::string> leftRunning(platform::RunLoop& loop);

}  // namespace testsupport
