/*
 * Keeps the stack of shown panels and a history record for each show. ModalPanel calls add when it
 * shows and remove when it is pressed or dismissed. The newest entry of shown_ is the current
 * panel, and its description is what the touch-gate blocker answers. modalTouchBlocker joins that
 * panel with a touch-blocking HUD into one answer for hit-testing.
 */
#include "platform/ui/alert_presenter.h"

#include <algorithm>

#include "platform/base/environment.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/touch.h"

namespace platform::ui {

std::shared_ptr<AlertPresenter> AlertPresenter::create(Environment& env) {
    auto presenter = std::make_shared<AlertPresenter>(env);
    // While a panel shows, every touch on a window is elsewhere: panels are not views.
    std::weak_ptr<AlertPresenter> weak = presenter;
    // The blocker holds the presenter weakly, so the gate does not keep it alive; once the
    // presenter is gone, or nothing is shown, touches pass.
    env.get<TouchGate>().addBlocker([weak](const std::shared_ptr<View>&, const Window&, Point) -> std::optional<std::string> {
        auto self = weak.lock();
        if (!self || !self->current()) return std::nullopt;
        return self->current()->describe();
    });
    return presenter;
}

std::shared_ptr<ModalPanel> AlertPresenter::current() const { return shown_.empty() ? nullptr : shown_.back(); }

std::shared_ptr<Alert> AlertPresenter::currentAlert() const { return std::dynamic_pointer_cast<Alert>(current()); }

std::shared_ptr<ActionSheet> AlertPresenter::currentActionSheet() const {
    return std::dynamic_pointer_cast<ActionSheet>(current());
}

std::size_t AlertPresenter::add(const std::shared_ptr<ModalPanel>& panel) {
    Record record;
    record.kind = panel->kind();
    // A snapshot taken at show time: titles or buttons changed afterwards leave the record as it
    // was.
    record.title = panel->title();
    if (auto alert = std::dynamic_pointer_cast<Alert>(panel)) record.message = alert->message();
    record.buttons = panel->buttonTitles();
    record.tag = panel->tag();
    record.shownAt = env_.clock().now();
    history_.push_back(std::move(record));
    shown_.push_back(panel);
    return history_.size() - 1;
}

void AlertPresenter::remove(ModalPanel& panel, std::size_t historyIndex, std::optional<int> pressed, int index) {
    // Removal is by identity. A panel not in shown_ leaves the list unchanged, and an out-of-range
    // history index leaves every record untouched.
    auto it = std::find_if(shown_.begin(), shown_.end(), [&](const auto& p) { return p.get() == &panel; });
    if (it != shown_.end()) shown_.erase(it);
    if (historyIndex < history_.size()) {
        Record& record = history_[historyIndex];
        record.dismissedAt = env_.clock().now();
        record.pressedIndex = pressed;
        record.dismissedIndex = index;
    }
}

std::optional<std::string> modalTouchBlocker(Environment& env) {
    if (env.has<AlertPresenter>()) {
        // The panel is checked before the HUD, so when both block, the answer names the alert or
        // sheet.
        if (auto panel = env.get<AlertPresenter>().current()) return panel->describe();
    }
    if (env.has<ProgressHUD>()) {
        auto& hud = env.get<ProgressHUD>();
        if (hud.blocksTouches()) return hud.describe();
    }
    return std::nullopt;
}

}  // namespace platform::ui
