#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/config/app_config.h"
#include "foundation/service_client/manage_tool.h"
#include "platform/base/settings.h"
#include "sandbox/agreement_routes.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "support/environment_fixture.h"

namespace {

using nlohmann::ordered_json;

class AgreementRouteTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        server = std::make_unique<sandbox::Server>(environment());
        sandbox::installMerchantRoutes(*server);
        server->start();
        environment().settings().set(foundation::kServiceHostSetting, server->baseUrl(sandbox::Role::Service));
    }
    void TearDown() override {
        server.reset();
        EnvironmentTest::TearDown();
    }

    // "result desc" of the reply or of the failure.
    std::string sign(const ordered_json& params) {
        std::optional<std::string> got;
        MVManageTool::mv_postWithURL(
            foundation::config().serviceHost() + sandbox::kSignAgreementPath, true,
            MVManageTool::tranformParameter(params),
            [&](const ordered_json& reply) {
                got = reply["result"].get<std::string>() + " " + reply["desc"].get<std::string>();
            },
            [&](const std::string& message, const std::string& code) { got = code + " " + message; });
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return got.value_or("");
    }

    std::unique_ptr<sandbox::Server> server;
};

TEST_F(AgreementRouteTest, SignsOnlyWithASellerIdAndAValidSignature) {
    EXPECT_EQ(sign({{"sellerId", "10002"}}), "000 成功签署入驻协议!");
    EXPECT_EQ(sign({{"sellerId", ""}}), "001 缺少商家编号");
    EXPECT_EQ(sign(ordered_json::object()), "001 缺少商家编号");

    environment().settings().set(foundation::kHeaderSecretSetting, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(sign({{"sellerId", "10002"}}), "9001 签名校验失败");
}

}  // namespace
