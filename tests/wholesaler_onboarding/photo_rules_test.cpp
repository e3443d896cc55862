// The photo-section rules: which licence rows show for a shop mode and a set of modules, what a run
// keeps and empties, and the refill from a loaded application.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/data/files.h"
#include "form_fixture.h"
#include "wholesaler_onboarding/photo_rules.h"

namespace wholesalertest {
namespace {

namespace wo = wholesaler_onboarding;

// Checks the photo-row rules of the wholesaler form in two ways: through the rule function
// shownPhotoRows and the path helper storedImagePath, and through a live form built by the
// FormTest fixture. The pure tests compare title lists in kPhotoTitles order. The fixture tests
// pick a shop mode, fake uploads by writing a path into both a row and the param dictionary under
// kPhotoKeys, then read both sides back. Looping tests pop to the root after each case so the next
// case opens a fresh form. The three constants are the mode texts the rules compare against
// exactly.
constexpr const char* kTrader = "贸易商/经销商/代理商";
constexpr const char* kProducer = "生产商";
constexpr const char* kBrand = "品牌商";

// Turns one flag per photo row into the titles of the set rows, in row-index order, so every
// comparison below checks order as well as membership.
std::vector<std::string> shownTitles(const std::array<bool, wo::kPhotoRowCount>& shown) {
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]) titles.emplace_back(wo::kPhotoTitles[i]);
    }
    return titles;
}

// The first two titles appear in every case and the mode adds its own rows. For the producer mode,
// wine and grain alone give only their own licences, while wine with an uncategorised module also
// brings the general production licence. The trader mode shows no licence row for wine or grain.
TEST(PhotoRuleTable, ModeAndModulesGiveTheShownRows) {
    struct Case {
        const char* name;
        const char* mode;
        std::vector<std::string> modules;
        std::vector<std::string> shown;
    } cases[] = {
        {"trader, food and cosmetics", kTrader, {kFoodId, kCosmeticsId},
         {"营业执照副本：", "前台照片：", "展厅／仓库照片：", "代理授权书：", "食品流通许可证：", "化妆品生产(经营)许可证："}},
        {"producer, wine and grain only", kProducer, {kWineId, kGrainId},
         {"营业执照副本：", "前台照片：", "生产车间照片：", "生产许可证(酒水)：", "生产许可证(粮油)："}},
        {"producer, wine and one other module", kProducer, {kWineId, "M-DAILY-0001"},
         {"营业执照副本：", "前台照片：", "生产车间照片：", "生产许可证：", "生产许可证(酒水)："}},
        {"producer, food and health", kProducer, {kFoodId, kHealthId},
         {"营业执照副本：", "前台照片：", "生产车间照片：", "食品生产许可证：", "保健品生产(经营)许可证："}},
        {"other mode, no category", kBrand, {"M-DAILY-0001"},
         {"营业执照副本：", "前台照片：", "门店照片：", "商标注册证或受理通知书图片："}},
        {"other mode, every category", kBrand, {kFoodId, kCosmeticsId, kHealthId, kWineId, kGrainId},
         {"营业执照副本：", "前台照片：", "门店照片：", "商标注册证或受理通知书图片：", "食品流通许可证：",
          "化妆品生产(经营)许可证：", "保健品生产(经营)许可证："}},
        {"trader, wine and grain", kTrader, {kWineId, kGrainId},
         {"营业执照副本：", "前台照片：", "展厅／仓库照片：", "代理授权书："}},
        {"mode text matched exactly", "生产商 ", {kWineId},
         {"营业执照副本：", "前台照片：", "门店照片：", "商标注册证或受理通知书图片："}},
    };
    // In the last case the producer text carries a trailing space, and the expected rows are those
    // of the other modes, so the mode string is matched without trimming.
    for (const auto& c : cases) {
        EXPECT_EQ(shownTitles(wo::shownPhotoRows(c.mode, c.modules)), c.shown) << c.name;
    }
}

