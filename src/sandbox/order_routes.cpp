/*
 * Serves the signed-in merchant's order figures, order list, order status change and order details
 * on the service role, plus two test accessors. Each endpoint first passes readSigned, which
 * checks the signing headers, parses "jsonData" and resolves the merchant. It then touches only
 * orders whose sellerId is that merchant's userId, so another merchant's order reads as not found.
 * The read endpoints work on copies returned by server.collection. The status change edits
 * "orders" in place inside updateCollection, so its check of the current status and the change
 * happen under one lock.
 */
#include "sandbox/order_routes.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include <nlohmann/json.hpp>

#include "sandbox/account_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "sandbox/signed_in.h"
#include "service_api/decimal.h"
#include "service_api/operations_endpoints.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

// Only a JSON string of one to nine ASCII digits passes: "10" does, while the number 10, "-1" and
// "1.5" do not. Nine digits always fit a long, so the std::stol calls that follow cannot throw.
bool isDigits(const ordered_json& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Signing, "jsonData" and the signed-in merchant; the failure reply when any fails.
std::optional<Reply> readSigned(Server& server, const Request& request, ordered_json& params, std::string& userId) {
    // The order of checks decides which failure a caller sees: an unsigned request gets the
    // signing failure even when its "jsonData" is malformed. userId is written only when every
    // check passes, which is what nullopt reports.
    if (auto failure = server.checkSigning(request)) return failure;
    if (auto failure = jsonData(request, params)) return failure;
    auto merchant = signedInMerchant(server, request, params);
    if (!merchant) return merchant.failure;
    userId = merchant.userId;
    return std::nullopt;
}

bool ownedBy(const ordered_json& order, const std::string& userId) { return textOf(order, "sellerId") == userId; }

// "yyyyMMddHHmmss" as "yyyy-MM-dd HH:mm:ss"; "" when not reached (or not in that form).
std::string shownTime(const std::string& stored) {
    // Only the length is checked, not the characters: "12345678901234" becomes "1234-56-78
    // 90:12:34".
    if (stored.size() != 14) return {};
    return stored.substr(0, 4) + "-" + stored.substr(4, 2) + "-" + stored.substr(6, 2) + " " + stored.substr(8, 2) + ":" +
           stored.substr(10, 2) + ":" + stored.substr(12, 2);
}

// Local time, in the fixed-width form shownTime reads; the 14 characters and their terminator fit
// the 16-byte buffer.
std::string nowStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &local);
    return buffer;
}

// Text that does not parse, including a missing field, counts as zero, so a bad price or quantity
// adds nothing to a total instead of failing the reply.
foundation::Decimal decimalOf(const std::string& text) {
    return foundation::Decimal::parse(text).value_or(*foundation::Decimal::parse("0"));
}

// Stored per-merchant figures from "figures" are the base, each missing figure reported as 0,
// while the four status counts are computed afresh from "orders" on every call.
Reply orderCount(Server& server, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = readSigned(server, request, params, userId)) return *failure;
    ordered_json figures = server.collection(kFiguresCollection);
    ordered_json reply = figures.is_object() && figures.contains(userId) ? figures[userId] : ordered_json::object();
    for (const char* key : {"dayQuantity", "dayTotal", "monthCount", "monthAmount", "allQuantity", "allTotal",
                            "currentMoney", "completeMoney"}) {
        if (!reply.contains(key)) reply[key] = 0;
    }
    std::string nickName;
    // The loop runs to the end, so when several merchant records share the userId the last one's
    // nickName is used.
    for (const auto& merchant : server.collection(kMerchantsCollection)) {
        if (textOf(merchant, "userId") == userId) nickName = textOf(merchant, "nickName");
    }
    reply["nickName"] = nickName;
    // Indexed by the one-digit status, so index 0 stays unused: statuses "1", "2", "3" and "5"
    // feed payQuantity, deliveryQuantity, orderCompleted and returnGoods, and status "4" is
    // counted but not reported.
    std::int64_t counts[6] = {};
    for (const auto& order : server.collection(kOrdersCollection)) {
        if (!ownedBy(order, userId)) continue;
        std::string status = textOf(order, "orderStatus");
        if (status.size() == 1 && status[0] >= '1' && status[0] <= '5') ++counts[status[0] - '0'];
    }
    reply["payQuantity"] = counts[1];
    reply["deliveryQuantity"] = counts[2];
    reply["returnGoods"] = counts[5];
    reply["orderCompleted"] = counts[3];
    return replyOk(reply);
}

