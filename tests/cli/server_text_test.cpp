// The executable as a script runs it, against a wholesale host whose failure message carries terminal
// controls and hidden marks: the print, standard error and the log file show them only as escapes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/executable.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// ESC [2J clears the terminal, ESC ]0;…BEL retitles it; then a right-to-left override, a zero-width
// space, a C1 CSI, a word joiner, a soft hyphen and a tag character.
constexpr const char* kHostileReply =
    R"({"result": "011", "desc": "\u001b[2J\u001b]0;owned\u0007\u202eevil\u200b )"
    R"(\u009b31m wj\u2060shy\u00adtag\udb40\udc41"})";
constexpr const char* kEscapedDesc =
    R"(\x1b[2J\x1b]0;owned\x07\u202eevil\u200b \u009b31m wj\u2060shy\u00adtag\U000e0041)";

class ServerTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::makeTempDir("cli-server-text");
        wholesale.setDefault(onboarding_kit::kCertificationQueryPath, testsupport::Answer::json(kHostileReply));
        // The wholesale host is the hostile one; every other host is the sandbox.
        std::ofstream(dir / "config.json")
            << R"({"sandbox": true, "wholesaleHost": ")" << wholesale.baseUrl() << R"("})";
        std::ofstream(dir / "script") << "tap newGuder_Normal\n"
                                         "tab 4\n"
                                         "tap 厂商批发城入驻\n"
                                         "type 请输入手机号码 13800000021\n"
                                         "type 请输入大于6位的密码 123456\n"
                                         "tap 登录\n"
                                         "wait 2\n"
                                         "tap 厂商批发城入驻\n"
                                         "wait 2\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A session on a data folder of its own.
    clitest::Outcome session(const std::string& data, std::vector<std::string> more = {}) {
        clitest::Start start;
        start.arguments = {"--data-dir", (dir / data).string(), "--config",
                           (dir / "config.json").string(), "--script", (dir / "script").string()};
        start.arguments.insert(start.arguments.end(), more.begin(), more.end());
        return clitest::runExecutable(dir, start);
    }

    fs::path dir;
    testsupport::FakeServer wholesale;
};

TEST_F(ServerTextTest, AFailureMessageReachesThePrintStandardErrorAndTheLogFileOnlyEscaped) {
    const std::string logged = std::string("application status failed: 011 ") + kEscapedDesc;
    const clitest::Outcome plain = session("data");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_GE(wholesale.requestsTo(onboarding_kit::kCertificationQueryPath).size(), 1u) << plain.err;
    EXPECT_THAT(plain.out, HasSubstr(std::string("HUD: error \"") + kEscapedDesc + "\""));
    EXPECT_THAT(plain.err, HasSubstr(logged));
    clitest::expectNothingRaw(plain.out, "the print");
    clitest::expectNothingRaw(plain.err, "standard error");

    const clitest::Outcome quiet = session("quiet", {"--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    const std::string logFile = clitest::readFile(dir / "quiet" / "morven-merchant.log");
    EXPECT_THAT(logFile, HasSubstr(logged));
    clitest::expectNothingRaw(quiet.out, "the quiet print");
    clitest::expectNothingRaw(quiet.err, "standard error with --quiet");
    clitest::expectNothingRaw(logFile, "the log file");
}

}  // namespace
