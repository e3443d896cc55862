#pragma once
// Threads the app and its stand-in servers start for themselves. The system may refuse one (a low
// process limit, a container's small pids limit), and a refusal is thrown on the thread that asked, so
// the one who asked can take back what it set up and say what failed: every thread is started through
// here, never handed to a library to start on a thread of its own, where what is thrown reaches no one.
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

// A thread the system would not start: its code, and whose thread it was ("cannot start the HTTP
// client's thread: Resource temporarily unavailable").
class ThreadRefused : public std::system_error {
public:
    ThreadRefused(std::error_code code, const std::string& whose)
        : std::system_error(code, "cannot start " + whose + " thread") {}
};

// Starts body on a new thread; throws ThreadRefused naming `whose` ("the HTTP client's") when refused.
std::thread startThread(const std::string& whose, std::function<void()> body);

}  // namespace platform
