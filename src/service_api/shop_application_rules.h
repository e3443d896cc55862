#pragma once
// What a shop application must carry, as the forms check it before they submit and the sandbox checks
// it when it arrives: the modules that choose the form's variant, the photo keys the checks treat
// apart, and the checks in order with their messages.
#include <vector>

#include "service_api/submit_check.h"

namespace shop_onboarding {

inline constexpr const char* kAutoPartsModuleId = "6d2b4e71ba074b1abb0e2e91641a3874";
inline constexpr const char* kStoreTypeModuleId = "6d2b4e71ba074b1abb0e2e91641a3875";
inline constexpr const char* kAvatarKey = "trademarkPath";
inline constexpr const char* kTransportPermitKey = "transportPermitPath";

// The conditions of the submit's checks (onboarding_kit::SubmitCheck::condition).
inline constexpr int kPermitRowShown = 1;     // the photo section still has the transport-permit row
inline constexpr int kStoreTypeModuleChosen = 2;

// The checks of the auto-parts / tyre-shop application and of the general shop application.
const std::vector<onboarding_kit::SubmitCheck>& autoPartsSubmitChecks();
const std::vector<onboarding_kit::SubmitCheck>& generalSubmitChecks();

}  // namespace shop_onboarding
