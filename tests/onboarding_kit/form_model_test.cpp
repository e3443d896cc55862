/*
 * Checks the form-list loader and the section archive, first against the three shipped lists and
 * then against fixtures written into a temporary bundle. Each shipped list is read with
 * readFormList and its per-section row counts are compared through sizes. expectTable then pins
 * the type, title and tag of each listed row, and expectRowRules checks the flags every row must
 * carry for its type and position. FixtureListTest writes its own plists so the loader's handling
 * of bad entries and bad files can be tested. The archive tests round-trip a BussinessGroup
 * through the documents directory, and the last test reads a shop reply with fromReply.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "onboarding_kit/form_model/bussiness_model.h"
#include "platform/base/environment.h"
#include "platform/data/archive.h"
#include "platform/data/fields.h"
#include "platform/data/files.h"
#include "support/environment_fixture.h"
#include "support/plist_fixtures.h"

namespace {

using nlohmann::ordered_json;
using Sections = BussinessSections;
using testsupport::EnvironmentTest;

using FormListTest = EnvironmentTest;

// One expected row: its section and row index in the loaded list, and the type, title and tag it
// must carry.
struct RowSpec {
    int section, row;
    const char* type;
    const char* title;
    const char* tag;  // nullptr: no tag
};

// All 16 rows of ShopBussiness.plist, one for each position in the section sizes 4, 1, 1, 4, 4 and
// 2 checked below, so expectTable covers every row's content.
const std::vector<RowSpec> kShopRows = {
    {0, 0, "0", "店铺名称：", "4"},         {0, 1, "0", "负责人：", "5"},
    {0, 2, "5", "类别：", "116"},           {0, 3, "0", "法人姓名：", "6"},
    {1, 0, "6", "营业执照号或道路运输许可证号：", "7"},
    {2, 0, "6", "公司名称：", "8"},         {3, 0, "5", "所在地区：", "115"},
    {3, 1, "2", "发货地址：", nullptr},     {3, 2, "0", "门牌号：", "11"},
    {3, 3, "0", "代理商编号：", "9"},       {4, 0, "4", "营业执照", nullptr},
    {4, 1, "4", "道路运输许可证：", nullptr}, {4, 2, "4", "门头照片：", nullptr},
    {4, 3, "4", "车间照片：", nullptr},     {5, 0, "0", "手机号码：", "20"},
    {5, 1, "1", "验证码：", "21"},
};
// All 16 rows of NewBussiness.plist, matching the section sizes 3, 1, 2, 4, 4 and 2; section 1 is
// the single type 7 row.
const std::vector<RowSpec> kNewRows = {
    {0, 0, "0", "店铺名称：", "4"},     {0, 1, "0", "负责人：", "5"},       {0, 2, "0", "法人姓名：", "6"},
    {1, 0, "7", "店铺类型：", nullptr}, {2, 0, "0", "营业执照号：", "7"},   {2, 1, "0", "公司名称：", "10"},
    {3, 0, "5", "所在地区：", "115"},   {3, 1, "2", "发货地址：", nullptr}, {3, 2, "0", "门牌号：", "11"},
    {3, 3, "0", "代理商编号：", "9"},   {4, 0, "4", "营业执照：", nullptr}, {4, 1, "4", "门头照片：", nullptr},
    {4, 2, "4", "店内照片：", nullptr}, {4, 3, "4", "卫生许可证：", nullptr}, {5, 0, "0", "手机号码：", "20"},
    {5, 1, "1", "验证码：", "21"},
};
// Wholesalers.plist rows for every section except 5; the 14 photo rows of section 5 are checked
// against kPhotoRows.
const std::vector<RowSpec> kWholesalerRows = {
    {0, 0, "5", "经营模块：", "114"}, {0, 1, "0", "厂商名称：", "4"},   {0, 2, "0", "法人姓名：", "5"},
    {0, 3, "0", "法人身份证：", "6"}, {0, 4, "0", "负责人：", "7"},     {1, 0, "5", "类型：", "111"},
    {1, 1, "0", "营业执照号：", "8"}, {1, 2, "0", "营业执照公司名：", "9"}, {2, 0, "5", "入驻商城：", "112"},
    {2, 1, "0", "推荐人(商)编号：", "10"}, {3, 0, "5", "发货区域：", "115"}, {3, 1, "2", "发货地址：", nullptr},
    {3, 2, "0", "门牌号：", "11"},    {3, 3, "5", "结算周期：", "113"},
    {4, 0, "6", "商标注册证号或受理通知书号：", "12"},
    {6, 0, "0", "负责人手机：", "13"}, {6, 1, "1", "验证码：", "14"},
};
// Title and imageType of each wholesaler photo row, in list order; several titles share one
// imageType, so imageType does not identify a row.
const std::vector<std::pair<const char*, const char*>> kPhotoRows = {
    {"营业执照副本：", "WholesaleBusinessLicense"},
    {"前台照片：", "WholesaleFrontdoor"},
    {"生产车间照片：", "WholesaleShopDisplay"},
    {"展厅／仓库照片：", "WholesaleShopDisplay"},
    {"门店照片：", "WholesaleShopDisplay"},
    {"生产许可证：", "WholesaleProductionLicense"},
    {"代理授权书：", "WholesaleProxyAuthorization"},
    {"商标注册证或受理通知书图片：", "WholesaleTrademarkRegistration"},
    {"食品生产许可证：", "WholesaleProductionLicense"},
    {"食品流通许可证：", "WholesaleProductionLicense"},
    {"化妆品生产(经营)许可证：", "WholesaleProductionLicense"},
    {"保健品生产(经营)许可证：", "WholesaleProductionLicense"},
    {"生产许可证(酒水)：", "WholesaleProductionLicense"},
    {"生产许可证(粮油)：", "WholesaleProductionLicense"},
};

// The titles whose rows carry input rules; they may sit only where the tables put them.
const std::set<std::string> kRuleTitles = {"代理商编号：", "法人身份证：", "营业执照号：", "营业执照号或道路运输许可证号："};

// Builds the failure label, e.g. where("Wholesalers", 5, 2) gives "Wholesalers (5,2)".
std::string where(const std::string& list, std::size_t s, std::size_t r) {
    return list + " (" + std::to_string(s) + "," + std::to_string(r) + ")";
}

// The rules every row of every list follows, whatever its position.
void expectRowRules(const std::string& list, const Sections& sections, const std::set<std::pair<int, int>>& required) {
    // Placeholders seen so far across the whole list, so a repeat in any two sections fails, not
    // just within one.
    std::set<std::string> placeholders;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const auto& items = sections[s]->items;
        for (std::size_t r = 0; r < items.size(); ++r) {
            const auto& row = *items[r];
            const std::string at = where(list, s, r);
            // An absent type reads as empty and so matches none of the type branches below.
            const std::string type = row.type.value_or("");
            EXPECT_TRUE(row.enable) << at;
            // Hairlines follow position: only the first row of a section shows its top line, and
            // only the last row shows the long bottom line instead of the short one. In a 4-row
            // section, row 3 has longBottomLineHidden false and bottomLineHidden true.
            EXPECT_EQ(row.topLineHidden, r != 0) << at;
            EXPECT_EQ(row.longBottomLineHidden, r + 1 != items.size()) << at;
            EXPECT_EQ(row.bottomLineHidden, r + 1 == items.size()) << at;
            // hasWrite must be set exactly at the positions in required and unset everywhere else.
            EXPECT_EQ(row.hasWrite, required.count({static_cast<int>(s), static_cast<int>(r)}) == 1) << at;
            if (type == "5" || type == "7") {
                EXPECT_TRUE(row.hasSelected) << at;
            }
            if (type == "2") {
                EXPECT_TRUE(row.hasDisable) << at;
                EXPECT_EQ(row.inputText, "点击定位发货地址") << at;
            }
            if (type == "1") {
                EXPECT_TRUE(row.hasDisable) << at;
                EXPECT_EQ(row.codeNum, "获取验证码") << at;
                EXPECT_EQ(row.keyType, "num") << at;
            }
            if (type == "4") {
                EXPECT_FALSE(row.image1Hidden) << at;
                EXPECT_TRUE(row.image2Hidden) << at;
                EXPECT_TRUE(row.image3Hidden) << at;
            }
            if (type == "0" || type == "6") {
                const std::string tag = row.tag.value_or("");
                // Only these type and tag pairs end with done; every other type 0 or 6 row must
                // say next, e.g. type 0 with tag 10 is next and type 6 with tag 9 is next.
                bool done = (type == "0" && (tag == "9" || tag == "11")) || (type == "6" && (tag == "8" || tag == "12"));
                EXPECT_EQ(row.returnType, done ? "done" : "next") << at;
                // Photo buttons carry tags 1-3.
                EXPECT_TRUE(tag != "1" && tag != "2" && tag != "3") << at;
            }
            if (type == "5") {
                const std::string tag = row.tag.value_or("");
                // Among type 5 rows only tags 114, 112 and 115 show the arrow; tag 116 in the shop
                // list and tags 111 and 113 in the wholesaler list must not.
                EXPECT_EQ(row.hasMoreArrow, tag == "114" || tag == "112" || tag == "115") << at;
            }
            // Type 7 rows are exempt from the uniqueness and prefix checks; the NewBussiness type
            // 7 row holds a comma list as its placeholder.
            if (row.placeHolder && type != "7") {
                // insert returns false in second when the placeholder is already in the set, which
                // is how a repeat is caught.
                EXPECT_TRUE(placeholders.insert(*row.placeHolder).second) << at << " repeats " << *row.placeHolder;
                EXPECT_TRUE(row.placeHolder->rfind("请输入", 0) == 0 || row.placeHolder->rfind("请选择", 0) == 0) << at;
            }
        }
    }
}

// Checks that each spec's row exists and matches it, then that rule titles occur only at listed
// positions. An ASSERT here returns from this helper only, so a missing row stops the remaining
// specs of this list while the calling test goes on.
void expectTable(const std::string& list, const Sections& sections, const std::vector<RowSpec>& rows) {
    std::set<std::pair<int, int>> listed;
    for (const auto& spec : rows) {
        listed.insert({spec.section, spec.row});
        const std::string at = where(list, spec.section, spec.row);
        ASSERT_LT(static_cast<std::size_t>(spec.section), sections.size()) << at;
        ASSERT_LT(static_cast<std::size_t>(spec.row), sections[spec.section]->items.size()) << at;
        const auto& row = *sections[spec.section]->items[spec.row];
        EXPECT_EQ(row.type, spec.type) << at;
        EXPECT_EQ(row.title, spec.title) << at;
        // A null spec tag expects std::nullopt, so a row whose tag is present but empty fails
        // here.
        EXPECT_EQ(row.tag, spec.tag ? std::optional<std::string>(spec.tag) : std::nullopt) << at;
    }
    // Rule titles appear nowhere else.
    for (std::size_t s = 0; s < sections.size(); ++s) {
        for (std::size_t r = 0; r < sections[s]->items.size(); ++r) {
            const auto& title = sections[s]->items[r]->title;
            // A rule title at a position no spec lists fails, e.g. a second copy of one of these
            // titles in another section.
            if (title && kRuleTitles.count(*title)) {
                EXPECT_TRUE(listed.count({static_cast<int>(s), static_cast<int>(r)})) << where(list, s, r);
            }
        }
    }
}

// Row count of each section in order, compared as one vector so a mismatch prints every count at
// once.
std::vector<std::size_t> sizes(const Sections& sections) {
    std::vector<std::size_t> out;
    for (const auto& s : sections) out.push_back(s->items.size());
    return out;
}

TEST_F(FormListTest, ShopListsHaveTheirRowsFlagsAndRules) {
    auto shop = onboarding_kit::readFormList("ShopBussiness.plist");
    // The fixed indexes used further down in this test rely on these counts.
    EXPECT_EQ(sizes(shop), (std::vector<std::size_t>{4, 1, 1, 4, 4, 2}));
    expectTable("ShopBussiness", shop, kShopRows);
    // Every shop position is required except (3,2) and (4,1).
    expectRowRules("ShopBussiness", shop,
                   {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 3}, {4, 0}, {4, 2}, {4, 3}, {5, 0}, {5, 1}});
    EXPECT_EQ(shop[1]->items[0]->keyType, "acc");
    EXPECT_EQ(shop[3]->items[3]->keyType, "acc");
    EXPECT_EQ(shop[5]->items[0]->keyType, "num");
    EXPECT_FALSE(shop[0]->items[2]->hasMoreArrow);  // the category pop-up shows "slide"
    // Shop photo rows carry no imageType, unlike the wholesaler photo rows checked below.
    for (const auto& photo : shop[4]->items) EXPECT_FALSE(photo->imageType);

    auto general = onboarding_kit::readFormList("NewBussiness.plist");
    EXPECT_EQ(sizes(general), (std::vector<std::size_t>{3, 1, 2, 4, 4, 2}));
    expectTable("NewBussiness", general, kNewRows);
    // Every position is required except (1,0), (2,1), (3,2) and (4,3).
    expectRowRules("NewBussiness", general,
                   {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {3, 0}, {3, 1}, {3, 3}, {4, 0}, {4, 1}, {4, 2}, {5, 0}, {5, 1}});
    // The type 7 row's placeholder is a comma list rather than a prompt, which is why
    // expectRowRules skips it.
    EXPECT_EQ(general[1]->items[0]->placeHolder, "便利店,水果店,生鲜店,母婴用品店");
    EXPECT_EQ(general[2]->items[0]->keyType, "acc");
}

TEST_F(FormListTest, WholesalerListHasItsSevenSectionsAndFourteenPhotoRows) {
    auto sections = onboarding_kit::readFormList("Wholesalers.plist");
    EXPECT_EQ(sizes(sections), (std::vector<std::size_t>{5, 3, 2, 4, 1, 14, 2}));
    expectTable("Wholesalers", sections, kWholesalerRows);
    // The 16 required positions outside the photo section.
    std::set<std::pair<int, int>> required = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2},
                                              {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 3}, {4, 0}, {6, 0}, {6, 1}};
    // Photo rows 5 and 6 are optional and the other 12 are required, which makes 28 required
    // positions in all.
    for (int i = 0; i < 14; ++i) {
        if (i != 5 && i != 6) {
            required.insert({5, i});
        }
    }
    expectRowRules("Wholesalers", sections, required);
    // Asserted before indexing so a short section cannot be read past below.
    ASSERT_EQ(sections[5]->items.size(), kPhotoRows.size());
    for (std::size_t i = 0; i < kPhotoRows.size(); ++i) {
        const auto& row = *sections[5]->items[i];
        EXPECT_EQ(row.type, "4") << i;
        EXPECT_EQ(row.title, kPhotoRows[i].first) << i;
        EXPECT_EQ(row.imageType, kPhotoRows[i].second) << i;
    }
    // Rows at (0,3), (1,1) and (2,1) use the ASCII keyboard.
    for (auto [s, r] : {std::pair{0, 3}, {1, 1}, {2, 1}}) EXPECT_EQ(sections[s]->items[r]->keyType, "acc") << s << r;
    EXPECT_EQ(sections[6]->items[0]->keyType, "num");
    // The type 5 rows with tags 111 and 113 show no arrow.
    for (auto [s, r] : {std::pair{1, 0}, {3, 3}}) EXPECT_FALSE(sections[s]->items[r]->hasMoreArrow) << s << r;
}

// A list of our own in a bundle of its own: the loader's edge cases.
class FixtureListTest : public EnvironmentTest {
protected:
    // Points resourcesDir at a bundle under tempDir, so readFormList in these tests reads the
    // files written here; Missing.plist is not written on purpose.
    void configure(platform::Environment::Options& options) override {
        auto bundle = tempDir() / "bundle";
        std::filesystem::create_directories(bundle);
        // The top level holds two section dictionaries and the number 42, and the first section's
        // items mix three row dictionaries with a bare string, so non-dictionaries must be skipped
        // at both levels.
        ordered_json list = ordered_json::array({
            {{"items", ordered_json::array({
                {{"title", "no enable"}, {"type", "0"}, {"unknownKey", "x"}, {"hasSelected", true}},
                "not a row",
                {{"title", "type 3"}, {"type", "3"}, {"enable", true}},
                {{"title", "no type"}, {"enable", true}, {"codeNum", ""}},
            })}},
            42,
            {{"items", ordered_json::array({{{"title", "second"}, {"enable", true}, {"tag", "0"}}})}},
        });
        // Written as a binary plist, while the files below are XML, so both forms pass through the
        // same loader.
        auto bytes = testsupport::binaryPlist(list);
        std::ofstream(bundle / "Fixture.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A well-formed plist whose root is a dictionary rather than an array.
        std::ofstream(bundle / "NotAnArray.plist") << testsupport::xmlPlist(ordered_json{{"items", ordered_json::array()}});
        // Unterminated XML that cannot parse.
        std::ofstream(bundle / "Broken.plist") << "<plist><array><dict>";
        options.resourcesDir = bundle;
    }
};

TEST_F(FixtureListTest, ReadsRowsSkipsWhatIsNotADictionaryAndIgnoresUnknownKeys) {
    auto sections = onboarding_kit::readFormList("Fixture.plist");
    // The 42 and "not a row" are dropped, leaving 3 rows in the first section and 1 in the second.
    ASSERT_EQ(sizes(sections), (std::vector<std::size_t>{3, 1}));
    const auto& first = *sections[0]->items[0];
    EXPECT_EQ(first.title, "no enable");
    // enable is absent from this row, so it reads as false.
    EXPECT_FALSE(first.enable);
    // The known key hasSelected is read although the same row has an unknown key.
    EXPECT_TRUE(first.hasSelected);
    EXPECT_FALSE(first.inputText);
    EXPECT_EQ(sections[0]->items[1]->type, "3");
    // A missing type stays absent, while an empty codeNum stays present and empty; the two are
    // kept apart.
    EXPECT_FALSE(sections[0]->items[2]->type);
    EXPECT_EQ(sections[0]->items[2]->codeNum, "");
    // Tag "0" is kept as present text, not dropped as empty.
    EXPECT_EQ(sections[1]->items[0]->tag, "0");

    // Every read makes new rows.
    auto again = onboarding_kit::readFormList("Fixture.plist");
    // Changing a row from the second read must leave the first read's row untouched, so two reads
    // share no row objects.
    again[0]->items[0]->inputText = "typed";
    EXPECT_NE(again[0]->items[0], sections[0]->items[0]);
    EXPECT_FALSE(sections[0]->items[0]->inputText);
}

// A missing file, a file that fails to parse and a non-array root all give an empty vector rather
// than an error.
TEST_F(FixtureListTest, AMissingUnreadableOrNonArrayListIsAnEmptyForm) {
    for (const char* name : {"Missing.plist", "Broken.plist", "NotAnArray.plist"}) {
        EXPECT_TRUE(onboarding_kit::readFormList(name).empty()) << name;
    }
}

using SectionArchiveTest = EnvironmentTest;

TEST_F(SectionArchiveTest, RoundTripKeepsOrderFlagsAndAbsentVersusEmptyTexts) {
    BussinessGroup group;
    auto a = std::make_shared<BussinessBaseModel>();
    a->title = "营业执照副本：";
    // Present but empty, to check it comes back as empty rather than absent.
    a->image1Path = "";
    a->imageType = "WholesaleBusinessLicense";
    a->enable = true;
    a->image2Hidden = true;
    auto b = std::make_shared<BussinessBaseModel>();
    b->title = "前台照片：";
    b->image1Path = "/upload/images/WholesaleFrontdoor/1.jpg";
    b->hasWrite = true;
    group.items = {a, b};

    ASSERT_TRUE(onboarding_kit::archiveGroup("imageGroup.data", group));
    auto back = onboarding_kit::unarchiveGroup("imageGroup.data");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->items.size(), 2u);
    const auto& first = *back->items[0];
    EXPECT_EQ(first.title, "营业执照副本：");
    EXPECT_EQ(first.image1Path, std::optional<std::string>(""));
    // Fields never set on a stay absent after the round trip.
    EXPECT_FALSE(first.inputText);
    EXPECT_FALSE(first.codeNum);
    EXPECT_EQ(first.imageType, "WholesaleBusinessLicense");
    EXPECT_TRUE(first.enable);
    EXPECT_TRUE(first.image2Hidden);
    // hasWrite keeps its default false when not set.
    EXPECT_FALSE(first.hasWrite);
    EXPECT_EQ(back->items[1]->title, "前台照片：");
    EXPECT_EQ(back->items[1]->image1Path, "/upload/images/WholesaleFrontdoor/1.jpg");
    EXPECT_TRUE(back->items[1]->hasWrite);
    // enable was never set on b, so it reads back false.
    EXPECT_FALSE(back->items[1]->enable);
    // A fresh copy, not the rows archived.
    EXPECT_NE(back->items[0], a);

    // The keyed archive names the classes and every field by its own name.
    auto value = onboarding_kit::archiveValue(group);
    ASSERT_TRUE(value.asObject());
    EXPECT_EQ(value.asObject()->className, "BussinessGroup");
    const auto* rows = value.asObject()->find("items")->asArray();
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0].asObject()->className, "BussinessBaseModel");
    // The test expects the row object to hold a key named inputText1.
    EXPECT_TRUE((*rows)[0].asObject()->find("inputText1"));
}

TEST_F(SectionArchiveTest, ADamagedOrForeignArchiveReadsAsNothing) {
    BussinessGroup group;
    group.items = {std::make_shared<BussinessBaseModel>()};
    ASSERT_TRUE(onboarding_kit::archiveGroup("imageGroup.data", group));
    // archiveGroup stores the file in the documents directory.
    auto path = environment().documentsDir() / "imageGroup.data";
    {
        // Overwrites the third byte from the end in place; the inner scope closes the stream
        // before the archive is read again.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-3, std::ios::end);
        f.put('\x7f');
    }
    EXPECT_FALSE(onboarding_kit::unarchiveGroup("imageGroup.data"));
    // A readable archive of something else is not a section either.
    ASSERT_TRUE(platform::archive("imageGroup.data", platform::ArchiveValue::array({platform::ArchiveValue::text("x")})));
    EXPECT_FALSE(onboarding_kit::unarchiveGroup("imageGroup.data"));
    // A file that does not exist also reads as nothing.
    EXPECT_FALSE(onboarding_kit::unarchiveGroup("missing.data"));
}

TEST(ShopApplicationRecord, MissingKeysStayAbsentExtraKeysAreIgnoredNumbersReadAsText) {
    // latitude and verifiedStatus are JSON numbers, moduleId is null, and unknown is not a model
    // field.
    auto reply = ordered_json::parse(R"({"result":"000","shopName":"示例汽配店","latitude":30.2558,
        "verifiedStatus":3,"moduleId":null,"unknown":"x","corporatePhone":"13800000011"})");
    auto model = BussinessShopModel::fromReply(reply);
    EXPECT_EQ(model.shopName, "示例汽配店");
    // A JSON number is stored as its text, so 30.2558 becomes "30.2558".
    EXPECT_EQ(model.latitude, "30.2558");
    EXPECT_EQ(model.verifiedStatus, "3");
    EXPECT_EQ(model.corporatePhone, "13800000011");
    // A null value reads as absent, the same as a key missing from the reply.
    EXPECT_FALSE(model.moduleId);
    EXPECT_FALSE(model.storeType);
    EXPECT_FALSE(model.hygieneLicensePath);
    // The field table lists 28 fields.
    EXPECT_EQ(BussinessShopModel::fields().list().size(), 28u);
}

}  // namespace
