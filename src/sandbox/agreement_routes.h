#pragma once
// The sandbox's settle-in agreement endpoint.

namespace sandbox {

class Server;

inline constexpr const char* kSignAgreementPath = "/app/seller/v1/mvlf_002_seller_updateSignInfoOfSeller";
inline constexpr const char* kSignAgreementDesc = "成功签署入驻协议!";

// Signed requests only; a request without a "sellerId" is refused with "001".
void installAgreementRoutes(Server& server);

}  // namespace sandbox
