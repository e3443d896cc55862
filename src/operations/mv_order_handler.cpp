#include "operations/mv_order_handler.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "foundation/config/app_config.h"
#include "foundation/service_client/manage_tool.h"
#include "operations/endpoints.h"
#include "operations/reply_values.h"
#include "platform/base/log.h"

using nlohmann::ordered_json;

MVshowOrderProductListListModel MVshowOrderProductListListModel::fromReply(const ordered_json& line) {
    MVshowOrderProductListListModel model;
    if (auto qty = operations::integerValue(line.is_object() && line.contains("qty") ? line["qty"] : ordered_json())) {
        if (*qty >= std::numeric_limits<std::int32_t>::min() && *qty <= std::numeric_limits<std::int32_t>::max()) {
            model.qty = static_cast<std::int32_t>(*qty);
        }
    }
    model.productName = operations::textValue(line, "productName");
    model.price = operations::numberValue(line, "price").value_or(0);
    model.productId = operations::textValue(line, "productId");
    model.thumbImage = operations::optionalText(line, "thumbImage");
    return model;
}

MVOrderModel MVOrderModel::fromReply(const ordered_json& order) {
    MVOrderModel model;
    model.orderStatus = operations::textValue(order, "orderStatus");
    model.createTime = operations::textValue(order, "createTime");
    model.payMethod = operations::textValue(order, "payMethod");
    model.postage = operations::textValue(order, "postage");
    model.orderId = operations::textValue(order, "orderId");
    model.payTime = operations::optionalText(order, "payTime");
    if (order.is_object() && order.contains("products") && order["products"].is_array()) {
        for (const auto& line : order["products"]) model.products.push_back(MVshowOrderProductListListModel::fromReply(line));
    }
    return model;
}

double MVOrderModel::total() const {
    double sum = 0;
    for (const auto& line : products) sum += line.price * static_cast<double>(line.qty);
    return sum;
}

std::int64_t pageCountOf(const MVOrderListResult& result) {
    if (!result.totalCount) return 0;
    return operations::integerValue(*result.totalCount).value_or(0);
}

namespace {

ordered_json withSeller(const std::optional<std::string>& sellerId) {
    ordered_json params = ordered_json::object();
    if (sellerId) params["sellerId"] = *sellerId;
    return params;
}

}  // namespace

void MVOrderHandler::queryOrderListBySellerId(const std::optional<std::string>& sellerId, std::int64_t status,
                                              std::int64_t page, std::int64_t count, ListCompletion onComplete) {
    ordered_json params = withSeller(sellerId);
    params["status"] = std::to_string(status);
    params["page"] = std::to_string(page);
    params["count"] = std::to_string(count);
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kOrderListPath, true, MVManageTool::tranformParameter(params),
        [onComplete](const ordered_json& reply) {
            MVOrderListResult result;
            if (reply.contains("totalCount")) result.totalCount = std::make_shared<const ordered_json>(reply["totalCount"]);
            if (reply.contains("orderSellerList") && reply["orderSellerList"].is_array()) {
                for (const auto& order : reply["orderSellerList"]) {
                    result.orderSellerList.push_back(std::make_shared<MVOrderModel>(MVOrderModel::fromReply(order)));
                }
            }
            onComplete(true, result, std::string(), std::nullopt);
        },
        [onComplete](const foundation::ServiceFailure& failure) {
            onComplete(false, MVOrderListResult{}, failure.message, failure);
        });
}

void MVOrderHandler::updateOrderStateBySellerId(const std::optional<std::string>& sellerId, const std::string& orderNum,
                                                std::int64_t state, StatusCompletion onComplete) {
    ordered_json params = withSeller(sellerId);
    params["orderId"] = orderNum;
    params["status"] = std::to_string(state);
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kUpdateOrderStatusPath, false,
        MVManageTool::tranformParameter(params),
        [onComplete](const ordered_json& reply) {
            onComplete(operations::textValue(reply, "result") == "000", operations::textValue(reply, "desc"));
        },
        [onComplete](const foundation::ServiceFailure& failure) { onComplete(false, failure.message); });
}
