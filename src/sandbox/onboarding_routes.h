#pragma once
// The onboarding endpoints: the region tree, salesmen and the module list on the service API; the
// option lists, the markets of a city and the wholesaler certification (query and submit) on the
// wholesale platform. Every one checks the signing headers and reads "jsonData"; the certification
// endpoints also need a signed-in merchant (signed_in.h).
//
// Seeds (collections named by file stem): "regions" (the province tree whose names every place
// seed uses), "markets", "options" ({list code: [{key, value}]}), "salesmen", "modules" and
// "certifications" ({userId: the stored application}, photo fields as paths on the image host).
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sandbox {

class Server;

inline constexpr const char* kRegionsCollection = "regions";
inline constexpr const char* kMarketsCollection = "markets";
inline constexpr const char* kOptionsCollection = "options";
inline constexpr const char* kSalesmenCollection = "salesmen";
inline constexpr const char* kModulesCollection = "modules";
// Added by the wholesaler module chooser; module names are looked up in it too when present.
inline constexpr const char* kWholesaleModulesCollection = "wholesale_modules";
inline constexpr const char* kCertificationsCollection = "certifications";

inline constexpr const char* kShopModeOptions = "wholesale_shop_mode";
inline constexpr const char* kSettlementOptions = "wholesale_settlement_cycle";

void installOnboardingRoutes(Server& server);

// Tests only (in memory, never logged): the raw "jsonData" text of the last submit ("" before
// any), the stored application of a merchant (null when none), and a way to set its review state.
std::string lastCertificationSubmit(const Server& server);
nlohmann::ordered_json storedCertification(const Server& server, const std::string& userId);
void setCertificationStatus(Server& server, const std::string& userId, const std::string& verifyStatus,
                            const std::string& verifyInfo);

}  // namespace sandbox
