// One test over the shipped sandbox seeds: every place, market and application names places,
// markets, salesmen and modules that exist, and no merchant is seeded twice.
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/services/map_kit_simulated.h"
#include "support/environment_fixture.h"

namespace {

using nlohmann::ordered_json;
using Place = std::tuple<std::string, std::string, std::string>;

// Parsing with exceptions off returns a discarded value for a missing or broken file. The test
// keeps going, and the failure shows through the EXPECT and the checks that follow.
ordered_json seed(const std::string& name) {
    std::ifstream in(testsupport::resourcesDir() / "sandbox" / name);
    EXPECT_TRUE(in) << name;
    return ordered_json::parse(in, nullptr, false);
}

// A missing key and a non-string value both read as "". A wrong type therefore shows up as a
// failed comparison, not an exception.
std::string text(const ordered_json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

using SandboxSeedsTest = testsupport::EnvironmentTest;

TEST_F(SandboxSeedsTest, EverySeedNamesPlacesMarketsSalesmenAndModulesThatExist) {
    std::set<Place> regions;
    std::set<std::string> regionIds;
    // Every city must carry its province's ProID and every area its city's CityID, and area ids
    // are six characters long. The name triples gathered here are what the other seeds are checked
    // against.
    for (const auto& province : seed("regions.json")) {
        EXPECT_EQ(text(province, "ProRemark"), "");
        regionIds.insert(text(province, "ProID"));
        for (const auto& city : province["CityList"]) {
            EXPECT_EQ(text(city, "ProID"), text(province, "ProID"));
            regionIds.insert(text(city, "CityID"));
            for (const auto& area : city["AreaList"]) {
                EXPECT_EQ(text(area, "CityID"), text(city, "CityID"));
                EXPECT_EQ(text(area, "Id").size(), 6u);
                regionIds.insert(text(area, "Id"));
                regions.insert({text(province, "name"), text(city, "name"), text(area, "DisName")});
            }
        }
    }
    // An empty id in the set means some province, city or area lacked its id field.
    EXPECT_FALSE(regionIds.count(""));

    auto fixture = platform::services::MapFixture::load(testsupport::resourcesDir() / "sandbox" / "map_places.json");
    ASSERT_TRUE(fixture);
    for (const auto& place : fixture->places) {
        EXPECT_TRUE(regions.count({place.province, place.place.city, place.district})) << place.place.name;
    }
    // The default position geocodes into the city whose markets answer.
    platform::services::SimulatedMapKit kit(environment(), *fixture);
    auto [answer, error] = kit.reverseGeocodeAnswer({fixture->devicePosition});
    EXPECT_EQ(answer.addressDetail.province, "浙江省");
    EXPECT_EQ(answer.addressDetail.city, "杭州市");
    EXPECT_EQ(answer.addressDetail.district, "西湖区");

    ordered_json salesmen = seed("salesmen.json");
    // Returns nullopt for an unknown code. The same lambda serves both the name comparison for
    // markets and the existence check for applications.
    auto salesmanName = [&](const std::string& code) -> std::optional<std::string> {
        for (const auto& s : salesmen) {
            if (text(s, "salesmanCode") == code) return text(s, "salesmanName");
        }
        return std::nullopt;
    };
    std::set<std::string> marketIds;
    ordered_json markets = seed("markets.json");
    for (const auto& market : markets) {
        const std::string id = text(market, "id");
        // insert's second member is false for an id seen before, which catches a market seeded
        // twice.
        EXPECT_TRUE(marketIds.insert(id).second) << id;
        EXPECT_TRUE(regions.count({text(market, "province"), text(market, "city"), text(market, "area")})) << id;
        // A market with no sellerName skips the salesman check. One with a name must match the
        // salesman seeded under its proxyCode.
        if (!text(market, "sellerName").empty()) {
            EXPECT_EQ(salesmanName(text(market, "proxyCode")), text(market, "sellerName")) << id;
        }
    }

    std::set<std::string> moduleIds;
    for (const char* file : {"modules.json", "wholesale_modules.json"}) {
        // Either module file may be absent. Ids from whichever files exist are pooled into one
        // set.
        if (!std::filesystem::exists(testsupport::resourcesDir() / "sandbox" / file)) continue;
        for (const auto& m : seed(file)) moduleIds.insert(text(m, "moduleId"));
    }
    const ordered_json certifications = seed("certifications.json");
    // certifications is an object keyed by user id. Each application must name a known market,
    // salesman and region, and only known modules.
    for (const auto& [userId, application] : certifications.items()) {
        EXPECT_TRUE(marketIds.count(text(application, "plazaId"))) << userId;
        EXPECT_TRUE(salesmanName(text(application, "saller")).has_value()) << userId;
        EXPECT_TRUE(regions.count({text(application, "province"), text(application, "city"), text(application, "area")}))
            << userId;
        for (const auto& m : application["certModuleList"]) EXPECT_TRUE(moduleIds.count(text(m, "moduleId"))) << userId;
    }

    std::set<std::string> phones, userIds;
    for (const auto& merchant : seed("merchants.json")) {
        // Phone and userId must each be unique across merchants, since insert fails on a repeat.
        EXPECT_TRUE(phones.insert(text(merchant, "phone")).second) << text(merchant, "phone");
        EXPECT_TRUE(userIds.insert(text(merchant, "userId")).second) << text(merchant, "userId");
    }
    EXPECT_FALSE(phones.count("13800000009"));
}

}  // namespace
