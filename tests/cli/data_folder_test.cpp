// The executable's data folder and settings file as a hostile local user or a bad file leaves them.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/options.h"
#include "support/environment_fixture.h"

namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testsupport::makeTempDir("cli-data"); }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string writeConfig(const std::string& text) {
        auto path = dir_ / "config.json";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path.string();
    }
    static unsigned modeOf(const fs::path& p) {
        struct stat st {};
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
            EXPECT_NE(err.str().find(data.string()), std::string::npos) << err.str();
            EXPECT_NE(err.str().find(c.problem), std::string::npos) << err.str();
        }
        EXPECT_EQ(modeOf(data), c.mode) << std::oct << c.mode;
    }
    // Another owner: only the folder's record is needed to judge it.
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    st.st_mode = S_IFDIR | 0700;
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
    auto made = cli::prepareDataDir((dir_ / "new" / "data").string(), err);
    ASSERT_TRUE(made) << err.str();
    EXPECT_EQ(modeOf(*made), 0700u);
}

TEST_F(DataFolderTest, TheWriteCheckFollowsNoPlantedLinkAndLeavesNothing) {
    auto data = dir_ / "data";
    fs::create_directory(data);
    ::chmod(data.c_str(), 0700);
    auto victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, data / ".write-test");
    std::ostringstream err;
    ASSERT_TRUE(cli::prepareDataDir(data.string(), err)) << err.str();
    std::ifstream in(victim);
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
    first = cli::DataDirLock();  // released as at exit
    EXPECT_TRUE(cli::lockDataDir(dir_, err));
    // A lock file planted as a link is not followed.
    fs::remove(dir_ / cli::kLockFileName);
    fs::create_symlink(dir_ / "elsewhere", dir_ / cli::kLockFileName);
    EXPECT_FALSE(cli::lockDataDir(dir_, err));
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

TEST_F(DataFolderTest, TheLogFileIsOwnerOnlyBegunAfreshAndNeverALink) {
    const auto file = dir_ / cli::kLogFileName;
    std::ofstream(file) << "an earlier run\n";
    std::ostringstream err;
    int fd = cli::openLogFile(dir_, err);
    ASSERT_GE(fd, 0) << err.str();
    ASSERT_EQ(::write(fd, "line\n", 5), 5);
    ::close(fd);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "line\n");
    fs::remove(file);
    fd = cli::openLogFile(dir_, err);
    ASSERT_GE(fd, 0) << err.str();
    ::close(fd);
    EXPECT_EQ(modeOf(file), 0600u);

    fs::remove(file);
    fs::create_symlink(dir_ / "elsewhere", file);
    EXPECT_EQ(cli::openLogFile(dir_, err), -1);
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    EXPECT_NE(err.str().find("cannot write the log file " + file.string()), std::string::npos) << err.str();
}

TEST_F(DataFolderTest, ABadConfigFileIsAMessageNeverACrash) {
    struct Case {
        const char* label;
        std::string text;
        const char* message;  // what the message names
    };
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
        EXPECT_EQ(err.str().find("abc"), std::string::npos) << c.label << ": the value was shown";
    }
    cli::Config config;
    std::ostringstream err;
    EXPECT_TRUE(cli::readConfig(writeConfig(R"({"headerSecret":"ABC123","version":"2.1.0"})"), config, err))
        << err.str();
}

}  // namespace
