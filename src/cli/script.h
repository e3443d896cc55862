#pragma once
// The text driver's command language: one command per line, double-quoted texts (with \" and \\),
// "#" outside quotes starts a comment. Parsing only; the commands run in main.cpp.
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class CommandKind { Show, Tap, Type, Back, Tab, Alert, Wait, Expect, Quit, Help };

struct Command {
    CommandKind kind = CommandKind::Show;
    std::vector<std::string> args;
    int tabIndex = 0;       // tab: 1-4
    double seconds = 0;     // wait
    std::string written;    // the line as written, without comment and outer blanks
};

struct ParsedLine {
    // Absent for a blank or comment-only line (and on error).
    std::optional<Command> command;
    // Non-empty for a syntax error.
    std::string error;
};

ParsedLine parseLine(const std::string& line);

}  // namespace cli
