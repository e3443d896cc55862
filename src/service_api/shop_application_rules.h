#pragma once
// What a shop application must carry, as the forms check it before they submit and the sandbox checks
// it when it arrives: the modules that choose the form's variant, the photo keys the checks treat
// apart, and the checks in order with their messages.
#include <string>
#include <vector>

namespace shop_onboarding {

inline constexpr const char* kAutoPartsModuleId = "6d2b4e71ba074b1abb0e2e91641a3874";
inline constexpr const char* kStoreTypeModuleId = "6d2b4e71ba074b1abb0e2e91641a3875";
inline constexpr const char* kAvatarKey = "trademarkPath";
inline constexpr const char* kTransportPermitKey = "transportPermitPath";

// One step of the submit's checks, in order.
struct SubmitCheck {
    enum class Special {
        None,
        // Cleaned of white space and written back before it is judged.
        TrimmedLicence,
        // Also blanked while the photo section has 3 rows or fewer.
        TransportPermit,
        // Runs only for the store-type module.
        StoreTypeOnly,
    };
    std::string key;
    bool required = true;
    // Shown when a required key is empty.
    std::string message;
    Special special = Special::None;
};

// The checks of the auto-parts / tyre-shop application and of the general shop application.
const std::vector<SubmitCheck>& autoPartsSubmitChecks();
const std::vector<SubmitCheck>& generalSubmitChecks();

}  // namespace shop_onboarding
