#pragma once
// The order records of the list and the handler that asks the service for them and changes an
// order's status.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service_api/service_failure.h"

namespace platform {
template <class T>
class Fields;
}

// One product line of a listed order. qty and price arrive as numbers or numeric text.
struct MVshowOrderProductListListModel {
    std::int32_t qty = 0;
    std::string productName;
    double price = 0;
    std::string productId;
    std::optional<std::string> thumbImage;

    static const platform::Fields<MVshowOrderProductListListModel>& fields();
    static MVshowOrderProductListListModel fromReply(const nlohmann::ordered_json& line);
};

// One element of "orderSellerList".
struct MVOrderModel {
    std::string orderStatus;
    std::string createTime;
    std::string payMethod;
    std::string postage;
    std::string orderId;
    std::vector<MVshowOrderProductListListModel> products;
    std::optional<std::string> payTime;  // "yyyyMMddHHmmss"

    static const platform::Fields<MVOrderModel>& fields();
    static MVOrderModel fromReply(const nlohmann::ordered_json& order);
    // Σ price × qty, in 64-bit.
    double total() const;
};

// What a list load hands the screen: the reply's own record.
struct MVOrderListResult {
    // The reply's "totalCount" unchanged, as JSON text; absent when the reply has none.
    std::optional<std::string> totalCount;
    std::vector<std::shared_ptr<MVOrderModel>> orderSellerList;

    static const platform::Fields<MVOrderListResult>& fields();
};

// "totalCount" as a number of pages: a number or numeric text; anything else (or nothing) is 0.
std::int64_t pageCountOf(const MVOrderListResult& result);

class MVOrderHandler {
public:
    // (success, result, message, the failure when there was one).
    using ListCompletion = std::function<void(bool success, const MVOrderListResult& result, const std::string& message,
                                              const std::optional<foundation::ServiceFailure>& failure)>;
    using StatusCompletion = std::function<void(bool success, const std::string& message)>;

    // A missing seller id leaves "sellerId" out of the parameters.
    void queryOrderListBySellerId(const std::optional<std::string>& sellerId, std::int64_t status, std::int64_t page,
                                  std::int64_t count, ListCompletion onComplete);
    void updateOrderStateBySellerId(const std::optional<std::string>& sellerId, const std::string& orderNum,
                                    std::int64_t state, StatusCompletion onComplete);
};
