#include "cli/session.h"

#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "cli/options.h"
#include "cli/runner.h"
#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/base/threads.h"

namespace cli {

namespace {

// The next command of a script, blank and comment lines passed over; a syntax error is written
// ("line N: …") to err.
enum class Next { Command, End, Mistake };
Next nextScriptLine(std::istream& in, int& number, ScriptLine& next, std::ostream& err) {
    std::string line;
    while (std::getline(in, line)) {
        ++number;
        auto parsed = parseLine(line);
        if (!parsed.error.empty()) {
            err << "line " << number << ": " << escaped(parsed.error) << "\n";
            err.flush();
            return Next::Mistake;
        }
        if (parsed.command) {
            next = {number, std::move(*parsed.command)};
            return Next::Command;
        }
    }
    return Next::End;
}

// Runs one line of a script; the exit status when the run ends with it.
std::optional<int> runScriptLine(Runner& runner, const ScriptLine& line, std::ostream& err) {
    auto step = runner.run(line.command);
    if (step.failure) {
        err << "line " << line.number << ": " << *step.failure << "\n";
        err.flush();
        runner.out() << runner.dump();
        runner.out().flush();
        return kExitFailure;
    }
    if (step.stop) return kExitOk;
    return std::nullopt;
}

}  // namespace

bool readScript(std::istream& in, std::vector<ScriptLine>& script, std::ostream& err) {
    int number = 0;
    ScriptLine line;
    Next next;
    while ((next = nextScriptLine(in, number, line, err)) == Next::Command) script.push_back(std::move(line));
    return next == Next::End;
}

int runScript(Runner& runner, const std::vector<ScriptLine>& script, std::ostream& err) {
    for (const auto& line : script) {
        if (auto status = runScriptLine(runner, line, err)) return *status;
    }
    return kExitOk;
}

int runPiped(Runner& runner, std::istream& in, std::ostream& err) {
    // The program at the other end reads up to the marker, then writes the next line.
    auto ready = [&runner] {
        runner.out() << kReadyLine << "\n";
        runner.out().flush();
    };
    int number = 0;
    ScriptLine line;
    Next next;
    ready();
    while ((next = nextScriptLine(in, number, line, err)) == Next::Command) {
        if (auto status = runScriptLine(runner, line, err)) return *status;
        ready();
    }
    return next == Next::End ? kExitOk : kExitUsage;
}

int runTerminal(Runner& runner, std::istream& in, std::ostream& err) {
    auto& loop = runner.environment().runLoop();
    auto& out = runner.out();
    // What the reader thread shares with the main thread; it may outlive this function (a reader
    // still blocked on the terminal after quit ends with the process). All of it under the lock.
    struct Inbox {
        std::mutex mutex;
        std::deque<std::string> lines;
        bool ended = false;
        // The session is over: the reader touches the run loop no more, which may be gone by then.
        bool closed = false;
    };
    auto inbox = std::make_shared<Inbox>();
    int number = 0;
    bool busy = false;
    bool stopped = false;
    auto prompt = [&out] {
        out << "> ";
        out.flush();
    };
    // Runs the lines that came in. A command's own settling pumps the run loop, which may run the
    // reader's next wake-up: that one finds the session busy and leaves the line to this loop.
    auto drain = std::make_shared<std::function<void()>>([&] {
        if (busy || stopped) return;
        busy = true;
        for (;;) {
            std::string line;
            bool have = false;
            bool ended = false;
            {
                std::lock_guard lock(inbox->mutex);
                if (!inbox->lines.empty()) {
                    line = std::move(inbox->lines.front());
                    inbox->lines.pop_front();
                    have = true;
                }
                ended = inbox->ended;
            }
            if (!have) {
                if (ended) stopped = true;
                break;
            }
            ++number;
            auto parsed = parseLine(line);
            if (!parsed.error.empty()) {
                err << "line " << number << ": " << escaped(parsed.error) << " (refused)\n";
            } else if (parsed.command) {
                auto step = runner.run(*parsed.command);
                if (step.failure) {
                    err << "line " << number << ": " << *step.failure << "\n";
                    out << runner.dump();
                } else if (step.stop) {
                    stopped = true;
                    break;
                }
            }
            prompt();
        }
        busy = false;
        if (stopped) {
            {
                std::lock_guard lock(inbox->mutex);
                inbox->closed = true;
            }
            loop.stop();
        }
    });
    std::weak_ptr<std::function<void()>> wake = drain;

    out << "type help for the commands\n";
    prompt();
    std::thread reader = platform::startThread("the terminal reader's", [inbox, wake, &loop, &in] {
        // Hands what was read over and wakes the session, unless it is over; under the lock, so that
        // once the session has closed the inbox the reader never reaches the run loop again.
        auto handOver = [&](const std::function<void()>& put) {
            std::lock_guard lock(inbox->mutex);
            if (inbox->closed) return false;
            put();
            loop.post([wake] {
                if (auto run = wake.lock()) (*run)();
            });
            return true;
        };
        std::string line;
        while (std::getline(in, line)) {
            if (!handOver([&] { inbox->lines.push_back(std::move(line)); })) return;
        }
        handOver([&] { inbox->ended = true; });
    });
    loop.run();
    bool readerDone = false;
    {
        std::lock_guard lock(inbox->mutex);
        inbox->closed = true;
        readerDone = inbox->ended;
    }
    drain.reset();
    // After quit the reader may still be blocked on the terminal; it then ends with the process.
    if (readerDone) {
        reader.join();
    } else {
        reader.detach();
    }
    // A person saw why each refused command was refused and went on: the session itself went well.
    return kExitOk;
}

}  // namespace cli
