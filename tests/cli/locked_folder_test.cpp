// The data folder once the executable holds it: judged and used through the lock's descriptor, with no
// way back to the folder's path.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/data_folder.h"
#include "cli/options.h"
#include "platform/base/environment.h"
#include "platform/data/files.h"
#include "support/environment_fixture.h"
#include "support/planted.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened reads as "", since its stream
// yields nothing.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// lstat looks at the name itself, so a symbolic link is judged as a link and not by its target.
// The mask keeps the permission, setuid, setgid and sticky bits; a missing file gives 0, which no
// expected mode equals.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Each test gets its own temporary directory holding "data" at mode 0700, the folder the tests
// lock.
class LockedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempDir("cli-locked");
        data_ = dir_ / "data";
        fs::create_directory(data_);
        ::chmod(data_.c_str(), 0700);
    }
    // The non-throwing overload, so leftovers such as a FIFO or a file without access cannot make
    // the teardown itself fail.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The folder's path, once locked, made to lead to a fresh folder of the given mode; the locked one
    // lives on as "held".
    void swapPath(unsigned mode) {
        // A rename moves the folder itself, so a descriptor already open on it keeps pointing at
        // it under "held"; only the path is given to the new folder.
        fs::rename(data_, held());
        fs::create_directory(data_);
        ::chmod(data_.c_str(), mode);
    }
    fs::path held() const { return dir_ / "held"; }
    fs::path dir_;
    fs::path data_;
};

// Acceptance must follow the mode of the folder the lock opened, never that of the folder now at
// the path. For {0755, 0702} the locked folder has no group or other write bit, so it passes
// although the swapped-in one is writable by others; {0777, 0700} fails although the path now
// leads to an owner-only folder.
TEST_F(LockedFolderTest, TheFolderIsJudgedByWhatTheLockHoldsNotByWhereItsPathLeads) {
    struct Case {
        unsigned locked;
        unsigned swappedIn;
        bool accepted;
    };
    const Case cases[] = {
        {0700, 0777, true},
        {0755, 0702, true},
        {0777, 0700, false},
        {0770, 0755, false},
    };
    for (const auto& c : cases) {
        ::chmod(data_.c_str(), c.locked);
        std::ostringstream err;
        // The lock is taken before the swap, so it holds the folder that had the `locked` mode.
        auto lock = cli::lockDataDir(data_, err);
        ASSERT_TRUE(lock) << err.str();
        swapPath(c.swappedIn);
        // std::oct makes a failing case print its mode as, for example, 770 rather than 504.
        EXPECT_EQ(cli::vetLockedDataDir(lock, data_, err), c.accepted) << std::oct << c.locked;
        if (!c.accepted) {
            // The refusal names the path the user gave, not "held", which the code never sees.
            EXPECT_EQ(err.str(),
                      "morven-merchant: the data folder " + data_.string() + " is writable by group or others (chmod "
                      "go-w it)\n");
        }
        // Clears the way for the next case's rename; `data_` is the fresh folder, which the next
        // pass chmods and locks.
        fs::remove_all(held());
    }
}

