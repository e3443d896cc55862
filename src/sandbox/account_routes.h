#pragma once
// The account endpoints of the service API, over the "merchants" collection (seeded from
// merchants.json: 13800000001 signed, 13800000002 not yet signed, both with password "123456"):
// log-in, the SMS code, registration and password reset. Every one checks the signing headers
// first, then parses "jsonData".
//
// Registration and reset check in one order, so a request with several faults gets the same answer
// from both: the password digest (1005), then whether the phone is known (1006 for registration,
// 1002 for reset), then the code pending for the phone (1004). A failed attempt leaves the pending
// code as it was; a success uses it up.
//
// Pending codes live in the collection "sms_codes" ({phone: code}), so reset() drops them with the
// other state. The request log shows "code" as "***": a phone is never logged next to its code.
//
// The paths are the app's own: foundation::kLoginPath and account::kSendSmsPath, kRegisterPath,
// kFindPasswordPath.

#include <string>

namespace sandbox {

class Server;

// The only code the sandbox sends; every SMS code request makes it pending anew.
inline constexpr const char* kSmsCode = "888888";
// The collections: every seeded merchant, and the codes pending per phone.
inline constexpr const char* kMerchantsCollection = "merchants";
inline constexpr const char* kSmsCodesCollection = "sms_codes";

void installAccountRoutes(Server& server);

// The code pending for phone; "" when there is none.
std::string pendingCode(Server& server, const std::string& phone);
// Drops the code pending for phone: the request that passed with it has used it up.
void useUpCode(Server& server, const std::string& phone);

}  // namespace sandbox
