#pragma once
// The morven-merchant executable run as a user runs it, from the cli tests: its arguments, what it reads
// on standard input and the open-file limit it starts under, and what it leaves on its two outputs.
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace clitest {

struct Start {
    std::vector<std::string> arguments;
    // Standard input: these lines as a file (so a pipe's session runs them), else /dev/null.
    std::optional<std::string> input;
    // Standard input a terminal instead (a pseudo-terminal), into which `input` is typed.
    bool terminal = false;
    // RLIMIT_NOFILE in the child, from its start.
    std::optional<rlim_t> openFiles;
    // "NAME=value" entries set in the child's environment over the test's own.
    std::vector<std::string> environment;
};

struct Outcome {
    // The exit status; -1 when a signal ended it (then `signal` names it) or it did not start.
    int status = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs the executable with the files it needs in `dir` and waits for it (two minutes stop a hang).
Outcome runExecutable(const std::filesystem::path& dir, const Start& start);

// Fails the test for every raw control or invisible character in `text` (ESC, BEL, CR, a C1 control,
// direction overrides, zero-width characters, the soft hyphen, a tag character); `where` names it.
void expectNothingRaw(const std::string& text, const std::string& where);

std::string readFile(const std::filesystem::path& path);

}  // namespace clitest
