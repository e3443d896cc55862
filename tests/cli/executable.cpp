/*
 * Runs the program under test as a child process and checks what it prints. runExecutable writes
 * any input into the given directory, or types it into a pseudo-terminal, and points the child's
 * standard output and error at files there. It waits for the child, then returns its exit status
 * or signal with both captured texts. Tests can pass that text to expectNothingRaw, which flags
 * any control or invisible character from a fixed table that appears unescaped.
 */
#include "cli/executable.h"

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace clitest {

namespace fs = std::filesystem;

namespace {

// One forbidden character: a label for failure messages and the exact bytes to search for.
struct Raw {
    const char* name;
    std::string bytes;
};
const Raw kRaw[] = {
    {"ESC", "\x1b"},           {"BEL", "\x07"},           {"CR", "\r"},
    {"C1 CSI", "\xc2\x9b"},    {"RLO", "\u202e"},         {"ZWSP", "\u200b"},
    {"word joiner", "\u2060"}, {"soft hyphen", "\u00ad"}, {"tag", "\U000e0041"},
};

}  // namespace

// Reads the whole file in binary; a file that cannot be opened yields an empty string rather than
// an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records one non-fatal failure per table entry found anywhere in the text, so a single call can
// report several kinds.
void expectNothingRaw(const std::string& text, const std::string& where) {
    for (const auto& raw : kRaw) {
        EXPECT_EQ(text.find(raw.bytes), std::string::npos) << "a raw " << raw.name << " in " << where;
    }
}

Outcome runExecutable(const fs::path& dir, const Start& start) {
    const fs::path in = dir / "in", out = dir / "out", err = dir / "err";
    // With a terminal the input is typed into it after the fork, so the file is written only for
    // the non-terminal case.
    if (start.input && !start.terminal) std::ofstream(in, std::ios::binary | std::ios::trunc) << *start.input;
    // A terminal: the child reads the pseudo-terminal's far end, and the test types into this one.
    const int terminal = start.terminal ? ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (terminal >= 0 && (::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)) ADD_FAILURE() << "no terminal";
    // Order matters: index 0, 1 and 2 become the child's standard input, output and error. Input
    // comes from the terminal's far end, else the input file, else /dev/null.
    const int files[] = {terminal >= 0               ? ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC)
                         : start.input ? ::open(in.c_str(), O_RDONLY | O_CLOEXEC)
                                       : ::open("/dev/null", O_RDONLY | O_CLOEXEC),
                         ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                         ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    std::vector<std::string> arguments = start.arguments;
    arguments.insert(arguments.begin(), MERCHANT_EXECUTABLE);
    std::vector<char*> argv;
    // These pointers point into arguments, so that vector must stay unchanged until execve.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The child's environment, made before the fork: the test's own, with the start's entries over it.
    std::vector<std::string> environment;
    // An entry without '=' counts its whole text as the name.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const bool replaced = std::any_of(start.environment.begin(), start.environment.end(),
                                          [&](const std::string& given) { return nameOf(given) == nameOf(text); });
        if (!replaced) environment.push_back(text);
    }
    // Given entries go last, so each replaces every inherited entry of the same name.
    environment.insert(environment.end(), start.environment.begin(), start.environment.end());
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    Outcome outcome;
    if (files[0] < 0 || files[1] < 0 || files[2] < 0) {
        ADD_FAILURE() << "cannot open the executable's standard files in " << dir;
        for (int fd : files) ::close(fd);
        return outcome;
    }
    // Forked and exec'd by hand: posix_spawn cannot set a limit in the child. Only async-signal-safe
    // calls between the two. The child keeps its three standard files only, so the limit is what it has.
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int fd = 0; fd < 3; ++fd) {
            if (::dup2(files[fd], fd) < 0) ::_exit(127);
        }
        ::close_range(3, ~0U, 0);
        if (start.openFiles) {
            rlimit limit {};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            // Only the soft limit changes. A value above the hard limit makes setrlimit fail, and
            // the child exits with 127.
            limit.rlim_cur = *start.openFiles;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(127);
        }
        ::execve(MERCHANT_EXECUTABLE, argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent drops its copies so only the child holds the capture files.
    for (int fd : files) ::close(fd);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << MERCHANT_EXECUTABLE;
        if (terminal >= 0) ::close(terminal);
        return outcome;
    }
    if (terminal >= 0 && start.input) {
        [[maybe_unused]] auto typed = ::write(terminal, start.input->data(), start.input->size());
    }
    // The deadline only stops a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int wstatus = 0;
    // Polls every 20 ms. After two minutes the child is killed and reaped, so a hang becomes a
    // test failure rather than a stuck run.
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "the executable did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (terminal >= 0) ::close(terminal);  // held until the end: closed, it would hang the session up
    // At most one of status and signal gets set; after a kill, signal holds SIGKILL.
    if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) outcome.signal = WTERMSIG(wstatus);
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    return outcome;
}

}  // namespace clitest
