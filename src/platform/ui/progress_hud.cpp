/*
 * Drives the single app-wide HUD. Each show call hides whatever is up, appends a new record to a
 * bounded history and returns that record's handle. Success, error and info messages also post a
 * timer on the run loop that hides them after displayDuration. Busy and status stay until
 * dismissed. create registers a touch blocker as well. While a mask other than None is shown, it
 * refuses touches with the HUD's description, and it holds the HUD only weakly.
 */
#include "platform/ui/progress_hud.h"

#include <algorithm>

#include "platform/base/environment.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

// Length as the phone counts it: code points above the basic plane take two units.
std::size_t utf16Length(std::string_view text) {
    // The count goes by lead byte. ASCII and 2- and 3-byte sequences give one unit, and a 4-byte
    // sequence gives two. Any other byte counts as one unit and advances one byte. Example: "a"
    // followed by a 4-byte character gives 3.
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

}  // namespace

std::shared_ptr<ProgressHUD> ProgressHUD::create(Environment& env) {
    auto hud = std::make_shared<ProgressHUD>(env);
    std::weak_ptr<ProgressHUD> weak = hud;
    // The gate holds only a weak pointer. Once the HUD is gone, or shows nothing masked, the
    // blocker returns nullopt and lets the touch through.
    env.get<TouchGate>().addBlocker([weak](const std::shared_ptr<View>&, const Window&, Point) -> std::optional<std::string> {
        auto self = weak.lock();
        if (!self || !self->blocksTouches()) return std::nullopt;
        return self->describe();
    });
    return hud;
}

ProgressHUD& hud() { return env().get<ProgressHUD>(); }

ProgressHUD::ProgressHUD(Environment& env) : env_(env) {}

ProgressHUD::~ProgressHUD() {
    // Invalidates a pending self-hide, whose callback captures this.
    if (expiry_) expiry_->invalidate();
}

ProgressHUD::Handle ProgressHUD::show() {
    assertMainThread("ProgressHUD::show");
    // Busy always uses the default mask. Only showStatus takes a mask per call.
    return present(Kind::Busy, "", defaultMask_, std::nullopt);
}

ProgressHUD::Handle ProgressHUD::showStatus(std::string text, std::optional<Mask> mask) {
    assertMainThread("ProgressHUD::showStatus");
    return present(Kind::Status, std::move(text), mask.value_or(defaultMask_), std::nullopt);
}

ProgressHUD::Handle ProgressHUD::showSuccess(std::string text) {
    assertMainThread("ProgressHUD::showSuccess");
    // The duration is computed before text is moved into present, because the move leaves text
    // unspecified.
    double duration = displayDuration(text);
    return present(Kind::Success, std::move(text), defaultMask_, duration);
}

ProgressHUD::Handle ProgressHUD::showError(std::string text) {
    assertMainThread("ProgressHUD::showError");
    double duration = displayDuration(text);
    return present(Kind::Error, std::move(text), defaultMask_, duration);
}

ProgressHUD::Handle ProgressHUD::showInfo(std::string text) {
    assertMainThread("ProgressHUD::showInfo");
    double duration = displayDuration(text);
    return present(Kind::Info, std::move(text), defaultMask_, duration);
}

void ProgressHUD::dismiss() {
    assertMainThread("ProgressHUD::dismiss");
    hideCurrent();
}

void ProgressHUD::dismiss(Handle shown) {
    assertMainThread("ProgressHUD::dismiss");
    // A stale handle, from a showing already replaced or hidden, does nothing. A late dismiss
    // therefore never takes down a newer message.
    if (current_ && current_->handle == shown) hideCurrent();
}

double ProgressHUD::displayDuration(std::string_view text) const {
    // A 20-unit text gives 1.5 + 1.0 = 2.5 s. From 70 units on, the 5 s cap applies, and a minimum
    // set above 5 s beats the cap.
    double byLength = std::min(5.0, 1.5 + 0.05 * static_cast<double>(utf16Length(text)));
    return std::max(minimumDismissTime_, byLength);
}

ProgressHUD::Handle ProgressHUD::present(Kind kind, std::string text, Mask mask, std::optional<double> duration) {
    // Hiding first stamps hiddenAt on the previous record and cancels its timer before the new
    // showing starts.
    hideCurrent();
    Record record{kind, std::move(text), mask, env_.clock().now(), std::nullopt, duration, ++lastHandle_};
    history_.push_back(record);
    // The current record is the last one pushed, so trimming from the front never drops it.
    // Handles start at 1, so 0 never names a showing.
    if (history_.size() > kKeptRecords) history_.pop_front();
    current_ = std::move(record);
    if (duration) {
        // The timer holds no strong reference: the HUD goes with the environment, which drops its timers first.
        expiry_ = env_.runLoop().postAfter(*duration, [this] {
            // Reset happens before hideCurrent, so hideCurrent does not invalidate the timer that
            // is running now.
            expiry_.reset();
            hideCurrent();
        });
        // The HUD is the app's, not a screen's: a message outlives the screen that showed it.
        expiry_->setLabel("progress HUD hide");
    }
    return lastHandle_;
}

void ProgressHUD::hideCurrent() {
    if (expiry_) {
        expiry_->invalidate();
        expiry_.reset();
    }
    if (!current_) return;
    Micros now = env_.clock().now();
    // back() is the current record because present pushes it last and nothing else appends.
    // current_ is a separate copy, and it is reset on the next line anyway.
    history_.back().hiddenAt = now;
    current_.reset();
}

std::string ProgressHUD::describe() const {
    if (!current_) return "no progress HUD";
    std::string text = std::string("progress HUD ") + kindName(current_->kind) + " (" + maskName(current_->mask) +
                       " mask)";
    // Empty text, as for busy, adds nothing after the mask.
    if (!current_->text.empty()) text += " \"" + current_->text + "\"";
    return text;
}

const char* ProgressHUD::kindName(Kind kind) {
    switch (kind) {
        case Kind::Busy: return "busy";
        case Kind::Status: return "status";
        case Kind::Success: return "success";
        case Kind::Error: return "error";
        case Kind::Info: return "info";
    }
    // Reached only for a value outside the enum.
    return "?";
}

const char* ProgressHUD::maskName(Mask mask) {
    switch (mask) {
        case Mask::None: return "none";
        case Mask::Clear: return "clear";
        case Mask::Gradient: return "gradient";
    }
    return "?";
}

}  // namespace platform::ui
