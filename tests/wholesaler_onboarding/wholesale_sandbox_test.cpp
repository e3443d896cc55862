// The wholesale seeds and the module-list route of the sandbox, as the wholesaler screens use them.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/login_view_model.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/onboarding_sandbox_fixture.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "sandbox/onboarding_routes.h"
#include "service_api/wholesaler_onboarding_endpoints.h"
#include "wholesaler_onboarding/wholesaler_form_list.h"
#include "wholesaler_onboarding/wholesalers_choose_view_model.h"

namespace {

using nlohmann::ordered_json;
using VM = WholesalersViewModel;

class WholesaleSandboxTest : public kittest::OnboardingSandboxFixture {
protected:
    // "result desc", or "code message" of a failure; "data" of a success in `data`.
    std::string modules(const ordered_json& params) {
        // `got` stays empty until either callback fires. If none fires before the wait times out,
        // the result is "no answer".
        std::optional<std::string> got;
        MVManageTool::mv_postWithURL(
            foundation::config().wholesaleHost() + wholesaler_onboarding::kModuleListByPlazaPath, false,
            MVManageTool::tranformParameter(params),
            [&](const ordered_json& r) {
                // Each success replaces `data` with the reply's "data", or with null when the
                // reply has none. A failure leaves `data` as it was.
                data = r.value("data", ordered_json());
                // A success returns only the result code, for example "000".
                got = r["result"].get<std::string>();
            },
            [&](const foundation::ServiceFailure& failure) { got = failure.code + " " + failure.message; });
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return got.value_or("no answer");
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        // Reads each element's `moduleName` in reply order.
        for (const auto& m : data) out.push_back(m["moduleName"].get<std::string>());
        return out;
    }

    ordered_json data;
};

TEST_F(WholesaleSandboxTest, EachMarketAnswersItsModulesInOrder) {
    struct Case {
        const char* plaza;
        std::vector<std::string> names;
    } cases[] = {
        {"P1000", {"食品", "化妆品", "保健品", "日用百货", "服装鞋帽"}},
        {"P1001", {"酒水", "日用百货", "粮油"}},
        {"P1002", {"日用百货", "家居用品"}},
        {"P1003", {"食品", "粮油"}},
        {"P1004", {}},
        {"P2001", {"粮油", "食品"}},
    };
    // Every seeded market answers "000" with an array, P1004 included. Its array is empty rather
    // than null.
    for (const auto& c : cases) {
        EXPECT_EQ(modules({{"plazaId", c.plaza}}), "000") << c.plaza;
        ASSERT_TRUE(data.is_array()) << c.plaza;
        EXPECT_EQ(names(), c.names) << c.plaza;
    }
    // Fetches P1001 again so `data` holds its modules. 酒水 has four options starting with 白酒, and
    // 日用百货 has no image and no options.
    modules({{"plazaId", "P1001"}});
    EXPECT_EQ(data[0]["selectData"].size(), 4u);
    EXPECT_EQ(data[0]["selectData"][0]["value"], "白酒");
    EXPECT_EQ(data[1]["moduleImage"], "");
    EXPECT_EQ(data[1]["selectData"].size(), 0u);
}

TEST_F(WholesaleSandboxTest, UnknownAndMissingMarkets) {
    // An unknown plaza still succeeds but carries no data, while a missing plaza ID is a failure.
    EXPECT_EQ(modules({{"plazaId", "P9999"}}), "000");
    EXPECT_TRUE(data.is_null());
    EXPECT_EQ(modules(ordered_json::object()), "2101 缺少商城编号");
}

TEST_F(WholesaleSandboxTest, TheModuleRecordsMapWithAllInFront) {
    modules({{"plazaId", "P1000"}});
    // `modulesFromData` puts 全部 in front of each module's options. 食品 ends up with four entries,
    // the first being 全部. A module without options gets no 全部.
    auto list = WholesalersChooseViewModel::modulesFromData(data, {});
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0]->selectData.size(), 4u);
    EXPECT_EQ(list[0]->selectData[0]->value, "全部");
    EXPECT_TRUE(list[2]->selectData.empty()) << "保健品 has no options and no 全部";
}

