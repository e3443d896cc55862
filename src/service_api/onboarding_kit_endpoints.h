#pragma once
#include "service_api/foundation_endpoints.h"
// The paths on the servers that the onboarding kit calls. The SMS code request is the account
// layer's (account::kSendSmsPath).

namespace onboarding_kit {

// Service API.
inline constexpr const char* kRegionListPath = "/app/mvlf_area_regionList";
inline constexpr const char* kSearchSalesmenPath = "/app/v1/mvlf_002_seller_searchSalesmen";
inline constexpr const char* kModuleListPath = "/app/seller/mvlf_002_commodity_getModuleList";
inline constexpr const char* kSalesmenPath = "/app/v1/mvlf_002_seller_getSalesmen";

// Wholesale platform.
inline constexpr const char* kSelectDataPath = "/apis/v1/certification/querySelectData";
inline constexpr const char* kPlazaListPath = "/apis/v1/plaza/queryListByProvinceAndCity";
inline constexpr const char* kCertificationQueryPath = "/apis/v2/certification/query";
inline constexpr const char* kCertificationSubmitPath = "/apis/v2/certification/submit";

// Image host.
inline constexpr const char* kUploadImagePath = foundation::kUploadImagePath;

}  // namespace onboarding_kit
