// The executable as a script runs it, against a wholesale host whose failure message carries terminal
// controls and hidden marks: the print, standard error and the log file show them only as escapes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "service_api/onboarding_kit_endpoints.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"

extern char** environ;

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

struct Raw {
    const char* name;
    std::string bytes;
};
const Raw kRaw[] = {
    {"ESC", "\x1b"},           {"BEL", "\x07"},           {"CR", "\r"},
    {"C1 CSI", "\xc2\x9b"},    {"RLO", "\u202e"},         {"ZWSP", "\u200b"},
    {"word joiner", "\u2060"}, {"soft hyphen", "\u00ad"}, {"tag", "\U000e0041"},
};

void expectNothingRaw(const std::string& text, const std::string& where) {
    for (const auto& raw : kRaw) {
        EXPECT_EQ(text.find(raw.bytes), std::string::npos) << "a raw " << raw.name << " in " << where;
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the executable with `arguments`, standard input empty, its two outputs read once it has ended.
Outcome runExecutable(const fs::path& dir, std::vector<std::string> arguments) {
    const fs::path out = dir / "out", err = dir / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    arguments.insert(arguments.begin(), MERCHANT_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, MERCHANT_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << MERCHANT_EXECUTABLE;
        return outcome;
    }
    // The deadline only stops a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "the executable did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    return outcome;
}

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
    Outcome session(const std::string& data, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"--data-dir", (dir / data).string(), "--config",
                                              (dir / "config.json").string(), "--script", (dir / "script").string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runExecutable(dir, arguments);
    }

    fs::path dir;
    testsupport::FakeServer wholesale;
};

TEST_F(ServerTextTest, AFailureMessageReachesThePrintStandardErrorAndTheLogFileOnlyEscaped) {
    const std::string logged = std::string("application status failed: 011 ") + kEscapedDesc;
    const Outcome plain = session("data");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_GE(wholesale.requestsTo(onboarding_kit::kCertificationQueryPath).size(), 1u) << plain.err;
    EXPECT_THAT(plain.out, HasSubstr(std::string("HUD: error \"") + kEscapedDesc + "\""));
    EXPECT_THAT(plain.err, HasSubstr(logged));
    expectNothingRaw(plain.out, "the print");
    expectNothingRaw(plain.err, "standard error");

    const Outcome quiet = session("quiet", {"--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    const std::string logFile = readFile(dir / "quiet" / "morven-merchant.log");
    EXPECT_THAT(logFile, HasSubstr(logged));
    expectNothingRaw(quiet.out, "the quiet print");
    expectNothingRaw(quiet.err, "standard error with --quiet");
    expectNothingRaw(logFile, "the log file");
}

}  // namespace
