/*
 * Holds, as compile-time C strings, the request paths the operations screens send to the service
 * API and the H5 page paths they open under the H5 host. Each one is an inline constexpr pointer,
 * so every file that includes this header shares one definition, and a path changed here reaches
 * each caller that uses the constant.
 */
#pragma once
// The paths on the servers that the operations screens call, each written once here.

namespace operations {

// Service API.
inline constexpr const char* kOrderCountPath = "/app/seller/mvlf_002_seller_orderCount";
inline constexpr const char* kOrderListPath = "/app/seller/mvlf_002_seller_orderList";
inline constexpr const char* kUpdateOrderStatusPath = "/app/seller/mvlf_002_seller_updateOrderStatus";
inline constexpr const char* kOrderInfoPath = "/app/seller/mvlf_002_seller_orderInfo";
inline constexpr const char* kSurveyProductListPath = "/app/seller/mvlf_002_commodity_getProductListInModule";
inline constexpr const char* kProductDetailsPath = "/app/seller/mvlf_002_commodity_getProductDetails";
inline constexpr const char* kSubmitCommentPath = "/app/seller/mvlf_002_commodity_submitComment";
inline constexpr const char* kSubmitSingleCommentPath = "/app/seller/mvlf_002_commodity_submitSingleComment";
// Unlike the other service paths here, the signed shop list sits under the versioned
// "/app/seller/v1/" prefix.
inline constexpr const char* kSignedShopListPath = "/app/seller/v1/mvlf_002_getShopList2";

// H5 pages, under the H5 host.
inline constexpr const char* kOrderAnalysisPage = "/morvenlife/html/count1.html";
// These page paths carry no host; they are meant to be joined to the H5 host.
inline constexpr const char* kTurnoverAnalysisPage = "/morvenlife/html/count2.html";
inline constexpr const char* kProductAnalysisPage = "/morvenlife/html/count3.html";
inline constexpr const char* kStockPage = "/morvenlife/html/admin2-item1.html";
inline constexpr const char* kShortagePage = "/morvenlife/html/admin3-item1.html";
inline constexpr const char* kCustomerPage = "/morvenlife/html/admin4.html";
inline constexpr const char* kHelpPage = "/morvenlife/html/admin6.html";

}  // namespace operations
