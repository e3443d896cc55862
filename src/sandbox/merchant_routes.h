#pragma once
// The merchant endpoints of the sandbox: log-in and photo upload, over the seeded merchants.

namespace sandbox {

class Server;

// Also sets the signing policy the app speaks: app key "apple" and the app's header secret unless the
// settings "sandbox.appKey" / "sandbox.secret" name others.
void installMerchantRoutes(Server& server);

}  // namespace sandbox
