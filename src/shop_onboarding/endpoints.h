#pragma once
// The paths on the servers that shop onboarding calls.

namespace shop_onboarding {

// Service API.
inline constexpr const char* kAutopartsTypePath = "/app/v1/mvlf_002_seller_getAutopartsType";
inline constexpr const char* kSignInfoPath = "/app/seller/v1/mvlf_002_seller_updateSignInfoOfSeller";

}  // namespace shop_onboarding
