/*
 * Tests DatabaseQueue, which opens an SQLite file inside a FileFolder and runs blocks against its
 * Database one at a time. inDatabase runs a block, while inTransaction commits when its block
 * returns true and rolls back when it returns false or throws. Both give a failing result without
 * running the block when the queue did not open. The fixture opens Seller.sqlite and creates
 * t_seller in SetUp, then resets the queue before the folder in TearDown. Tests check bound
 * parameters, typed column reads, errors returned rather than thrown, serial blocks from
 * concurrent callers, owner-only mode, and the database's own folder descriptor.
 */
#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/base/queues.h"
#include "platform/data/database.h"
#include "platform/data/files.h"
#include "support/environment_fixture.h"

namespace {

using platform::Database;
using platform::DatabaseQueue;
using platform::SqlValue;

class DatabaseTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        // The Documents folder must exist before FileFolder wraps it and the queue opens a file
        // inside it.
        std::filesystem::create_directories(tempDir() / "Documents");
        folder_ = std::make_unique<platform::FileFolder>(tempDir() / "Documents");
        queue_ = DatabaseQueue::open(*folder_, "Seller.sqlite");
        ASSERT_TRUE(queue_->isOpen()) << queue_->openError();
        ASSERT_TRUE(queue_->inDatabase([](Database& db) {
            auto made = db.execute(
                "create table if not exists t_seller (id integer primary key autoincrement, salesmanName text, "
                "salesmanCode text);");
            // The block returns nothing, so a failed create is surfaced by throwing the database's
            // message.
            if (!made) throw std::runtime_error(made.error());
        }));
    }
    void TearDown() override {
        // Reset in reverse order of creation: the queue first, then the folder it was opened from.
        queue_.reset();
        folder_.reset();
        EnvironmentTest::TearDown();
    }

    int count() {
        // Stays -1 if the block does not run or the query fails, so a broken count cannot pass for
        // zero.
        int n = -1;
        EXPECT_TRUE(queue_->inDatabase([&](Database& db) {
            auto rows = db.query("select count(*) as n from t_seller");
            if (rows && rows.rows.size() == 1) n = static_cast<int>(*rows.rows[0].integer("n"));
        })) << "no count";
        return n;
    }

    std::unique_ptr<platform::FileFolder> folder_;
    std::shared_ptr<DatabaseQueue> queue_;
};

