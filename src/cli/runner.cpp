#include "cli/runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "platform/base/clock.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/net/http_client.h"
#include "platform/ui/text_input.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace cli {

namespace {

// How long one real-time wait for a reply lasts before the loop looks again.
constexpr double kReplySlice = 0.05;

void appendEscape(std::string& out, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

bool isBidiControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = platform::text::decodeNext(text, pos);
        const std::string_view bytes = text.substr(start, pos - start);
        if (c == platform::text::kReplacementCharacter && bytes != "\xEF\xBF\xBD") {
            appendEscape(out, "\\x%02x", static_cast<unsigned char>(bytes.front()));
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\n') || c == 0x7F) {
            appendEscape(out, "\\x%02x", static_cast<unsigned>(c));
        } else if ((c >= 0x80 && c <= 0x9F) || isBidiControl(c)) {
            appendEscape(out, "\\u%04x", static_cast<unsigned>(c));
        } else {
            out += bytes;
        }
    }
    return out;
}

Runner::Runner(platform::Environment& env, std::ostream& out) : env_(env), driver_(env), out_(out) {}

bool Runner::virtualClock() const { return env_.hasVirtualClock(); }

void Runner::settle() {
    auto& loop = env_.runLoop();
    auto& http = env_.get<platform::HttpClient>();
    // The client ends every transfer within the overall limit, so nothing is waited for longer.
    const double limit = platform::httpOverallLimit(env_.settings());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    for (;;) {
        driver_.pump();
        if (http.transfersInFlight() == 0) {
            // A reply handed over while the pump ran, or a timer due now, still counts as unsettled.
            bool due = false;
            if (virtualClock()) {
                auto next = loop.nextTimerDue();
                due = next && *next <= loop.clock().now();
            }
            if (loop.pendingTaskCount() == 0 && !due) return;
            continue;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            env_.log().line("text driver: " + std::to_string(http.transfersInFlight()) +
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

Runner::Step Runner::run(const Command& command) {
    const CommandSpec& spec = *command.spec;
    if (spec.acts && virtualClock()) pass(kPace);
    Step step;
    step.failure = spec.run ? spec.run(*this, command) : std::nullopt;
    if (step.failure) step.failure = printable(*step.failure);
    settle();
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
    return printable(head + driver_.render());
}

void Runner::printDump(const std::string& header) {
    out_ << "--- " << printable(header) << "\n" << dump();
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
