/*
 * Drives the sandbox's order routes through the app's service client against the shipped seeds of
 * merchants 10001 and 10002. Every order route answers 9002 unless a session exists for the
 * sellerId it names, so each test signs in first. listPage supplies the order ids that the status
 * and detail tests act on, and status changes are checked in the sandbox's stored orders.
 */
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/user_store/user_tool.h"
#include "sandbox/order_routes.h"
#include "sandbox/sandbox_fixture.h"
#include "service_api/operations_endpoints.h"

namespace {

using nlohmann::ordered_json;

class OrderRoutesTest : public testsupport::SandboxTest {
protected:
    // Only meaningful after signIn("10001"), because it always names that merchant. post sets
    // lastReply only on success, so after a failure this returns the previous reply.
    ordered_json listPage(const std::string& status, const std::string& page) {
        EXPECT_EQ(post(operations::kOrderListPath, {{"sellerId", "10001"}, {"status", status}, {"page", page}, {"count", "12"}}),
                  "000 成功");
        return lastReply;
    }
};

TEST_F(OrderRoutesTest, OnlyTheSignedInMerchantIsAnswered) {
    const char* paths[] = {operations::kOrderCountPath, operations::kOrderListPath, operations::kUpdateOrderStatusPath,
                           operations::kOrderInfoPath};
    for (const char* path : paths) {
        EXPECT_EQ(post(path, {{"sellerId", "10001"}}), "9002 登录已失效，请重新登录") << path;  // nobody signed in
    }
    signIn("10001");
    // A session is bound to the merchant it was issued for: signed in as 10001, a request naming
    // 10002 gets the same 9002 as having no session at all.
    for (const char* path : paths) EXPECT_EQ(post(path, {{"sellerId", "10002"}}), "9002 登录已失效，请重新登录") << path;
}

TEST_F(OrderRoutesTest, CountsComeFromTheOrdersOfTheMoment) {
    signIn("10001");
    ASSERT_EQ(post(operations::kOrderCountPath, {{"sellerId", "10001"}}), "000 成功");
    EXPECT_EQ(lastReply["nickName"], "示例汽配店");
    EXPECT_EQ(lastReply["payQuantity"], 15);
    EXPECT_EQ(lastReply["deliveryQuantity"], 4);
    EXPECT_EQ(lastReply["returnGoods"], 3);
    EXPECT_EQ(lastReply["orderCompleted"], 5);
    EXPECT_EQ(lastReply["currentMoney"], 1234567.89);

    signIn("10002");
    ASSERT_EQ(post(operations::kOrderCountPath, {{"sellerId", "10002"}}), "000 成功");
    EXPECT_EQ(lastReply["dayTotal"], 0);
    EXPECT_FALSE(lastReply.contains("image"));
    EXPECT_EQ(lastReply["payQuantity"], 0);
}

TEST_F(OrderRoutesTest, ListsPageByPageNewestFirstWithPagesAsTheTotal) {
    signIn("10001");
    ordered_json first = listPage("1", "1");
    // totalCount is the number of pages, not of orders: 12 orders on the first page plus 3 on the
    // second make 15, and at 12 per page that is 2 pages.
    EXPECT_EQ(first["totalCount"], 2);
    ASSERT_EQ(first["orderSellerList"].size(), 12u);
    EXPECT_GT(first["orderSellerList"][0]["createTime"].get<std::string>(), first["orderSellerList"][11]["createTime"].get<std::string>());
    EXPECT_TRUE(first["orderSellerList"][0]["products"][0]["qty"].is_number());
    EXPECT_TRUE(first["orderSellerList"][0]["products"][0]["price"].is_number());
    EXPECT_EQ(listPage("1", "2")["orderSellerList"].size(), 3u);
    EXPECT_EQ(listPage("4", "1")["orderSellerList"].size(), 1u);

    // Each bad request breaks one rule: status sent as a number, a page that is not a number, and
    // no count.
    for (const ordered_json& bad : {ordered_json{{"sellerId", "10001"}, {"status", 1}, {"page", "1"}, {"count", "12"}},
                                    ordered_json{{"sellerId", "10001"}, {"status", "1"}, {"page", "x"}, {"count", "12"}},
                                    ordered_json{{"sellerId", "10001"}, {"status", "1"}, {"page", "1"}}}) {
        EXPECT_EQ(post(operations::kOrderListPath, bad), "1301 参数错误") << bad.dump();
    }
}

TEST_F(OrderRoutesTest, StatusChangesOnlyShipOrAgreeToARefund) {
    signIn("10001");
    ordered_json waiting = listPage("1", "1")["orderSellerList"][0];
    ordered_json refund = listPage("5", "1")["orderSellerList"][0];
    const std::string shipId = waiting["orderId"], refundId = refund["orderId"];
    auto update = [&](const std::string& id, const std::string& status) {
        return post(operations::kUpdateOrderStatusPath, {{"sellerId", "10001"}, {"orderId", id}, {"status", status}});
    };
    // Only two moves are allowed, from status 1 to 2 and from 5 to 4. Crossing them, naming an
    // unknown order or repeating a move after it succeeded each gets a failure code.
    EXPECT_EQ(update(shipId, "4"), "2002 订单状态不允许此操作");
    EXPECT_EQ(update(refundId, "2"), "2002 订单状态不允许此操作");
    EXPECT_EQ(update("DD000000000000", "2"), "2001 订单不存在");
    EXPECT_EQ(update(shipId, "2"), "000 操作成功");
    EXPECT_EQ(sandbox::orderStatusOf(*server, shipId), "2");
    auto delivered = sandbox::orderTimeOf(*server, shipId, "deliveryTime");
    ASSERT_TRUE(delivered);
    // The stored delivery time is 14 characters long, unlike the 19-character times the detail
    // route replies with.
    EXPECT_EQ(delivered->size(), 14u);
    EXPECT_EQ(update(shipId, "2"), "2002 订单状态不允许此操作");
    EXPECT_EQ(update(refundId, "4"), "000 操作成功");
    EXPECT_EQ(sandbox::orderStatusOf(*server, refundId), "4");

    // reset reloads the seeds, so the shipped order is back at status 1 and no change leaks into
    // later tests.
    server->reset();
    EXPECT_EQ(sandbox::orderStatusOf(*server, shipId), "1");
}

TEST_F(OrderRoutesTest, DetailGivesTextsTimesAndAnExactAmount) {
    signIn("10001");
    std::string large;
    const ordered_json completed = listPage("3", "1");
    for (const auto& order : completed["orderSellerList"]) {
        if (order["products"].size() == 1 && order["products"][0]["price"].get<double>() > 1000000) large = order["orderId"];
    }
    ASSERT_FALSE(large.empty());
    ASSERT_EQ(post(operations::kOrderInfoPath, {{"sellerId", "10001"}, {"orderId", large}}), "000 成功");
    // In the detail reply the amount and the quantities are strings, while the list gives price
    // and qty as numbers.
    EXPECT_EQ(lastReply["amount"], "1234567.89");
    EXPECT_TRUE(lastReply["products"][0]["qty"].is_string());
    EXPECT_EQ(lastReply["payTime"].get<std::string>().size(), 19u);  // "yyyy-MM-dd HH:mm:ss"

    ordered_json waiting = listPage("1", "1")["orderSellerList"][0];
    ASSERT_EQ(post(operations::kOrderInfoPath, {{"sellerId", "10001"}, {"orderId", waiting["orderId"]}}), "000 成功");
    // An order not yet shipped has empty strings for the times it has not reached, not null or
    // missing keys.
    EXPECT_EQ(lastReply["deliveryTime"], "");
    EXPECT_EQ(lastReply["finishTime"], "");
    EXPECT_EQ(post(operations::kOrderInfoPath, {{"sellerId", "10001"}, {"orderId", "DD000000000000"}}), "2001 订单不存在");
}

}  // namespace
