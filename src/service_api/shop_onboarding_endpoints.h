#pragma once
// The paths on the servers that shop onboarding calls.

namespace shop_onboarding {

// Service API.
inline constexpr const char* kAutopartsTypePath = "/app/v1/mvlf_002_seller_getAutopartsType";
inline constexpr const char* kSignInfoPath = "/app/seller/v1/mvlf_002_seller_updateSignInfoOfSeller";

}  // namespace shop_onboarding

namespace shop_onboarding {

// Service API, the module chooser and the applications.
inline constexpr const char* kGetModulePath = "/app/v1/mvlf_002_getModule";
inline constexpr const char* kAutopartsApplyPath = "/app/passed/v1/mvlf_002_seller_autopartsSellerApply";
inline constexpr const char* kSellerApplyPath = "/app/passed/v1/mvlf_002_seller_sellerApply";
inline constexpr const char* kAutopartsApplyDataPath = "/app/passed/v1/mvlf_002_seller_getAutopartsSellerApplyData";
inline constexpr const char* kSellerApplyDataPath = "/app/passed/v1/mvlf_002_seller_getSellerApplyData";
// H5 pages, the two agreements.
inline constexpr const char* kExclusiveAgreementPage = "/morvenlife/html/agreement1.html";
inline constexpr const char* kAutoPartsAgreementPage = "/morvenlife/html/agreement2.html";

}  // namespace shop_onboarding
