/*
 * Checks the onboarding records and the region cache. groupMarkets is checked through describe,
 * which turns each section into its heading followed by its ids. The market and certification
 * records are built from JSON replies with fromReply. AddressTool's archived region tree is
 * written, read back as copies, replaced, removed and read from damaged files. Each
 * RegionCacheTest runs in its own environment, which restartEnvironment renews.
 */
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "onboarding_kit/regions/address_tool.h"
#include "platform/base/environment.h"
#include "platform/data/fields.h"
#include "support/environment_fixture.h"

namespace {

using nlohmann::ordered_json;

// Builds a market with only ID and name set.
WholesalersBussinessListModel market(const std::string& id, const std::string& name) {
    WholesalersBussinessListModel m;
    m.ID = id;
    m.name = name;
    return m;
}

// Each section as "heading:[ids]".
std::vector<std::string> describe(const std::vector<WholesalersBussinessListGroup>& sections) {
    std::vector<std::string> out;
    for (const auto& s : sections) {
        std::string text = s.subTitle + ":";
        // A market without an ID shows as "?". Every id is followed by a comma, so ":C," means an
        // empty heading with one market, C.
        for (const auto& m : s.listArray) text += m.ID.value_or("?") + ",";
        out.push_back(text);
    }
    return out;
}

TEST(MarketGrouping, ComprehensiveMarketsComeFirstEachAloneThenOneSectionOfTheRest) {
    const std::string c = kComprehensiveMarketName;
    struct Case {
        std::vector<WholesalersBussinessListModel> markets;
        std::vector<std::string> sections;
    };
    // Each market named kComprehensiveMarketName gets a section of its own with an empty heading,
    // in input order. One 专业批发商城 section follows with the rest in input order. For example, C, P1,
    // C2 gives C, then C2, then P1. No markets give no sections.
    const std::vector<Case> cases = {
        {{market("P1", "酒水城"), market("C", c), market("P2", "百货城")}, {":C,", "专业批发商城:P1,P2,"}},
        {{market("P1", "酒水城"), market("P2", "百货城")}, {"专业批发商城:P1,P2,"}},
        {{market("C", c)}, {":C,"}},
        {{market("C", c), market("P1", "酒水城"), market("C2", c)}, {":C,", ":C2,", "专业批发商城:P1,"}},
        {{}, {}},
    };
    // The index is streamed so that a failure names its case.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(describe(groupMarkets(cases[i].markets)), cases[i].sections) << i;
}

TEST(MarketRecord, IdIsReadIntoIDAndMissingKeysStayAbsent) {
    auto m = WholesalersBussinessListModel::fromReply(
        ordered_json::parse(R"({"id":1003,"name":"食品专业批发城","proxyCode":"","extra":[1]})"));
    EXPECT_EQ(m.ID, "1003");
    EXPECT_EQ(m.name, "食品专业批发城");
    EXPECT_EQ(m.proxyCode, "");
    EXPECT_FALSE(m.address);
    EXPECT_FALSE(m.sellerName);
}

TEST(CertificationRecord, ModulesStayInOrderAndTheRawListIsKept) {
    auto reply = ordered_json::parse(R"({"shopName":"示例食品厂","latitude":30.2558,"certModuleList":[
        {"moduleId":"M2","moduleName":"B","businessScope":"x/y","extra":"kept"},
        {"moduleId":"M1","moduleName":"A"}, "not a module"]})");
    // Only object entries become modules, but the raw JSON keeps all three entries with every key.
    // The numeric latitude is stored as the string "30.2558".
    auto record = WholesalersShopModel::fromReply(reply);
    ASSERT_EQ(record.certModuleList.size(), 2u);
    EXPECT_EQ(record.certModuleList[0].moduleName, "B");
    EXPECT_EQ(record.certModuleList[1].moduleId, "M1");
    EXPECT_FALSE(record.certModuleList[1].businessScope);
    EXPECT_EQ(record.latitude, "30.2558");
    EXPECT_FALSE(record.verifyStatus);
    // Every key as received, written as the envelope writes ("\/").
    EXPECT_EQ(record.certModuleListJson,
              R"([{"moduleId":"M2","moduleName":"B","businessScope":"x\/y","extra":"kept"},{"moduleId":"M1","moduleName":"A"},"not a module"])");
    EXPECT_EQ(WholesalersShopModel::fields().list().size(), 40u);
    // A null certModuleList leaves the raw JSON unset.
    EXPECT_FALSE(WholesalersShopModel::fromReply(ordered_json::parse(R"({"certModuleList":null})")).certModuleListJson);
}

