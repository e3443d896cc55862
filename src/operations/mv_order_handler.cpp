/*
 * Builds the field tables that turn the service's JSON into order list records, and sends the list
 * and status-update requests. Each table is a function-local static, built on first use and reused
 * afterwards. MVOrderModel's table nests the product line table under "products", and
 * MVOrderListResult's nests MVOrderModel's under "orderSellerList", so one fromJson call fills a
 * whole page. Both requests start from withSeller, add their numbers as decimal text, post to the
 * configured host, and route the reply or the failure into the caller's completion.
 */
#include "operations/mv_order_handler.h"

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "operations/reply_values.h"
#include "platform/base/log.h"
#include "platform/data/fields.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "service_api/reply_envelope.h"

using nlohmann::ordered_json;

const platform::Fields<MVshowOrderProductListListModel>& MVshowOrderProductListListModel::fields() {
    using M = MVshowOrderProductListListModel;
    // Initialised once; C++ makes this first-use initialisation thread-safe, and MVOrderModel's
    // table keeps referring to this same object.
    static const auto table = platform::Fields<M>("MVshowOrderProductListListModel")
                                  .field("qty", &M::qty)
                                  .lenient("productName", &M::productName)
                                  .field("price", &M::price)
                                  .lenient("productId", &M::productId)
                                  .lenient("thumbImage", &M::thumbImage);
    return table;
}

MVshowOrderProductListListModel MVshowOrderProductListListModel::fromReply(const ordered_json& line) {
    return fields().fromJson(line);
}

const platform::Fields<MVOrderModel>& MVOrderModel::fields() {
    using M = MVOrderModel;
    static const auto table = platform::Fields<M>("MVOrderModel")
                                  .lenient("orderStatus", &M::orderStatus)
                                  .lenient("createTime", &M::createTime)
                                  .lenient("payMethod", &M::payMethod)
                                  .lenient("postage", &M::postage)
                                  .lenient("orderId", &M::orderId)
                                  .records("products", &M::products, MVshowOrderProductListListModel::fields())
                                  .lenient("payTime", &M::payTime);
    return table;
}

MVOrderModel MVOrderModel::fromReply(const ordered_json& order) { return fields().fromJson(order); }

// Each line's qty is widened to double before multiplying: lines (2.5, qty 3) and (10, qty 1) give
// 7.5 + 10 = 17.5. An order without lines gives 0.
double MVOrderModel::total() const {
    double sum = 0;
    for (const auto& line : products) sum += line.price * static_cast<double>(line.qty);
    return sum;
}

const platform::Fields<MVOrderListResult>& MVOrderListResult::fields() {
    using R = MVOrderListResult;
    static const auto table = platform::Fields<R>("MVOrderListResult")
                                  .jsonText("totalCount", &R::totalCount)
                                  .sharedRecords("orderSellerList", &R::orderSellerList, MVOrderModel::fields());
    return table;
}

// value_or(0) turns a missing or unreadable count into 0, which the list screen compares with its
// next page number.
std::int64_t pageCountOf(const MVOrderListResult& result) {
    return operations::integerValueOfJsonText(result.totalCount).value_or(0);
}

namespace {

// With no seller id this is an empty object, so the caller's keys are the only ones sent.
ordered_json withSeller(const std::optional<std::string>& sellerId) {
    ordered_json params = ordered_json::object();
    if (sellerId) params["sellerId"] = *sellerId;
    return params;
}

}  // namespace

void MVOrderHandler::queryOrderListBySellerId(const std::optional<std::string>& sellerId, std::int64_t status,
                                              std::int64_t page, std::int64_t count, ListCompletion onComplete) {
    ordered_json params = withSeller(sellerId);
    // Numbers go out as decimal text, e.g. status 1 becomes "1".
    params["status"] = std::to_string(status);
    params["page"] = std::to_string(page);
    params["count"] = std::to_string(count);
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kOrderListPath, true, MVManageTool::tranformParameter(params),
        [onComplete](const ordered_json& reply) {
            // On success the message is empty and no failure is passed; the whole reply is parsed
            // as a list result.
            onComplete(true, MVOrderListResult::fields().fromJson(reply), std::string(), std::nullopt);
        },
        [onComplete](const foundation::ServiceFailure& failure) {
            // A failure passes an empty result together with the failure's message and the failure
            // itself, so the caller can tell what kind it was.
            onComplete(false, MVOrderListResult{}, failure.message, failure);
        });
}

void MVOrderHandler::updateOrderStateBySellerId(const std::optional<std::string>& sellerId, const std::string& orderNum,
                                                std::int64_t state, StatusCompletion onComplete) {
    ordered_json params = withSeller(sellerId);
    // The order number is sent under the key "orderId".
    params["orderId"] = orderNum;
    params["status"] = std::to_string(state);
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kUpdateOrderStatusPath, false,
        MVManageTool::tranformParameter(params),
        // The reply check has judged the envelope: only a success comes here.
        [onComplete](const ordered_json& reply) { onComplete(true, foundation::replyDesc(reply)); },
        [onComplete](const foundation::ServiceFailure& failure) { onComplete(false, failure.message); });
}
