/*
 * Maps a touch's window-coordinate points into a view's space. Also keeps the blockers that check
 * consults in id order, where the first refusal wins.
 */
#include "platform/ui/touch.h"

#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace platform::ui {

Point Touch::locationIn(const View* view) const {
    if (!view) return location_;
    // Converting from nullptr means from window coordinates, which is what the touch stores.
    return view->convertPointFrom(location_, nullptr);
}

Point Touch::previousLocationIn(const View* view) const {
    if (!view) return previousLocation_;
    return view->convertPointFrom(previousLocation_, nullptr);
}

std::shared_ptr<TouchGate> TouchGate::create(Environment&) { return std::make_shared<TouchGate>(); }

std::uint64_t TouchGate::addBlocker(Blocker blocker) {
    // Ids start at 1 and only grow, so a removed id is not reused.
    auto id = nextId_++;
    blockers_[id] = std::move(blocker);
    return id;
}

void TouchGate::removeBlocker(std::uint64_t id) { blockers_.erase(id); }

std::optional<std::string> TouchGate::check(const std::shared_ptr<View>& hit, const Window& window,
                                            Point windowPoint) const {
    // Copies: a blocker may remove itself.
    auto blockers = blockers_;
    for (auto& [id, blocker] : blockers) {
        if (auto reason = blocker(hit, window, windowPoint)) return reason;
    }
    return std::nullopt;
}

}  // namespace platform::ui
