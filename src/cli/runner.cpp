#include "cli/runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "cli/options.h"
#include "platform/base/clock.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/net/http_client.h"
#include "platform/ui/alert.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/text_input.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace cli {

namespace {

// How long one real-time wait for a reply lasts before the loop looks again.
constexpr double kReplySlice = 0.05;

std::string onScreen(std::string_view text) {
    return platform::text::printable(text, platform::text::PrintableForm::Screen);
}

}  // namespace

Runner::Runner(platform::Environment& env, std::ostream& out) : env_(env), driver_(env), out_(out) {}

bool Runner::virtualClock() const { return env_.hasVirtualClock(); }

void Runner::settle() {
    auto& loop = env_.runLoop();
    auto& http = env_.get<platform::HttpClient>();
    // The client times transfers on the steady clock, and so is this wait timed: the script's clock
    // stands still meanwhile. A transfer the command set off reaches its limit about when this wait
    // would without the margin, and its end comes a little after.
    const auto allowance = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(platform::httpOverallLimit(env_.settings()) + kTransferEndMargin));
    auto giveUp = steadyNow_() + allowance;
    std::uint64_t sent = http.requestsSent();
    int later = 0;
    for (;;) {
        driver_.pump();
        // A request a reply set off (a page whose address came in it) has a limit of its own from its
        // send: the wait runs on from there, for a few such in turn, as a command that makes several
        // may take that long for each.
        if (const std::uint64_t nowSent = http.requestsSent(); nowSent != sent && later < kRequestsInTurn) {
            sent = nowSent;
            ++later;
            giveUp = steadyNow_() + allowance;
        }
        const std::size_t inFlight = http.transfersInFlight();
        if (inFlight == 0) {
            // A reply handed over while the pump ran, or a timer due now, still counts as unsettled.
            bool due = false;
            if (virtualClock()) {
                auto next = loop.nextTimerDue();
                due = next && *next <= loop.clock().now();
            }
            if (loop.pendingTaskCount() == 0 && !due) return;
            continue;
        }
        if (steadyNow_() >= giveUp) {
            env_.log().line("text driver: " + std::to_string(inFlight) +
                            " transfers still in flight; going on without them");
            return;
        }
        loop.waitFor([&] { return http.transfersInFlight() == 0 || loop.pendingTaskCount() > 0; }, kReplySlice);
    }
}

void Runner::pass(double seconds) {
    auto& loop = env_.runLoop();
    if (!virtualClock()) {
        loop.waitFor([] { return false; }, seconds);
        settle();
        return;
    }
    auto& clock = loop.clock();
    const platform::Micros target = clock.now() + platform::secondsToMicros(seconds);
    settle();
    // One timer at a time, so that what a timer sends is answered before the next one fires.
    for (;;) {
        auto next = loop.nextTimerDue();
        platform::Micros step = next && *next <= target ? std::max(*next, clock.now()) : target;
        driver_.advance(platform::microsToSeconds(step - clock.now()));
        settle();
        if (step >= target) return;
    }
}

void Runner::settleShortly() {
    settle();
    auto& loop = env_.runLoop();
    auto& clock = loop.clock();
    const platform::Micros start = clock.now();
    const auto& hud = driver_.hud().current();
    for (;;) {
        // Repeating timers (count-downs, banners, GIF frames) never end; only one-shots are waited for.
        std::optional<platform::Micros> next;
        for (const auto& timer : loop.activeTimers()) {
            if (timer->isValid() && !timer->repeats()) {
                next = timer->fireDate();
                break;
            }
        }
        const platform::Micros now = clock.now();
        if (!next || *next > now + platform::secondsToMicros(kShortly) ||
            *next > start + platform::secondsToMicros(kShortlyLimit)) {
            return;
        }
        // A message that this act brought up is still on the screen printed after it.
        if (hud && hud->duration && hud->shownAt >= start &&
            *next >= hud->shownAt + platform::secondsToMicros(*hud->duration)) {
            return;
        }
        driver_.advance(platform::microsToSeconds(std::max<platform::Micros>(*next - now, 0)));
        settle();
    }
}

Failure Runner::panelInTheWay(const Command& command) {
    const CommandSpec& spec = *command.spec;
    auto panel = driver_.currentPanel();
    if (!panel || !spec.underPanels) return std::nullopt;
    if (spec.pressesPanelButtons && command.args.size() == 1 && panel->indexOfButton(command.args[0]) >= 0) {
        return std::nullopt;
    }
    std::string answers;
    for (const auto& title : panel->buttonTitles()) {
        answers += std::string(answers.empty() ? "" : " or ") + "alert \"" + title + "\"";
    }
    std::string shown = panel->describe();
    if (auto alert = std::dynamic_pointer_cast<platform::ui::Alert>(panel); alert && alert->message()) {
        shown += " \"" + *alert->message() + "\"";
    }
    return echo(command) + ": " + shown + " is up and takes every touch; answer it first: " + answers;
}

void Runner::waitOutHud() {
    auto& hud = driver_.hud();
    const auto& current = hud.current();
    if (!current || !hud.blocksTouches() || !current->duration) return;
    const std::string what = hud.describe();
    const platform::Micros hides = current->shownAt + platform::secondsToMicros(*current->duration);
    const double left = platform::microsToSeconds(hides - env_.runLoop().clock().now());
    if (left <= 0) return;
    pass(left);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", left);
    note(std::string("waited ") + seconds + " s for the " + what + " to hide");
}

Runner::Step Runner::run(const Command& command) {
    const CommandSpec& spec = *command.spec;
    notes_.clear();
    if (spec.acts && virtualClock()) pass(kPace);
    Step step;
    step.failure = panelInTheWay(command);
    if (!step.failure) {
        if (spec.finger) waitOutHud();
        step.failure = spec.run ? spec.run(*this, command) : std::nullopt;
    }
    // A refusal is one line where it is written (standard error): a line feed in the text it quotes
    // shows as an escape too.
    if (step.failure) step.failure = escaped(*step.failure);
    if (spec.acts && spec.thenShortly) {
        settleShortly();
    } else {
        settle();
    }
    step.stop = spec.stops && !step.failure;
    if (!step.failure && spec.dumps) printDump(echo(command));
    return step;
}

std::string Runner::dump() {
    std::string head;
    if (auto window = driver_.window()) {
        auto root = window->rootViewController();
        auto top = driver_.topScreen();
        head = "screens: root " + (root ? root->className() : std::string("none")) + ", top " +
               (top ? top->className() : std::string("none")) + "\n";
    }
    return onScreen(head + driver_.render());
}

void Runner::printDump(const std::string& header) {
    out_ << "--- " << onScreen(header) << "\n";
    for (const auto& line : notes_) out_ << "note: " << onScreen(line) << "\n";
    out_ << dump();
    out_.flush();
}

std::string Runner::echo(const Command& command) const {
    if (command.spec->name.front() == "type" && typedSecurely_ && command.args.size() >= 2) {
        return "type " + command.args[0] + " " + platform::ui::maskedText(command.args[1]);
    }
    // What keys types is mostly a pay password: the transcript shows one dot a character.
    if (command.spec->name.front() == "keys" && !command.args.empty()) {
        return "keys " + platform::ui::maskedText(command.args[0]);
    }
    return command.written;
}

}  // namespace cli