TEST_F(DatabaseTest, BoundParametersKeepQuotesAndInjectionAsPlainText) {
    // Holds a single quote, a double quote, a statement end and a comment marker. Bound as a
    // parameter, none of them may act as SQL.
    const std::string hostile = "O'Brien\"; drop table t_seller; --";
    ASSERT_TRUE(queue_->inDatabase([&](Database& db) {
        EXPECT_TRUE(db.execute("insert into t_seller (salesmanName, salesmanCode) values(?, ?);",
                               {SqlValue(hostile), SqlValue(std::string("C'1"))}));
        // The first row in a fresh autoincrement table gets id 1, and exactly one row changed.
        EXPECT_EQ(db.lastInsertRowId(), 1);
        EXPECT_EQ(db.changes(), 1);
        // limit ?, ? binds offset 0 and count 10 as integers, so placeholders work outside the
        // where clause too.
        auto rows = db.query("select * from t_seller where salesmanName like ? or salesmanCode like ? limit ?, ?",
                             {SqlValue("%" + std::string("Brien\";") + "%"), SqlValue(std::string("%zz%")),
                              SqlValue(std::int64_t{0}), SqlValue(std::int64_t{10})});
        ASSERT_TRUE(rows) << rows.error;
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0].text("salesmanName"), hostile);
        EXPECT_EQ(rows.rows[0].text("salesmanCode"), "C'1");
        EXPECT_EQ(rows.rows[0].integer("id"), 1);
        // An integer column also reads as text, and an unknown column gives std::nullopt instead
        // of failing.
        EXPECT_EQ(rows.rows[0].text("id"), "1");
        EXPECT_EQ(rows.rows[0].text("noSuchColumn"), std::nullopt);
    }));
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseTest, ValuesOfEveryKindComeBackByColumnName) {
    ASSERT_TRUE(queue_->inDatabase([](Database& db) {
        ASSERT_TRUE(db.execute("create table t (a, b, c, d, e)"));
        // One value of each kind: null, integer, real, text, and a blob with zero bytes inside.
        ASSERT_TRUE(db.execute("insert into t values (?, ?, ?, ?, ?)",
                               {SqlValue(nullptr), SqlValue(std::int64_t{-3}), SqlValue(1.5), SqlValue(std::string("商家")),
                                SqlValue(platform::SqlBytes{0, 1, 0})}));
        auto rows = db.query("select * from t");
        ASSERT_EQ(rows.rows.size(), 1u);
        const auto& row = rows.rows[0];
        EXPECT_EQ(row.columns(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        EXPECT_TRUE(row.isNull("a"));
        // A null cell reads as no text, not as an empty string.
        EXPECT_EQ(row.text("a"), std::nullopt);
        EXPECT_EQ(row.integer("b"), -3);
        EXPECT_EQ(row.number("c"), 1.5);
        // The real 1.5 also reads as the text "1.5".
        EXPECT_EQ(row.text("c"), "1.5");
        EXPECT_EQ(row.text("d"), "商家");
        EXPECT_EQ(row.bytes("e"), (platform::SqlBytes{0, 1, 0}));
    })) << "the block did not run";
}

TEST_F(DatabaseTest, TransactionsCommitOrRollBack) {
    auto insert = [](Database& db, const std::string& name) {
        return db.execute("insert into t_seller (salesmanName, salesmanCode) values(?, ?)",
                          {SqlValue(name), SqlValue(std::string("c"))});
    };
    EXPECT_TRUE(queue_->inTransaction([&](Database& db) {
        EXPECT_TRUE(insert(db, "a"));
        EXPECT_TRUE(insert(db, "b"));
        return true;
    }));
    EXPECT_EQ(count(), 2);

    // Returning false rolls back the insert and makes the result fail.
    auto declined = queue_->inTransaction([&](Database& db) {
        EXPECT_TRUE(insert(db, "c"));
        return false;
    });
    EXPECT_FALSE(declined);
    EXPECT_EQ(count(), 2);

    // A thrown exception also rolls back, and its message becomes the result's error.
    auto thrown = queue_->inTransaction([&](Database& db) -> bool {
        EXPECT_TRUE(insert(db, "d"));
        throw std::runtime_error("block gave up");
    });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(thrown.error(), "block gave up");
    EXPECT_EQ(count(), 2);

    // The connection is still usable after each rollback.
    EXPECT_TRUE(queue_->inTransaction([&](Database& db) { return insert(db, "e").ok(); }));
    EXPECT_EQ(count(), 3);
}

TEST_F(DatabaseTest, ErrorsAreReturnedNotThrown) {
    ASSERT_TRUE(queue_->inDatabase([](Database& db) {
        auto bad = db.execute("insert into nowhere values (?)", {SqlValue(std::int64_t{1})});
        EXPECT_FALSE(bad);
        EXPECT_NE(bad.error().find("nowhere"), std::string::npos);
        EXPECT_FALSE(db.query("selec oops"));
        // The parameter count must match the placeholders.
        auto missing = db.execute("insert into t_seller (salesmanName) values (?)");
        EXPECT_FALSE(missing);
        EXPECT_FALSE(db.execute("insert into t_seller (salesmanName) values (?)",
                                {SqlValue(std::string("a")), SqlValue(std::string("b"))}));
    })) << "the block did not run";
    // None of the failed statements inserted a row.
    EXPECT_EQ(count(), 0);
    // A block may not start another block of its own queue.
    auto nested = queue_->inDatabase([&](Database&) {
        auto inner = queue_->inDatabase([](Database&) {});
        EXPECT_FALSE(inner);
    });
    EXPECT_TRUE(nested);
}

TEST_F(DatabaseTest, AnUnopenableFileGivesAQueueThatReportsIt) {
    std::filesystem::create_directories(tempDir() / "Documents" / "a-folder");
    // A folder at the file's name cannot be opened as a database. open still returns a queue, and
    // that queue reports the error.
    auto broken = DatabaseQueue::open(*folder_, "a-folder");
    EXPECT_FALSE(broken->isOpen());
    EXPECT_FALSE(broken->openError().empty());
    bool ran = false;
    auto result = broken->inDatabase([&](Database&) { ran = true; });
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    // Neither kind of block may run on a queue that did not open.
    EXPECT_FALSE(broken->inTransaction([&](Database&) { return ran = true; }));
    EXPECT_FALSE(ran);
}

TEST_F(DatabaseTest, TheFileIsOwnerOnlyAndBlocksFromQueuesRunOneAtATime) {
    struct stat st {};
    ASSERT_EQ(::stat((tempDir() / "Documents" / "Seller.sqlite").c_str(), &st), 0);
    // The database file's mode must be exactly owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::atomic<int> inside{0};
    std::atomic<int> overlap{0};
    auto global = environment().queues().global();
    for (int i = 0; i < 16; ++i) {
        // Sixteen blocks from the global queue race for the database. inside counts blocks running
        // at once, and any value above 1 records an overlap.
        global->async([&, i] {
            EXPECT_TRUE(queue_->inTransaction([&](Database& db) {
                if (++inside > 1) ++overlap;
                EXPECT_TRUE(db.execute("insert into t_seller (salesmanName, salesmanCode) values(?, ?)",
                                       {SqlValue(std::to_string(i)), SqlValue(std::string("q"))}));
                --inside;
                return true;
            })) << i;
        });
    }
    pump();
    EXPECT_EQ(overlap.load(), 0);
    // All sixteen inserts landed, and none overlapped another.
    EXPECT_EQ(count(), 16);
}

// How many of the process's descriptors are open on the folder.
std::size_t descriptorsOn(const std::filesystem::path& dir) {
    // Each /proc/self/fd entry is a symlink to what its descriptor is open on, so matching the
    // canonical path counts the descriptors on this folder. Errors go into ec, so an entry that
    // cannot be read is simply not counted.
    const auto wanted = std::filesystem::canonical(dir);
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        if (std::filesystem::read_symlink(entry.path(), ec) == wanted) ++count;
    }
    return count;
}

TEST_F(DatabaseTest, TheDatabaseKeepsADescriptorOfItsFolderOfItsOwnWhileItIsOpen) {
    const auto dir = tempDir() / "data";
    const auto other = tempDir() / "other";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(other);
    auto folder = std::make_unique<platform::FileFolder>(dir);
    auto queue = DatabaseQueue::open(*folder, "Seller.sqlite");
    ASSERT_TRUE(queue->isOpen()) << queue->openError();
    ASSERT_TRUE(queue->inDatabase([](Database& db) { ASSERT_TRUE(db.execute("create table t (a text)")); }));
    // One descriptor belongs to the FileFolder and one to the database.
    EXPECT_EQ(descriptorsOn(dir), 2u) << "the folder's and the database's";

    // The folder's own descriptor goes, and its number is taken by one of another folder: the database's
    // journal still lands beside it.
    folder.reset();
    EXPECT_EQ(descriptorsOn(dir), 1u);
    std::vector<int> taken;
    // POSIX open returns the lowest free descriptor, so these sixteen opens take the number the
    // FileFolder just freed.
    for (int i = 0; i < 16; ++i) taken.push_back(::open(other.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool journalBeside = false;
    bool journalElsewhere = true;
    EXPECT_TRUE(queue->inTransaction([&](Database& db) {
        EXPECT_TRUE(db.execute("insert into t values (?)", {SqlValue(std::string("x"))}));
        // Checked inside the transaction, while the journal exists.
        journalBeside = std::filesystem::exists(dir / "Seller.sqlite-journal");
        journalElsewhere = std::filesystem::exists(other / "Seller.sqlite-journal");
        return true;
    }));
    for (int fd : taken) ::close(fd);
    EXPECT_TRUE(journalBeside);
    EXPECT_FALSE(journalElsewhere);
    // Nothing at all may appear in the other folder.
    EXPECT_TRUE(std::filesystem::is_empty(other));

    queue.reset();
    EXPECT_EQ(descriptorsOn(dir), 0u) << "closed with the database";
}

TEST_F(DatabaseTest, WithoutItsFileLayerTheDatabaseIsNotOpenedByItsPath) {
    // Set only around this one open and cleared at once, so the open at the end of the test runs
    // without it.
    DatabaseQueue::setFileLayerFault(true);
    auto queue = DatabaseQueue::open(*folder_, "Other.sqlite");
    DatabaseQueue::setFileLayerFault(false);
    EXPECT_FALSE(queue->isOpen());
    EXPECT_NE(queue->openError().find("cannot open database " + (tempDir() / "Documents" / "Other.sqlite").string() +
                                      ": SQLite's file layer for names through a folder's descriptor cannot be "
                                      "registered"),
              std::string::npos)
        << queue->openError();
    // The failed open leaves no file at the path.
    EXPECT_FALSE(std::filesystem::exists(tempDir() / "Documents" / "Other.sqlite"));
    EXPECT_FALSE(queue->inDatabase([](Database&) {}));
    // Once it is there again, so is the database.
    EXPECT_TRUE(DatabaseQueue::open(*folder_, "Other.sqlite")->isOpen());
}

}  // namespace
