#pragma once
// The paths on the servers that the operations screens call, each written once here.

namespace operations {

// Service API.
inline constexpr const char* kOrderCountPath = "/app/seller/mvlf_002_seller_orderCount";
inline constexpr const char* kOrderListPath = "/app/seller/mvlf_002_seller_orderList";
inline constexpr const char* kUpdateOrderStatusPath = "/app/seller/mvlf_002_seller_updateOrderStatus";
inline constexpr const char* kOrderInfoPath = "/app/seller/mvlf_002_seller_orderInfo";

}  // namespace operations
