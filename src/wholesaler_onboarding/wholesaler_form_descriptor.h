#pragma once
// What the wholesaler form is, as the application-form core's data: its list, its row kinds and
// keys, its agreement, the checks of its submit and its answers to a failed load.
#include "onboarding_kit/application_form/form_descriptor.h"

namespace wholesaler_onboarding {

// The hint a rejected or a new application shows.
inline constexpr const char* kRetailHint = "主营零售，附带批发的商家请入驻线下店!";
// The submit checks' conditions: a photo row's own index (the row is shown), or the brand section shown.
inline constexpr int kBrandShownCondition = 100;

const onboarding_kit::ApplicationFormDescriptor& wholesalerFormDescriptor();

}  // namespace wholesaler_onboarding
