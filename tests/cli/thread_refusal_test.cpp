// The executable's start when the system refuses it a thread, as at a low process limit: whichever
// thread of the start is refused, and on whichever thread it was asked for, the start ends with a
// message and status 2 and leaves nothing behind (the leak checker would end it with status 1).
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/executable.h"
#include "support/environment_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::IsSupersetOf;

class ExecutableThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::makeTempDir("cli-threads");
        std::ofstream(dir / "show") << "show\nquit\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A start on the sandbox whose threads are refused from the `from`-th on.
    clitest::Outcome startRefusingFrom(int from, bool terminal) {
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
    static std::string refusedThread(const clitest::Outcome& run) {
        static const std::regex message(
            "(^|\n)morven-merchant: (the start failed|the sandbox did not start): cannot start ([^\n]+) thread: "
            "Resource temporarily unavailable(; the process limit \\(ulimit -u\\) is [0-9]+)?\n$");
        std::smatch match;
        return std::regex_search(run.err, match, message) ? match[3].str() : std::string();
    }

    fs::path dir;
};

TEST_F(ExecutableThreadsTest, AThreadRefusedAnywhereInTheStartEndsItWithAMessage) {
    std::set<std::string> refused;
    int threadsOfTheStart = 0;
    for (int from = 1; from <= 64 && !threadsOfTheStart; ++from) {
        SCOPED_TRACE("threads refused from the " + std::to_string(from) + "th");
        const clitest::Outcome run = startRefusingFrom(from, false);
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
    // Each place that starts threads met a refusal: the pool, the HTTP client, and the sandbox's workers
    // and listener, whose pool its listener's thread would once have started.
    EXPECT_THAT(refused, IsSupersetOf({"a dispatch queue's", "the HTTP client's", "a sandbox worker's",
                                       "the sandbox listener's"}));

    // At a terminal one more reads what is typed, before the first command.
    const clitest::Outcome terminal = startRefusingFrom(threadsOfTheStart + 1, true);
    EXPECT_EQ(terminal.status, 2) << terminal.err;
    EXPECT_EQ(refusedThread(terminal), "the terminal reader's") << terminal.err;
    const clitest::Outcome typed = startRefusingFrom(threadsOfTheStart + 2, true);
    EXPECT_EQ(typed.status, 0) << typed.err;
}

}  // namespace
