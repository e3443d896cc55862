// The executable's data folder and settings file as a hostile local user or a bad file leaves them.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/options.h"
#include "platform/base/settings.h"
#include "service_api/app_config.h"
#include "support/environment_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder. TearDown restores the owner's permissions first so the
// removal can proceed after tests change modes.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testsupport::makeTempDir("cli-data"); }
    void TearDown() override {
        std::error_code ec;
        // Errors are absorbed in ec, so cleanup never throws even if a path is already gone.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string writeConfig(const std::string& text) {
        auto path = dir_ / "config.json";
        // Binary and truncate modes write the text byte for byte and replace whatever config the
        // previous call left.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path.string();
    }
    static unsigned modeOf(const fs::path& p) {
        struct stat st {};
        // The mask keeps the permission bits plus setuid, setgid and sticky. A failed stat gives
        // 0, which matches none of the modes the tests expect.
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    fs::path dir_;
};

TEST_F(DataFolderTest, AnExistingFolderIsJudgedByOwnerAndModeAndNeverReModed) {
    struct Case {
        unsigned mode;
        bool accepted;
        const char* problem;
    };
    // A folder is accepted only when group and others have no write bit. 0702 is refused for the
    // others-write bit alone, and 01777 is still refused despite its sticky bit.
    const Case cases[] = {
        {0700, true, ""},
        {0755, true, ""},  // readable by others: the files in it are 0600
        {0770, false, "writable by group or others"},
        {0777, false, "writable by group or others"},
        {01777, false, "writable by group or others"},  // like /tmp
        {0702, false, "writable by group or others"},
    };
    auto data = dir_ / "data";
    fs::create_directory(data);
    for (const auto& c : cases) {
        ::chmod(data.c_str(), c.mode);
        std::ostringstream err;
        auto prepared = cli::prepareDataDir(data.string(), err);
        EXPECT_EQ(prepared.has_value(), c.accepted) << std::oct << c.mode;
        if (!c.accepted) {
            // A refusal names both the folder path and the problem.
            EXPECT_NE(err.str().find(data.string()), std::string::npos) << err.str();
            EXPECT_NE(err.str().find(c.problem), std::string::npos) << err.str();
        }
        EXPECT_EQ(modeOf(data), c.mode) << std::oct << c.mode;
    }
    // Another owner: only the folder's record is needed to judge it.
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    // The record is rewritten to an owner-only folder, so only the uid argument differs between
    // the next two calls.
    st.st_mode = S_IFDIR | 0700;
    // dataDirProblem judges a stat record against a given user id, so another owner can be tested
    // without root.
    EXPECT_EQ(cli::dataDirProblem(st, st.st_uid + 1), std::optional<std::string>("is owned by another user"));
    EXPECT_EQ(cli::dataDirProblem(st, st.st_uid), std::nullopt);
    if (::geteuid() == 0) {
        // Running as root, a folder handed to nobody is refused for real.
        ::chmod(data.c_str(), 0700);
        ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
        std::ostringstream err;
        EXPECT_FALSE(cli::prepareDataDir(data.string(), err));
        EXPECT_NE(err.str().find("owned by another user"), std::string::npos) << err.str();
    }
    // A folder made here is owner-only.
    std::ostringstream err;
    // Neither "new" nor "data" exists yet. The call still succeeds, returns the folder's path and
    // gives it mode 0700.
    auto made = cli::prepareDataDir((dir_ / "new" / "data").string(), err);
    ASSERT_TRUE(made) << err.str();
    EXPECT_EQ(modeOf(*made), 0700u);
}

TEST_F(DataFolderTest, AFolderThatCannotBeMadeOrWrittenInSaysWhy) {
    // A regular file in the way makes creating a folder beneath it fail with "Not a directory".
    std::ofstream(dir_ / "a file") << "not a folder";
    const fs::path readOnly = dir_ / "read-only";
    fs::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0500);
    struct Case {
        fs::path folder;
        std::string says;
        bool skipsAsRoot;  // root writes in a read-only folder anyway
    };
    const Case cases[] = {
        {dir_ / "a file" / "data", "cannot create the data folder " + (dir_ / "a file" / "data").string() +
                                       ": Not a directory", false},
        {readOnly, "cannot write in the data folder " + readOnly.string() + ": Permission denied", true},
    };
    for (const auto& c : cases) {
        if (c.skipsAsRoot && ::geteuid() == 0) continue;
        std::ostringstream err;
        EXPECT_FALSE(cli::prepareDataDir(c.folder.string(), err)) << c.folder;
        // The whole message is compared: program-name prefix, the action, the path, the system
        // error text and a final newline.
        EXPECT_EQ(err.str(), "morven-merchant: " + c.says + "\n");
    }
    ::chmod(readOnly.c_str(), 0700);
}