TEST_F(LockedFolderTest, TheLogFileIsOwnerOnlyBegunAfreshInTheLockedFolderAndNeverALink) {
    std::ostringstream err;
    auto lock = cli::lockDataDir(data_, err);
    ASSERT_TRUE(lock) << err.str();
    // Written through the path before the swap, so this earlier text ends up in the locked folder.
    std::ofstream(data_ / cli::kLogFileName) << "an earlier run\n";
    swapPath(0700);
    const auto file = held() / cli::kLogFileName;

    // The open goes through the lock. That the file then holds only "line\n" shows the earlier
    // text was cut away, and the empty `data_` shows nothing was created at the swapped path.
    int fd = cli::openLockedLogFile(lock, data_, err);
    ASSERT_GE(fd, 0) << err.str();
    ASSERT_EQ(::write(fd, "line\n", 5), 5);
    ::close(fd);
    EXPECT_EQ(fileText(file), "line\n");
    EXPECT_TRUE(fs::is_empty(data_)) << "opened through the swapped path";
    // Removed so that the next open must create the file, whose mode is then checked.
    fs::remove(file);
    fd = cli::openLockedLogFile(lock, data_, err);
    ASSERT_GE(fd, 0) << err.str();
    ::close(fd);
    EXPECT_EQ(modeOf(file), 0600u);
    // Neither successful open may have written anything to the error stream.
    EXPECT_EQ(err.str(), "");

    // What is no file of the folder's own under the name is refused at once, without blocking, saying
    // what it is, and nothing is written through it or cut short.
    std::ofstream(dir_ / "other") << "another file's text";
    // The path in the refusal is the one given, although the file lives under "held".
    const std::string refusal = "morven-merchant: cannot write the log file " + (data_ / cli::kLogFileName).string();
    struct Case {
        testsupport::Planted kind;
        const char* why;
    };
    // Each case plants something other than a plain file of the folder's own at the log file's
    // place, pointing at `dir_ / "other"` where a link is involved, and checks the exact reason
    // given.
    const Case cases[] = {
        {testsupport::Planted::Fifo, "it is not a regular file"},
        {testsupport::Planted::Folder, "it is not a regular file"},
        {testsupport::Planted::LinkToFile, "it is a symbolic link"},
        {testsupport::Planted::HardLinkToFile, "it has another name (a hard link)"},
        // A file of the folder's own that cannot be opened: the system's words.
        {testsupport::Planted::NoAccess, "Permission denied"},
    };
    for (const auto& c : cases) {
        // Kinds that testsupport::skipsAsRoot reports are left out.
        if (testsupport::skipsAsRoot(c.kind)) continue;
        testsupport::plant(c.kind, file, dir_ / "other");
        std::ostringstream refused;
        // Opening a FIFO for writing with no reader blocks, so the open is given a minute and must
        // end within it.
        ASSERT_TRUE(testsupport::endsWithin(
            std::chrono::minutes(1), [&] { fd = cli::openLockedLogFile(lock, data_, refused); }, file))
            << testsupport::nameOf(c.kind) << ": the open blocked";
        EXPECT_EQ(fd, -1) << testsupport::nameOf(c.kind);
        // Closes a descriptor that was wrongly handed out, so the remaining cases run with the
        // same descriptors free.
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(refused.str(), refusal + ": " + c.why + "\n") << testsupport::nameOf(c.kind);
        // The file a link leads to keeps its text: it was neither written through nor truncated.
        EXPECT_EQ(fileText(dir_ / "other"), "another file's text") << testsupport::nameOf(c.kind);
    }
    // remove_all, as the last case planted may be a folder.
    fs::remove_all(file);
    // A link to a name that does not exist: following it would create the file there.
    fs::create_symlink(dir_ / "elsewhere", file);
    std::ostringstream dangling;
    EXPECT_EQ(cli::openLockedLogFile(lock, data_, dangling), -1);
    EXPECT_EQ(dangling.str(), refusal + ": it is a symbolic link\n");
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere")) << "made through a dangling link";
}

TEST_F(LockedFolderTest, FilesThatCannotKeepADescriptorOfTheFolderStopTheStart) {
    std::ostringstream err;
    auto lock = cli::lockDataDir(data_, err);
    ASSERT_TRUE(lock) << err.str();
    // Builds an Environment whose documents folder is given both as the path and as the lock's
    // descriptor, with a virtual clock and a cache folder outside the data folder.
    auto environment = [&] {
        platform::Environment::Options options;
        options.virtualClock = true;
        options.documentsDir = data_;
        options.documentsFolder = lock.fd();
        options.settings = {{"cache.dir", (dir_ / "cache").string()}};
        return std::make_unique<platform::Environment>(std::move(options));
    };
    {
        auto env = environment();
        EXPECT_TRUE(cli::filesHoldDataDir(*env, err));
        EXPECT_EQ(err.str(), "");
    }
    auto env = environment();
    rlimit saved {};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    // Only the soft limit is lowered; the hard limit stays, which is what lets the later setrlimit
    // raise it back.
    rlimit none = saved;
    none.rlim_cur = 0;  // no new descriptor: the files' duplicate of the lock's fails
    ::setrlimit(RLIMIT_NOFILE, &none);
    // The limit is restored at once, so the checks below and the test framework can open files
    // again.
    const bool held = cli::filesHoldDataDir(*env, err);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(held);
    // Only the head is fixed; the system's reason follows it.
    EXPECT_NE(err.str().find("morven-merchant: cannot keep a descriptor of " + data_.string() + ": "),
              std::string::npos)
        << err.str();
    // Nothing reached the folder by its path meanwhile.
    EXPECT_FALSE(env->get<platform::Files>().write("user.data", std::string_view("x")));
    EXPECT_TRUE(fs::is_empty(data_));
}

}  // namespace
