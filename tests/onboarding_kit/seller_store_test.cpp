// The salesman store: paging, literal search, the name lookup, the archive, persistence across
// environments, and one store used from a global queue and the main thread at once.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "onboarding_kit/pickers/seller_tool.h"
#include "platform/base/queues.h"
#include "support/environment_fixture.h"

namespace {

std::vector<std::string> codesOf(const std::vector<SellerModel>& sellers) {
    std::vector<std::string> codes;
    for (const auto& s : sellers) codes.push_back(s.salesmanCode.value_or("?"));
    return codes;
}

// Codes run from prefix1 to prefixN, with names 人1 to 人N, inserted in that order. The paging and
// order checks rely on this.
std::vector<SellerModel> numbered(int count, const std::string& prefix = "C") {
    std::vector<SellerModel> sellers;
    for (int i = 1; i <= count; ++i) sellers.push_back({"人" + std::to_string(i), prefix + std::to_string(i)});
    return sellers;
}

class SellerStoreTest : public testsupport::EnvironmentTest {
protected:
    SellerTool& store() { return *SellerTool::shareInstance(); }
};

TEST_F(SellerStoreTest, AnEmptyTableGivesNothingForEveryPage) {
    // An empty table gives no rows for any page, a count of 0 and an empty name for any code.
    for (int page : {0, 1, 2}) EXPECT_TRUE(store().getDataWithText("", 10, page).empty()) << page;
    EXPECT_EQ(store().getAllDataCount(), 0);
    EXPECT_EQ(store().getSellerNameWithCode("C1"), "");
}

TEST_F(SellerStoreTest, PagesFollowTheCountOfAllRows) {
    store().inserToDataBaseWithArray(numbered(25));
    ASSERT_EQ(store().getAllDataCount(), 25);
    struct Case {
        std::int64_t num, page;
        std::vector<std::string> first;  // first and last code, or empty for nothing
        std::size_t size;
    };
    // Pages start at 1 and hold num rows. With 25 rows at 10 per page, page 3 holds C21 to C25 and
    // page 4 holds nothing. Page 0, a zero num or a negative num return nothing, and num 25
    // returns every row.
    std::vector<Case> cases = {
        {10, 1, {"C1", "C10"}, 10}, {10, 2, {"C11", "C20"}, 10}, {10, 3, {"C21", "C25"}, 5},
        {10, 4, {}, 0},             {10, 0, {}, 0},              {0, 1, {}, 0},
        {-5, 1, {}, 0},             {25, 1, {"C1", "C25"}, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("num " + std::to_string(c.num) + " page " + std::to_string(c.page));
        auto rows = store().getDataWithText("", c.num, c.page);
        ASSERT_EQ(rows.size(), c.size);
        if (c.size) {
            EXPECT_EQ(rows.front().salesmanCode, c.first[0]);
            EXPECT_EQ(rows.back().salesmanCode, c.first[1]);
        }
    }
}

TEST_F(SellerStoreTest, ALaterPageWithinTheCountMayBeEmpty) {
    store().inserToDataBaseWithArray(numbered(25));
    store().inserToDataBaseWith("王五", "X1");
    EXPECT_EQ(codesOf(store().getDataWithText("X", 10, 1)), (std::vector<std::string>{"X1"}));
    // The paging limits follow the whole table's 26 rows. Page 2 is therefore in range, yet empty,
    // because only X1 matches.
    EXPECT_TRUE(store().getDataWithText("X", 10, 2).empty()) << "page 2 of 3 by the whole table, yet no match";
}

TEST_F(SellerStoreTest, QuotesAndWildcardsAreSearchedLiterally) {
    store().inserToDataBaseWithArray({{"O'Neil", "Q1"}, {"百分%之", "P1"}, {"下_划", "U1"}, {"普通", "N1"},
                                      {"back\\slash", "B1"}});
    struct Case {
        std::string text;
        std::vector<std::string> codes;
    };
    std::vector<Case> cases = {
        {"'", {"Q1"}},
        {"O'Neil", {"Q1"}},
        {"%", {"P1"}},
        {"_", {"U1"}},
        {"\\", {"B1"}},
        {"' or '1'='1", {}},
        {"N", {"Q1", "N1"}},  // a name or a code, anywhere inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(codesOf(store().getDataWithText(c.text, 10, 1)), c.codes);
    }
    // The count of 5 also shows that none of the search texts changed the table.
    EXPECT_EQ(store().getAllDataCount(), 5) << "nothing changed the table";
}

TEST_F(SellerStoreTest, TheLookupByCodeAnswersTheLaterDuplicate) {
    store().inserToDataBaseWith("先来", "D1");
    store().inserToDataBaseWith("别人", "D2");
    store().inserToDataBaseWith("后到", "D1");
    // Repeated codes stay as separate rows. The lookup gives the name of the later insert, and an
    // unknown code gives "".
    EXPECT_EQ(store().getAllDataCount(), 3);
    EXPECT_EQ(store().getSellerNameWithCode("D1"), "后到");
    EXPECT_EQ(store().getSellerNameWithCode("D3"), "");
}

TEST_F(SellerStoreTest, TheArchiveRoundTrips) {
    // The archive is kept apart from the table. It is absent before addDataArray, and it keeps a
    // missing name as missing through the round trip.
    EXPECT_FALSE(store().dataArray());
    store().addDataArray({{"甲", "A1"}, {std::nullopt, "A2"}});
    auto read = store().dataArray();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].salesmanName, "甲");
    EXPECT_FALSE((*read)[1].salesmanName);
    EXPECT_EQ((*read)[1].salesmanCode, "A2");
    store().removeData();
    EXPECT_FALSE(store().dataArray());
}

