/*
 * Tests platform::Files and FileFolder, which keep a documents folder and a caches folder and
 * read, write, check and remove files by bare name inside them. Failed writes must keep the old
 * file and leave no temporary behind, concurrent writes must never tear a file, and
 * removeLeftoverTemporaries must clear only names shaped like a write's temporary. A folder may be
 * held by an open descriptor; then files, subfolders and the database all go through it even after
 * its path is swapped for a link. Resource limits and planted links, folders and other non-files
 * force the failure paths, each expected to give an error text.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/base/queues.h"
#include "platform/data/database.h"
#include "platform/data/files.h"
#include "support/environment_fixture.h"
#include "support/planted.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file yields an empty string because the stream fails
// and both iterators are at the end.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps only the permission bits, 07777, and drops the file type; a failed stat gives 0, which no
// expected mode equals. stat follows links.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Everything in the folder, so a test can see that no temporary file was left behind.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes writes beyond `bytes` fail with EFBIG for this process, root included.
class FileSizeLimit {
public:
    // Only the soft limit is lowered; SIGXFSZ is ignored so an oversized write fails with EFBIG
    // instead of ending the test process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // std::signal hands back the old handler, saved so the destructor can put it back.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the limit first and then the handler, undoing the constructor's steps.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

// Makes every new descriptor of this process fail (EMFILE, EINVAL for a duplicate) while it lives.
class NoNewDescriptors {
public:
    // A soft limit of 0 leaves descriptors already open working; only the creation of new ones
    // fails.
    NoNewDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoNewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    // Copying is deleted so the saved limit is restored exactly once.
    NoNewDescriptors(const NoNewDescriptors&) = delete;
    NoNewDescriptors& operator=(const NoNewDescriptors&) = delete;

private:
    rlimit saved_ {};
};

class FilesTest : public testsupport::EnvironmentTest {
protected:
    platform::Files& files() { return environment().get<platform::Files>(); }
    fs::path documents() { return files().documentsDir(); }
};

TEST_F(FilesTest, DocumentsFolderIsOwnerOnlyAndFilesAre0600) {
    EXPECT_EQ(documents(), tempDir() / "Documents");
    EXPECT_EQ(modeOf(documents()), 0700u);
    // Files written into Documents are expected to get mode 0600 inside the 0700 folder.
    ASSERT_TRUE(files().write("a.txt", std::string_view("hello")));
    EXPECT_EQ(modeOf(documents() / "a.txt"), 0600u);
    // The caches folder comes from the setting and behaves the same.
    EXPECT_EQ(files().cachesDir(), tempDir() / "Caches");
    ASSERT_TRUE(files().caches().write("0123abcd", std::string_view("img")));
    EXPECT_EQ(modeOf(files().cachesDir()), 0700u);
    EXPECT_EQ(modeOf(files().cachesDir() / "0123abcd"), 0600u);
    EXPECT_EQ(fileText(files().cachesDir() / "0123abcd"), "img");
}

TEST_F(FilesTest, WriteReadExistsRemove) {
    std::vector<std::uint8_t> bytes = {0, 1, 2, 0, 255};
    EXPECT_FALSE(files().exists("b.bin"));
    ASSERT_TRUE(files().write("b.bin", bytes));
    EXPECT_TRUE(files().exists("b.bin"));
    auto read = files().read("b.bin");
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(*read.bytes, bytes);
    // Writing empty text truncates the file; reading it back gives an empty byte vector, not a
    // failure.
    ASSERT_TRUE(files().write("b.bin", std::string_view("")));
    EXPECT_TRUE(files().read("b.bin").bytes->empty());
    EXPECT_TRUE(files().remove("b.bin"));
    EXPECT_FALSE(files().exists("b.bin"));
    // Removing what is not there is fine; reading it is a "missing" failure.
    EXPECT_TRUE(files().remove("b.bin"));
    auto gone = files().read("b.bin");
    EXPECT_FALSE(gone);
    EXPECT_TRUE(gone.missing);
}

TEST_F(FilesTest, ReadIsCappedBySize) {
    ASSERT_TRUE(files().write("big", std::string(1000, 'x')));
    // The cap includes the limit: a 1000-byte file reads with a cap of 1000 and fails with 999, as
    // an error naming the cap, not as missing.
    EXPECT_TRUE(files().read("big", 1000));
    auto capped = files().read("big", 999);
    EXPECT_FALSE(capped);
    EXPECT_FALSE(capped.missing);
    EXPECT_NE(capped.error.find("999"), std::string::npos);
}

TEST_F(FilesTest, NamesThatLeaveTheFolderAreRefused) {
    ASSERT_TRUE(files().write("kept", std::string_view("x")));
    // Each name is refused by all four operations; "a..b" shows that ".." anywhere is refused, not
    // only as a path part, and "sub/" shows a trailing slash is refused.
    for (const char* name : {"", ".", "..", "../escape", "a/b", "/etc/passwd", "a..b", "sub/"}) {
        EXPECT_FALSE(files().write(name, std::string_view("x"))) << name;
        EXPECT_FALSE(files().read(name)) << name;
        EXPECT_FALSE(files().exists(name)) << name;
        EXPECT_FALSE(files().remove(name)) << name;
    }
    EXPECT_FALSE(fs::exists(tempDir() / "escape"));
    // Only the file written first remains, so none of the refused calls created anything.
    EXPECT_EQ(entries(documents()), (std::vector<std::string>{"kept"}));
}

TEST_F(FilesTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(files().write("user.data", std::string_view("old contents")));
    {
        // A 4-byte limit makes the 100-byte write fail partway; the inner scope ends before the
        // checks so the limit is lifted when the file is read back.
        FileSizeLimit limit(4);
        auto failed = files().write("user.data", std::string(100, 'n'));
        EXPECT_FALSE(failed);
        EXPECT_FALSE(failed.error().empty());
    }
    EXPECT_EQ(fileText(documents() / "user.data"), "old contents");
    // The only entry is the old file, so the partly written temporary was removed.
    EXPECT_EQ(entries(documents()), (std::vector<std::string>{"user.data"}));
}

TEST_F(FilesTest, AFailedRenameLeavesNoTemporaryFile) {
    // The target name is taken by a folder with something in it: the rename must fail.
    fs::create_directories(documents() / "user.data");
    std::ofstream(documents() / "user.data" / "inside") << "keep";
    auto failed = files().write("user.data", std::string_view("new"));
    EXPECT_FALSE(failed);
    EXPECT_EQ(fileText(documents() / "user.data" / "inside"), "keep");
    EXPECT_EQ(entries(documents()), (std::vector<std::string>{"user.data"}));
}

TEST_F(FilesTest, AFolderThatIsAFileGivesAnError) {
    std::ofstream(tempDir() / "plain") << "a file";
    // This constructor takes the documents and caches paths; here the documents path is a plain
    // file and caches lies beneath it.
    platform::Files blocked(tempDir() / "plain", tempDir() / "plain" / "Caches");
    auto failed = blocked.write("x", std::string_view("y"));
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.error().find("not a folder"), std::string::npos) << failed.error();
    EXPECT_FALSE(blocked.caches().write("x", std::string_view("y")));
    EXPECT_EQ(fileText(tempDir() / "plain"), "a file");
}

TEST_F(FilesTest, AReadOnlyFolderKeepsTheOldFileByteIdentical) {
    // Root ignores folder permission bits, so the write would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the size-limit test covers this";
    // The length 9 keeps the embedded NUL, so the check covers every byte of the old file.
    ASSERT_TRUE(files().write("user.data", std::string_view("old\0bytes", 9)));
    ::chmod(documents().c_str(), 0500);
    auto failed = files().write("user.data", std::string_view("new"));
    ::chmod(documents().c_str(), 0700);
    EXPECT_FALSE(failed);
    EXPECT_EQ(fileText(documents() / "user.data"), std::string("old\0bytes", 9));
    EXPECT_EQ(entries(documents()), (std::vector<std::string>{"user.data"}));
}

TEST_F(FilesTest, WritesFromGlobalQueuesNeverTearAFile) {
    const std::string a(64 * 1024, 'a');
    const std::string b(64 * 1024, 'b');
    auto queue = environment().queues().global();
    for (int i = 0; i < 40; ++i) {
        // Forty tasks on the global queue write 64 KiB of all a or all b to one name, plus a file
        // of their own each.
        queue->async([this, i, &a, &b] {
            EXPECT_TRUE(files().write("shared", i % 2 ? a : b)) << i;
            EXPECT_TRUE(files().write("own-" + std::to_string(i), std::to_string(i))) << i;
        });
    }
    pump();
    std::string shared = fileText(documents() / "shared");
    // Checks follow pump(), so they see the files as the queued writes left them; a mix of both
    // texts would mean a torn file.
    EXPECT_TRUE(shared == a || shared == b);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(fileText(documents() / ("own-" + std::to_string(i))), std::to_string(i));
    // 41 entries are shared plus the forty own files, so no temporary was left.
    EXPECT_EQ(entries(documents()).size(), 41u);
}

TEST_F(FilesTest, LeftoverTemporaryFilesOfWritesGoAndNothingElse) {
    struct Case {
        const char* name;
        bool removed;
    };
    // The removed names start with a dot, have a name before ".tmp-", and end in exactly six
    // letters or digits; the other cases each break one of those rules.
    const Case cases[] = {
        {".user.data.tmp-AbC123", true},
        {".defaults.archive.tmp-x9Y8z7", true},
        {".a.tmp-000000", true},
        {"user.data", false},
        {".lock", false},
        {".write-test-Ab12Cd", false},   // the data folder's write check
        {"user.data.bad", false},        // kept copies go at log-out, by name
        {"a.tmp-AbC123", false},         // no leading dot
        {".tmp-AbC123", false},          // no name before the mark
        {".user.data.tmp-AbC12", false},  // five, not six
        {".user.data.tmp-AbC1234", false},
        {".user.data.tmp-AbC-12", false},
    };
    for (const auto& c : cases) std::ofstream(documents() / c.name) << "sessionId";
    // A folder and a link with temporary-shaped names are kept, because only plain files are
    // removed.
    fs::create_directory(documents() / ".cart.data.tmp-Folder");  // not a file: left alone
    fs::create_symlink(documents() / "user.data", documents() / ".cart.data.tmp-Link12");

    EXPECT_EQ(files().removeLeftoverTemporaries(), 3u);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(documents() / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(documents() / ".cart.data.tmp-Folder"));
    EXPECT_TRUE(fs::is_symlink(documents() / ".cart.data.tmp-Link12"));
    EXPECT_TRUE(logContains("removed 3 leftover temporary files"));
    // A second pass finds nothing left, so the count covers only what was removed.
    EXPECT_EQ(files().removeLeftoverTemporaries(), 0u);
}

TEST_F(FilesTest, RemovingLeftoversNeverTakesTheFileOfAWriteInProgress) {
    const std::string text(256 * 1024, 'x');
    std::atomic<int> failed{0};
    std::atomic<int> done{0};
    auto queue = environment().queues().global();
    for (int i = 0; i < 40; ++i) {
        // failed, done and text are captured by reference; they stay alive because the loop below
        // waits until all forty tasks have counted themselves done.
        queue->async([&, i] {
            if (!files().write("own-" + std::to_string(i), text)) ++failed;
            ++done;
        });
    }
    while (done.load() < 40) files().removeLeftoverTemporaries();
    EXPECT_EQ(failed.load(), 0);
    // Every write succeeded and exactly forty files remain, so no temporary in use was taken.
    EXPECT_EQ(entries(documents()).size(), 40u);
}

// Everything under the folder, as paths inside it.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FilesTest, TheFolderHeldStaysTheOneUsedWhenItsPathIsSwappedForALink) {
    // As the executable holds its data folder: opened (and locked) first, the files over that descriptor.
    const fs::path dir = tempDir() / "data";
    fs::create_directory(dir);
    std::ofstream(dir / "user.data") << "the merchant";
    std::ofstream(dir / ".cart.data.tmp-Ab12Cd") << "cut short";
    const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The third argument is the descriptor of the held folder; everything below must reach files
    // through it rather than through dir.
    platform::Files files(dir, dir / "Caches", held);
    ::close(held);  // the files keep a descriptor of their own
    auto database = platform::DatabaseQueue::open(files.documents(), "Seller.sqlite");
    ASSERT_TRUE(database->isOpen()) << database->openError();
    ASSERT_TRUE(database->inDatabase([](platform::Database& db) { (void)db.execute("create table t (a text)"); }));

    // The path now leads to another folder; the one held lives on under another name.
    const fs::path moved = tempDir() / "data.moved";
    const fs::path other = tempDir() / "other";
    // After the rename and the link, dir leads to other, while the held folder lives on as moved.
    fs::rename(dir, moved);
    fs::create_directory(other);
    fs::create_directory_symlink(other, dir);

    auto read = files.read("user.data");
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(std::string(read.bytes->begin(), read.bytes->end()), "the merchant");
    EXPECT_TRUE(files.exists("user.data"));
    EXPECT_FALSE(files.exists("defaults.archive"));
    ASSERT_TRUE(files.write("defaults.archive", std::string_view("digest")));
    ASSERT_TRUE(files.documents().rename("defaults.archive", "defaults.archive.bad"));
    // The one leftover is the .cart.data.tmp-Ab12Cd file planted before the swap, found through
    // the held folder.
    EXPECT_EQ(files.removeLeftoverTemporaries(), 1u);
    // Folders inside are made, and reached, through the one held.
    ASSERT_TRUE(files.caches().write("0123abcd", std::string_view("img")));
    platform::FileFolder images(files.caches(), "images");
    ASSERT_TRUE(images.ensureExists());
    ASSERT_TRUE(images.write("4567ef", std::string_view("picture")));
    // The database's journal too, made by the transaction's first change.
    bool journalHeld = false;
    ASSERT_TRUE(database->inTransaction([&](platform::Database& db) {
        (void)db.execute("insert into t values (?)", {std::string("x")});
        // The journal is looked for while the transaction is still open, since it exists only
        // during that time.
        journalHeld = fs::exists(moved / "Seller.sqlite-journal");
        return true;
    }));
    EXPECT_TRUE(journalHeld);
    database.reset();
    ASSERT_TRUE(files.remove("user.data"));

    EXPECT_EQ(tree(other), std::vector<std::string>{}) << "written through the swapped path";
    // user.data was removed and the journal is gone after commit, so only the caches tree, the
    // database and the renamed archive remain.
    EXPECT_EQ(tree(moved), (std::vector<std::string>{"Caches", "Caches/0123abcd", "Caches/images", "Caches/images/4567ef",
                                                     "Seller.sqlite", "defaults.archive.bad"}));
    for (const char* folder : {"Caches", "Caches/images"}) EXPECT_EQ(modeOf(moved / folder), 0700u) << folder;
    for (const char* file : {"Caches/0123abcd", "Caches/images/4567ef", "Seller.sqlite", "defaults.archive.bad"}) {
        EXPECT_EQ(modeOf(moved / file), 0600u) << file;
    }
}

TEST_F(FilesTest, AFolderGivenByADescriptorThatCannotBeKeptIsNeverOpenedByItsPath) {
    const fs::path dir = tempDir() / "data";
    fs::create_directory(dir);
    const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    std::unique_ptr<platform::Files> files;
    {
        NoNewDescriptors none;
        // Files is built while no descriptor can be made, so its own copy of held cannot be taken;
        // the scope lifts the limit right after.
        files = std::make_unique<platform::Files>(dir, dir / "Caches", held);
    }
    ::close(held);

    // Every operation fails and says why, now that descriptors can be had again.
    const std::string why = "cannot keep a descriptor of " + dir.string() + ": ";
    auto made = files->documents().ensureExists();
    EXPECT_FALSE(made);
    EXPECT_NE(made.error().find(why), std::string::npos) << made.error();
    // EINVAL under a limit of 0 (no descriptor number is allowed at all), EMFILE under any other.
    EXPECT_EQ(files->documents().heldFailure(), EINVAL);
    auto wrote = files->write("user.data", std::string_view("the merchant"));
    EXPECT_FALSE(wrote);
    EXPECT_NE(wrote.error().find(why), std::string::npos) << wrote.error();
    auto cached = files->caches().write("0123abcd", std::string_view("img"));
    EXPECT_FALSE(cached);
    EXPECT_NE(cached.error().find(why), std::string::npos) << cached.error();
    // The file planted by path must not be read, proving nothing falls back to opening the folder
    // by its name.
    std::ofstream(dir / "user.data") << "planted by path";
    auto read = files->read("user.data");
    EXPECT_FALSE(read);
    EXPECT_FALSE(read.missing);
    EXPECT_NE(read.error.find(why), std::string::npos) << read.error;
    EXPECT_FALSE(files->exists("user.data"));
    EXPECT_FALSE(files->remove("user.data"));
    auto database = platform::DatabaseQueue::open(files->documents(), "Seller.sqlite");
    EXPECT_FALSE(database->isOpen());
    EXPECT_NE(database->openError().find(why), std::string::npos) << database->openError();
    // Only the planted file is present, so no operation created anything through the path.
    EXPECT_EQ(tree(dir), std::vector<std::string>{"user.data"});
}

TEST_F(FilesTest, ADuplicateTheDatabaseCannotHaveFailsItsOpeningSayingSo) {
    ASSERT_TRUE(files().documents().ensureExists());
    std::shared_ptr<platform::DatabaseQueue> database;
    {
        NoNewDescriptors none;
        // The database is opened while no descriptor can be made, so taking its copy of the
        // folder's descriptor fails.
        database = platform::DatabaseQueue::open(files().documents(), "Seller.sqlite");
    }
    EXPECT_FALSE(database->isOpen());
    EXPECT_NE(database->openError().find("cannot keep a descriptor of " + documents().string()), std::string::npos)
        << database->openError();
    // Opening failed before any database file was created.
    EXPECT_FALSE(fs::exists(documents() / "Seller.sqlite"));
}

TEST_F(FilesTest, AFolderInsideThatIsALinkIsRefusedAndLoggedNotFollowed) {
    // Planted before the folder's first use: the caches folder itself, or a folder inside it.
    int round = 0;
    for (const fs::path planted : {"Caches", "Caches/images"}) {
        SCOPED_TRACE(planted);
        // round gives each iteration its own data and elsewhere folders, so the first case cannot
        // affect the second.
        const fs::path dir = tempDir() / ("data" + std::to_string(round));
        const fs::path elsewhere = tempDir() / ("elsewhere" + std::to_string(round++));
        fs::create_directories(dir / planted.parent_path());
        fs::create_directory(elsewhere);
        fs::create_directory_symlink(elsewhere, dir / planted);
        const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        platform::Files files(dir, dir / "Caches", held);
        ::close(held);
        platform::FileFolder images(files.caches(), "images");

        // The message names the link that was planted, whether it is Caches itself or the images
        // folder inside it.
        const std::string refused = (dir / planted).string() + " is a link, not a folder; refused";
        auto made = images.ensureExists();
        EXPECT_FALSE(made);
        EXPECT_EQ(made.error(), refused);
        auto wrote = images.write("4567ef", std::string_view("picture"));
        EXPECT_FALSE(wrote);
        EXPECT_EQ(wrote.error(), refused);
        auto read = images.read("4567ef");
        EXPECT_FALSE(read);
        EXPECT_FALSE(read.missing);
        // Nothing is cleared through the refused folder, so the count is 0.
        EXPECT_EQ(images.removeLeftoverTemporaries(), 0u);
        EXPECT_EQ(tree(elsewhere), std::vector<std::string>{}) << "written through the link";
        const auto lines = logLines();
        // Three operations met the same link, yet the refusal appears in the log only once.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "files: " + refused), 1) << "logged once";
    }
}

}  // namespace

namespace {

using testsupport::Planted;

TEST_F(FilesTest, WhatIsNoFileUnderADataNameIsRefusedWithoutBlocking) {
    ASSERT_TRUE(files().write("other", std::string_view("another file's text")));
    for (Planted kind : testsupport::kAllPlanted) {
        // Some planted kinds are skipped when running as root, where they would not cause a
        // failure.
        if (testsupport::skipsAsRoot(kind)) continue;
        auto at = documents() / "user.data";
        // The planted thing sits under user.data; for kinds that link, the target is the file
        // other.
        testsupport::plant(kind, at, documents() / "other");
        platform::FileRead read;
        // The read must return within a minute whatever was planted, so reading cannot hang on a
        // non-file.
        ASSERT_TRUE(testsupport::endsWithin(std::chrono::minutes(1), [&] { read = files().read("user.data"); }, at))
            << nameOf(kind) << ": the read blocked";
        EXPECT_FALSE(read) << nameOf(kind);
        // What was planted counts as a failed read with an error, not as a missing file.
        EXPECT_FALSE(read.missing) << nameOf(kind);
        EXPECT_FALSE(read.error.empty()) << nameOf(kind);
        EXPECT_FALSE(files().exists("user.data")) << nameOf(kind);
        // Writing replaces the planted thing with a file of ours (a folder cannot be replaced) and
        // never writes through a link.
        if (kind == Planted::Folder) {
            EXPECT_FALSE(files().write("user.data", std::string_view("ours")));
            continue;
        }
        ASSERT_TRUE(files().write("user.data", std::string_view("ours"))) << nameOf(kind);
        EXPECT_EQ(fileText(at), "ours") << nameOf(kind);
        EXPECT_EQ(fileText(documents() / "other"), "another file's text") << nameOf(kind);
    }
}

}  // namespace
