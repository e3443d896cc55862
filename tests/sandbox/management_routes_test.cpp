/*
 * Tests the sandbox's operations routes: the survey product list and its paging, product details,
 * batch and single survey comments, and the list of signed shops. Helpers post through the fixture
 * and read the parsed answer from lastReply. Accepted comments are recorded in the server and read
 * back with sandbox::surveySubmissions and sandbox::singleComments, and server->reset clears them.
 */
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/user_store/user_tool.h"
#include "sandbox/management_routes.h"
#include "sandbox/sandbox_fixture.h"
#include "service_api/operations_endpoints.h"

namespace {

using nlohmann::ordered_json;

// Module ids of two seeded modules. The first fills pages 0 and 1 and puts 3 products on page 2;
// the second has 4.
constexpr const char* kCarParts = "6d2b4e71ba074b1abb0e2e91641a3874";
constexpr const char* kFood = "37BCEE5324B1E375E050A8C002640284";

class ManagementRoutesTest : public testsupport::SandboxTest {
protected:
    // Expects a 000 answer and returns how many products the page listed.
    std::size_t products(const std::string& moduleId, const std::string& page) {
        EXPECT_EQ(post(operations::kSurveyProductListPath, {{"page", page}, {"moduleId", moduleId}}), "000 成功");
        return lastReply["categories"].size();
    }
    // A complete valid batch item with every value a string. The batch test changes one field of
    // it per bad case.
    static ordered_json entry(const std::string& survey) {
        return {{"survey", survey}, {"commentLevel", "3"}, {"orderSatisfaction", "1"}, {"retailSatisfaction", "0"},
                {"rebateSatisfaction", "1"}};
    }
};

// The page must be a string of digits: the number 0, "-1", "" and "1a" all get 1301. An unknown
// module gives an empty page rather than an error.
TEST_F(ManagementRoutesTest, SurveyProductsComeTenAPageFromPageZero) {
    EXPECT_EQ(products(kCarParts, "0"), 10u);
    EXPECT_FALSE(lastReply["categories"][0].contains("productDetails")) << "details come with the detail";
    EXPECT_EQ(products(kCarParts, "2"), 3u);
    EXPECT_EQ(products(kCarParts, "3"), 0u);
    EXPECT_EQ(products(kFood, "0"), 4u);
    EXPECT_EQ(products("unknown", "0"), 0u);
    for (const ordered_json& page : {ordered_json(0), ordered_json("-1"), ordered_json(""), ordered_json("1a")}) {
        EXPECT_EQ(post(operations::kSurveyProductListPath, {{"page", page}, {"moduleId", kCarParts}}), "1301 参数错误")
            << page.dump();
    }
}

// SV1005 has no images and still answers 000, with an empty imgArray; an unknown survey id gets
// 3001.
TEST_F(ManagementRoutesTest, DetailsOfKnownProductsOnly) {
    ASSERT_EQ(post(operations::kProductDetailsPath, {{"survey", "SV1001"}}), "000 成功");
    const auto& product = lastReply["categories"];
    EXPECT_EQ(product["imgArray"].size(), 2u);
    EXPECT_NE(product["productDetails"].get<std::string>().find("<img src=\"/images/survey/D1.png\">"), std::string::npos);
    ASSERT_EQ(post(operations::kProductDetailsPath, {{"survey", "SV1005"}}), "000 成功");
    EXPECT_TRUE(lastReply["categories"]["imgArray"].empty());
    EXPECT_EQ(post(operations::kProductDetailsPath, {{"survey", "SV9999"}}), "3001 商品不存在");
}

// The body's userId must match the signed-in merchant. Any bad batch gets 3002 and nothing is
// recorded. The good batch is recorded as the whole request body.
TEST_F(ManagementRoutesTest, BatchSubmissionsAreCheckedAndRecorded) {
    const ordered_json good = ordered_json::array({entry("SV1001"), entry("SV2001")});
    EXPECT_EQ(post(operations::kSubmitCommentPath, {{"userId", "10001"}, {"array", good}}), "9002 登录已失效，请重新登录");
    signIn("10001");
    EXPECT_EQ(post(operations::kSubmitCommentPath, {{"userId", "10002"}, {"array", good}}), "9002 登录已失效，请重新登录");
    ordered_json level = entry("SV1001");
    level["commentLevel"] = 3;
    ordered_json flag = entry("SV1001");
    flag["orderSatisfaction"] = "2";
    ordered_json unknown = entry("SV9999");
    ordered_json missing = entry("SV1001");
    missing.erase("survey");
    // ordered_json("[]") is a string, not an empty array. The other bad items have a numeric
    // level, a satisfaction flag of "2", an unknown survey, or no survey.
    for (const ordered_json& bad : {ordered_json("[]"), ordered_json::array({level}), ordered_json::array({flag}),
                                    ordered_json::array({unknown}), ordered_json::array({missing})}) {
        EXPECT_EQ(post(operations::kSubmitCommentPath, {{"userId", "10001"}, {"array", bad}}), "3002 调研数据不完整")
            << bad.dump();
    }
    // None of the refused batches left a record.
    EXPECT_TRUE(sandbox::surveySubmissions(*server).empty());
    EXPECT_EQ(post(operations::kSubmitCommentPath, {{"userId", "10001"}, {"array", good}}), "000 提交成功");
    auto recorded = sandbox::surveySubmissions(*server);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], (ordered_json{{"userId", "10001"}, {"array", good}}));
}

