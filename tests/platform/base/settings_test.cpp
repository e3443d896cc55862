/*
 * Tests a layered settings store built from an environment-variable prefix, an optional JSON file
 * path and a list of override pairs. Each test reads values back through get, text, integer,
 * number, flag and keys. The SettingsTest fixture writes files into the fixture's temporary folder
 * and clears its environment variables afterwards. When a file is bad, the tests expect fileError
 * to name the file but none of its values, and keys to be empty. FifoRelease stops the FIFO case
 * from hanging if opening the file blocks.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/base/settings.h"
#include "support/environment_fixture.h"

namespace {

using platform::Settings;
using testsupport::EnvironmentTest;

class SettingsTest : public EnvironmentTest {
protected:
    void TearDown() override {
        // setenv changes the whole test process, so these variables are cleared here before the
        // base teardown runs; otherwise later tests would see them.
        for (const char* name : kVariables) ::unsetenv(name);
        EnvironmentTest::TearDown();
    }
    std::filesystem::path writeFile(const std::string& name, const std::string& text) {
        auto path = tempDir() / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // it, so the file is complete before the path is returned. Binary mode keeps the bytes
        // exact.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Every name here starts with the BASETEST_ prefix that the layering test passes to Settings.
    static constexpr const char* kVariables[] = {"BASETEST_LAYER_B", "BASETEST_LAYER_C", "BASETEST_ONLY_ENV"};
};

TEST_F(SettingsTest, LayersAreDefaultThenFileThenEnvironmentThenOverride) {
    auto file = writeFile("settings.json", R"({"layer":{"a":"file","b":"file","c":"file"},"fileOnly":"f"})");
    ::setenv("BASETEST_LAYER_B", "env", 1);
    ::setenv("BASETEST_LAYER_C", "env", 1);
    ::setenv("BASETEST_ONLY_ENV", "e", 1);
    Settings settings("BASETEST_", file, {{"layer.c", "override"}});
    // A default set after construction still ranks below the file, so layer.a keeps "file".
    // layer.d exists in no other layer, so it reads "default".
    settings.setDefault("layer.a", "default");
    settings.setDefault("layer.d", "default");
    struct Case {
        const char* key;
        std::optional<std::string> expected;
    };
    // Precedence per key: an override beats the environment (c), the environment beats the file
    // (b), and the file beats a default (a). "missing" is in no layer and reads as nullopt.
    for (const Case& c : {Case{"layer.a", "file"}, Case{"layer.b", "env"}, Case{"layer.c", "override"},
                          Case{"layer.d", "default"}, Case{"fileOnly", "f"}, Case{"only.env", "e"},
                          Case{"missing", std::nullopt}}) {
        EXPECT_EQ(settings.get(c.key), c.expected) << c.key;
    }
    settings.set("layer.a", "set");
    EXPECT_EQ(settings.text("layer.a"), "set");
    // unset removes only the value from set, so the file layer shows through again.
    settings.unset("layer.a");
    EXPECT_EQ(settings.text("layer.a"), "file");
}

TEST_F(SettingsTest, NestedFileObjectsFlattenToDottedKeysKeepingExactValues) {
    auto file = writeFile("settings.json",
                          R"({"http":{"idleTimeout":30,"ratio":0.1234567891,"verify":true,"hosts":["a","b"],
                              "ca":null,"deeper":{"key":"v"}}})");
    Settings settings("", file, {});
    EXPECT_FALSE(settings.fileError());
    EXPECT_EQ(settings.text("http.idleTimeout"), "30");
    EXPECT_EQ(settings.integer("http.idleTimeout", 0), 30);
    // Exact equality checks that all ten digits of the fraction survive flattening.
    EXPECT_EQ(settings.number("http.ratio", 0), 0.1234567891);
    EXPECT_TRUE(settings.flag("http.verify", false));
    // Arrays are not flattened into keys; text returns them as compact JSON.
    EXPECT_EQ(settings.text("http.hosts"), R"(["a","b"])");
    // A JSON null counts as absent.
    EXPECT_FALSE(settings.get("http.ca"));
    EXPECT_EQ(settings.text("http.deeper.key"), "v");
    EXPECT_EQ(settings.environmentName("http.idleTimeout"), "HTTP_IDLETIMEOUT");
}

TEST_F(SettingsTest, TypedReadsFallBackOnMissingOrUnreadableValues) {
    // No file here; only overrides. "abc" is no integer, so the fallback 7 is returned. "maybe" is
    // no flag, so flag returns whichever fallback it is given. "YES" and "off" show which
    // spellings are accepted.
    Settings settings("", std::nullopt, {{"n", "abc"}, {"f", "maybe"}, {"yes", "YES"}, {"off", "off"}, {"d", "2.5"}});
    EXPECT_EQ(settings.integer("n", 7), 7);
    EXPECT_EQ(settings.integer("absent", 9), 9);
    EXPECT_EQ(settings.number("d", 0), 2.5);
    EXPECT_TRUE(settings.flag("f", true));
    EXPECT_FALSE(settings.flag("f", false));
    EXPECT_TRUE(settings.flag("yes", false));
    EXPECT_FALSE(settings.flag("off", true));
}

TEST_F(SettingsTest, BadFileIsReportedWithoutItsValues) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // nothing: the file does not exist
    };
    // The cases are truncated JSON, a top-level array instead of an object, and a file that does
    // not exist. The first two hold a secret-looking value that the error must not repeat.
    for (const Case& c : {Case{"broken.json", R"({"api":{"secret":"s3cr3t-value", )"},
                          Case{"array.json", R"(["s3cr3t-value"])"}, Case{"missing.json", std::nullopt}}) {
        auto path = tempDir() / c.name;
        if (c.text) writeFile(c.name, *c.text);
        Settings settings("", path, {});
        ASSERT_TRUE(settings.fileError()) << c.name;
        EXPECT_NE(settings.fileError()->find(c.name), std::string::npos) << *settings.fileError();
        EXPECT_EQ(settings.fileError()->find("s3cr3t"), std::string::npos) << *settings.fileError();
        EXPECT_TRUE(settings.keys().empty());
    }
}

TEST_F(SettingsTest, KeysListNamesOnly) {
    Settings settings("", std::nullopt, {{"api.key", "do-not-print"}});
    settings.setDefault("http.idleTimeout", "30");
    // keys returns only key names, from overrides and defaults alike, never their values.
    EXPECT_EQ(settings.keys(), (std::vector<std::string>{"api.key", "http.idleTimeout"}));
}

}  // namespace

namespace {

TEST_F(SettingsTest, AFileNestedDeeperThanTheParsersLimitIsRefusedNotFollowed) {
    struct Case {
        const char* label;
        std::string text;
        bool refused;
    };
    // Builds {"a": followed by levels openers, the value 1, levels closers, and a final }. For
    // example, nested(2, "[", "]") gives {"a":[[1]]}.
    auto nested = [](int levels, const std::string& open, const std::string& close) {
        std::string text = "{\"a\":";
        for (int i = 0; i < levels; ++i) text += open;
        text += "1";
        for (int i = 0; i < levels; ++i) text += close;
        return text + "}";
    };
    // Per the expected message, the limit is 256 levels. 200 levels plus the outer object stay
    // below it.
    const Case cases[] = {
        {"5000 nested arrays", nested(5000, "[", "]"), true},
        {"10000 nested objects", nested(10000, "{\"k\":", "}"), true},
        {"200 levels", nested(200, "{\"k\":", "}"), false},
    };
    for (const auto& c : cases) {
        // deep.json is overwritten on each pass, so each Settings reads only its own case.
        Settings settings("", writeFile("deep.json", c.text), {});
        EXPECT_EQ(settings.fileError().has_value(), c.refused) << c.label;
        if (c.refused) {
            EXPECT_NE(settings.fileError()->find("deeper than 256"), std::string::npos) << c.label;
            EXPECT_TRUE(settings.keys().empty()) << c.label;
        }
    }
}

}  // namespace

namespace {

// Opens the writing end of a FIFO after a few seconds unless told not to: a reader the open blocked is
// then let go, so a blocking read fails the test instead of hanging it.
class FifoRelease {
public:
    // The wait's predicate is never true, so the wait ends only on the 10-second timeout or on a
    // stop request. Destroying the jthread requests stop and joins. Opening the write end releases
    // a reader blocked in open, and closing it again gives that reader end of file. With
    // O_NONBLOCK and no reader, the open fails, and the negative fd is ignored.
    explicit FifoRelease(std::filesystem::path fifo)
        : thread_([this, fifo = std::move(fifo)](std::stop_token stop) {
              std::unique_lock lock(mutex_);
              wake_.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; });
              if (stop.stop_requested()) return;
              const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) ::close(fd);
          }) {}

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    // Declared last, so it is built after mutex_ and wake_ and destroyed before them, while the
    // thread still uses them.
    std::jthread thread_;
};

TEST_F(SettingsTest, AFileThatIsNoRegularFileOrPastTheBoundIsRefusedAtOnce) {
    const auto fifo = tempDir() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string padded = R"({"key":"s3cr3t"})";
    // room is the padding that brings the file to exactly the size bound: room spaces must be
    // accepted, room + 1 refused.
    const std::size_t room = platform::kMaxSettingsFileBytes - padded.size();
    struct Case {
        const char* label;
        std::filesystem::path file;
        const char* says;  // empty: read
    };
    const Case cases[] = {
        {"a FIFO no one writes to", fifo, "is not a regular file"},
        {"a folder", tempDir(), "is not a regular file"},
        {"a device", "/dev/null", "is not a regular file"},
        {"one byte past the bound", writeFile("large.json", padded + std::string(room + 1, ' ')),
         "is larger than 1048576 bytes"},
        {"at the bound", writeFile("full.json", padded + std::string(room, ' ')), ""},
    };
    for (const auto& c : cases) {
        // Only the FIFO case starts a release thread. Resetting the optional at the end of each
        // pass stops it early.
        std::optional<FifoRelease> release;
        if (c.file == fifo) release.emplace(fifo);
        Settings settings("", c.file, {});
        if (*c.says == '\0') {
            EXPECT_FALSE(settings.fileError()) << c.label << ": " << *settings.fileError();
            EXPECT_EQ(settings.text("key"), "s3cr3t") << c.label;
            continue;
        }
        ASSERT_TRUE(settings.fileError()) << c.label;
        // The message is exactly "settings file <path> <reason>", with no file contents in it.
        EXPECT_EQ(*settings.fileError(), "settings file " + c.file.string() + " " + c.says) << c.label;
        EXPECT_TRUE(settings.keys().empty()) << c.label;
    }
}

}  // namespace
