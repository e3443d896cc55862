#include "account/sms_code.h"

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "platform/base/environment.h"
#include "platform/ui/button.h"
#include "platform/ui/progress_hud.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "service_api/reply_envelope.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

namespace account {

namespace {

// The button's associated value naming its current run (held weakly: the timer keeps the run).
constexpr const char* kRunKey = "account.CodeCountDown.run";

}  // namespace

std::string formatCodeTitle(const std::string& format, long long n) {
    static const char* const kConversions[] = {"%zi", "%zd", "%d", "%i"};
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '%') {
            if (format.compare(i, 2, "%%") == 0) {
                out += '%';
                i += 2;
                continue;
            }
            bool replaced = false;
            for (const char* conversion : kConversions) {
                std::string_view c(conversion);
                if (format.compare(i, c.size(), c) == 0) {
                    out += std::to_string(n);
                    i += c.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += format[i++];
    }
    return out;
}

// ---- Count-down -----------------------------------------------------------------------------------

CodeCountDown::CodeCountDown(std::shared_ptr<ui::Button> button, std::string format, TickHook onTick, EndHook onEnd,
                             int seconds)
    : button_(std::move(button)), format_(std::move(format)), onTick_(std::move(onTick)), onEnd_(std::move(onEnd)),
      count_(seconds) {}

std::shared_ptr<CodeCountDown> CodeCountDown::start(std::shared_ptr<ui::Button> button, std::string format,
                                                    TickHook onTick, EndHook onEnd, int seconds) {
    if (!button) return nullptr;
    platform::assertMainThread("CodeCountDown::start");
    // One run per button: two runs would interleave their titles and the older one's end would enable
    // the button in the middle of the newer count.
    if (auto earlier = runningOn(*button)) earlier->stop();

    auto run = std::make_shared<CodeCountDown>(button, std::move(format), std::move(onTick), std::move(onEnd), seconds);
    button->setAssociated(kRunKey, run, ui::Association::Weak);
    button->setEnabled(false);
    run->tick();
    if (run->running_) {
        // The timer's handler keeps the run (and through it the button) until the run ends.
        run->timer_ = platform::runLoop().scheduleTimer(1.0, true, [run](platform::Timer&) { run->tick(); });
        // A run counts to its end even when its screen has closed.
        run->timer_->setLabel("code count-down");
    }
    return run;
}

std::shared_ptr<CodeCountDown> CodeCountDown::runningOn(const ui::Button& button) {
    auto run = button.associated<CodeCountDown>(kRunKey);
    return run && run->running_ ? run : nullptr;
}

bool CodeCountDown::isCurrent() const {
    return running_ && button_ && button_->associated<CodeCountDown>(kRunKey).get() == this;
}

void CodeCountDown::tick() {
    // A tick already on its way when the run was replaced or stopped leaves the button alone.
    if (!isCurrent()) {
        stop();
        return;
    }
    if (count_ <= 0) {
        finish();
        return;
    }
    const int n = count_;
    std::string title = formatCodeTitle(format_, n);
    button_->setTitle(title, ui::ControlStates::Disabled);
    button_->setEnabled(false);
    --count_;
    if (onTick_) onTick_(n, title);
}

void CodeCountDown::finish() {
    auto button = button_;
    auto onEnd = std::move(onEnd_);
    stop();
    button->setEnabled(true);
    if (onEnd) onEnd();
}

void CodeCountDown::stop() {
    if (!running_) return;
    running_ = false;
    if (timer_) timer_->invalidate();
    if (button_ && button_->associated<CodeCountDown>(kRunKey).get() == this) button_->removeAssociated(kRunKey);
    // The timer's handler holds this run; letting go of the rest here ends the cycle's reach.
    timer_.reset();
    button_.reset();
    onTick_ = nullptr;
    onEnd_ = nullptr;
}

// ---- Request --------------------------------------------------------------------------------------

ordered_json codeParameters(const std::string& phone) { return ordered_json{{"phone", phone}, {"status", "CODE"}}; }

void requestCodeMessage(const std::string& phone, std::shared_ptr<ui::Button> button, StartCountDown startCountDown) {
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + kSendSmsPath, false, MVManageTool::tranformParameter(codeParameters(phone)),
        [button, startCountDown = std::move(startCountDown)](const ordered_json& reply) {
            ui::hud().showSuccess(foundation::replyDesc(reply, kCodeSentMessage));
            if (startCountDown) startCountDown(button);
        },
        [](const foundation::ServiceFailure& failure) {
            ui::hud().showError(failure.message);
        });
}

}  // namespace account
