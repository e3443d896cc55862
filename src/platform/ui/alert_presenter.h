#pragma once
// Shows alerts and action sheets: the newest shown panel is the current one, and while any panel is shown
// touches elsewhere are refused. Owns the panels it shows until their did-dismiss has been sent.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/ui/alert.h"

namespace platform {
class Environment;
}

namespace platform::ui {

class AlertPresenter {
public:
    struct Record {
        ModalPanel::Kind kind = ModalPanel::Kind::Alert;
        std::optional<std::string> title;
        std::optional<std::string> message;  // alerts only
        std::vector<std::string> buttons;    // in index order
        int tag = 0;
        Micros shownAt = 0;
        std::optional<Micros> dismissedAt;
        std::optional<int> pressedIndex;     // set by a user's press
        std::optional<int> dismissedIndex;   // the index did-dismiss carries
    };

    static std::shared_ptr<AlertPresenter> create(Environment& env);
    explicit AlertPresenter(Environment& env) : env_(env) {}

    // The newest shown panel, or null.
    std::shared_ptr<ModalPanel> current() const;
    std::shared_ptr<Alert> currentAlert() const;
    std::shared_ptr<ActionSheet> currentActionSheet() const;
    // Shown panels, oldest first.
    const std::vector<std::shared_ptr<ModalPanel>>& shown() const { return shown_; }
    // Every panel ever shown, oldest first.
    const std::vector<Record>& history() const { return history_; }

    bool blocksTouches() const { return !shown_.empty(); }

private:
    friend class ModalPanel;
    std::size_t add(const std::shared_ptr<ModalPanel>& panel);
    void remove(ModalPanel& panel, std::size_t historyIndex, std::optional<int> pressed, int index);

    Environment& env_;
    std::vector<std::shared_ptr<ModalPanel>> shown_;
    std::vector<Record> history_;
};

// What refuses touches outside itself right now (an alert or sheet, a HUD with a blocking mask), by name;
// absent when touches may reach the window. The driver's hit-testing asks this first.
std::optional<std::string> modalTouchBlocker(Environment& env);

}  // namespace platform::ui