Reply orderList(Server& server, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = readSigned(server, request, params, userId)) return *failure;
    for (const char* key : {"status", "page", "count"}) {
        if (!isDigits(params.value(key, ordered_json()))) return replyFail("1301", "参数错误");
    }
    const std::string status = params["status"].get<std::string>();
    const long page = std::stol(params["page"].get<std::string>());
    const long count = std::stol(params["count"].get<std::string>());
    if (page < 1 || count < 1) return replyFail("1301", "参数错误");
    std::vector<ordered_json> matching;
    for (const auto& order : server.collection(kOrdersCollection)) {
        if (ownedBy(order, userId) && textOf(order, "orderStatus") == status) matching.push_back(order);
    }
    // Newest first: the stored createTime is fixed-width yyyyMMddHHmmss, so comparing it as text
    // orders it by time, and stable_sort keeps the collection's order among equal times.
    std::stable_sort(matching.begin(), matching.end(), [](const ordered_json& a, const ordered_json& b) {
        return textOf(a, "createTime") > textOf(b, "createTime");
    });
    ordered_json list = ordered_json::array();
    // Page 2 with count 10 covers indexes 10 to 19; a page past the end gives an empty list.
    const std::size_t first = static_cast<std::size_t>((page - 1) * count);
    for (std::size_t i = first; i < matching.size() && i < first + static_cast<std::size_t>(count); ++i) {
        ordered_json order = matching[i];
        order.erase("sellerId");
        // Only the listed copy changes: stored qty and price texts become numbers here, and
        // std::stoi or std::stod throw on text that is not a number, which dispatch turns into a
        // 500 reply.
        for (auto& line : order["products"]) {
            line["qty"] = std::stoi(textOf(line, "qty"));
            line["price"] = std::stod(textOf(line, "price"));
        }
        list.push_back(order);
    }
    // totalCount is the number of pages, not of orders: 25 matches with count 10 give (25 + 9) /
    // 10 = 3.
    const long pages = static_cast<long>((matching.size() + count - 1) / count);
    return replyOk(ordered_json{{"totalCount", pages}, {"orderSellerList", list}});
}

// Only two moves are allowed: "1" to "2", which stamps deliveryTime, and "5" to "4". Any other
// pair on a found order fails with 2002; an order that is missing or belongs to another seller
// leaves outcome empty and fails with 2001.
Reply updateOrderStatus(Server& server, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = readSigned(server, request, params, userId)) return *failure;
    const std::string orderId = textOf(params, "orderId");
    const std::string status = textOf(params, "status");
    std::optional<Reply> outcome;
    server.updateCollection(kOrdersCollection, [&](ordered_json& orders) {
        if (!orders.is_array()) return;
        for (auto& order : orders) {
            if (textOf(order, "orderId") != orderId || !ownedBy(order, userId)) continue;
            const std::string current = textOf(order, "orderStatus");
            if (status == "2" && current == "1") {
                order["orderStatus"] = "2";
                order["deliveryTime"] = nowStamp();
                outcome = replyOk(ordered_json::object(), "操作成功");
            } else if (status == "4" && current == "5") {
                order["orderStatus"] = "4";
                outcome = replyOk(ordered_json::object(), "操作成功");
            } else {
                outcome = replyFail("2002", "订单状态不允许此操作");
            }
            // Stops at the first matching order, so among duplicated orderIds only the first owned
            // one is checked and changed.
            return;
        }
    });
    return outcome ? *outcome : replyFail("2001", "订单不存在");
}

Reply orderInfo(Server& server, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = readSigned(server, request, params, userId)) return *failure;
    const std::string orderId = textOf(params, "orderId");
    for (const auto& order : server.collection(kOrdersCollection)) {
        if (textOf(order, "orderId") != orderId || !ownedBy(order, userId)) continue;
        ordered_json reply = ordered_json::object();
        for (const char* key : {"orderId", "orderStatus", "payMethod", "serialNum", "postage", "receiver", "phone", "address"}) {
            reply[key] = textOf(order, key);
        }
        for (const char* key : {"createTime", "payTime", "deliveryTime", "finishTime"}) reply[key] = shownTime(textOf(order, key));
        foundation::Decimal amount = decimalOf(textOf(order, "postage"));
        ordered_json products = ordered_json::array();
        for (const auto& line : order.value("products", ordered_json::array())) {
            products.push_back(ordered_json{{"qty", textOf(line, "qty")},
                                            {"productName", textOf(line, "productName")},
                                            {"price", textOf(line, "price")},
                                            {"productId", textOf(line, "productId")},
                                            {"thumbImage", textOf(line, "thumbImage")}});
            amount = amount + decimalOf(textOf(line, "price")) * decimalOf(textOf(line, "qty"));
        }
        reply["amount"] = amount.text();
        reply["products"] = products;
        return replyOk(reply);
    }
    return replyFail("2001", "订单不存在");
}

// The first order with the id, whatever its seller, as a copy.
std::optional<ordered_json> findOrder(const Server& server, const std::string& orderId) {
    for (const auto& order : server.collection(kOrdersCollection)) {
        if (textOf(order, "orderId") == orderId) return order;
    }
    return std::nullopt;
}

}  // namespace

// All four are POST routes on the service role; each lambda keeps a reference to server, whose
// route table holds it.
void installOrderRoutes(Server& server) {
    server.route(Role::Service, "POST", operations::kOrderCountPath,
                 [&server](const Request& request) { return orderCount(server, request); });
    server.route(Role::Service, "POST", operations::kOrderListPath,
                 [&server](const Request& request) { return orderList(server, request); });
    server.route(Role::Service, "POST", operations::kUpdateOrderStatusPath,
                 [&server](const Request& request) { return updateOrderStatus(server, request); });
    server.route(Role::Service, "POST", operations::kOrderInfoPath,
                 [&server](const Request& request) { return orderInfo(server, request); });
}

std::optional<std::string> orderStatusOf(const Server& server, const std::string& orderId) {
    auto order = findOrder(server, orderId);
    if (!order) return std::nullopt;
    return textOf(*order, "orderStatus");
}

std::optional<std::string> orderTimeOf(const Server& server, const std::string& orderId, const std::string& field) {
    auto order = findOrder(server, orderId);
    if (!order || !order->contains(field) || !(*order)[field].is_string()) return std::nullopt;
    return (*order)[field].get<std::string>();
}

}  // namespace sandbox
