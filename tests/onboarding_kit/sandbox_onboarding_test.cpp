// The onboarding calls end to end against the sandbox and its shipped seeds. No screen opens these
// pieces yet, so the calls are made as the forms will make them.
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/login_view_model.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/form_model/module_model.h"
#include "onboarding_kit/onboarding_sandbox_fixture.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "platform/base/settings.h"
#include "platform/data/json.h"
#include "platform/net/http_client.h"
#include "platform/services/map_kit_simulated.h"
#include "sandbox/onboarding_routes.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "support/image_fixtures.h"

namespace {

using nlohmann::ordered_json;
using VM = WholesalersViewModel;
using Block = VM::SignalBlock;

// Each test drives the onboarding calls the way the forms would. postWholesale sends a hand-built
// jsonData text, so the server's own checks can be reached without the view model in between. get
// fetches a path from the image host.
class OnboardingSandboxTest : public kittest::OnboardingSandboxFixture {
protected:
    // "result desc" of a raw "jsonData" text posted to the wholesale host with the stored session.
    std::string postWholesale(const std::string& path, const std::string& jsonData) {
        // got stays empty until either callback fires, so the wait below ends on success and on
        // failure alike. Both paths give "code message", so a test compares one string whichever
        // way the server answered.
        std::optional<std::string> got;
        MVManageTool::mv_postWithURL(
            foundation::config().wholesaleHost() + path, true, ordered_json{{"jsonData", jsonData}},
            [&](const ordered_json& r) { got = r["result"].get<std::string>() + " " + r["desc"].get<std::string>(); },
            [&](const foundation::ServiceFailure& failure) { got = failure.code + " " + failure.message; });
        // If nothing arrives, the expectation fails and the caller still receives "no answer"
        // rather than an exception from value().
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return got.value_or("no answer");
    }

