#pragma once
// The three ways commands come in, each line one command: a script file, checked whole before
// anything starts; piped input, each line run as it arrives (so another program can drive the app
// line by line and read each screen as it comes); both on the virtual clock. Or a terminal, one line
// at a time as the person types, on the real clock.
#include <iosfwd>
#include <vector>

#include "cli/commands.h"

namespace cli {

class Runner;

// Exit status: 0 when the input ends or quit comes with no failure, 1 after a failure, 2 for a usage,
// configuration, start-up or syntax error. At a terminal a refused command is no failure of the
// session: it says why and the person goes on.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct ScriptLine {
    int number = 0;
    Command command;
};

// Reads every line; false after writing the first syntax error ("line N: …") to err.
bool readScript(std::istream& in, std::vector<ScriptLine>& script, std::ostream& err);

// Runs the commands in order; stops at the first failure, writing "line N: …" to err and the
// screen to the runner's output.
int runScript(Runner& runner, const std::vector<ScriptLine>& script, std::ostream& err);

// Ends the launch's print and every command's print on a pipe, written before the next line is read,
// so that the program writing the lines knows when a print is whole.
inline constexpr const char* kReadyLine = "--- ready";

// Reads a line, runs it, reads the next: a script that arrives as it is written. It ends as a script
// does, and at a syntax error too (status 2). Before each read, the line kReadyLine.
int runPiped(Runner& runner, std::istream& in, std::ostream& err);

// Reads lines on a thread of its own while the app's run loop runs; each line runs as one main-queue
// turn, never inside another. Syntax errors and refused commands are said and the session goes on;
// it ends with status 0.
int runTerminal(Runner& runner, std::istream& in, std::ostream& err);

}  // namespace cli
