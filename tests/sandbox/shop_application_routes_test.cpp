// The sandbox's shop application endpoints: the module list, the earlier application and the submit,
// each rule of the submit in its order.
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sandbox/account_routes.h"
#include "sandbox/sandbox_fixture.h"
#include "sandbox/shop_onboarding_routes.h"
#include "service_api/shop_application_rules.h"
#include "service_api/shop_onboarding_endpoints.h"

namespace {

using nlohmann::ordered_json;

// Module id the general endpoint accepts. The submit test stores the application under it and
// checks which module name the stored record gets for it.
constexpr const char* kGeneralModule = "9f1c3a5e7b2d4f60a8c1e3b5d7f90a21";

// Sandbox fixture with two helpers: one plants a pending SMS code, the other builds an application
// that passes every submit rule once a code is pending.
class ShopApplicationRouteTest : public testsupport::SandboxTest {
protected:
    // The submit's last rule compares the request's code with the one pending for the corporate
    // phone. An accepted submit uses that code up, so each accepted submit needs a fresh call
    // here.
    void pendCode(const std::string& phone) {
        server->updateCollection(sandbox::kSmsCodesCollection, [&](ordered_json& codes) {
            // The collection may be absent or not yet an object. It becomes an empty object so
            // that keying it by phone works.
            if (!codes.is_object()) codes = ordered_json::object();
            codes[phone] = sandbox::kSmsCode;
        });
    }
    // Application of merchant 10001 on kGeneralModule, carrying the sandbox code, a seller and
    // photo paths the sandbox knows. Each failing case replaces one field, so only the rule on
    // that field can answer.
    ordered_json general() {
        return {{"moduleId", kGeneralModule},
                {"trademarkPath", ""},
                {"shopName", "示例店"},
                {"principalName", "王五"},
                {"corporateName", "赵六"},
                {"businessLicenseNumber", "91440300MA5"},
                {"businessLicenseCompanyName", ""},
                {"province", "浙江省"},
                {"city", "杭州市"},
                {"area", "西湖区"},
                {"detailAddress", "西湖汽配城 8号"},
                {"longitude", "120.1498"},
                {"latitude", "30.2776"},
                {"seller", "A000001"},
                {"businessLicensePath", "/images/seed/licence.jpg"},
                {"doorPath", "/images/seed/door.jpg"},
                {"storePath", "/images/seed/store.jpg"},
                {"hygieneLicensePath", ""},
                {"corporatePhone", "13800000001"},
                {"code", sandbox::kSmsCode},
                {"userId", "10001"},
                {"clientType", "1"}};
    }
};

TEST_F(ShopApplicationRouteTest, TheModuleListIsForClientTypeOne) {
    // Only client type 1 has modules. Type 2 answers success with an empty list, while a missing
    // type is refused with 1301.
    EXPECT_EQ(post(shop_onboarding::kGetModulePath, {{"clientType", "1"}}), "000 成功");
    // Asserted so that index 3 below is in range.
    ASSERT_EQ(lastReply["modules"].size(), 4u);
    EXPECT_EQ(lastReply["modules"][3]["moduleName"], "五金建材");
    EXPECT_TRUE(lastReply["modules"][3]["moduleImage"].is_null());
    EXPECT_EQ(post(shop_onboarding::kGetModulePath, {{"clientType", "2"}}), "000 成功");
    EXPECT_TRUE(lastReply["modules"].empty());
    EXPECT_EQ(post(shop_onboarding::kGetModulePath, ordered_json::object()), "1301 缺少客户端类型");
}

TEST_F(ShopApplicationRouteTest, TheEarlierApplicationNeedsTheMerchantsTokenAndTheEndpointsModule) {
    const auto autoParts = shop_onboarding::kAutopartsApplyDataPath;
    const auto generalPath = shop_onboarding::kSellerApplyDataPath;
    // Before signIn nothing is signed in for 10011, so the request answers 010 whatever the
    // module.
    EXPECT_EQ(post(autoParts, {{"userId", "10011"}, {"moduleId", shop_onboarding::kAutoPartsModuleId}}, true),
              "010 登录已失效，请重新登录");
    signIn("10011");
    EXPECT_EQ(post(autoParts, {{"userId", "10011"}, {"moduleId", shop_onboarding::kAutoPartsModuleId}}, true), "000 成功");
    EXPECT_EQ(lastReply["verifiedStatus"], "1");
    EXPECT_EQ(lastReply["repairPlantType"], "汽车维修厂");
    // Each endpoint knows only its own modules: the auto-parts id on the general path and an
    // unknown id on the auto-parts path both answer 011.
    EXPECT_EQ(post(generalPath, {{"userId", "10011"}, {"moduleId", shop_onboarding::kAutoPartsModuleId}}, true), "011 模块不存在");
    EXPECT_EQ(post(autoParts, {{"userId", "10011"}, {"moduleId", "nope"}}, true), "011 模块不存在");
    // A known module with no application stored for 10011 answers 006 instead of success.
    EXPECT_EQ(post(generalPath, {{"userId", "10011"}, {"moduleId", kGeneralModule}}, true), "006 暂无入驻申请");
    // Another merchant's id with this token.
    EXPECT_EQ(post(autoParts, {{"userId", "10012"}, {"moduleId", shop_onboarding::kAutoPartsModuleId}}, true),
              "010 登录已失效，请重新登录");
}

TEST_F(ShopApplicationRouteTest, TheFirstFailingRuleOfTheSubmitAnswers) {
    const auto path = shop_onboarding::kSellerApplyPath;
    // A fresh valid application with only the given field replaced.
    auto with = [&](const char* key, const ordered_json& value) {
        auto p = general();
        p[key] = value;
        return p;
    };
    // Without a session the submit answers 010 before any of its rules.
    EXPECT_EQ(post(path, general(), true), "010 登录已失效，请重新登录");
    signIn("10001");
    struct Case {
        const char* name;
        ordered_json params;
        std::string answer;
    };
    // Listed in the order the submit checks its rules, and each case breaks only its own field.
    // "(null)" counts as an empty photo, a photo must be a path the sandbox image host serves, and
    // the latitude must be a decimal. The last case is fully valid and fails only on the code,
    // since none is pending yet.
    const Case cases[] = {
        {"client type", with("clientType", "2"), "1401 客户端类型错误"},
        {"auto-parts module on the general endpoint", with("moduleId", shop_onboarding::kAutoPartsModuleId), "011 模块不存在"},
        {"unknown module", with("moduleId", "nope"), "011 模块不存在"},
        {"empty shop name", with("shopName", ""), "1402 请输入店铺名称!"},
        {"(null) store photo", with("storePath", "(null)"), "1402 店内照片不能为空!"},
        {"unknown salesman", with("seller", "Z999"), "1404 代理商编号不存在"},
        {"a photo the image host does not serve", with("doorPath", "/images/seed/nothing.jpg"), "1405 图片地址无效"},
        {"another host's photo", with("doorPath", "https://evil.example/a.jpg"), "1405 图片地址无效"},
        {"no decimal", with("latitude", "north"), "1406 定位信息无效"},
        {"no pending code", general(), "1004 验证码错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(path, c.params, true), c.answer);
    }
    // No refused submit stored anything for 10001 on this module.
    EXPECT_TRUE(sandbox::storedShopApplication(*server, "10001", kGeneralModule).is_null());
    pendCode("13800000001");
    EXPECT_EQ(post(path, general(), true), "000 提交成功");
    const auto stored = sandbox::storedShopApplication(*server, "10001", kGeneralModule);
    // The stored record is pending review (status "1"). It takes the seller's name from the seller
    // code and the module's name from its id, and it leaves out the SMS code.
    EXPECT_EQ(stored["verifiedStatus"], "1");
    EXPECT_EQ(stored["sellerName"], "周杰");
    EXPECT_EQ(stored["moduleName"], "生鲜果蔬");
    EXPECT_FALSE(stored.contains("code"));
    // The code is used up.
    EXPECT_EQ(post(path, general(), true), "1004 验证码错误");
}

TEST_F(ShopApplicationRouteTest, AnAutoPartsSubmitChecksItsCategoryAndAnApprovedApplicationStays) {
    const auto path = shop_onboarding::kAutopartsApplyPath;
    auto params = general();
    // The auto-parts application drops the hygiene licence and adds a repair-plant category, a
    // licence company name and a transport permit.
    params.erase("hygieneLicensePath");
    params["moduleId"] = shop_onboarding::kAutoPartsModuleId;
    params["repairPlantType"] = "飞机修理厂";
    params["businessLicenseCompanyName"] = "示例公司";
    params["transportPermitPath"] = "";
    params["corporatePhone"] = "13800000012";
    params["userId"] = "10012";
    signIn("10012");
    // No code is pending yet, so an answer of 1403 rather than 1004 shows the category is checked
    // before the code.
    EXPECT_EQ(post(path, params, true), "1403 类别不存在");
    params["repairPlantType"] = "轮胎店（维修或销售）";
    pendCode("13800000012");
    // Even with a valid category and a pending code, 10012 already has an approved application
    // (status "2") on this module. The submit refuses to change it and leaves it as it is.
    EXPECT_EQ(post(path, params, true), "1407 审核已通过，不可修改资料");
    EXPECT_EQ(sandbox::storedShopApplication(*server, "10012", shop_onboarding::kAutoPartsModuleId)["verifiedStatus"], "2");
}

}  // namespace