// The base is removed only when a slash follows it, so the base plus /upload/images/a.jpg gives
// /upload/images/a.jpg. A longer host that merely starts with the base, the bare base, another
// host, a plain path and a string shorter than the base all come back unchanged.
TEST(PhotoRuleTable, TheImageBaseIsTakenOffOnlyInFrontOfAPath) {
    const std::string base = "https://img.example";
    struct Case {
        std::string field, path;
    } cases[] = {
        {"https://img.example/upload/images/a.jpg", "/upload/images/a.jpg"},
        {"/upload/images/a.jpg", "/upload/images/a.jpg"},
        {"https://img.example.evil/a.jpg", "https://img.example.evil/a.jpg"},
        {"https://other.example/a.jpg", "https://other.example/a.jpg"},
        {"https://img.example", "https://img.example"},
        {"短", "短"},
    };
    for (const auto& c : cases) EXPECT_EQ(wo::storedImagePath(c.field, base), c.path) << c.field;
}

class PhotoRulesTest : public FormTest {
protected:
    // Photos in the rows on screen now, each under its key, as uploads would leave them.
    void upload(const std::vector<std::string>& titles) {
        // .at throws if imageSectionIndex lies past the sections, so a form must be open first.
        // Each title passed must be a known photo title, because the optional index is
        // dereferenced without a check.
        auto section = form->bussinessArray().at(static_cast<std::size_t>(form->imageSectionIndex()));
        for (auto& row : section->items) {
            for (const auto& title : titles) {
                if (row->title != title) continue;
                auto index = wo::photoRowIndex(title);
                // The path carries the row index, so index 9 gives /upload/images/9.jpg and a case
                // can tell which row filled a key.
                const std::string path = "/upload/images/" + std::to_string(*index) + ".jpg";
                row->image1Path = path;
                (*form->paramDictPtr())[wo::kPhotoKeys[*index]] = path;
            }
        }
    }
    // Returns an empty string for a shown row without a photo and "(not shown)" when no row has
    // the title, so a hidden row and an empty row can be told apart.
    std::string photoOf(const std::string& title) {
        auto section = form->bussinessArray().at(static_cast<std::size_t>(form->imageSectionIndex()));
        for (auto& row : section->items) {
            if (row->title == title) return row->image1Path.value_or("");
        }
        return "(not shown)";
    }
};

// The trader mode puts the photo rows in section 4. The brand mode moves them to section 5 and
// leaves one row in section 4. photoFlags always equals what shownPhotoRows computes for the same
// mode and modules.
TEST_F(PhotoRulesTest, TheFlagsAndTheSectionFollowTheRulesOnSectionFourAndFive) {
    openForm({chosenModule("食品", kFoodId), chosenModule("化妆品", kCosmeticsId)}, nullptr);
    pickShopMode("2", kTrader);
    EXPECT_EQ(form->imageSectionIndex(), 4);
    EXPECT_EQ(photoTitles(), shownTitles(wo::shownPhotoRows(kTrader, {kFoodId, kCosmeticsId})));
    EXPECT_EQ(form->photoFlags(), wo::shownPhotoRows(kTrader, {kFoodId, kCosmeticsId}));
    EXPECT_EQ(form->tableView()->numberOfRows(4), 6);
    EXPECT_EQ(form->imageGroup(), form->bussinessArray()[4]);
    pickShopMode("3", kBrand);
    EXPECT_EQ(form->imageSectionIndex(), 5);
    EXPECT_EQ(photoTitles(), shownTitles(wo::shownPhotoRows(kBrand, {kFoodId, kCosmeticsId})));
    EXPECT_EQ(form->tableView()->numberOfRows(5), 6);
    EXPECT_EQ(form->tableView()->numberOfRows(4), 1);
}

// With an empty module list, picking a mode hides nothing: all 14 rows stay and every flag is set.
TEST_F(PhotoRulesTest, WithNoModuleChosenTheRulesDoNothing) {
    openForm({}, nullptr);
    pickShopMode("2", kTrader);
    EXPECT_EQ(photoTitles().size(), 14u);
    for (bool flag : form->photoFlags()) EXPECT_TRUE(flag);
}

