// The executable's start as a user meets it: under a low open-file limit, with threads refused, over a
// planted log file, and given arguments, paths and lines that carry terminal controls.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/executable.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "support/planted.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

class ExecutableStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::makeTempDir("cli-start");
        std::ofstream(dir / "show") << "show\nquit\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// The sanitizer build's type checker (UBSan's vptr check) looks at an object's memory by writing it
// through a pipe of its own: with fewer than two descriptors free that look fails, and the checker
// reports whatever object it had in hand as of the wrong type and stops the process with status 1.
// That is the checker's want of descriptors, not the app's, so the runs here have its reports
// suppressed (every other test runs with them); the sanitizers' other checks stay on. GCC's runtime
// reads no such suppressions: built by GCC, a run the checker stopped tells nothing either way.
std::string withoutTypeChecks(const std::filesystem::path& dir) {
    std::ofstream(dir / "ubsan.supp") << "vptr:*\n";
    const char* given = std::getenv("UBSAN_OPTIONS");
    return std::string("UBSAN_OPTIONS=") + (given ? std::string(given) + ":" : "") +
           "suppressions=" + (dir / "ubsan.supp").string();
}

bool typeCheckerRanOutOfDescriptors(const clitest::Outcome& run) {
    return run.status == 1 && run.err.find("which does not point to an object of type") != std::string::npos;
}

TEST_F(ExecutableStartTest, UnderAnyOpenFileLimitTheStartEndsWithAMessageOrRuns) {
    // A merchant signed in on the sandbox, whose launch then asks the configured host for the shop's
    // figures. The host is a server of the test's own: the sandbox's threads would race the sanitizer's
    // pipes for the last descriptors.
    clitest::Start signIn;
    signIn.arguments = {"--data-dir", (dir / "data").string(), "--script", (dir / "sign-in").string()};
    std::ofstream(dir / "sign-in") << "tap newGuder_Normal\ntap 请登录\ntype 请输入手机号码 13800000001\n"
                                      "type 请输入大于6位的密码 123456\ntap 登录\nwait 3\nexpect 示例汽配店\n";
    const clitest::Outcome signedIn = clitest::runExecutable(dir, signIn);
    ASSERT_EQ(signedIn.status, 0) << signedIn.err;

    testsupport::FakeServer host;
    std::ofstream(dir / "hosts.json") << R"({"sandbox": false, "serviceHost": ")" << host.baseUrl()
                                      << R"(", "wholesaleHost": ")" << host.baseUrl() << R"(", "imageHost": ")"
                                      << host.baseUrl() << R"(", "h5Host": ")" << host.baseUrl() << R"("})";
    // Only the limit differs from run to run: a start that stops here stops for want of descriptors.
    // The rows after the first each open a file of their own before anything else can run out: the
    // log file (--quiet), or, with no script file before it, the config file.
    struct Row {
        const char* what;
        bool quiet;
        bool piped;
        std::string refusal;  // the row's own refusal, at exactly one limit
    };
    const Row rows[] = {
        {"a script, the log on standard error", false, false, ""},
        {"a script, --quiet", true, false,
         "cannot write the log file " + (dir / "data" / "morven-merchant.log").string()},
        {"piped commands", false, true, "the config file " + (dir / "hosts.json").string()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int refused = 0;
        int ownRefusals = 0;
        for (rlim_t limit = 4; limit <= 24; ++limit) {
            SCOPED_TRACE("ulimit -n " + std::to_string(limit));
            clitest::Start start;
            start.arguments = {"--data-dir", (dir / "data").string(), "--config", (dir / "hosts.json").string()};
            if (row.piped) {
                start.input = "show\nquit\n";
            } else {
                start.arguments.insert(start.arguments.end(), {"--script", (dir / "show").string()});
            }
            if (row.quiet) start.arguments.push_back("--quiet");
            start.openFiles = limit;
            start.environment = {withoutTypeChecks(dir)};
            const clitest::Outcome run = clitest::runExecutable(dir, start);
            EXPECT_EQ(run.signal, 0) << run.err;
            if (typeCheckerRanOutOfDescriptors(run)) continue;
            EXPECT_TRUE(run.status == 0 || run.status == 2) << run.status << ": " << run.err;
            if (run.status == 2) {
                ++refused;
                EXPECT_THAT(run.err, HasSubstr("morven-merchant: "));
                EXPECT_THAT(run.err,
                            HasSubstr("; the open-file limit (ulimit -n) is " + std::to_string(limit) + "\n"));
                if (!row.refusal.empty() && run.err.find("morven-merchant: " + row.refusal) != std::string::npos) {
                    ++ownRefusals;
                }
            } else if (run.status == 0 && &row != &rows[0]) {
                // From here on the start holds no more than the first row's at this limit or one lower.
                break;
            }
        }
        // The lowest limits leave too few descriptors for a start (for the HTTP client's at least).
        EXPECT_GE(refused, 1);
        if (!row.refusal.empty()) {
            EXPECT_EQ(ownRefusals, 1);
        }
    }
}