TEST_F(SellerStoreTest, ANewEnvironmentOverTheSameDocumentsSeesTheRows) {
    store().inserToDataBaseWithArray(numbered(3));
    // The rows written before restartEnvironment are read back by the store in the new
    // environment.
    restartEnvironment();
    EXPECT_EQ(store().getAllDataCount(), 3);
    EXPECT_EQ(store().getSellerNameWithCode("C2"), "人2");
}

TEST_F(SellerStoreTest, ABulkFillOnAGlobalQueueIsSeenWholeOrNotAtAll) {
    const int total = 400;
    auto sellers = numbered(total);
    auto shared = SellerTool::shareInstance();
    // setup runs before the queue starts, so the background fill and the main-thread reads use one
    // prepared store.
    shared->setup();
    std::atomic<bool> done{false};
    platform::globalQueue()->async([shared, sellers, &done] {
        shared->inserToDataBaseWithArray(sellers);
        done = true;
    });
    std::vector<std::int64_t> seen;
    // The main thread keeps counting and searching while the fill runs. Every count seen must be 0
    // or 400, never part of the fill.
    while (!done) {
        seen.push_back(shared->getAllDataCount());
        shared->getDataWithText("人", 10, 1);
    }
    // pump lets any queued main-thread work finish before the final count is taken.
    pump();
    seen.push_back(shared->getAllDataCount());
    for (auto count : seen) EXPECT_TRUE(count == 0 || count == total) << count;
    EXPECT_EQ(seen.back(), total);
}

TEST_F(SellerStoreTest, TheReplacingFillSwapsEveryRowAtOnce) {
    store().inserToDataBaseWithArray(numbered(5, "OLD"));
    // After replaceAllData, only the two new rows remain, in insert order.
    store().replaceAllData(numbered(2, "NEW"));
    EXPECT_EQ(codesOf(store().getDataWithText("", 10, 1)), (std::vector<std::string>{"NEW1", "NEW2"}));
}

TEST_F(SellerStoreTest, TheLikePatternEscapesItsWildcards) {
    // likePattern wraps the text in % on both sides and puts a backslash before each %, _ and \.
    // So "a%b_c\" becomes %a\%b\_c\\%, and empty text becomes %%.
    EXPECT_EQ(onboarding_kit::likePattern(""), "%%");
    EXPECT_EQ(onboarding_kit::likePattern("a%b_c\\"), "%a\\%b\\_c\\\\%");
}

}  // namespace
