// The executable's start as a user meets it: given arguments, paths and lines that carry terminal
// controls.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/executable.h"
#include "support/environment_fixture.h"
#include "support/planted.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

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
    EXPECT_EQ(run.err, "morven-merchant: cannot write the log file " + (data / "morven-merchant.log").string() + "\n");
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

}  // namespace
