#pragma once
// The version check (on the app's foundation::kVersionQueryPath) and the QR-code picture it names.
namespace sandbox {

class Server;

inline constexpr const char* kQrcodePath = "/images/qrcode.jpg";

void installVersionRoutes(Server& server);

}  // namespace sandbox
