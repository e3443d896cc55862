#pragma once
// The wholesaler form's list ("Wholesalers.plist") and where a stored certification's values go in
// it: by position in the form's five sections, as the certification query fills them.
#include <nlohmann/json_fwd.hpp>

#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"

namespace wholesaler_onboarding {

inline constexpr const char* kWholesalerFormList = "Wholesalers.plist";

// The wholesaler form's sections, read from the bundle; a missing list gives none.
BussinessSections getWholesalerArray();

// Writes every non-empty value of the record into the rows (positions the sections lack are
// skipped) and under its key in the dictionary.
void fillFromCertification(const WholesalersShopModel& record, const BussinessSections& sections,
                           nlohmann::ordered_json& dict);

}  // namespace wholesaler_onboarding
