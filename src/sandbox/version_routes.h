#pragma once
// The version check (on the app's foundation::kVersionQueryPath). The QR-code picture it names is a seed
// image (resources/sandbox/images/qrcode.jpg), served by the image role like every other.
namespace sandbox {

class Server;

inline constexpr const char* kQrcodePath = "/images/qrcode.jpg";

void installVersionRoutes(Server& server);

}  // namespace sandbox
