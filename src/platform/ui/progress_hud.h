#pragma once
// The one shared progress overlay: a busy spinner, a status text, or a short success / error / information
// message that hides itself on the clock. It lives in the Environment; nothing is drawn, tests and the
// renderer read its state and its latest showings.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/clock.h"
#include "platform/base/color.h"
#include "platform/base/run_loop.h"

namespace platform {
class Environment;
}

namespace platform::ui {

class ProgressHUD {
public:
    enum class Kind { Busy, Status, Success, Error, Info };
    // None lets touches through; Clear and Gradient block every touch outside the HUD (Gradient also dims).
    enum class Mask { None, Clear, Gradient };
    enum class Style { Light, Dark, Custom };
    // One showing: whoever put it up takes down that one and leaves alone whatever was shown since.
    using Handle = std::uint64_t;
    // How many of the latest showings are kept: a launch and far more than any test looks at.
    static constexpr std::size_t kKeptRecords = 1000;

    struct Record {
        Kind kind = Kind::Busy;
        std::string text;
        Mask mask = Mask::None;
        Micros shownAt = 0;
        std::optional<Micros> hiddenAt;  // absent while shown
        // How long a message stays (absent for busy and status, which stay until dismissed).
        std::optional<double> duration;
        Handle handle = 0;
    };

    static std::shared_ptr<ProgressHUD> create(Environment& env);
    explicit ProgressHUD(Environment& env);
    ~ProgressHUD();
    ProgressHUD(const ProgressHUD&) = delete;
    ProgressHUD& operator=(const ProgressHUD&) = delete;

    // Every show replaces what is shown now.
    Handle show();                                          // busy, no text
    Handle showStatus(std::string text, std::optional<Mask> mask = std::nullopt);
    Handle showSuccess(std::string text);
    Handle showError(std::string text);
    Handle showInfo(std::string text);
    void dismiss();
    // Takes down that showing if it is still the one shown.
    void dismiss(Handle shown);
    void endActivity() { dismiss(); }

    // One setting for the whole process: it stays until someone changes it.
    void setDefaultMask(Mask mask) { defaultMask_ = mask; }
    Mask defaultMask() const { return defaultMask_; }
    void setStyle(Style style) { style_ = style; }
    Style style() const { return style_; }
    // Used by the custom style.
    void setBackgroundColor(Color color) { backgroundColor_ = color; }
    void setForegroundColor(Color color) { foregroundColor_ = color; }
    Color backgroundColor() const { return backgroundColor_; }
    Color foregroundColor() const { return foregroundColor_; }
    // The shortest time a message stays.
    void setMinimumDismissTime(double seconds) { minimumDismissTime_ = seconds < 0 ? 0 : seconds; }
    double minimumDismissTime() const { return minimumDismissTime_; }

    // max(minimum, min(5 s, 1.5 s + 0.05 s per UTF-16 unit)).
    double displayDuration(std::string_view text) const;

    bool isVisible() const { return current_.has_value(); }
    // What is shown now.
    const std::optional<Record>& current() const { return current_; }
    // The latest kKeptRecords showings, oldest first, the current one included.
    const std::deque<Record>& history() const { return history_; }
    // Shown with a mask that refuses touches outside the HUD.
    bool blocksTouches() const { return current_ && current_->mask != Mask::None; }
    // A short description for refusal messages ("progress HUD (clear mask) \"正在提交\"").
    std::string describe() const;

    static const char* kindName(Kind kind);
    static const char* maskName(Mask mask);

private:
    Handle present(Kind kind, std::string text, Mask mask, std::optional<double> duration);
    void hideCurrent();

    Environment& env_;
    Mask defaultMask_ = Mask::None;
    Style style_ = Style::Light;
    Color backgroundColor_ = Color::white();
    Color foregroundColor_ = Color::black();
    double minimumDismissTime_ = 0;
    std::optional<Record> current_;  // when shown, also the last of history_
    Handle lastHandle_ = 0;
    std::deque<Record> history_;
    TimerPtr expiry_;
};

// The current Environment's HUD, the one every screen shows its progress and messages in.
ProgressHUD& hud();

}  // namespace platform::ui