TEST_F(DataFolderTest, TheWriteCheckFollowsNoPlantedLinkAndLeavesNothing) {
    auto data = dir_ / "data";
    fs::create_directory(data);
    ::chmod(data.c_str(), 0700);
    auto victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious";
    // The probe name is taken by a link to a file outside the folder. prepareDataDir must still
    // succeed without writing through the link or leaving a file of its own.
    fs::create_symlink(victim, data / ".write-test");
    std::ostringstream err;
    ASSERT_TRUE(cli::prepareDataDir(data.string(), err)) << err.str();
    std::ifstream in(victim);
    // Reads the target file back whole to show its text is unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(data)) ++entries;
    EXPECT_EQ(entries, 1u);  // only the planted link
}

TEST_F(DataFolderTest, OneCopyHoldsTheFolderUntilItEnds) {
    std::ostringstream err;
    auto first = cli::lockDataDir(dir_, err);
    ASSERT_TRUE(first) << err.str();
    auto second = cli::lockDataDir(dir_, err);
    EXPECT_FALSE(second);
    EXPECT_NE(err.str().find("is in use by another morven-merchant"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(dir_.string()), std::string::npos) << err.str();
    // Assigning an empty lock releases the one held, as the process ending would, and a new lock
    // then succeeds.
    first = cli::DataDirLock();  // released as at exit
    EXPECT_TRUE(cli::lockDataDir(dir_, err));
}

TEST_F(DataFolderTest, TheLockIsTheFolderItselfSoNothingInItCanBeDeletedToFreeIt) {
    std::ostringstream err;
    auto first = cli::lockDataDir(dir_, err);
    ASSERT_TRUE(first) << err.str();
    EXPECT_TRUE(fs::is_empty(dir_)) << "the lock makes no file";
    // What a second copy's user might try: the lock file an earlier version kept, removed or planted.
    std::ofstream(dir_ / ".lock") << "";
    fs::remove(dir_ / ".lock");
    fs::create_symlink(dir_ / "elsewhere", dir_ / ".lock");
    // While the first lock is held, nothing done to a .lock entry frees the folder for a second
    // lock.
    EXPECT_FALSE(cli::lockDataDir(dir_, err));
    // The planted link was not followed, since its target was never created.
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    // Not a folder: a message, never a lock.
    std::ofstream(dir_ / "file") << "x";
    std::ostringstream notFolder;
    // A path to a regular file yields a "cannot lock" message, not a lock.
    EXPECT_FALSE(cli::lockDataDir(dir_ / "file", notFolder));
    EXPECT_NE(notFolder.str().find("cannot lock the data folder"), std::string::npos) << notFolder.str();
}

TEST_F(DataFolderTest, AHostIsAnAbsoluteAddressWithAPortNumberIfAColonSaysSo) {
    struct Case {
        std::string host;
        const char* problem;  // empty: accepted
    };
    const Case cases[] = {
        {"https://api.example.com", ""},
        {"https://api.example.com:8443", ""},
        {"http://127.0.0.1:8080/", ""},
        {"http://[::1]:9", ""},
        {"http://localhost", ""},
        {"http://127.0.0.1:", "without a port number"},
        {"http://127.0.0.1:/", "without a port number"},
        {"https://api.example.com:", "without a port number"},
        {"http://[::1]:", "without a port number"},
        {"http://127.0.0.1:99999", "is not an absolute address"},
        {"ftp://x", "must start with https://"},
        {"http://example.com", "may use http:// only for"},
    };
    for (const auto& c : cases) {
        // A local copy is passed because the case table is const.
        std::string host = c.host;
        auto problem = cli::hostProblem(host);
        // An empty problem text marks a host that must be accepted.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, std::nullopt) << c.host;
        } else {
            ASSERT_TRUE(problem) << c.host;
            EXPECT_NE(problem->find(c.problem), std::string::npos) << c.host << ": " << *problem;
        }
    }
    // From the file, the message names the key.
    cli::Config config;
    std::ostringstream err;
    // The same check reached through the settings file names the key in its message.
    EXPECT_FALSE(cli::readConfig(writeConfig(R"({"imageHost":"http://127.0.0.1:"})"), config, err));
    EXPECT_NE(err.str().find("config key \"imageHost\""), std::string::npos) << err.str();
}

TEST_F(DataFolderTest, ABadConfigFileIsAMessageNeverACrash) {
    struct Case {
        const char* label;
        std::string text;
        const char* message;  // what the message names
    };
    // Builds {"a": followed by levels openers, then levels closers, then }. For example, levels 2
    // with "[" and "]" gives {"a":[[]]}.
    auto nested = [](int levels, const std::string& open, const std::string& close) {
        std::string text = "{\"a\":";
        for (int i = 0; i < levels; ++i) text += open;
        for (int i = 0; i < levels; ++i) text += close;
        return text + "}";
    };
    const Case cases[] = {
        {"5000 nested arrays", nested(5000, "[", "]"), "deeper than 256"},
        {"10000 nested objects", nested(10000, "{\"k\":", "}"), "deeper than 256"},
        {"CR LF in the header secret", R"({"headerSecret":"abc\r\nX-Evil: 1"})", "\"headerSecret\" must not hold control"},
        {"LF in the version", R"({"version":"1.0\n"})", "\"version\" must not hold control"},
        {"tab in the header secret", R"({"headerSecret":"a\tb"})", "\"headerSecret\" must not hold control"},
    };
    for (const auto& c : cases) {
        cli::Config config;
        std::ostringstream err;
        EXPECT_FALSE(cli::readConfig(writeConfig(c.text), config, err)) << c.label;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.label << ": " << err.str();
        // "abc" appears only inside a refused value, so finding it would mean the message echoed
        // the value.
        EXPECT_EQ(err.str().find("abc"), std::string::npos) << c.label << ": the value was shown";
    }
    cli::Config config;
    std::ostringstream err;
    // Printable values for the same two keys are accepted.
    EXPECT_TRUE(cli::readConfig(writeConfig(R"({"headerSecret":"ABC123","version":"2.1.0"})"), config, err))
        << err.str();
}

// Values standing for secrets: a message that names the key must never show them. Far past any
// setting's length, well inside the settings file's bound.
const std::string kLongSecret = "s3cr3t" + std::string(1 << 16, 'x');
// Each value carries 65536 bytes of padding, far past the 256- and 512-byte setting bounds but
// well under the 1048576-byte file bound.
const std::string kLongHost = "https://s3cr3t" + std::string(1 << 16, 'h') + ".example.com";

TEST_F(DataFolderTest, ASettingOfAnotherKindOrOutOfRangeInTheFileIsRefusedNamingItsKey) {
    struct Case {
        std::string text;
        const char* key;
        const char* problem;
    };
    // Every message must read config key "<key>" <problem>. Nested objects are named by dotted
    // path, so {"sandbox": {"port": 65536}} and "sandbox.port" report the same key.
    const Case cases[] = {
        {R"({"http": {"overallLimit": "abc"}})", "http.overallLimit", "must be a number from 0.001 to 3600"},
        {R"({"http": {"overallLimit": -5}})", "http.overallLimit", "must be a number from 0.001 to 3600"},
        {R"({"http": {"overallLimit": 0}})", "http.overallLimit", "must be a number from 0.001 to 3600"},
        {R"({"http": {"overallLimit": 1e30}})", "http.overallLimit", "must be a number from 0.001 to 3600"},
        {R"({"http": {"overallLimit": true}})", "http.overallLimit", "must be a number from 0.001 to 3600"},
        {R"({"http.overallLimit": {"seconds": 5}})", "http.overallLimit", "must be a number"},
        {R"({"http.idleTimeout": null})", "http.idleTimeout", "must be a number"},
        {R"({"http.replyCap": 10.5})", "http.replyCap", "must be a whole number from 1024 to 1073741824"},
        {R"({"sandbox.port": 0})", "sandbox.port", "must be a whole number from 1 to 65535"},
        {R"({"sandbox": {"port": 65536}})", "sandbox.port", "must be a whole number from 1 to 65535"},
        {R"({"sandbox.port": "8080"})", "sandbox.port", "must be a whole number from 1 to 65535"},
        {R"({"image.pixelBudget": 0})", "image.pixelBudget", "must be a whole number from 1 to"},
        {R"({"map.authorization": 5})", "map.authorization", "must be a whole number from 0 to 4"},
        {R"({"reachability.interval": 0})", "reachability.interval", "must be a number from 0.1 to 3600"},
        {R"({"map.servicesEnabled": "maybe"})", "map.servicesEnabled", "must be true or false"},
        {R"({"sandbox": "yes"})", "sandbox", "must be true or false"},
        {R"({"map.devicePosition": "north of here"})", "map.devicePosition", "must be \"<latitude>,<longitude>\""},
        {R"({"device.timeZone": "Mars/Olympus"})", "device.timeZone", "must be a time zone"},
        {R"({"version": ""})", "version", "must be a non-empty text"},
        {R"({"headerSecret": 12345})", "headerSecret", "must be a text"},
        {R"({"headerSecret": ")" + kLongSecret + "\"}", "headerSecret", "is longer than 256 bytes"},
        {R"({"payPasswordSalt": ")" + kLongSecret + "\"}", "payPasswordSalt", "is longer than 256 bytes"},
        {R"({"serviceHost": ")" + kLongHost + "\"}", "serviceHost", "is longer than 512 bytes"},
        {R"({"imageHost": "https://s3cr3t.example.com:0"})", "imageHost", "has port 0"},
    };
    for (const auto& c : cases) {
        cli::Config config;
        std::ostringstream err;
        EXPECT_FALSE(cli::readConfig(writeConfig(c.text), config, err)) << c.key;
        EXPECT_NE(err.str().find("config key \"" + std::string(c.key) + "\" " + c.problem), std::string::npos)
            << c.text.substr(0, 80) << ": " << err.str().substr(0, 200);
        // No message may contain the value, and every message stays under 300 bytes even for 64
        // KiB values.
        EXPECT_EQ(err.str().find("s3cr3t"), std::string::npos) << c.key << ": the value was shown";
        EXPECT_LT(err.str().size(), 300u) << c.key;
    }
}

TEST_F(DataFolderTest, EverySettingTheProgramReadsTakesItsValuesWithoutAWarning) {
    cli::Config config;
    std::ostringstream err;
    EXPECT_TRUE(cli::readConfig(writeConfig(R"({
        "serviceHost": "https://api.example.com/", "version": "2.1.0", "headerSecret": "", "payPasswordSalt": "salt",
        "sandbox": false, "sandbox.port": 65535, "sandbox.appKey": "k", "sandbox.secret": "s",
        "http": {"overallLimit": 30, "idleTimeout": 0.5, "replyCap": 1048576, "caBundle": "/etc/ssl/certs/ca.pem"},
        "cache.dir": "/tmp/cache", "image.pixelBudget": 24000000,
        "reachability": {"interval": 2, "probe": true},
        "analytics.appKey": "a", "push.appKey": "p", "hotpatch.appKey": "h",
        "device": {"camera": false, "foundationVersion": "1200", "systemVersion": "10.3",
                   "timeZone": "Asia/Shanghai"},
        "map": {"authorization": 0, "devicePosition": "30.2741,120.1551", "fixture": "map.json",
                "servicesEnabled": true}})"),
                                config, err));
    // Every key the program reads is recognised, so no warning at all is expected.
    EXPECT_EQ(err.str(), "");
    // The trailing slash of the service host is dropped when the value is stored.
    EXPECT_EQ(config.hosts[foundation::kServiceHostSetting], "https://api.example.com");
    EXPECT_EQ(config.sandbox, false);
    // The port nested under the sandbox's key, and the unknown still warned about.
    std::ostringstream nested;
    EXPECT_TRUE(
        cli::readConfig(writeConfig(R"({"sandbox": {"port": 1}, "http": {"overallLimt": 5}})"), config, nested));
    // The port nested under "sandbox" passes silently, while the unknown http.overallLimt is
    // warned about by its dotted name and reading still succeeds.
    EXPECT_EQ(nested.str(), "morven-merchant: warning: config key \"http.overallLimt\" is not known; ignored\n");
}

