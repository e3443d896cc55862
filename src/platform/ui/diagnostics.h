#pragma once
// Misuse of the toolkit (an unsupported constraint form, a dequeue for an unknown id, a push of a
// controller already in a stack, ...) is refused, logged, and in strict (test) builds fails loudly:
// with a handler installed the handler gets the message, otherwise the process aborts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Environment;
}

namespace platform::ui {

class Diagnostics {
public:
    using Handler = std::function<void(const std::string& message)>;
    static std::shared_ptr<Diagnostics> create(Environment& env);

    // Logs "ui misuse: <message>", records it, then hands it to the handler or (strict builds) aborts.
    void report(const std::string& message);
    void setHandler(Handler handler);
    const std::vector<std::string>& reports() const { return reports_; }

private:
    Handler handler_;
    std::vector<std::string> reports_;
};

// Reports through the current environment's Diagnostics.
void reportMisuse(const std::string& message);

// Every call that changes a view checks that it runs on the main thread (platform::assertMainThread).
void mainThreadOnly(const char* what);

}  // namespace platform::ui
