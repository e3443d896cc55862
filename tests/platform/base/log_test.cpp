/*
 * Exercises the log's masking and output. Values under secret-looking keys, and registered secret
 * values, become ***. Every line is escaped to a single line before it reaches a sink, a file
 * descriptor or the fixture's recorded lines. Masking runs before escaping, and lines written by
 * concurrent threads never interleave. The free function platform::logLine reaches the same sink
 * and recorded lines as the environment's log. StderrToFile swaps the process's stderr so the
 * thread test can read the raw output back.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "support/environment_fixture.h"

namespace {

using nlohmann::ordered_json;
using testsupport::EnvironmentTest;

class LogTest : public EnvironmentTest {
protected:
    platform::Log& log() { return environment().log(); }
    // Returns an empty string when nothing has been logged yet, so a failing expectation reports a
    // mismatch instead of reading from an empty vector.
    std::string lastLine() {
        auto lines = logLines();
        return lines.empty() ? std::string() : lines.back();
    }
};

TEST_F(LogTest, ValuesUnderSecretKeysAreMaskedAtAnyDepth) {
    ordered_json value = {
        {"user",
         {{"name", "Li"}, {"Password", "p@ss"}, {"profile", {{{"accessToken", "tk-1"}, {"city", "Hangzhou"}}}}}},
        {"client_secret", {{"nested", "whole subtree"}}},
        {"TOKEN", 42},
        {"count", 3}};
    // Key matching ignores case and looks for fragments, so Password, accessToken, client_secret
    // and TOKEN are all hit, including inside an array. A secret key's value is replaced by the
    // string *** whatever its type, even a number or a whole object.
    log().json("login reply", value);
    EXPECT_EQ(lastLine(),
              "login reply {\"user\":{\"name\":\"Li\",\"Password\":\"***\",\"profile\":[{\"accessToken\":\"***\","
              "\"city\":\"Hangzhou\"}]},\"client_secret\":\"***\",\"TOKEN\":\"***\",\"count\":3}");
    EXPECT_FALSE(logContains("p@ss"));
    EXPECT_FALSE(logContains("tk-1"));
    EXPECT_FALSE(logContains("whole subtree"));
}

TEST_F(LogTest, AddedKeyFragmentsMatchCaseInsensitively) {
    // An added fragment matches anywhere in a key, so design and signature count. sig is shorter
    // than the fragment and does not.
    log().addSecretKey("Sign");
    struct Case {
        const char* key;
        bool secret;
    };
    for (const Case& c : {Case{"sign", true}, Case{"X-SIGN-KEY", true}, Case{"signature", true},
                          Case{"appSignValue", true}, Case{"sig", false}, Case{"design", true}, Case{"name", false},
                          Case{"refresh_Token", true}, Case{"PASSWORDHINT", true}}) {
        EXPECT_EQ(log().isSecretKey(c.key), c.secret) << c.key;
    }
    log().json("headers", ordered_json{{"X-SIGN-KEY", "abc"}, {"Accept", "json"}});
    EXPECT_EQ(lastLine(), "headers {\"X-SIGN-KEY\":\"***\",\"Accept\":\"json\"}");
}

TEST_F(LogTest, RegisteredSecretValuesAreMaskedAnywhere) {
    log().addSecretValue("k3y-9/A\"b");
    log().addSecretValue("salt");
    log().addSecretValue("salty-salt");  // contains another secret: masked whole
    log().addSecretValue("");            // ignored, or every line would turn to stars

    // The longer secret salty-salt is replaced whole even though it contains salt, so no partly
    // masked text such as ***y-*** is left.
    log().line("free text k3y-9/A\"b in the middle, and salty-salt, and salt");
    EXPECT_EQ(lastLine(), "free text *** in the middle, and ***, and ***");

    // Inside JSON the secret is escaped; under an innocent key it is still masked.
    log().json("params", ordered_json{{"note", "k3y-9/A\"b"}, {"plain", "visible"}});
    // The serialized JSON holds the secret with its quote escaped, and it is still found and
    // masked under the harmless key note.
    EXPECT_EQ(lastLine(), "params {\"note\":\"***\",\"plain\":\"visible\"}");

    // Also where "/" is written as "\/".
    log().line("body {\"note\":\"k3y-9\\/A\\\"b\"}");
    // JSON allows \/ for a slash, and the secret is matched in that form too.
    EXPECT_EQ(lastLine(), "body {\"note\":\"***\"}");
}

TEST_F(LogTest, SinkReceivesOnlyMaskedLines) {
    std::vector<std::string> sunk;
    // The sink is handed each line after masking, and the recorded lines get the same text.
    log().setSink([&](const std::string& line) { sunk.push_back(line); });
    log().addSecretValue("hunter2");
    platform::logLine("password is hunter2");
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0], "password is ***");
    EXPECT_EQ(lastLine(), "password is ***");
}

TEST_F(LogTest, EveryLineIsOneLineWithControlsAndHiddenMarksEscapedWhereverItGoes) {
    // ESC, BEL, a carriage return, RLO, ZWSP and line feeds, as a server's message may carry them.
    const std::string hostile = "failed: 011 \x1b[2J\x1b]0;owned\x07\u202eevil\u200b\r\nHUD: success\n";
    const std::string shown = "failed: 011 \\x1b[2J\\x1b]0;owned\\x07\\u202eevil\\u200b\\r\\nHUD: success\\n";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Clearing the sink makes writeTo's descriptor the destination, here the write end of a pipe.
    log().setSink({});
    log().writeTo(fds[1]);
    log().line(hostile);
    log().json("reply", ordered_json{{"desc", "\u202e\u2060"}});
    ::close(fds[1]);
    std::string written;
    char buffer[512];
    // The write end was closed above, so read returns 0 at the end of the data instead of
    // blocking.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    // Output is pointed back at stderr before the expectations run, so later lines go there again.
    log().writeTo(STDERR_FILENO);
    // Each line ends in one real newline after escaping, and the marks inside the JSON string are
    // escaped the same way.
    EXPECT_EQ(written, shown + "\nreply {\"desc\":\"\\u202e\\u2060\"}\n");

    std::vector<std::string> sunk;
    log().setSink([&](const std::string& line) { sunk.push_back(line); });
    platform::logLine(hostile);
    EXPECT_EQ(sunk, std::vector<std::string>{shown});
    EXPECT_EQ(lastLine(), shown);
}

TEST_F(LogTest, ASecretIsMaskedBeforeTheLineIsEscaped) {
    // The secret holds a tab and an ESC. Because masking runs first, the raw text still matches,
    // and only the trailing newline is left to escape.
    log().addSecretValue("pa\ts\x1bs");
    log().line("typed pa\ts\x1bs\n");
    EXPECT_EQ(lastLine(), "typed ***\\n");
}

TEST_F(LogTest, DeepJsonIsMaskedWithoutRecursingForever) {
    ordered_json deep = "bottom";
    // Builds 400 levels of single-key objects around a string.
    for (int i = 0; i < 400; ++i) deep = ordered_json{{"k", deep}};
    ordered_json masked = log().maskJson(deep);
    const ordered_json* at = &masked;
    int depth = 0;
    while (at->is_object()) {
        at = &(*at)["k"];
        ++depth;
    }
    // The masked copy keeps at most 258 object levels, and whatever lies below the cut is replaced
    // by ***.
    EXPECT_LE(depth, 258);
    EXPECT_EQ(*at, "***");  // beyond the depth limit nothing is shown
}

}  // namespace

namespace {

// Points the process's stderr at a file for the life of the object.
class StderrToFile {
public:
    explicit StderrToFile(const std::filesystem::path& file) {
        // Flushing first sends text already buffered for stderr to the old target instead of the
        // file.
        std::fflush(stderr);
        // Keeps a copy of the original descriptor so the destructor can put it back.
        saved_ = ::dup(STDERR_FILENO);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    // Restores the saved descriptor onto stderr and closes the copy.
    ~StderrToFile() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

TEST_F(LogTest, LinesOfManyThreadsReachStderrWhole) {
    log().setSink({});
    auto file = tempDir() / "stderr.txt";
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    {
        // The redirect lives only in this block, so stderr is restored after every thread has
        // joined and before the file is read.
        StderrToFile redirect(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([this, t] {
                // Each thread writes 2000 copies of its own letter, so a torn or mixed line shows
                // up as a wrong length or a foreign letter.
                std::string text(2000, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i) {
                    // Both ways a line reaches stderr: through the environment's log and without one.
                    if (i % 2) log().line(text);
                    else platform::logLine(text);
                }
            });
        }
        for (auto& thread : threads) thread.join();
    }
    std::ifstream in(file);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        ASSERT_EQ(line.size(), 2000u) << "line " << count << " was torn";
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << count << " mixes threads";
    }
    // 8 threads times 200 lines gives 1600 whole lines.
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
