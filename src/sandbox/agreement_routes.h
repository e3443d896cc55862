#pragma once
// The sandbox's settle-in agreement endpoint, on the app's shop_onboarding::kSignInfoPath.

namespace sandbox {

class Server;

inline constexpr const char* kSignAgreementDesc = "成功签署入驻协议!";

// Signed requests only; a request without a "sellerId" is refused with "001".
void installAgreementRoutes(Server& server);

}  // namespace sandbox
