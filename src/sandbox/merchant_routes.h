#pragma once
// The merchant endpoints of the sandbox: the account endpoints (account_routes.h), photo upload, the
// version check and the settle-in agreement.

namespace sandbox {

class Server;

// Also sets the signing policy the app speaks: app key "apple" and the app's header secret unless the
// settings "sandbox.appKey" / "sandbox.secret" name others.
void installMerchantRoutes(Server& server);

}  // namespace sandbox
