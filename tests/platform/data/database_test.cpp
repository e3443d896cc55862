#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/base/queues.h"
#include "platform/data/database.h"
#include "support/environment_fixture.h"

namespace {

using platform::Database;
using platform::DatabaseQueue;
using platform::SqlValue;

class DatabaseTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        std::filesystem::create_directories(tempDir() / "Documents");
        queue_ = DatabaseQueue::open(tempDir() / "Documents" / "Seller.sqlite");
        ASSERT_TRUE(queue_->isOpen()) << queue_->openError();
        ASSERT_TRUE(queue_->inDatabase([](Database& db) {
            auto made = db.execute(
                "create table if not exists t_seller (id integer primary key autoincrement, salesmanName text, "
                "salesmanCode text);");
            if (!made) throw std::runtime_error(made.error());
        }));
    }
    void TearDown() override {
        queue_.reset();
        EnvironmentTest::TearDown();
    }

    int count() {
        int n = -1;
        EXPECT_TRUE(queue_->inDatabase([&](Database& db) {
            auto rows = db.query("select count(*) as n from t_seller");
            if (rows && rows.rows.size() == 1) n = static_cast<int>(*rows.rows[0].integer("n"));
        })) << "no count";
        return n;
    }

    std::shared_ptr<DatabaseQueue> queue_;
};

TEST_F(DatabaseTest, BoundParametersKeepQuotesAndInjectionAsPlainText) {
    const std::string hostile = "O'Brien\"; drop table t_seller; --";
    ASSERT_TRUE(queue_->inDatabase([&](Database& db) {
        EXPECT_TRUE(db.execute("insert into t_seller (salesmanName, salesmanCode) values(?, ?);",
                               {SqlValue(hostile), SqlValue(std::string("C'1"))}));
        EXPECT_EQ(db.lastInsertRowId(), 1);
        EXPECT_EQ(db.changes(), 1);
        auto rows = db.query("select * from t_seller where salesmanName like ? or salesmanCode like ? limit ?, ?",
                             {SqlValue("%" + std::string("Brien\";") + "%"), SqlValue(std::string("%zz%")),
                              SqlValue(std::int64_t{0}), SqlValue(std::int64_t{10})});
        ASSERT_TRUE(rows) << rows.error;
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0].text("salesmanName"), hostile);
        EXPECT_EQ(rows.rows[0].text("salesmanCode"), "C'1");
        EXPECT_EQ(rows.rows[0].integer("id"), 1);
        EXPECT_EQ(rows.rows[0].text("id"), "1");
        EXPECT_EQ(rows.rows[0].text("noSuchColumn"), std::nullopt);
    }));
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseTest, ValuesOfEveryKindComeBackByColumnName) {
    ASSERT_TRUE(queue_->inDatabase([](Database& db) {
        ASSERT_TRUE(db.execute("create table t (a, b, c, d, e)"));
        ASSERT_TRUE(db.execute("insert into t values (?, ?, ?, ?, ?)",
                               {SqlValue(nullptr), SqlValue(std::int64_t{-3}), SqlValue(1.5), SqlValue(std::string("商家")),
                                SqlValue(platform::SqlBytes{0, 1, 0})}));
        auto rows = db.query("select * from t");
        ASSERT_EQ(rows.rows.size(), 1u);
        const auto& row = rows.rows[0];
        EXPECT_EQ(row.columns(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        EXPECT_TRUE(row.isNull("a"));
        EXPECT_EQ(row.text("a"), std::nullopt);
        EXPECT_EQ(row.integer("b"), -3);
        EXPECT_EQ(row.number("c"), 1.5);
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

    auto declined = queue_->inTransaction([&](Database& db) {
        EXPECT_TRUE(insert(db, "c"));
        return false;
    });
    EXPECT_FALSE(declined);
    EXPECT_EQ(count(), 2);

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
    EXPECT_EQ(count(), 0);
    // A block may not start another block of its own queue.
    auto nested = queue_->inDatabase([&](Database&) {
        auto inner = queue_->inDatabase([](Database&) {});
        EXPECT_FALSE(inner);
    });
    EXPECT_TRUE(nested);
}

TEST_F(DatabaseTest, AnUnopenableFileGivesAQueueThatReportsIt) {
    auto dir = tempDir() / "a-folder";
    std::filesystem::create_directories(dir);
    auto broken = DatabaseQueue::open(dir);
    EXPECT_FALSE(broken->isOpen());
    EXPECT_FALSE(broken->openError().empty());
    bool ran = false;
    auto result = broken->inDatabase([&](Database&) { ran = true; });
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(broken->inTransaction([&](Database&) { return ran = true; }));
    EXPECT_FALSE(ran);
}

TEST_F(DatabaseTest, TheFileIsOwnerOnlyAndBlocksFromQueuesRunOneAtATime) {
    struct stat st {};
    ASSERT_EQ(::stat((tempDir() / "Documents" / "Seller.sqlite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::atomic<int> inside{0};
    std::atomic<int> overlap{0};
    auto global = environment().queues().global();
    for (int i = 0; i < 16; ++i) {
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
    EXPECT_EQ(count(), 16);
}

}  // namespace
