/*
 * Tests the sandbox's agreement-signing route through MVManageTool directly, so each request
 * carries an explicit token instead of a stored user's. The cases set the order of the rules: the
 * seller id, then that the merchant exists, then that the token belongs to that seller, then a
 * complete place with numeric coordinates. Only a success sets isOnlineSign to "1" and stores the
 * address and coordinates. A header-secret mismatch is refused before any of this.
 */
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "platform/base/settings.h"
#include "sandbox/account_routes.h"
#include "sandbox/agreement_routes.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "sandbox/sandbox_fixture.h"
#include "service_api/app_config.h"
#include "service_api/shop_onboarding_endpoints.h"

namespace {

using nlohmann::ordered_json;

class AgreementRouteTest : public testsupport::SandboxTest {
protected:
    // With the token given as "sessionId" (the merchant being signed in is not stored).
    std::string sign(const ordered_json& params, const std::string& token = "") {
        // Set by whichever callback runs; "no answer" is returned if waitFor gives up first.
        std::optional<std::string> got;
        MVManageTool::mv_postWithURL(
            foundation::config().serviceHost() + shop_onboarding::kSignInfoPath, false, MVManageTool::tranformParameter(params),
            [&](const ordered_json& r) { got = r["result"].get<std::string>() + " " + r["desc"].get<std::string>(); },
            [&](const foundation::ServiceFailure& failure) { got = failure.code + " " + failure.message; }, token);
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return got.value_or("no answer");
    }
    ordered_json merchant(const std::string& userId) {
        for (const auto& m : server->collection(sandbox::kMerchantsCollection)) {
            if (m.value("userId", "") == userId) return m;
        }
        return nullptr;
    }
    // A complete, valid request for the seller; the cases remove or change one field of it.
    ordered_json placed(const std::string& sellerId) {
        return {{"sellerId", sellerId}, {"longitude", "120.155100"}, {"latitude", "30.274100"}, {"detailAddress", "保俶汽车配件店"}};
    }
};

// The "unknown merchant" case sends 10002's token yet gets 1202, so existence is checked before
// the token. "no pick" has a good token and gets 1203. After every refusal, 10002 stays unsigned.
TEST_F(AgreementRouteTest, TheFirstFailingRuleAnswersAndOnlyASuccessMarksTheMerchantSigned) {
    const std::string token = server->tokens().issue("10002");
    const std::string other = server->tokens().issue("10001");
    auto without = [&](const char* key) {
        auto params = placed("10002");
        params.erase(key);
        return params;
    };
    auto with = [&](const char* key, const char* value) {
        auto params = placed("10002");
        params[key] = value;
        return params;
    };
    struct Case {
        const char* name;
        ordered_json params;
        std::string token;
        std::string answer;
    };
    const Case cases[] = {
        {"no seller", ordered_json{{"sellerId", ""}}, token, "001 缺少商家编号"},
        {"unknown merchant", placed("99999"), token, "1202 商家不存在"},
        {"no token", placed("10002"), "", "9002 登录已失效，请重新登录"},
        {"another merchant's token", placed("10002"), other, "9002 登录已失效，请重新登录"},
        {"no pick", ordered_json{{"sellerId", "10002"}}, token, "1203 请选择店铺地址"},
        {"no place", without("detailAddress"), token, "1203 请选择店铺地址"},
        {"empty place", with("detailAddress", ""), token, "1203 请选择店铺地址"},
        {"no longitude", without("longitude"), token, "1203 请选择店铺地址"},
        {"a latitude that is no number", with("latitude", "north"), token, "1203 请选择店铺地址"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sign(c.params, c.token), c.answer);
        // A refused request must not touch the merchant's signed flag.
        EXPECT_EQ(merchant("10002").value("isOnlineSign", ""), "0");
    }
    EXPECT_EQ(sign(placed("10002"), token), "000 成功签署入驻协议!");
    const auto signedMerchant = merchant("10002");
    EXPECT_EQ(signedMerchant.value("isOnlineSign", ""), "1");
    EXPECT_EQ(signedMerchant.value("detailAddress", ""), "保俶汽车配件店");
    EXPECT_EQ(signedMerchant.value("longitude", ""), "120.155100");
    EXPECT_EQ(signedMerchant.value("latitude", ""), "30.274100");
    // Signing again is the same success.
    EXPECT_EQ(sign(placed("10002"), token), "000 成功签署入驻协议!");
}

TEST_F(AgreementRouteTest, SignsOnlyWithASellerIdAndAValidSignature) {
    const std::string token = server->tokens().issue("10002");
    EXPECT_EQ(sign(placed("10002"), token), "000 成功签署入驻协议!");
    EXPECT_EQ(sign({{"sellerId", ""}}), "001 缺少商家编号");
    EXPECT_EQ(sign(ordered_json::object()), "001 缺少商家编号");

    // Once the app's header-secret setting no longer matches, a request with a valid token and
    // seller is refused with 9001.
    environment().settings().set(foundation::kHeaderSecretSetting, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(sign(placed("10002"), token), "9001 签名校验失败");
}

}  // namespace
