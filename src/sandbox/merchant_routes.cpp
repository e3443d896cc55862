/*
 * Wires up the merchant-facing sandbox. It first fills in the signing policy, then installs each
 * route group, and it serves the image-host upload itself. An upload accepts a single JPEG part
 * named "files" and stores it under a numbered path, with numbers drawn from one counter shared by
 * every upload call.
 */
#include "sandbox/merchant_routes.h"

#include <atomic>
#include <memory>
#include <regex>

#include <nlohmann/json.hpp>

#include "sandbox/account_routes.h"
#include "sandbox/account_settings_routes.h"
#include "sandbox/agreement_routes.h"
#include "sandbox/management_routes.h"
#include "sandbox/onboarding_routes.h"
#include "sandbox/order_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "sandbox/shop_onboarding_routes.h"
#include "sandbox/version_routes.h"
#include "sandbox/wholesale_routes.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

// The type becomes a path segment, so only letters, digits and "_" are allowed and an empty type
// fails.
bool validPhotoType(const std::string& type) {
    if (type.empty()) return false;
    for (char c : type) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

Reply upload(Server& server, std::atomic<int>& counter, const Request& request) {
    std::string type = request.header("type").value_or("");
    if (!validPhotoType(type)) return replyFail("1101", "缺少图片类型");
    if (request.parts.size() != 1 || request.parts[0].name != "files") return replyFail("1102", "图片格式错误");
    const std::string& bytes = request.parts[0].bytes;
    // Only the first three bytes are tested against the JPEG start bytes; anything shorter or
    // different gets "1102".
    if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8 || static_cast<unsigned char>(bytes[2]) != 0xFF) {
        return replyFail("1102", "图片格式错误");
    }
    // The atomic counter is incremented before use, so the first upload is "1.jpg" and concurrent
    // uploads get distinct numbers; type "shop" gives "/upload/images/shop/1.jpg".
    std::string path = "/upload/images/" + type + "/" + std::to_string(++counter) + ".jpg";
    server.uploads().saveAt(path, "image/jpeg", bytes);
    return replyOk(ordered_json{{"paths", ordered_json::array({path})}}, "上传成功");
}

}  // namespace

void installMerchantRoutes(Server& server) {
    // The policy is set before any route is installed; only an empty app key or secret falls back
    // to the app's own value, and non-empty ones are kept.
    SigningPolicy policy = server.signing();
    if (policy.appKey.empty()) policy.appKey = foundation::kAppKey;
    if (policy.secret.empty()) policy.secret = foundation::config().headerSecret();
    server.setSigning(policy);

    installAccountRoutes(server);
    installAccountSettingsRoutes(server);
    // The shared pointer lives in the stored lambda, so the counter lasts as long as the route
    // does.
    auto counter = std::make_shared<std::atomic<int>>(0);
    server.route(Role::ImageHost, "POST", onboarding_kit::kUploadImagePath,
                 [&server, counter](const Request& request) { return upload(server, *counter, request); });
    installVersionRoutes(server);
    installAgreementRoutes(server);
    installOnboardingRoutes(server);
    installOrderRoutes(server);
    installWholesaleRoutes(server);
    installShopOnboardingRoutes(server);
    installManagementRoutes(server);
}

}  // namespace sandbox
