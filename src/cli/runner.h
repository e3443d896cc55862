#pragma once
// The runner: carries out the text driver's commands on the app through the platform driver, lets
// the app settle after each, keeps a person's pace on the script's clock and prints the screen.
//
// Settling: after a command the app runs until no HTTP transfer is in flight, no main-queue work is
// pending and no timer is due at the current time. Only a transfer makes the runner wait in real
// time: the HTTP client ends every transfer within its overall limit ("http.overallLimit"), and the
// runner waits that long and kTransferEndMargin more from the latest request sent, so that the end
// the client hands over is what the command prints. Then what the act set off a moment later runs
// too, as a person sees it a moment later: animations to their end, steps the app delays by a moment
// and the simulated services' answers (settleShortly).
//
// Before an act: an alert or action sheet on top refuses every act on what lies under it, and a HUD
// whose mask blocks touches and that hides by itself is waited out before a finger's act (a spinner
// that stays is not: the act is refused as the touch would be).
//
// Time: a script runs on the virtual clock. Before each command that acts, kPace seconds pass, so
// guards against double taps see a person's pace; `wait N` lets N more pass, firing the timers in
// time order and settling after each. A terminal session runs on the real clock instead: the pace is
// the person's own, and `wait N` takes N real seconds.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "platform/testing/driver.h"

namespace platform {
class Environment;
}

namespace cli {

class Runner {
public:
    // Seconds of the script's clock before each command that acts.
    static constexpr double kPace = 1.0;
    // After an act, a one-shot timer due within this much of the time it runs on is waited for: the
    // app's delayed steps (0.1 s before the registration is sent, the 0.5 s select guard), animations
    // (0.2 to 0.5 s) and the simulated map kit's fixes and answers (0.2 to 0.5 s) all are; count-downs
    // and HUD messages (1.5 s and more) are not.
    static constexpr double kShortly = 0.5;
    // ... and what those set off in turn, up to this long after the act: the map's chain of fix,
    // search, geocode and moves takes 1.7 s. A HUD message the act brought up is never waited out.
    static constexpr double kShortlyLimit = 3.0;
    // How long past the overall limit settling still waits for a transfer. The HTTP client ends each at
    // that limit counted from its send, which comes a moment before settling begins, or on a later turn
    // of it (a page whose address comes in a reply), and its own thread then has to wake, take the
    // transfer out and hand its end over to this one. Real seconds, as the limit's are: room for a slow,
    // busy machine's turns and hand-over many times over; nothing waits them out unless the client
    // fails to end a transfer.
    static constexpr double kTransferEndMargin = 2.0;
    // How many requests set off in turn, each by another's reply, settling waits for each with its own
    // limit: a chain of them ends, but one that never does must not hold the command for ever.
    static constexpr int kRequestsInTurn = 16;

    // The clock settling waits on: the steady clock, the one the HTTP client times transfers on. A test
    // may put in one that jumps ahead, as the steady clock does over a slow machine's turn.
    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;
    void setSteadyClock(SteadyNow now) { steadyNow_ = std::move(now); }

    Runner(platform::Environment& env, std::ostream& out);

    platform::Environment& environment() { return env_; }
    platform::testing::Driver& driver() { return driver_; }
    std::ostream& out() { return out_; }
    bool virtualClock() const;

    // Extra lines for help (the sandbox's accounts).
    void setHelpNote(std::string note) { helpNote_ = std::move(note); }
    const std::string& helpNote() const { return helpNote_; }

    struct Step {
        Failure failure;
        bool stop = false;
    };
    // Paces, runs the command's handler, settles and, when it acted and the command shows the screen,
    // prints it under the echoed command.
    Step run(const Command& command);

    void settle();
    // Settles, then runs the one-shot timers due shortly (see above), each settled in turn.
    void settleShortly();
    // Lets `seconds` of time pass (see above) and settles.
    void pass(double seconds);

    // A line printed under the command's echo, above its screen: what the act did that the screen
    // does not show (where a finger landed, that it waited for a HUD).
    void note(std::string text) { notes_.push_back(std::move(text)); }

    // The screen: which screens are root and on top, then the renderer's text; printable
    // (platform::text::printable), as everything the runner hands out for printing (the echo, a
    // command's failure), so nothing a server sends can move the cursor, clear the terminal, fake a
    // line or hide in a name.
    std::string dump();
    void printDump(const std::string& header);
    // The command as it is echoed above its dump: text typed into a secure field shows as dots.
    std::string echo(const Command& command) const;
    // Set by type: whether the last field typed into hides its text.
    void setTypedSecurely(bool secure) { typedSecurely_ = secure; }

private:
    // Refuses an act under an alert or action sheet, naming it and how to answer it.
    Failure panelInTheWay(const Command& command);
    // Lets a self-hiding HUD that blocks touches hide before a finger's act.
    void waitOutHud();

    platform::Environment& env_;
    platform::testing::Driver driver_;
    std::ostream& out_;
    std::string helpNote_;
    bool typedSecurely_ = false;
    std::vector<std::string> notes_;
    SteadyNow steadyNow_ = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace cli
