/*
 * Starts a thread, rethrowing the system's refusal as a ThreadRefused that names whose thread it
 * was.
 */
#include "platform/base/threads.h"

namespace platform {

std::thread startThread(const std::string& whose, std::function<void()> body) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error& e) {
        throw ThreadRefused(e.code(), whose);
    }
}

}  // namespace platform
