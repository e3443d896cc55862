/*
 * Registers the sandbox's version-check answer on the service role: a signed POST gets a fixed
 * JSON reply with result ok and the QR-code picture's path.
 */
#include "sandbox/version_routes.h"

#include <string>

#include <nlohmann/json.hpp>

#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "service_api/foundation_endpoints.h"

namespace sandbox {

void installVersionRoutes(Server& server) {
    server.route(Role::Service, "POST", foundation::kVersionQueryPath, [&server](const Request& request) {
        // A request that fails the signing check gets that failure reply before any body is built.
        if (auto failure = server.checkSigning(request)) return *failure;
        // The picture's path relative to the image host, as the version check names it.
        const std::string qrcode = std::string(kQrcodePath).substr(1);
        // ordered_json keeps the keys in the order written here when the reply is serialised.
        nlohmann::ordered_json body = {
            {"result", kResultOk}, {"desc", ""},      {"force", "0"},
            {"ostype", "1"},       {"versionname", "1.0.0"}, {"changelog", ""},
            {"title", ""},         {"url", "https://example.com/download"},
            {"qrcode", qrcode}, {"versioncode", "4"},
        };
        return replyJson(body);
    });
}

}  // namespace sandbox
