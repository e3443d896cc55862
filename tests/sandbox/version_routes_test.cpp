/*
 * Checks the sandbox's version query through the app's own service client, and the QR-code picture
 * on the image host. The fixture's check posts to the version path and waits until either callback
 * fires, returning the reply only on success, so a rejected request shows as an empty optional.
 * The picture is fetched raw with the platform HTTP client and decoded as JPEG to check its size.
 */
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "platform/base/settings.h"
#include "platform/media/codecs.h"
#include "platform/net/http_client.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "sandbox/version_routes.h"
#include "sandbox/sandbox_fixture.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"

namespace {

using nlohmann::ordered_json;

class VersionRouteTest : public testsupport::SandboxTest {
protected:

    std::optional<ordered_json> check() {
        std::optional<ordered_json> got;
        bool done = false;
        // Posts to the version query path on the configured service host. Success keeps the reply;
        // any failure only ends the wait.
        MVManageTool::mv_postWithURL(
            foundation::config().serviceHost() + foundation::kVersionQueryPath, false, std::nullopt,
            [&](const ordered_json& reply) {
                got = reply;
                done = true;
            },
            [&](const foundation::ServiceFailure&) { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return got;
    }

};

TEST_F(VersionRouteTest, AnswersTheVersionBehindTheSignatureCheck) {
    auto reply = check();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["versioncode"], "4");
    EXPECT_EQ((*reply)["qrcode"], "images/qrcode.jpg");
    EXPECT_EQ((*reply)["url"], "https://example.com/download");
    EXPECT_EQ((*reply)["versionname"], "1.0.0");

    // With a different header secret the request no longer passes the sandbox's signature check,
    // so the failure callback runs and check returns nullopt.
    environment().settings().set(foundation::kHeaderSecretSetting, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    EXPECT_FALSE(check());
}

TEST_F(VersionRouteTest, ServesTheQrcodePictureOnTheImageRole) {
    platform::HttpRequest request;
    request.url = server->baseUrl(sandbox::Role::ImageHost) + sandbox::kQrcodePath;
    // Raw mode keeps the body as bytes so it can be decoded as JPEG.
    request.mode = platform::HttpReplyMode::Raw;
    std::optional<platform::HttpResult> result;
    environment().get<platform::HttpClient>().send(request, [&](const platform::HttpResult& r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    // On failure the assertion message carries the failure's description.
    ASSERT_TRUE(result->ok()) << result->failure->description;
    EXPECT_EQ(result->response.contentType, "image/jpeg");
    const auto& body = result->response.body;
    auto pixels = platform::decodeJpeg(body.data(), body.size());
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 200);
    EXPECT_EQ(pixels->height, 200);
}

}  // namespace