// Sets environment variables for its lifetime.
class Variables {
public:
    explicit Variables(std::vector<std::pair<std::string, std::string>> values) : values_(std::move(values)) {
        // The third argument 1 makes setenv overwrite any value the variable already had.
        for (const auto& [name, value] : values_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~Variables() {
        // The destructor unsets each name rather than restoring an earlier value, so a variable
        // that was set before is gone afterwards.
        for (const auto& [name, value] : values_) ::unsetenv(name.c_str());
    }
    // Copying is deleted, so each set of names is unset by exactly one object.
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

TEST_F(DataFolderTest, ASettingFromTheEnvironmentIsCheckedAsTheFilesAre) {
    struct Case {
        const char* name;
        std::string value;
        const char* says;
    };
    // A message names the variable and, in brackets, the setting key it feeds. Numbers are read
    // strictly: 0x10, inf, 30s and 1e6 (for a whole number) are refused, as are out-of-range
    // values. Flags take only the exact words true or false.
    const Case cases[] = {
        {"MORVEN_HTTP_OVERALLLIMIT", "abc",
         "MORVEN_HTTP_OVERALLLIMIT (http.overallLimit) must be a number from 0.001 to 3600"},
        {"MORVEN_HTTP_OVERALLLIMIT", "-5", "(http.overallLimit) must be a number"},
        {"MORVEN_HTTP_OVERALLLIMIT", "0", "(http.overallLimit) must be a number"},
        {"MORVEN_HTTP_OVERALLLIMIT", "1e30", "(http.overallLimit) must be a number"},
        {"MORVEN_HTTP_OVERALLLIMIT", "true", "(http.overallLimit) must be a number"},
        {"MORVEN_HTTP_OVERALLLIMIT", "30s", "(http.overallLimit) must be a number"},
        {"MORVEN_HTTP_IDLETIMEOUT", "0x10", "(http.idleTimeout) must be a number"},
        {"MORVEN_HTTP_IDLETIMEOUT", "inf", "(http.idleTimeout) must be a number"},
        {"MORVEN_IMAGE_PIXELBUDGET", "1e6", "(image.pixelBudget) must be a whole number"},
        {"MORVEN_SANDBOX_PORT", "0", "MORVEN_SANDBOX_PORT (sandbox.port) must be a whole number from 1 to 65535"},
        {"MORVEN_SANDBOX_PORT", "65536", "(sandbox.port) must be a whole number from 1 to 65535"},
        {"MORVEN_PUSHPRODUCTION", "maybe", "MORVEN_PUSHPRODUCTION (pushProduction) must be true or false"},
        {"MORVEN_SANDBOX", "s3cr3t", "MORVEN_SANDBOX (sandbox) must be true or false"},
        // A flag takes the file's words only: an empty value would turn the sandbox off unasked.
        {"MORVEN_SANDBOX", "", "MORVEN_SANDBOX (sandbox) must be true or false"},
        {"MORVEN_SANDBOX", "0", "MORVEN_SANDBOX (sandbox) must be true or false"},
        {"MORVEN_SANDBOX", "no", "MORVEN_SANDBOX (sandbox) must be true or false"},
        {"MORVEN_SANDBOX", "yes", "MORVEN_SANDBOX (sandbox) must be true or false"},
        {"MORVEN_SANDBOX", "1", "MORVEN_SANDBOX (sandbox) must be true or false"},
        {"MORVEN_SANDBOX", "True", "MORVEN_SANDBOX (sandbox) must be true or false"},
        {"MORVEN_PUSHPRODUCTION", "", "MORVEN_PUSHPRODUCTION (pushProduction) must be true or false"},
        {"MORVEN_PUSHPRODUCTION", "on", "MORVEN_PUSHPRODUCTION (pushProduction) must be true or false"},
        {"MORVEN_MAP_SERVICESENABLED", "no", "(map.servicesEnabled) must be true or false"},
        {"MORVEN_HEADERSECRET", kLongSecret, "MORVEN_HEADERSECRET (headerSecret) is longer than 256 bytes"},
        {"MORVEN_HEADERSECRET", "s3cr3t\r\nX: 1", "(headerSecret) must not hold control characters"},
        {"MORVEN_SERVICEHOST", kLongHost, "MORVEN_SERVICEHOST (serviceHost) is longer than 512 bytes"},
        {"MORVEN_IMAGEHOST", "ftp://s3cr3t.example.com", "MORVEN_IMAGEHOST (imageHost) must start with https://"},
        {"MORVEN_VERSION", "", "MORVEN_VERSION (version) must be a non-empty text"},
        {"MORVEN_RESOURCES_DIR", std::string(4097, 'r'),
         "MORVEN_RESOURCES_DIR (resources.dir) is longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        // Each case's variable lives only for its own loop iteration.
        Variables set({{c.name, c.value}});
        cli::Config config;
        std::ostringstream err;
        EXPECT_FALSE(cli::readEnvironment(config, err)) << c.name;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << c.name << ": " << err.str().substr(0, 200);
        // Cases with secret-like values contain "s3cr3t", so finding that text would mean the
        // value was shown.
        EXPECT_EQ(err.str().find("s3cr3t"), std::string::npos) << c.name << ": the value was shown";
    }
    // Good values pass; a host given there wins over the file's.
    Variables set({{"MORVEN_HTTP_OVERALLLIMIT", "30"},
                   {"MORVEN_SANDBOX_PORT", "8080"},
                   {"MORVEN_MAP_SERVICESENABLED", "false"},
                   {"MORVEN_PUSHPRODUCTION", "true"},
                   {"MORVEN_HTTP_IDLETIMEOUT", "2.5"},
                   {"MORVEN_SERVICEHOST", "https://env.example.com/"}});
    cli::Config config;
    std::ostringstream err;
    ASSERT_TRUE(cli::readConfig(writeConfig(R"({"serviceHost": "https://file.example.com"})"), config, err));
    EXPECT_TRUE(cli::readEnvironment(config, err)) << err.str();
    EXPECT_EQ(err.str(), "");
    // The variable's host wins over the file's, and its trailing slash is dropped just like the
    // file's.
    EXPECT_EQ(config.hosts[foundation::kServiceHostSetting], "https://env.example.com");
}

TEST_F(DataFolderTest, TheConfigFileIsARegularFileWithinItsBound) {
    const std::string padded = R"({"version":"2.1.0"})";
    // room is the number of spaces that bring the file to exactly kMaxSettingsFileBytes; one more
    // space crosses the 1048576-byte bound the message names.
    const std::size_t room = platform::kMaxSettingsFileBytes - padded.size();
    struct Case {
        const char* label;
        std::string file;  // empty: the text below, written as the config file
        std::string text;
        const char* says;  // empty: accepted
    };
    const Case cases[] = {
        {"a folder", dir_.string(), "", "is not a regular file"},
        {"a device", "/dev/null", "", "is not a regular file"},
        {"no file", (dir_ / "missing.json").string(), "", "cannot be opened (No such file or directory)"},
        {"one byte past the bound", "", padded + std::string(room + 1, ' '), "is larger than 1048576 bytes"},
        {"at the bound", "", padded + std::string(room, ' '), ""},
    };
    for (const auto& c : cases) {
        // Cases with a path use it as given; the others write their text as the config file.
        const std::string file = c.file.empty() ? writeConfig(c.text) : c.file;
        cli::Config config;
        std::ostringstream err;
        // Reading succeeds exactly when the case expects no message.
        EXPECT_EQ(cli::readConfig(file, config, err), *c.says == '\0') << c.label << ": " << err.str();
        if (*c.says) {
            EXPECT_EQ(err.str(), "morven-merchant: the config file " + file + " " + c.says + "\n") << c.label;
        }
    }
}

TEST_F(DataFolderTest, ANumberPastTheRangeOfADoubleIsRefusedWithoutBeingShown) {
    // A 7 followed by 5000 nines is far beyond the largest value a double holds, about 1.8e308.
    const std::string digits = "7" + std::string(5000, '9');
    // An oversized number is refused as invalid JSON in a known key, in another known key, and
    // inside an unknown key's array, rather than as a range error.
    for (const std::string& text : {std::string(R"({"http.overallLimit": 7e999})"),
                                    R"({"sandbox.port": )" + digits + "}", R"({"unknown": [-)" + digits + "]}"}) {
        cli::Config config;
        std::ostringstream err;
        EXPECT_FALSE(cli::readConfig(writeConfig(text), config, err)) << text.substr(0, 40);
        EXPECT_NE(err.str().find("is not valid JSON"), std::string::npos) << err.str().substr(0, 300);
        EXPECT_EQ(err.str().find("7e999"), std::string::npos) << err.str();
        // Neither the exponent form nor any part of the digit run may appear in the message.
        EXPECT_EQ(err.str().find("799"), std::string::npos) << err.str().substr(0, 300);
        EXPECT_LT(err.str().size(), 300u) << text.substr(0, 40);
    }
}

TEST_F(DataFolderTest, AnUnknownKeyIsNamedEscapedAndCutShort) {
    // The file's own text: a key can hold a terminal's escapes, or run to the file's bound.
    cli::Config config;
    std::ostringstream err;
    const std::string longKey(5000, 'k');
    const auto file = writeConfig("{\"\\u001b]0;owned\\u0007\\u202eevil\": 1, \"" + longKey + "\": 2}");
    EXPECT_TRUE(cli::readConfig(file, config, err));
    const std::string warning = "morven-merchant: warning: config key ";
    EXPECT_EQ(err.str(), warning + "\"\\x1b]0;owned\\x07\\u202eevil\" is not known; ignored\n" + warning + "\"" +
                             std::string(80, 'k') + "…\" is not known; ignored\n");
}

TEST_F(DataFolderTest, ManyUnknownKeysAreOneWarningWithTheirCount) {
    // As many keys as the bound lets a file hold, read in time in proportion to their number: about a
    // second in the sanitizer build, where an object that walks the keys before each new one takes
    // four minutes; the bound sits well away from both.
    std::string text = "{";
    std::size_t count = 0;
    char key[32];
    // Each entry such as "k000000":0, is 12 bytes, and entries are added until fewer than 16 bytes
    // would remain below the bound.
    while (text.size() + 16 < platform::kMaxSettingsFileBytes) {
        std::snprintf(key, sizeof key, "\"k%06zu\":0,", count++);
        text += key;
    }
    // The last comma becomes the closing brace, which leaves a valid object.
    text.back() = '}';
    const auto file = writeConfig(text);
    cli::Config config;
    std::ostringstream err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(cli::readConfig(file, config, err));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The 30-second limit sits far above the linear time and far below a quadratic walk, as the
    // comment above describes.
    EXPECT_LT(took.count(), 30.0) << count << " keys";
    // Above five unknown keys, a single warning gives the total, the first five names in file
    // order and the count of the rest.
    EXPECT_EQ(err.str(), "morven-merchant: warning: " + std::to_string(count) +
                             " config keys are not known; ignored: \"k000000\", \"k000001\", \"k000002\", "
                             "\"k000003\", \"k000004\" and " + std::to_string(count - 5) + " more\n");
    // A few are each named on a line of their own.
    std::ostringstream few;
    // Exactly five unknown keys each get a warning line of their own.
    EXPECT_TRUE(cli::readConfig(writeConfig(R"({"a": 1, "b": 2, "c": 3, "d": 4, "e": 5})"), config, few));
    EXPECT_EQ(few.str(), "morven-merchant: warning: config key \"a\" is not known; ignored\n"
                         "morven-merchant: warning: config key \"b\" is not known; ignored\n"
                         "morven-merchant: warning: config key \"c\" is not known; ignored\n"
                         "morven-merchant: warning: config key \"d\" is not known; ignored\n"
                         "morven-merchant: warning: config key \"e\" is not known; ignored\n");
}

TEST_F(DataFolderTest, WhatTheAppSetsItselfIsWarnedAboutAndIgnoredWhateverItsValue) {
    cli::Config config;
    std::ostringstream err;
    EXPECT_TRUE(cli::readConfig(
        writeConfig(R"({"device": {"screen": "QQQ4", "machine": 5}, "services.mode": "s3cr3t",
                        "web": {"engine": "scripted"}})"),
        config, err));
    // Warnings come in key order: device.machine comes before device.screen, although the file
    // lists screen first.
    EXPECT_EQ(err.str(), "morven-merchant: warning: config key \"device.machine\" is set by the app itself; ignored\n"
                         "morven-merchant: warning: config key \"device.screen\" is set by the app itself; ignored\n"
                         "morven-merchant: warning: config key \"services.mode\" is set by the app itself; ignored\n"
                         "morven-merchant: warning: config key \"web.engine\" is set by the app itself; ignored\n");
    // Whatever the value: one of the engine's own names, or none.
    std::ostringstream anyEngine;
    EXPECT_TRUE(cli::readConfig(writeConfig(R"({"web.engine": "gecko"})"), config, anyEngine));
    EXPECT_EQ(anyEngine.str(),
              "morven-merchant: warning: config key \"web.engine\" is set by the app itself; ignored\n");
    Variables set(
        {{"MORVEN_DEVICE_SCREEN", "QQQ4"}, {"MORVEN_SERVICES_MODE", "s3cr3t"}, {"MORVEN_WEB_ENGINE", "http"}});
    std::ostringstream fromEnvironment;
    // Keys the app sets itself only warn from the environment as well, so reading still succeeds.
    EXPECT_TRUE(cli::readEnvironment(config, fromEnvironment));
    EXPECT_EQ(fromEnvironment.str(),
              "morven-merchant: warning: MORVEN_DEVICE_SCREEN (device.screen) is set by the app itself; ignored\n"
              "morven-merchant: warning: MORVEN_SERVICES_MODE (services.mode) is set by the app itself; ignored\n"
              "morven-merchant: warning: MORVEN_WEB_ENGINE (web.engine) is set by the app itself; ignored\n");
}

TEST_F(DataFolderTest, WhatIsReadOnlyFromTheEnvironmentIsWarnedAboutInTheFileAsSuchAndIgnored) {
    struct Case {
        const char* file;
        const char* says;
        bool pushProductionGiven;  // main overrides the file's value with the default
    };
    const Case cases[] = {
        {R"({"pushProduction": true})",
         "config key \"pushProduction\" is read only from the environment (MORVEN_PUSHPRODUCTION); ignored", true},
        {R"({"pushProduction": "s3cr3t"})",
         "config key \"pushProduction\" is read only from the environment (MORVEN_PUSHPRODUCTION); ignored", true},
        {R"({"resources": {"dir": "/s3cr3t"}})",
         "config key \"resources.dir\" is read only from the environment (MORVEN_RESOURCES_DIR); ignored", false},
    };
    for (const auto& c : cases) {
        cli::Config config;
        std::ostringstream err;
        EXPECT_TRUE(cli::readConfig(writeConfig(c.file), config, err)) << c.file;
        EXPECT_EQ(err.str(), "morven-merchant: warning: " + std::string(c.says) + "\n") << c.file;
        // pushProductionGiven is raised by the file's pushProduction key, whatever its value, even
        // though that value is ignored.
        EXPECT_EQ(config.pushProductionGiven, c.pushProductionGiven) << c.file;
    }
}

TEST_F(DataFolderTest, TheSandboxIsSwitchedByTheFileOrTheEnvironmentWhichWins) {
    struct Case {
        const char* file;
        const char* variable;  // null: MORVEN_SANDBOX unset
        std::optional<bool> sandbox;
    };
    // With neither source set, the sandbox stays unset (nullopt). When the variable is set, it
    // overrides the file in both directions.
    const Case cases[] = {
        {"{}", nullptr, std::nullopt},
        {R"({"sandbox": false})", nullptr, false},
        {"{}", "false", false},
        {"{}", "true", true},
        {R"({"sandbox": true})", "false", false},
        {R"({"sandbox": false})", "true", true},
        {R"({"sandbox": true})", nullptr, true},
    };
    for (const auto& c : cases) {
        std::optional<Variables> set;
        // The variables holder is optional, so a case without a variable sets nothing at all.
        if (c.variable) set.emplace(std::vector<std::pair<std::string, std::string>>{{"MORVEN_SANDBOX", c.variable}});
        cli::Config config;
        std::ostringstream err;
        ASSERT_TRUE(cli::readConfig(writeConfig(c.file), config, err)) << err.str();
        ASSERT_TRUE(cli::readEnvironment(config, err)) << err.str();
        EXPECT_EQ(config.sandbox, c.sandbox) << c.file << " " << (c.variable ? c.variable : "(unset)");
        // Valid values from either source produce no warning.
        EXPECT_EQ(err.str(), "");
    }
}

}  // namespace