    // Reads from the image-host role in Raw reply mode, so tests can check the content type, the
    // status and the byte count of what is served.
    platform::HttpResult get(const std::string& path) {
        platform::HttpRequest request;
        request.url = server->baseUrl(sandbox::Role::ImageHost) + path;
        request.mode = platform::HttpReplyMode::Raw;
        std::optional<platform::HttpResult> result;
        environment().get<platform::HttpClient>().send(request, [&](const platform::HttpResult& r) { result = r; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        // When nothing answered, a default HttpResult is returned, so the caller still has a value
        // to check.
        return result.value_or(platform::HttpResult{});
    }

    // A complete application of merchant 10001 for market P1003 with the seed photos.
    static ordered_json application(const std::string& code) {
        // Every field passes each submit rule tested in TheFirstFailingRuleAnswersASubmit.
        // moduleIds is a JSON text nested in the object, and each photo path points at a seed
        // image. The code is a parameter so a caller can send a different one.
        return {
            {"moduleIds", R"([{"moduleId":"37BCEE5324B1E375E050A8C002640284","businessScope":"休闲食品"}])"},
            {"shopName", "杭州示例"}, {"chiefName", "王建国"}, {"idcardNo", "330102198001011234"},
            {"principal", "周明"}, {"shopMode", "1"}, {"businesslicenseno", "91330102MA2KX1234A"},
            {"businesslicensecomname", "杭州示例有限公司"}, {"plazaId", "P1003"}, {"saller", "A000002"},
            {"province", "浙江省"}, {"city", "杭州市"}, {"area", "西湖区"}, {"address", "保俶汽车配件店 2号"},
            {"longitude", "120.15"}, {"latitude", "30.27"}, {"settlementType", "3"}, {"trademarkingno", ""},
            {"businessLicenseImage", "/images/cert/licence.jpg"}, {"frontdoorPath", "/images/cert/frontdesk.jpg"},
            {"shopDisplayPath", "/images/cert/workshop.jpg"}, {"foodProductionPath", "/images/cert/food_production.jpg"},
            {"productionLicenseImage", ""}, {"phone", "13800000001"}, {"code", code},
        };
    }
};

// Loads the region list through the view model, then reads the cached copy back. Every place in
// the map fixture must appear in it, so a place picked on the map can be matched in the cached
// tree by name.
TEST_F(OnboardingSandboxTest, TheRegionListCachesATreeHoldingEveryFixturePlace) {
    auto out = call([](Block b) { VM::getRegionDataWithSignalBlock(b); });
    ASSERT_TRUE(out.model) << out.errorStr();
    auto cached = AddressTool::getRegionArray();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->size(), out.model->regionData->size());
    // Flattens the tree into (province, city, district) name triples, so each fixture place is
    // found by an exact match on all three.
    std::set<std::tuple<std::string, std::string, std::string>> names;
    for (const auto& p : *cached) {
        for (const auto& c : p.CityList) {
            for (const auto& a : c.AreaList) names.insert({*p.name, *c.name, *a.DisName});
        }
    }
    auto fixture = platform::services::MapFixture::load(testsupport::resourcesDir() / "sandbox" / "map_places.json");
    ASSERT_TRUE(fixture);
    for (const auto& place : fixture->places) {
        EXPECT_TRUE(names.count({place.province, place.place.city, place.district})) << place.place.name;
    }
}

TEST_F(OnboardingSandboxTest, MarketsOfTheDefaultCityComeGroupedAndACityWithoutMarketsHasNoData) {
    // Markets come back as sections, each with a subTitle and a list of names. The first section
    // has an empty subTitle.
    auto out = call([](Block b) { VM::getDataWithCity("杭州市", "浙江省", b); });
    ASSERT_TRUE(out.model) << out.errorStr();
    std::vector<std::string> got;
    for (const auto& section : *out.model->bussinessArray) {
        std::string line = section.subTitle + ":";
        for (const auto& m : section.listArray) line += *m.name + ",";
        got.push_back(line);
    }
    // Each line is the subTitle, a colon, then the names each followed by a comma, so the untitled
    // section starts with ":".
    EXPECT_EQ(got, (std::vector<std::string>{":综合批发商城,", "专业批发商城:华东酒水批发城,日用百货批发城,食品专业批发城,汽配专业批发城,"}));

    // A city with no markets is reported as an error carrying code 11000, not as an empty section
    // list.
    auto none = call([](Block b) { VM::getDataWithCity("宁波市", "浙江省", b); });
    ASSERT_TRUE(none.error);
    EXPECT_EQ(none.error->code(), 11000);
}

TEST_F(OnboardingSandboxTest, OptionListsAndSalesmenAnswer) {
    // Both option lists are fetched by their type code, and each must hold three entries.
    for (const char* code : {"wholesale_shop_mode", "wholesale_settlement_cycle"}) {
        auto out = call([code](Block b) { VM::getSortArrayWithType(code, b); });
        ASSERT_TRUE(out.model) << code;
        EXPECT_EQ(out.model->sortArray->size(), 3u) << code;
    }
    struct Case {
        const char* code;
        const char* inputText;
    };
    // The inputText shown for a salesman is the name followed by the code in parentheses. This
    // holds for the long code form and the short one.
    for (const Case& c : {Case{"A000002", "孙丽(A000002)"}, Case{"A01", "李明(A01)"}}) {
        auto out = call([&](Block b) { VM::getSellerMessageWithCode(c.code, b); });
        ASSERT_TRUE(out.model) << c.code;
        EXPECT_EQ(out.model->inputText, c.inputText);
    }
    // A code that matches no salesman fails in sellerDomain rather than giving an empty model.
    auto unknown = call([](Block b) { VM::getSellerMessageWithCode("Z999", b); });
    ASSERT_TRUE(unknown.error);
    EXPECT_EQ(unknown.error->domain(), "sellerDomain");
    EXPECT_EQ(unknown.error->code(), 3001);

    std::optional<std::vector<ModuleModel>> modules;
    bool done = false;
    // The module list arrives through its own callback, not a signal block. done is set whatever
    // the list holds, so the list's presence and size are checked separately.
    ModuleModel::getAllModuleIDThenBlock([&](const auto& m, const std::string&, const auto&) { modules = m, done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(modules);
    EXPECT_EQ(modules->size(), 7u);
}

TEST_F(OnboardingSandboxTest, OnlyTheMerchantsOwnTokensNotLoggedOutPassTheSignedInCheck) {
    // Signing in twice with the same phone gives two sessions. earlier keeps the first one, and
    // latest (taken below) keeps the second.
    signIn("13800000022");
    LoginMember earlier = *UserTool::user();
    signIn("13800000022");
    LoginMember unknown = *UserTool::user();
    unknown.token = "00000000000000000000000000000000";

    // Every signed-out case must fail the same way: sellerDomain, code 9002 and the same message
    // text. The form can then show one message for all of them.
    auto expectSignedOut = [&](const char* what) {
        auto out = call([](Block b) { VM::getApplyStatusWithSignalBlock(b); });
        ASSERT_TRUE(out.error) << what;
        EXPECT_EQ(out.error->domain(), "sellerDomain") << what;
        EXPECT_EQ(out.error->code(), 9002) << what;
        EXPECT_EQ(out.errorStr(), "登录已失效，请重新登录") << what;
    };
    auto latest = *UserTool::user();
    EXPECT_TRUE(call([](Block b) { VM::getApplyStatusWithSignalBlock(b); }).model);
    // A later log-in of the same merchant leaves the earlier session good, until it is logged out.
    UserTool::addUser(earlier);
    EXPECT_TRUE(call([](Block b) { VM::getApplyStatusWithSignalBlock(b); }).model) << "an earlier token";
    // Revoking the token on the server is what ends the earlier session.
    server->tokens().revoke(*earlier.token);
    expectSignedOut("a logged-out token");
    UserTool::addUser(unknown);
    expectSignedOut("an unknown token");
    // With no stored user at all, the check answers exactly as for a bad token.
    UserTool::removeUser();
    expectSignedOut("no token");
    // A request naming another merchant is refused too.
    UserTool::addUser(latest);
    // The stored session is valid, but the body names user 10001, which is not the merchant signed
    // in with this phone. The server still answers 9002.
    EXPECT_EQ(postWholesale(onboarding_kit::kCertificationQueryPath, R"({"userId":"10001"})"),
              "9002 登录已失效，请重新登录");
}

TEST_F(OnboardingSandboxTest, SeedImagesAreServedAndNothingOutsideTheirFolder) {
    // Module icons are served under their module id, and the .png and .jpg seeds get matching
    // content types.
    auto icon = get("/images/modules/37BCEE5324B1E375E050A8C002640284.png");
    ASSERT_TRUE(icon.ok());
    EXPECT_EQ(icon.response.contentType, "image/png");
    auto qrcode = get("/images/qrcode.jpg");
    ASSERT_TRUE(qrcode.ok());
    EXPECT_EQ(qrcode.response.contentType, "image/jpeg");
    // A path that climbs out of /images gets the same 404 as a file that does not exist.
    EXPECT_EQ(get("/images/../x").response.status, 404);
    EXPECT_EQ(get("/images/cert/missing.jpg").response.status, 404);
    // hasSeedImage rejects dot segments, doubled slashes and the bare folder. Only a plain path to
    // a file inside the folder counts as a seed image.
    for (const char* path : {"/images/cert/../qrcode.jpg", "/images/./qrcode.jpg", "/images//qrcode.jpg", "/images/"}) {
        EXPECT_FALSE(server->hasSeedImage(path)) << path;
    }
    EXPECT_TRUE(server->hasSeedImage("/images/cert/licence.jpg"));
}

TEST_F(OnboardingSandboxTest, AWholesalerPhotoIsStoredUnderItsRowsType) {
    // Row {5, 1} of the wholesaler form is expected to carry the WholesaleFrontdoor type. The
    // stored path is built from that type.
    auto sections = onboarding_kit::readFormList("Wholesalers.plist");
    auto jpeg = testsupport::makeJpeg(32, 24);
    auto out = call([&](Block b) { VM::uploadImageWithIndexPath({5, 1}, sections, 1, jpeg, b); });
    ASSERT_TRUE(out.model) << out.errorStr();
    EXPECT_EQ(out.model->imageType, "WholesaleFrontdoor");
    ASSERT_TRUE(out.model->path);
    // rfind with position 0 returns 0 only when the path starts with the folder prefix.
    EXPECT_EQ(out.model->path->rfind("/upload/images/WholesaleFrontdoor/", 0), 0u) << *out.model->path;
    auto back = get(*out.model->path);
    ASSERT_TRUE(back.ok());
    // Reading the returned path back from the image host gives as many bytes as were uploaded.
    EXPECT_EQ(back.response.body.size(), jpeg.size());
}

TEST_F(OnboardingSandboxTest, ASubmittedApplicationIsStoredUnderReviewAndItsCodeIsUsedUp) {
    signIn("13800000001");
    // A code is requested for the merchant's phone before submitting. The test then expects 888888
    // to be accepted for it.
    ASSERT_TRUE(call([](Block b) { VM::sendCodeMessageWithPhone("13800000001", b); }).model);
    auto submitted = call([](Block b) { VM::sendApplyWithParam(application("888888"), b); });
    ASSERT_TRUE(submitted.model) << submitted.errorStr();
    EXPECT_EQ(submitted.model->message, "提交申请成功!");
    // The body arrived as one object with the modules as a real array.
    auto body = ordered_json::parse(sandbox::lastCertificationSubmit(*server));
    EXPECT_TRUE(body["moduleIds"].is_array());
    EXPECT_EQ(body["businessLicenseImage"], "/images/cert/licence.jpg");

    auto status = call([](Block b) { VM::getApplyStatusWithSignalBlock(b); });
    ASSERT_TRUE(status.model);
    // Right after the submit, the status reads "1".
    EXPECT_EQ(status.model->status, "1");
    // The stored record holds display names in place of the submitted ids. These include the
    // market, the salesman, shop mode "1", settlement type "3" and the module name, with the
    // business scope carried along.
    auto stored = sandbox::storedCertification(*server, "10001");
    EXPECT_EQ(stored["plazaName"], "食品专业批发城");
    EXPECT_EQ(stored["sellerName"], "孙丽");
    EXPECT_EQ(stored["shopMode"], "生产商");
    EXPECT_EQ(stored["settlementType"], "月结");
    EXPECT_EQ(stored["certModuleList"][0]["moduleName"], "食品");
    EXPECT_EQ(stored["certModuleList"][0]["businessScope"], "休闲食品");

    // Submitting again with the same code fails with 1004, so one code serves a single accepted
    // submit.
    auto again = call([](Block b) { VM::sendApplyWithParam(application("888888"), b); });
    ASSERT_TRUE(again.error);
    EXPECT_EQ(again.error->code(), 1004);

    // "moduleIds" sent as a text is not the platform's format.
    ASSERT_TRUE(call([](Block b) { VM::sendCodeMessageWithPhone("13800000001", b); }).model);
    // toJsonText leaves moduleIds as a string, and the server refuses that with 2002. Only the
    // conversion done by the view model's path passes.
    EXPECT_EQ(postWholesale(onboarding_kit::kCertificationSubmitPath, platform::toJsonText(application("888888"))),
              "2002 moduleIds格式错误");
}

TEST_F(OnboardingSandboxTest, TheFirstFailingRuleAnswersASubmit) {
    signIn("13800000001");
    ASSERT_TRUE(call([](Block b) { VM::sendCodeMessageWithPhone("13800000001", b); }).model);
    // withValue and without each start from a complete application and change one key. Each case
    // therefore breaks a single rule.
    auto withValue = [](const char* key, ordered_json value) {
        auto dict = application("888888");
        dict[key] = std::move(value);
        return dict;
    };
    auto without = [](const char* key) {
        auto dict = application("888888");
        dict.erase(key);
        return dict;
    };
    struct Case {
        const char* name;
        ordered_json dict;  // null: send jsonData "[1]"
        bool approvedFirst;
        std::string answer;
    };
    // Each expected answer is the first rule the dict fails. A wrong code only shows once every
    // other field passes, and an approved record answers 2004 even for a complete application.
    const std::vector<Case> cases = {
        {"not an object", nullptr, false, "2000 参数错误"},
        {"approved", application("888888"), true, "2004 申请已审核通过，不能修改"},
        {"no modules", withValue("moduleIds", "[]"), false, "2002 moduleIds格式错误"},
        {"missing key", without("principal"), false, "2001 缺少参数principal"},
        {"unknown shop mode", withValue("shopMode", "9"), false, "2001 缺少参数shopMode"},
        {"licence number", withValue("businesslicenseno", "AB-12"), false, "2001 缺少参数businesslicenseno"},
        {"unknown market", withValue("plazaId", "P9999"), false, "2003 批发商城不存在"},
        {"module of another market", withValue("moduleIds", R"([{"moduleId":"M-CLOTH-0001"}])"), false,
         "2005 模块不属于该商城"},
        {"photo nobody serves", withValue("frontdoorPath", "/upload/images/WholesaleFrontdoor/99.jpg"), false,
         "2006 图片不存在:frontdoorPath"},
        {"wrong code", withValue("code", "123456"), false, "1004 验证码错误"},
    };
    for (const auto& c : cases) {
        // The status is reset before every case, to "2" for the approved case and "1" otherwise.
        // The approved state of one case therefore cannot reach the next.
        sandbox::setCertificationStatus(*server, "10001", c.approvedFirst ? "2" : "1", "");
        // A null dict sends "[1]", which parses but is not an object. Every other case is turned
        // into text by applicationJsonText.
        std::string jsonData = c.dict.is_null() ? "[1]" : onboarding_kit::applicationJsonText(c.dict);
        EXPECT_EQ(postWholesale(onboarding_kit::kCertificationSubmitPath, jsonData), c.answer) << c.name;
    }
    // None of them used up the code.
    sandbox::setCertificationStatus(*server, "10001", "3", "");
    EXPECT_TRUE(call([](Block b) { VM::sendApplyWithParam(application("888888"), b); }).model);
}

}  // namespace