TEST_F(WholesaleSandboxTest, SeedsAgree) {
    const auto regions = server->collection(sandbox::kRegionsCollection);
    // Regions nest as province, then `CityList`, then `AreaList`, matched on "name", "name" and
    // "DisName".
    auto inRegions = [&](const std::string& p, const std::string& c, const std::string& a) {
        for (const auto& province : regions) {
            if (province.value("name", "") != p) continue;
            for (const auto& city : province["CityList"]) {
                if (city.value("name", "") != c) continue;
                for (const auto& area : city["AreaList"]) {
                    if (area.value("DisName", "") == a) return true;
                }
            }
        }
        return false;
    };
    std::set<std::string> moduleIds;
    // The set removes duplicates, so two seeded modules sharing an ID would bring the count below
    // eight.
    for (const auto& m : server->collection(sandbox::kWholesaleModulesCollection)) moduleIds.insert(m["moduleId"].get<std::string>());
    EXPECT_EQ(moduleIds.size(), 8u);
    // Every market must lie in a seeded region and list only seeded module IDs.
    for (const auto& market : server->collection(sandbox::kMarketsCollection)) {
        const std::string id = market["id"].get<std::string>();
        EXPECT_TRUE(inRegions(market["province"], market["city"], market["area"])) << id;
        ASSERT_TRUE(market.contains("modules")) << id;
        for (const auto& moduleId : market["modules"]) EXPECT_TRUE(moduleIds.count(moduleId.get<std::string>())) << id;
    }
    // The application under review is in a market of the seed, with modules of the seed.
    auto review = sandbox::storedCertification(*server, "10021");
    ASSERT_TRUE(review.is_object());
    EXPECT_EQ(review["verifyStatus"], "1");
    EXPECT_EQ(review["plazaId"], "P1001");
    for (const auto& m : review["certModuleList"]) EXPECT_TRUE(moduleIds.count(m["moduleId"].get<std::string>()));
    // Each photo path of the application under review must name a seeded image.
    for (const char* key : {"businessLicenseImage", "frontdoorPath", "shopDisplayPath", "productionLicenseImage",
                            "wineProductionPath"}) {
        EXPECT_TRUE(server->hasSeedImage(review[key].get<std::string>())) << key;
    }
}

TEST_F(WholesaleSandboxTest, TheStatusCheckTellsTheAccountsApart) {
    struct Case {
        const char* phone;
        std::optional<std::string> status;
    } cases[] = {{"13800000021", "1"}, {"13800000022", "3"}, {"13800000001", std::nullopt}};
    for (const auto& c : cases) {
        signIn(c.phone);
        std::shared_ptr<WholesalersModel> model;
        std::optional<platform::Error> error;
        bool done = false;
        VM::getApplyStatusWithSignalBlock([&](VM::ModelSignal signal) {
            signal.subscribe([&](const std::shared_ptr<WholesalersModel>& m) { model = m; },
                             [&](const platform::Error& e) { error = e; });
            // `done` is set once the block has subscribed. The test reads the model or the error
            // only after waiting for it.
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
        if (c.status) {
            ASSERT_TRUE(model) << c.phone;
            EXPECT_EQ(model->status, c.status) << c.phone;
        } else {
            ASSERT_TRUE(error) << c.phone;
            EXPECT_EQ(error->code(), 11000) << c.phone;
        }
    }
}

TEST_F(WholesaleSandboxTest, TheRejectedApplicationFillsTheFormAndAMerchantWithoutOneHasNoData) {
    // The rejected application's owner.
    signIn("13800000022");
    auto sections = wholesaler_onboarding::getWholesalerArray();
    // Removes sections 4 and 5 (the range [4, 6)), so the indices checked below run from 0 to 3.
    sections.erase(sections.begin() + 4, sections.begin() + 6);
    auto dict = std::make_shared<ordered_json>(ordered_json::object());
    auto out = call([&](VM::SignalBlock b) {
        // `fillFromCertification` writes the stored application into the section rows and into
        // `dict`.
        VM::updateApplyStatusWithArray(sections, std::nullopt, dict, b, wholesaler_onboarding::fillFromCertification);
    });
    ASSERT_TRUE(out.model) << out.errorStr();
    EXPECT_EQ(out.model->status, "3");
    EXPECT_EQ(out.model->message, "营业执照照片不清晰，请重新上传");
    EXPECT_EQ(sections[0]->items[0]->inputText, "食品");
    EXPECT_EQ(sections[2]->items[0]->inputText, "食品专业批发城");
    EXPECT_EQ(sections[2]->items[1]->inputText, "孙丽(A000002)");
    EXPECT_EQ(sections[3]->items[0]->inputText, "浙江省杭州市上城区");
    EXPECT_EQ(sections[3]->items[2]->inputText, "3号楼201");
    // Values with no visible row, such as `shopMode` and `settlementType`, go into the parameter
    // dictionary instead.
    EXPECT_EQ((*dict)["shopMode"], "1");
    EXPECT_EQ((*dict)["settlementType"], "3");
    // Photos come as full image addresses.
    EXPECT_EQ(out.model->model->businessLicenseImage, server->baseUrl(sandbox::Role::ImageHost) + "/images/cert/licence.jpg");
    // A photo the application lacks comes back as an empty string, not as an image address.
    EXPECT_EQ(out.model->model->productionLicenseImage, "");

    signIn("13800000001");
    // Without an application, the status call fails with domain "errorDomon" and code 11000, the
    // same as in the status check.
    auto none = call([](VM::SignalBlock b) { VM::getApplyStatusWithSignalBlock(b); });
    ASSERT_TRUE(none.error);
    EXPECT_EQ(none.error->domain(), "errorDomon");
    EXPECT_EQ(none.error->code(), 11000);
}

}  // namespace
