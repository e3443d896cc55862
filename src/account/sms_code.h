#pragma once
// The one SMS code request every account screen and form sends, and the count-down that a successful
// send starts on the code button.
//
// A count-down run owns its button until it ends, so closing the screen mid-run is safe and the run
// ends on its own. Each button carries at most one run: starting a run stops the earlier one on that
// button, and a stopped run never touches the button again. Ticks run on the main queue, on the
// platform clock.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/run_loop.h"

namespace platform::ui {
class Button;
}

namespace account {

inline constexpr const char* kCodeSentMessage = "验证码已发送!";
inline constexpr int kCodeCountDownSeconds = 120;

// Disabled-state titles of the owners' buttons.
inline constexpr const char* kCodeTitleSecondsAgain = "%zis后重新获取";
inline constexpr const char* kCodeTitleBareNumber = "%zi";
inline constexpr const char* kCodeTitleAgainInBrackets = "重新获取(%zi)";

// The format with every "%zi" (also "%d", "%i", "%zd") replaced by n in plain decimal; "%%" is "%".
std::string formatCodeTitle(const std::string& format, long long n);

class CodeCountDown : public std::enable_shared_from_this<CodeCountDown> {
public:
    // After the button shows n (n from the start count down to 1), with the title it shows.
    using TickHook = std::function<void(int n, const std::string& title)>;
    // After the button has been enabled again at the end of the run.
    using EndHook = std::function<void()>;

    // Disables the button, shows the first count at once and then every second. Must run on the main
    // thread. The run is kept alive by its timer; callers need not hold it.
    static std::shared_ptr<CodeCountDown> start(std::shared_ptr<platform::ui::Button> button, std::string format,
                                                TickHook onTick = {}, EndHook onEnd = {},
                                                int seconds = kCodeCountDownSeconds);
    // The run going on this button, if any.
    static std::shared_ptr<CodeCountDown> runningOn(const platform::ui::Button& button);

    // Ends the run without touching the button again (no end hook).
    void stop();
    bool isRunning() const { return running_; }
    // The count the next tick shows (0: the next tick ends the run).
    int count() const { return count_; }

    CodeCountDown(std::shared_ptr<platform::ui::Button> button, std::string format, TickHook onTick, EndHook onEnd,
                  int seconds);

private:
    void tick();
    void finish();
    bool isCurrent() const;

    std::shared_ptr<platform::ui::Button> button_;
    std::string format_;
    TickHook onTick_;
    EndHook onEnd_;
    int count_;
    bool running_ = true;
    platform::TimerPtr timer_;
};

// Sends {"phone", "status": "CODE"} for the phone. Success: the success HUD with the reply's "desc" (or
// "验证码已发送!"), then startCountDown with the button (null for a sender without a code button of its
// own, which does its next step there instead). Failure: the error HUD with the message; nothing starts
// and a run already going on the button goes on.
using StartCountDown = std::function<void(const std::shared_ptr<platform::ui::Button>& button)>;
void requestCodeMessage(const std::string& phone, std::shared_ptr<platform::ui::Button> button,
                        StartCountDown startCountDown);

// The request's parameters, in their key order.
nlohmann::ordered_json codeParameters(const std::string& phone);

}  // namespace account
