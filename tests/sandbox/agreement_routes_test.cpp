#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/config/app_config.h"
#include "foundation/service_client/manage_tool.h"
#include "platform/base/settings.h"
#include "sandbox/agreement_routes.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "sandbox/sandbox_fixture.h"
#include "shop_onboarding/endpoints.h"

namespace {

using nlohmann::ordered_json;

class AgreementRouteTest : public testsupport::SandboxTest {
protected:
    std::string sign(const ordered_json& params) { return post(shop_onboarding::kSignInfoPath, params, true); }
};

TEST_F(AgreementRouteTest, SignsOnlyWithASellerIdAndAValidSignature) {
    EXPECT_EQ(sign({{"sellerId", "10002"}}), "000 成功签署入驻协议!");
    EXPECT_EQ(sign({{"sellerId", ""}}), "001 缺少商家编号");
    EXPECT_EQ(sign(ordered_json::object()), "001 缺少商家编号");

    environment().settings().set(foundation::kHeaderSecretSetting, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(sign({{"sellerId", "10002"}}), "9001 签名校验失败");
}

}  // namespace