TEST_F(ExecutableStartTest, ALogFileLinkedToAFileOutsideStopsTheQuietStartLeavingThatFileAlone) {
    // The log file's own checks are LockedFolderTest's; here the start that meets one.
    const fs::path data = dir / "data";
    fs::create_directory(data);
    fs::permissions(data, fs::perms::owner_all);
    const std::string text = "another file's text, kept\n";
    std::ofstream(dir / "outside") << text;
    testsupport::plant(testsupport::Planted::HardLinkToFile, data / "morven-merchant.log", dir / "outside");
    clitest::Start start;
    start.arguments = {"--data-dir", data.string(), "--script", (dir / "show").string(), "--quiet"};
    const clitest::Outcome run = clitest::runExecutable(dir, start);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "morven-merchant: cannot write the log file " + (data / "morven-merchant.log").string() +
                           ": it has another name (a hard link)\n");
    EXPECT_EQ(fs::file_size(dir / "outside"), text.size());
    EXPECT_EQ(clitest::readFile(dir / "outside"), text);
}

TEST_F(ExecutableStartTest, WhatComesFromOutsideReachesStandardErrorOnlyEscaped) {
    // ESC ]0;…BEL retitles a terminal, a C1 CSI starts a sequence of its own and U+202E turns what follows.
    const std::string hostile = "\x1b]0;owned\x07\xc2\x9b" "31m\u202e" "evil";
    const std::string shown = "\\x1b]0;owned\\x07\\u009b31m\\u202eevil";
    const std::string data = (dir / "data").string();
    std::ofstream(dir / ("folder" + hostile)) << "a file, not a folder";
    std::ofstream(dir / "hostile line") << hostile << "\n";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::optional<std::string> input;
        const char* says;
    };
    const Case cases[] = {
        {"an unknown option", {"--data-dir", data, "--" + hostile}, std::nullopt, "unknown argument"},
        {"a --config path", {"--data-dir", data, "--config", (dir / hostile).string()}, std::nullopt,
         "the config file"},
        {"a --data-dir path", {"--data-dir", (dir / ("folder" + hostile)).string()}, std::nullopt, "the data folder"},
        {"a --script path", {"--data-dir", data, "--script", (dir / hostile).string()}, std::nullopt,
         "cannot read the script"},
        {"a script line that is no command", {"--data-dir", data, "--script", (dir / "hostile line").string()},
         std::nullopt, "line 1: unknown command"},
        {"a piped line that is no command", {"--data-dir", data}, hostile + "\n", "line 1: unknown command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clitest::Start start;
        start.arguments = c.arguments;
        start.input = c.input;
        const clitest::Outcome run = clitest::runExecutable(dir, start);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.says));
        EXPECT_THAT(run.err, HasSubstr(shown));
        clitest::expectNothingRaw(run.err, "standard error");
    }
}

// The system refuses threads from the `from`-th on, as at a low process limit (a library put before its
// thread maker): whichever thread of the start is refused, on whichever thread it was asked for, the start
// ends with a message and status 2 and leaves nothing behind (the leak checker would end it with status 1).
// A start on the sandbox, from a script or at a terminal.
clitest::Outcome startRefusingFrom(const fs::path& dir, int from, bool terminal) {
    clitest::Start start;
    start.arguments = {"--data-dir", (dir / "data").string()};
    if (terminal) {
        start.terminal = true;
        start.input = "quit\n";
    } else {
        start.arguments.insert(start.arguments.end(), {"--script", (dir / "show").string()});
    }
    start.environment = {std::string("LD_PRELOAD=") + REFUSE_THREADS_LIBRARY,
                         "REFUSE_THREADS_FROM=" + std::to_string(from)};
    return clitest::runExecutable(dir, start);
}

// Whose thread the last line names when the start ended for a refused one; empty otherwise. The log's
// lines come before it in a script.
std::string refusedThread(const clitest::Outcome& run) {
    static const std::regex message(
        "(^|\n)morven-merchant: (the start failed|the sandbox did not start): cannot start ([^\n]+) thread: "
        "Resource temporarily unavailable(; the process limit \\(ulimit -u\\) is [0-9]+)?\n$");
    std::smatch match;
    return std::regex_search(run.err, match, message) ? match[3].str() : std::string();
}

TEST_F(ExecutableStartTest, AThreadRefusedAnywhereInTheStartEndsItWithAMessage) {
    std::set<std::string> refused;
    int threadsOfTheStart = 0;
    for (int from = 1; from <= 64 && !threadsOfTheStart; ++from) {
        SCOPED_TRACE("threads refused from the " + std::to_string(from) + "th");
        const clitest::Outcome run = startRefusingFrom(dir, from, false);
        ASSERT_EQ(run.signal, 0) << run.err;
        if (run.status == 0) {
            threadsOfTheStart = from - 1;  // every thread it asked for was made
            break;
        }
        ASSERT_EQ(run.status, 2) << run.err;
        const std::string whose = refusedThread(run);
        EXPECT_NE(whose, "") << run.err;
        refused.insert(whose);
    }
    ASSERT_GT(threadsOfTheStart, 0) << "no start ran";
    // Each place that starts threads met a refusal: the dispatch queues, the HTTP client, and the
    // sandbox's workers and listener.
    EXPECT_THAT(refused, IsSupersetOf({"a dispatch queue's", "the HTTP client's", "a sandbox worker's",
                                       "the sandbox listener's"}));

    // At a terminal one more reads what is typed, before the first command.
    const clitest::Outcome terminal = startRefusingFrom(dir, threadsOfTheStart + 1, true);
    EXPECT_EQ(terminal.status, 2) << terminal.err;
    EXPECT_EQ(refusedThread(terminal), "the terminal reader's") << terminal.err;
    const clitest::Outcome typed = startRefusingFrom(dir, threadsOfTheStart + 2, true);
    EXPECT_EQ(typed.status, 0) << typed.err;
}

}  // namespace