class RegionCacheTest : public testsupport::EnvironmentTest {
protected:
    // 西湖区's Id is a JSON number while the others are strings, so the records must turn both into
    // strings.
    static ordered_json twoProvinces() {
        return ordered_json::parse(R"([
          {"name":"浙江省","ProID":"330000","ProSort":"1","ProRemark":"","CityList":[
            {"name":"杭州市","CityID":"330100","CitySort":"1","ProID":"330000","AreaList":[
              {"DisName":"上城区","Id":"330102","DisSort":"1","CityID":"330100"},
              {"DisName":"西湖区","Id":330106,"DisSort":"2","CityID":"330100"}]}]},
          {"name":"上海市","ProID":"310000","ProSort":"2","ProRemark":"","CityList":[]}])");
    }
};

TEST_F(RegionCacheTest, NothingBeforeADownloadThenTheTreeAsRecordsAtEveryLevel) {
    // Before any download the cache reads as absent, not as an empty list.
    EXPECT_FALSE(AddressTool::getRegionArray());
    AddressTool::addRegionArray(RegionMember::listFromReply(twoProvinces()));
    auto tree = AddressTool::getRegionArray();
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2u);
    const auto& zhejiang = (*tree)[0];
    EXPECT_EQ(zhejiang.name, "浙江省");
    EXPECT_EQ(zhejiang.ProID, "330000");
    EXPECT_EQ(zhejiang.ProSort, "1");
    EXPECT_EQ(zhejiang.ProRemark, "");
    ASSERT_EQ(zhejiang.CityList.size(), 1u);
    EXPECT_EQ(zhejiang.CityList[0].name, "杭州市");
    EXPECT_EQ(zhejiang.CityList[0].ProID, "330000");
    ASSERT_EQ(zhejiang.CityList[0].AreaList.size(), 2u);
    EXPECT_EQ(zhejiang.CityList[0].AreaList[0].DisName, "上城区");
    EXPECT_EQ(zhejiang.CityList[0].AreaList[1].Id, "330106");
    EXPECT_EQ(zhejiang.CityList[0].AreaList[1].CityID, "330100");
    EXPECT_EQ((*tree)[1].name, "上海市");
    EXPECT_TRUE((*tree)[1].CityList.empty());
}

TEST_F(RegionCacheTest, ASecondDownloadReplacesTheFileAndEachReadIsACopy) {
    AddressTool::addRegionArray(RegionMember::listFromReply(twoProvinces()));
    auto copy = AddressTool::getRegionArray();
    ASSERT_TRUE(copy);
    (*copy)[0].name = "changed";
    (*copy)[0].CityList.clear();
    // Edits to a copy that was read leave the stored tree as it was.
    EXPECT_EQ((*AddressTool::getRegionArray())[0].name, "浙江省");
    EXPECT_EQ((*AddressTool::getRegionArray())[0].CityList.size(), 1u);

    // A second write replaces the first one instead of merging with it, so only one province
    // remains.
    AddressTool::addRegionArray(RegionMember::listFromReply(ordered_json::parse(R"([{"name":"江苏省","ProID":"320000"}])")));
    auto replaced = AddressTool::getRegionArray();
    ASSERT_TRUE(replaced);
    ASSERT_EQ(replaced->size(), 1u);
    EXPECT_EQ((*replaced)[0].name, "江苏省");

    AddressTool::removeRegionArray();
    // After removal, reads are absent again.
    EXPECT_FALSE(AddressTool::getRegionArray());
}

TEST_F(RegionCacheTest, ADamagedOrForeignFileReadsAsNothing) {
    // Bytes that are not an archive read as absent.
    std::ofstream(environment().documentsDir() / AddressTool::kFileName) << "not an archive";
    EXPECT_FALSE(AddressTool::getRegionArray());
    // A readable archive whose root is not an array of provinces.
    ASSERT_TRUE(platform::archive(AddressTool::kFileName, platform::ArchiveValue::text("x")));
    EXPECT_FALSE(AddressTool::getRegionArray());
    // An array whose elements are not provinces also reads as absent.
    ASSERT_TRUE(platform::archive(AddressTool::kFileName, platform::ArchiveValue::array({platform::ArchiveValue::text("x")})));
    EXPECT_FALSE(AddressTool::getRegionArray());
}

TEST_F(RegionCacheTest, OneSharedInstancePerEnvironment) {
    // The shared instance stays the same within one environment and is new after
    // restartEnvironment.
    auto first = AddressTool::shareInstance();
    EXPECT_EQ(first, AddressTool::shareInstance());
    restartEnvironment();
    EXPECT_NE(first, AddressTool::shareInstance());
}

}  // namespace
