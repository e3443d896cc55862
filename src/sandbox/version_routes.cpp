#include "sandbox/version_routes.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/service_client/endpoints.h"
#include "platform/base/environment.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"

namespace sandbox {

void installVersionRoutes(Server& server) {
    server.route(Role::Service, "POST", foundation::kVersionQueryPath, [&server](const Request& request) {
        if (auto failure = server.checkSigning(request)) return *failure;
        // The picture's path relative to the image host, as the version check names it.
        const std::string qrcode = std::string(kQrcodePath).substr(1);
        nlohmann::ordered_json body = {
            {"result", kResultOk}, {"desc", ""},      {"force", "0"},
            {"ostype", "1"},       {"versionname", "1.0.0"}, {"changelog", ""},
            {"title", ""},         {"url", "https://example.com/download"},
            {"qrcode", qrcode}, {"versioncode", "4"},
        };
        return replyJson(body);
    });
    // Read once, when the routes go in: the seed picture does not change while the server runs.
    auto bytes = std::make_shared<std::string>();
    std::ifstream in(platform::env().resourcesDir() / "sandbox" / "qrcode.jpg", std::ios::binary);
    if (in) bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    server.route(Role::ImageHost, "GET", kQrcodePath, [bytes](const Request&) {
        Reply reply;
        if (bytes->empty()) {
            reply.status = 404;
            reply.contentType = "text/plain";
            reply.body = "not found";
            return reply;
        }
        reply.contentType = "image/jpeg";
        reply.body = *bytes;
        return reply;
    });
}

}  // namespace sandbox