// The level must be a JSON number: the string "4", 6, -1 and 2.5 are refused with 3003. The level
// is checked before the product, since SV9999 with level 4 gets 3001. The record keeps the level
// as the number 4.
TEST_F(ManagementRoutesTest, SingleCommentsTakeANumberFromZeroToFive) {
    signIn("10001");
    auto comment = [&](ordered_json level, const std::string& survey = "SV1001") {
        return post(operations::kSubmitSingleCommentPath,
                    {{"userId", "10001"}, {"survey", survey}, {"commentContent", "好"}, {"commentLevel", level}});
    };
    for (const ordered_json& bad : {ordered_json("4"), ordered_json(6), ordered_json(-1), ordered_json(2.5)}) {
        EXPECT_EQ(comment(bad), "3003 评分格式错误") << bad.dump();
    }
    EXPECT_EQ(comment(4, "SV9999"), "3001 商品不存在");
    EXPECT_EQ(comment(4), "000 提交成功");
    auto recorded = sandbox::singleComments(*server);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], (ordered_json{{"userId", "10001"}, {"survey", "SV1001"}, {"commentContent", "好"}, {"commentLevel", 4}}));
    // A reset drops recorded comments.
    server->reset();
    EXPECT_TRUE(sandbox::singleComments(*server).empty());
}

// 23 seeded shops are paged from startPage 1, so page 3 of ten holds 3 and page 4 is empty. The
// first entry's createdTime sorts after the tenth's as a string. A string startPage, a missing
// pageSize or a startPage of 0 gets 1301.
TEST_F(ManagementRoutesTest, SignedShopsNewestFirstWithTheirTotal) {
    ASSERT_EQ(post(operations::kSignedShopListPath, {{"startPage", 1}, {"pageSize", 10}, {"createdTime", ""}}), "000 成功");
    const auto& first = lastReply["data"];
    EXPECT_EQ(first["total"], 23);
    ASSERT_EQ(first["list"].size(), 10u);
    EXPECT_GT(first["list"][0]["createdTime"].get<std::string>(), first["list"][9]["createdTime"].get<std::string>());
    ASSERT_EQ(post(operations::kSignedShopListPath, {{"startPage", 3}, {"pageSize", 10}, {"createdTime", ""}}), "000 成功");
    EXPECT_EQ(lastReply["data"]["list"].size(), 3u);
    ASSERT_EQ(post(operations::kSignedShopListPath, {{"startPage", 4}, {"pageSize", 10}, {"createdTime", ""}}), "000 成功");
    EXPECT_TRUE(lastReply["data"]["list"].empty());
    for (const ordered_json& bad : {ordered_json{{"startPage", "1"}, {"pageSize", 10}}, ordered_json{{"startPage", 1}},
                                    ordered_json{{"startPage", 0}, {"pageSize", 10}}}) {
        EXPECT_EQ(post(operations::kSignedShopListPath, bad), "1301 参数错误") << bad.dump();
    }
}

}  // namespace
