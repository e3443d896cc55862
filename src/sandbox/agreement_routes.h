#pragma once
// The sandbox's settle-in agreement endpoint, on the app's shop_onboarding::kSignInfoPath.

namespace sandbox {

class Server;

inline constexpr const char* kSignAgreementDesc = "成功签署入驻协议!";

// Signed requests only. In order: no "sellerId" "001", an unknown merchant "1202", a token that is not
// that merchant's latest the signed-in check's reply, no place or coordinates "1203". Success keeps the
// three values on the merchant and marks it signed, so its next log-in goes straight in.
void installAgreementRoutes(Server& server);

}  // namespace sandbox
