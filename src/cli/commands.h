#pragma once
// The text driver's command language and its one command table.
//
// One command per line; words are separated by blanks, a double-quoted text is one word (with \" and
// \\), and "#" outside quotes starts a comment. A command's name may be more than one word
// ("swipe left"). Each table entry carries its syntax, its one-line help, how many arguments it takes,
// a check of those arguments (so a script is refused whole before anything starts) and its handler.
// Adding a command is adding an entry.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class Runner;
struct Command;

// What a handler reports: nothing when the command did what it says, else why not.
using Failure = std::optional<std::string>;

struct CommandSpec {
    std::vector<std::string> name;  // {"swipe", "left"}
    std::string syntax;             // `tap "TEXT"`, as help shows it
    std::string help;               // one line
    std::size_t minArgs = 0;
    std::size_t maxArgs = 0;
    // A person's act on the app: a second of the script's clock passes before it, and the screen is
    // printed after it. Reads (show, expect, help, quit) see the screen as the last act left it.
    bool acts = true;
    // What the act set off a moment later runs before the screen is printed (Runner::settleShortly);
    // not after wait, which lets exactly its own time pass.
    bool thenShortly = true;
    // It reaches what lies under an alert or action sheet, so it is refused while one is up; with
    // pressesPanelButtons, a first argument that names one of the panel's buttons presses it instead.
    bool underPanels = false;
    bool pressesPanelButtons = false;
    // A finger on the window: a HUD whose mask blocks touches and that hides by itself is waited out
    // first, as a person waits for a message to go.
    bool finger = false;
    // Prints the screen after it (show does, without acting).
    bool dumps = true;
    // Ends the run.
    bool stops = false;
    // Refuses arguments before the run starts; empty when they are fine.
    std::function<std::string(const std::vector<std::string>& args)> check;
    std::function<Failure(Runner& runner, const Command& command)> run;

    std::string nameText() const;
};

struct Command {
    const CommandSpec* spec = nullptr;
    std::vector<std::string> args;
    std::string written;  // the line as written, without comment and outer blanks
};

struct ParsedLine {
    // Absent for a blank or comment-only line (and on error).
    std::optional<Command> command;
    // Non-empty for a syntax error.
    std::string error;
};

// Every command, in the order help lists them.
const std::vector<CommandSpec>& commandTable();
ParsedLine parseLine(const std::string& line);
// The commands with their syntax and help, and the pace of the script's clock.
std::string helpText();

// A decimal number of seconds (digits with at most one "."), as wait takes it.
std::optional<double> parseSeconds(const std::string& text);

}  // namespace cli
