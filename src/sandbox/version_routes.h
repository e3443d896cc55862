#pragma once
// The version check and the QR-code picture it names.
namespace sandbox {

class Server;

inline constexpr const char* kVersionQueryPath = "/app/mvlf_002_version_queryBySeller";
inline constexpr const char* kQrcodePath = "/images/qrcode.jpg";

void installVersionRoutes(Server& server);

}  // namespace sandbox
