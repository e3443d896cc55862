#pragma once
// The paths on the servers that the wholesaler screens call themselves (the others go through the
// onboarding kit's service model).

namespace wholesaler_onboarding {

// Wholesale platform.
// (the business modules open in one market)
inline constexpr const char* kModuleListByPlazaPath = "/apis/v1/certification/queryModuleListByPlazaId";

// H5 pages.
// (the wholesaler agreement)
inline constexpr const char* kWholesaleAgreementPage = "/morvenlife/html/agreement3.html";

}  // namespace wholesaler_onboarding
