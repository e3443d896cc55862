#pragma once
// The sandbox's endpoints of the shop application: the auto-parts categories, the module chooser's
// list, the earlier application of a merchant and module, and the submit. The application
// endpoints need a signed-in merchant (signed_in.h) and answer "010" when the check fails.
//
// Seeds (collections named by file stem): "autoparts_types", "shop_modules" (the chooser's list
// for client type "1") and "shop_applications" (one record per (userId, moduleId), every key of
// its form plus the review fields "verifiedStatus" and "verifiedInfo").
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sandbox {

class Server;

// The collection the auto-parts categories are read from (the seed "autoparts_types.json").
inline constexpr const char* kAutopartsTypesCollection = "autoparts_types";
inline constexpr const char* kShopModulesCollection = "shop_modules";
inline constexpr const char* kShopApplicationsCollection = "shop_applications";

void installShopOnboardingRoutes(Server& server);

// Tests only (in memory, never logged): the stored application of a merchant and module (null
// when none).
nlohmann::ordered_json storedShopApplication(const Server& server, const std::string& userId,
                                             const std::string& moduleId);

}  // namespace sandbox
