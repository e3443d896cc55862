// The executable's start as a user meets it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/executable.h"
#include "support/environment_fixture.h"
#include "support/planted.h"

namespace {

namespace fs = std::filesystem;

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

}  // namespace
