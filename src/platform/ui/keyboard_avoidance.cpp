/*
 * Keeps a registry of views for keyboard avoidance, recording them without ever moving them. It
 * holds only weak references, so a registered view can be destroyed freely. Lookups and removal
 * skip or prune dead entries, and the live list keeps registration order.
 */
#include "platform/ui/keyboard_avoidance.h"

#include <algorithm>

#include "platform/ui/diagnostics.h"
#include "platform/ui/view.h"

namespace platform::ui {

// The environment is not used; each call returns a new, empty registry.
std::shared_ptr<KeyboardAvoidance> KeyboardAvoidance::create(Environment&) {
    return std::make_shared<KeyboardAvoidance>();
}

void KeyboardAvoidance::registerView(const std::shared_ptr<View>& view) {
    mainThreadOnly("KeyboardAvoidance::registerView");
    // A null view or a view already registered is ignored, so no view appears twice.
    if (!view || isRegistered(view.get())) return;
    views_.push_back(view);
}

void KeyboardAvoidance::unregisterView(const View* view) {
    // Also drops every entry whose view has died, so the vector does not keep growing.
    std::erase_if(views_, [&](const std::weak_ptr<View>& w) {
        auto v = w.lock();
        return !v || v.get() == view;
    });
}

bool KeyboardAvoidance::isRegistered(const View* view) const {
    return std::any_of(views_.begin(), views_.end(), [&](const std::weak_ptr<View>& w) {
        auto v = w.lock();
        return v && v.get() == view;
    });
}

// Dead entries are skipped here but stay in views_ until unregisterView prunes them.
std::vector<std::shared_ptr<View>> KeyboardAvoidance::registeredViews() const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& w : views_) {
        if (auto v = w.lock()) out.push_back(std::move(v));
    }
    return out;
}

}  // namespace platform::ui
