#pragma once
// The sandbox's endpoints of the shop application forms.

namespace sandbox {

class Server;

// The collection the auto-parts categories are read from (the seed "autoparts_types.json").
inline constexpr const char* kAutopartsTypesCollection = "autoparts_types";

void installShopOnboardingRoutes(Server& server);

}  // namespace sandbox
