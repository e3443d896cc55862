#pragma once
// The account-area endpoints of the service API, over the "merchants" collection: person
// information, the avatar, the nickname, the login-password check, the pay password (check, SMS
// proof, update) and the phone change. All but the SMS code check need the signed-in merchant.
//
// A pay-password update needs a grant: a passed pay-password check or a passed SMS code check gives
// the merchant one, and an update uses it up. Grants live in the collection "pay_grants", so reset()
// drops them with the other state. A pay password is sent as Base64 of the configured salt followed
// by the 32 lower-case hex digits of its MD5, and stored as those digits.
//
// The paths are the app's own (service_api/account_endpoints.h).

namespace sandbox {

class Server;

inline constexpr const char* kPayGrantsCollection = "pay_grants";

void installAccountSettingsRoutes(Server& server);

}  // namespace sandbox