// A row that stays shown keeps its photo, while a row that goes is hidden and its key is emptied.
// shopDisplayPath is filled by index 3 for the trader and by index 2 for the producer, and
// foodProductionPath by both food rows. In the producer-to-trader case both keys are therefore
// emptied, even though a row with each key appears again.
TEST_F(PhotoRulesTest, WhatARunKeepsAndEmpties) {
    struct Case {
        const char* name;
        WholesalersChooseList modules;
        std::pair<const char*, const char*> from, to;
        std::vector<std::string> uploaded;
        std::vector<std::pair<std::string, std::string>> keys;  // key → value after the second pick
    };
    auto food = [] { return chosenModule("食品", kFoodId); };
    auto wine = [] { return chosenModule("酒水", kWineId); };
    auto daily = [] { return chosenModule("日用百货", "M-DAILY-0001"); };
    Case cases[] = {
        {"the same mode again", {food(), daily()}, {"2", kTrader}, {"2", kTrader},
         {"营业执照副本：", "前台照片：", "展厅／仓库照片：", "代理授权书：", "食品流通许可证："},
         {{"businessLicenseImage", "/upload/images/0.jpg"}, {"frontdoorPath", "/upload/images/1.jpg"},
          {"shopDisplayPath", "/upload/images/3.jpg"}, {"proxyAuthorizationImage", "/upload/images/6.jpg"},
          {"foodProductionPath", "/upload/images/9.jpg"}}},
        {"trader to another mode", {food(), chosenModule("化妆品", kCosmeticsId)}, {"2", kTrader}, {"3", kBrand},
         {"营业执照副本：", "前台照片：", "展厅／仓库照片：", "代理授权书：", "食品流通许可证：", "化妆品生产(经营)许可证："},
         {{"businessLicenseImage", "/upload/images/0.jpg"}, {"frontdoorPath", "/upload/images/1.jpg"},
          {"shopDisplayPath", ""}, {"proxyAuthorizationImage", ""}, {"foodProductionPath", "/upload/images/9.jpg"},
          {"cosmeticsProductionPath", "/upload/images/10.jpg"}}},
        {"producer to trader with food", {food()}, {"1", kProducer}, {"2", kTrader},
         {"营业执照副本：", "生产车间照片：", "食品生产许可证："},
         {{"businessLicenseImage", "/upload/images/0.jpg"}, {"shopDisplayPath", ""}, {"foodProductionPath", ""}}},
        {"producer without the wine module", {wine(), daily()}, {"1", kProducer}, {"1", kProducer},
         {"营业执照副本：", "生产车间照片：", "生产许可证：", "生产许可证(酒水)："},
         {{"shopDisplayPath", "/upload/images/2.jpg"}, {"productionLicenseImage", "/upload/images/5.jpg"},
          {"wineProductionPath", ""}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        openForm(c.modules, nullptr);
        pickShopMode(c.from.first, c.from.second);
        upload(c.uploaded);
        // The fourth case changes the modules instead of the mode: it calls changeImageWrite
        // directly after narrowing the selection. The workshop and general licence photos are kept
        // and the wine licence key is emptied.
        if (std::string(c.name) == "producer without the wine module") {
            // A re-choice without the wine module runs the rules again.
            form->setSelectedArray({chosenModule("日用百货", "M-DAILY-0001")});
            form->changeImageWrite();
        } else {
            pickShopMode(c.to.first, c.to.second);
        }
        for (const auto& [key, value] : c.keys) EXPECT_EQ(param(key), value) << key;
        // The inner loop visits every index that has the key. Only a flagged row with a non-empty
        // expected value is compared, so when two rows share a key, only the shown one is checked.
        for (const auto& [key, value] : c.keys) {
            for (std::size_t i = 0; i < wo::kPhotoRowCount; ++i) {
                if (wo::kPhotoKeys[i] != key || !form->photoFlags()[i] || value.empty()) continue;
                EXPECT_EQ(photoOf(wo::kPhotoTitles[i]), value) << wo::kPhotoTitles[i];
            }
        }
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

// A photo on a trader-only row does not survive a round trip through the producer mode: the row
// comes back empty and so does its key.
TEST_F(PhotoRulesTest, AHiddenRowComesBackEmpty) {
    openForm({chosenModule("食品", kFoodId)}, nullptr);
    pickShopMode("2", kTrader);
    upload({"展厅／仓库照片："});
    pickShopMode("1", kProducer);
    pickShopMode("2", kTrader);
    EXPECT_EQ(photoOf("展厅／仓库照片："), "");
    EXPECT_EQ(param("shopDisplayPath"), "");
}

// A non-archive file under kImageGroupFile is logged as unreadable and the rows still come from
// the rule table. Once the file is removed, the next pick works as well.
TEST_F(PhotoRulesTest, AnUnreadableArchiveFallsBackToTheList) {
    openForm({chosenModule("食品", kFoodId)}, nullptr);
    auto file = platform::files().documentsDir() / wo::kImageGroupFile;
    // write takes the bare file name, while the path removed later is that name under
    // documentsDir.
    ASSERT_TRUE(platform::files().write(wo::kImageGroupFile, std::string_view("not an archive")));
    pickShopMode("2", kTrader);
    EXPECT_EQ(photoTitles(), shownTitles(wo::shownPhotoRows(kTrader, {kFoodId})));
    EXPECT_TRUE(logContains("imageGroup.data unreadable"));
    std::filesystem::remove(file);
    pickShopMode("1", kProducer);
    EXPECT_EQ(photoTitles(), shownTitles(wo::shownPhotoRows(kProducer, {kFoodId})));
}

// The refill copies the loaded record's image fields into rows and params. Status 2 disables every
// photo row; statuses 1 and 3 leave them enabled.
TEST_F(PhotoRulesTest, TheRefillAfterALoad) {
    struct Case {
        const char* status;
        bool locked;
    } cases[] = {{"2", true}, {"1", false}, {"3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        openForm({chosenModule("酒水", kWineId), chosenModule("日用百货", "M-DAILY-0001")}, nullptr);
        // The producer mode is set on the row text and through changeShopModeWithOption, without
        // going through the picker.
        form->rowAt(1, 0)->inputText = kProducer;
        BussinessShopSort option;
        option.key = "1";
        option.value = kProducer;
        form->changeShopModeWithOption(option);
        auto loaded = std::make_shared<WholesalersModel>();
        loaded->status = c.status;
        WholesalersShopModel record;
        // A field that begins with the sandbox base URL is stored without it, so the base plus
        // /images/cert/licence.jpg becomes /images/cert/licence.jpg.
        record.businessLicenseImage = server.baseUrl() + "/images/cert/licence.jpg";
        record.frontdoorPath = "/images/cert/frontdesk.jpg";
        record.shopDisplayPath = "";
        record.wineProductionPath = server.baseUrl() + "/images/cert/wine_production.jpg";
        loaded->model = record;
        form->setSuccessModel(loaded);
        // hasUpdate is raised here so the test can see changeImageWrite clear it once the refill
        // has run.
        form->setHasUpdate(true);
        form->changeImageWrite();
        EXPECT_FALSE(form->hasUpdate());
        EXPECT_EQ(photoOf("营业执照副本："), "/images/cert/licence.jpg");
        EXPECT_EQ(photoOf("前台照片："), "/images/cert/frontdesk.jpg") << "a plain path stays as it is";
        EXPECT_EQ(photoOf("生产车间照片："), "") << "an empty field leaves the row without a photo";
        EXPECT_EQ(photoOf("生产许可证(酒水)："), "/images/cert/wine_production.jpg");
        EXPECT_EQ(param("businessLicenseImage"), "/images/cert/licence.jpg");
        EXPECT_EQ(param("wineProductionPath"), "/images/cert/wine_production.jpg");
        EXPECT_EQ(param("shopDisplayPath"), "");
        for (auto& row : form->imageGroup()->items) EXPECT_EQ(row->enable, !c.locked) << *row->title;
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

}  // namespace
}  // namespace wholesalertest
