#pragma once
// The keyboard-avoidance facility: screens register their scrolling views; here it only records them.
#include <memory>
#include <vector>

namespace platform {
class Environment;
}

namespace platform::ui {

class View;

class KeyboardAvoidance {
public:
    static std::shared_ptr<KeyboardAvoidance> create(Environment& env);

    void registerView(const std::shared_ptr<View>& view);
    void unregisterView(const View* view);
    bool isRegistered(const View* view) const;
    // The registered views still alive, in order of registration.
    std::vector<std::shared_ptr<View>> registeredViews() const;

private:
    std::vector<std::weak_ptr<View>> views_;
};

}  // namespace platform::ui
