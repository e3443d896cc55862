// The wholesaler form's build, its computed rows, the sections that come and go with the shop mode,
// the cells and heights, and the row tap.
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/user_store/defaults_keys.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "platform/base/run_loop.h"
#include "platform/data/files.h"
#include "form_fixture.h"
#include "wholesaler_onboarding/wholesaler_form_list.h"

namespace wholesalertest {
namespace {

namespace ui = platform::ui;

// Counts map-button calls instead of running the form's own handler, so a test can tell whether a
// row tap reached it.
class CountingForm : public WholesalersViewController {
public:
    void mapLocationBtnClick() override { ++mapTaps; }
    int mapTaps = 0;
};

// No one is signed in in the base fixture, so the form builds without any server query. The photo
// and brand sections are kept aside, leaving five sections with the phone section at index 4.
TEST_F(FormTest, BuildsFiveSectionsArchivesThePhotosAndTakesTheOverlayDown) {
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, marketRecord("P1002", "日用百货批发城", "A02", ""));
    EXPECT_EQ(form->title(), "厂商批发城入驻");
    EXPECT_EQ(form->bussinessArray().size(), 5u);
    EXPECT_EQ(form->tableView()->numberOfSections(), 5);
    EXPECT_FALSE(form->hasShowImage());
    EXPECT_FALSE(form->hasShowBrandNum());
    EXPECT_EQ(form->phoneSectionIndex(), 4);
    EXPECT_EQ(form->rowAt(4, 0)->title, "负责人手机：");
    EXPECT_EQ(form->rowAt(4, 1)->type, "1");
    ASSERT_TRUE(form->imageGroup());
    EXPECT_EQ(form->imageGroup()->items.size(), 14u);
    EXPECT_EQ(form->brandGroup()->items.at(0)->type, "6");
    for (bool flag : form->photoFlags()) EXPECT_FALSE(flag);
    // The photo group is written to kImageGroupFile. Reading it back must give all 14 photo rows,
    // and the last one has the grain production licence title.
    auto archived = onboarding_kit::unarchiveGroup(wholesaler_onboarding::kImageGroupFile);
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->items.size(), 14u);
    EXPECT_EQ(archived->items.at(13)->title, "生产许可证(粮油)：");
    EXPECT_FALSE(form->hasShowLoading());
    EXPECT_TRUE(form->hasCreateSubViews());
    EXPECT_EQ(server.requestCount(), 0u) << "nobody signed in: nothing loads";
}

// The table and the hidden review bar in their places and looks (the golden), the footer below the
// fold, and the table moving down while the bar shows.
TEST_F(FormTest, TableFooterAndReviewBar) {
    // The golden covers the styled screen with the review bar hidden.
    openForm({}, nullptr);
    EXPECT_TRUE(screenMatchesGolden("", testsupport::kStyled));
    auto table = form->tableView();
    EXPECT_EQ(table->style(), ui::TableViewStyle::Grouped);
    auto footer = table->tableFooterView();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame().size, platform::Size(375, 180));
    // The footer is 375 wide and the button 335, leaving 20 points on each side: 20 + 335 + 20 =
    // 375.
    EXPECT_EQ(form->confirmBtn()->frame(), platform::Rect(20, 75, 335, 40));
    EXPECT_EQ(form->confirmBtn()->currentTitle(), "确认提交");
    EXPECT_TRUE(form->protocolBtn()->isSelected());
    form->setupStatusHidden(false);
    // The bar change animates, so 0.3 seconds pass before the table's position is read.
    driver->advance(0.3);
    EXPECT_DOUBLE_EQ(table->frame().origin.y, 40);
    form->setupStatusHidden(true);
    driver->advance(0.3);
    EXPECT_DOUBLE_EQ(table->frame().origin.y, 0);
}

TEST_F(FormTest, SectionStatesFollowTheShopMode) {
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, marketRecord("P1002", "日用百货批发城", "A02", ""));
    struct Step {
        const char* key;
        const char* value;
        std::size_t sections;
        int photos;
        int phone;
        bool brand;
    } steps[] = {
        {"2", "贸易商/经销商/代理商", 6, 4, 5, false},
        {"3", "品牌商", 7, 5, 6, true},
        {"1", "生产商", 6, 4, 5, false},
        {"3", "品牌商", 7, 5, 6, true},
        {"3", "品牌商", 7, 5, 6, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.value);
        pickShopMode(step.key, step.value);
        EXPECT_EQ(form->bussinessArray().size(), step.sections);
        EXPECT_EQ(form->tableView()->numberOfSections(), static_cast<int>(step.sections));
        EXPECT_EQ(form->imageSectionIndex(), step.photos);
        EXPECT_EQ(form->phoneSectionIndex(), step.phone);
        EXPECT_EQ(form->hasShowBrandNum(), step.brand);
        EXPECT_TRUE(form->hasShowImage());
        EXPECT_EQ(form->rowAt(step.phone, 0)->title, "负责人手机：");
        // The chosen option's key, not its label, is stored as shopMode.
        EXPECT_EQ(param("shopMode"), step.key);
        if (step.brand) { EXPECT_EQ(form->rowAt(4, 0)->type, "6"); }
    }
}

TEST_F(FormTest, AnotherModeFirstBringsBrandAndPhotos) {
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, nullptr);
    // Photos and brand arrive together when brand mode is the first pick.
    pickShopMode("3", "品牌商");
    EXPECT_EQ(form->imageSectionIndex(), 5);
    EXPECT_EQ(form->phoneSectionIndex(), 6);
    // While the brand row is empty, trademarkingno is removed, not set to an empty string.
    EXPECT_EQ(param("trademarkingno"), "(absent)") << "an empty brand row removes the key";
}

TEST_F(FormTest, TheTrademarkNumberIsEmptiedAndRestoredWithTheBrandSection) {
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, nullptr);
    pickShopMode("3", "品牌商");
    form->rowAt(4, 0)->inputText = "TM-2020-001";
    pickShopMode("2", "贸易商/经销商/代理商");
    // Leaving brand mode empties the key while the typed number stays on the row, so returning to
    // brand mode restores it.
    EXPECT_EQ(param("trademarkingno"), "");
    pickShopMode("3", "品牌商");
    EXPECT_EQ(param("trademarkingno"), "TM-2020-001");
}

TEST_F(FormTest, AnOptionWithoutKeyChangesNoSection) {
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, nullptr);
    // An option without a key changes no section and sets no shopMode.
    pickShopMode("", "品牌商");
    EXPECT_EQ(form->bussinessArray().size(), 5u);
    EXPECT_EQ(param("shopMode"), "(absent)");
}

TEST_F(FormTest, ModuleIdsAndTheModulesRow) {
    struct Case {
        const char* name;
        WholesalersChooseList modules;
        std::string names;
        ordered_json ids;
    } cases[] = {
        {"no options", {chosenModule("日用百货", "M-DAILY-0001")}, "日用百货", ordered_json::parse(R"([{"moduleId":"M-DAILY-0001"}])")},
        {"A and C",
         {chosenModule("X", "X1", {{"全部", false}, {"A", true}, {"B", false}, {"C", true}})},
         "X",
         ordered_json::parse(R"([{"moduleId":"X1","businessScope":"A,C"}])")},
        {"all",
         {chosenModule("X", "X1", {{"全部", true}, {"A", true}, {"B", true}, {"C", true}})},
         "X",
         ordered_json::parse(R"([{"moduleId":"X1","businessScope":"A,B,C"}])")},
        {"none",
         {chosenModule("X", "X1", {{"全部", false}, {"A", false}}), chosenModule("日用百货", "M-DAILY-0001")},
         "X,日用百货",
         ordered_json::parse(R"([{"moduleId":"X1","businessScope":""},{"moduleId":"M-DAILY-0001"}])")},
        {"loaded, no 全部",
         {chosenModule("酒水", kWineId, {{"白酒", true}, {"啤酒", true}})},
         "酒水",
         ordered_json::parse(R"([{"moduleId":")" + std::string(kWineId) + R"(","businessScope":"白酒,啤酒"}])")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        openForm(c.modules, nullptr);
        // moduleIds must be a JSON string, not an array.
        ASSERT_TRUE(form->paramDict()["moduleIds"].is_string()) << "kept as a text";
        EXPECT_EQ(ordered_json::parse(param("moduleIds")), c.ids);
        EXPECT_EQ(form->rowAt(0, 0)->inputText, c.names);
        // The form is popped and the run loop pumped between cases, so each open starts on an
        // empty stack.
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

TEST_F(FormTest, NoModulesLeavesTheModulesRowAndKeyAlone) {
    openForm({}, nullptr);
    EXPECT_EQ(param("moduleIds"), "(absent)");
    // The modules row is left with no text at all, not an empty string.
    EXPECT_FALSE(form->rowAt(0, 0)->inputText);
}

TEST_F(FormTest, TheMarketDecidesTheReferrer) {
    struct Case {
        const char* name;
        std::shared_ptr<WholesalersBussinessListModel> market;
        std::string referrer;
        bool enabled;
        std::string saller;
    } cases[] = {
        {"neither", marketRecord("P1000", "综合批发商城", "", ""), "", true, ""},
        {"code only", marketRecord("P1002", "日用百货批发城", "A02", ""), "A02", false, "A02"},
        {"name only", marketRecord("P9", "综合批发商城", "", "张三"), "(untouched)", true, "(absent)"},
        {"both", marketRecord("P1001", "华东酒水批发城", "A01", "李明"), "李明(A01)", false, "A01"},
        // A market without proxy code that is not the comprehensive one still fills the market.
        {"other market", marketRecord("P1003", "食品专业批发城", "", ""), "", true, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        openForm({chosenModule("日用百货", "M-DAILY-0001")}, c.market);
        EXPECT_EQ(form->rowAt(2, 0)->inputText, c.market->name);
        EXPECT_EQ(param("plazaId"), c.market->ID);
        // value_or("(untouched)") tells an unset row apart from one set to an empty string.
        EXPECT_EQ(form->rowAt(2, 1)->inputText.value_or("(untouched)"), c.referrer);
        EXPECT_EQ(form->rowAt(2, 1)->enable, c.enabled);
        EXPECT_EQ(param("saller"), c.saller);
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

TEST_F(FormTest, AMarketWithoutIdLeavesPlazaIdUnset) {
    openForm({}, marketRecord("", "综合批发商城", "", ""));
    EXPECT_EQ(form->rowAt(2, 0)->inputText, "综合批发商城");
    // An empty market ID still fills the market row but sets no plazaId.
    EXPECT_EQ(param("plazaId"), "(absent)");
}

TEST_F(FormTest, TheStoredPhoneIsPrefilledOnlyWhenNotEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string text;
        bool enabled;
        std::string key;
    } cases[] = {
        {"absent", std::nullopt, "(none)", true, "(absent)"},
        {"empty", std::string(), "(none)", true, "(absent)"},
        {"stored", std::string("13800000001"), "13800000001", false, "13800000001"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The phone is set or removed before each open, since the form reads it when opened.
        if (c.stored) platform::defaults().setText(foundation::kPhoneStr, *c.stored);
        else platform::defaults().remove(foundation::kPhoneStr);
        openForm({}, nullptr);
        // In the five-section form the phone row is 4.0. Absent and empty phones both leave it
        // blank, editable and without a phone key.
        EXPECT_EQ(form->rowAt(4, 0)->inputText.value_or("(none)"), c.text);
        EXPECT_EQ(form->rowAt(4, 0)->enable, c.enabled);
        EXPECT_EQ(param("phone"), c.key);
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

TEST_F(FormTest, CellsAndHeightsByRowType) {
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, nullptr);
    // Brand mode gives seven sections, so 4.0 is the brand row, 5.0 the first photo and 6.1 the
    // code row.
    pickShopMode("3", "品牌商");
    auto table = form->tableView();
    struct Case {
        int section, row;
        const char* cellClass;
    } cases[] = {
        {0, 0, "MVBussinessSelectedCell"}, {0, 1, "MVBussinessCell"},  {3, 1, "MVBussinessLocationCell"},
        {4, 0, "MVBussinessTopTitleCell"}, {5, 0, "MVBussinessImageCell"}, {6, 1, "MVBussinessCodeCell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "." + std::to_string(c.row));
        // The row is scrolled into view and the run loop pumped so the table has built a cell for
        // it before it is fetched.
        table->scrollToRow({c.section, c.row}, ui::TableViewScrollPosition::Middle, false);
        driver->pump();
        auto cell = table->cellForRow({c.section, c.row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->className(), c.cellClass);
        // Only the location cell keeps the default selection style; the others show no selection.
        EXPECT_EQ(cell->selectionStyle(), std::string(c.cellClass) == "MVBussinessLocationCell"
                                              ? ui::TableViewCellSelectionStyle::Default
                                              : ui::TableViewCellSelectionStyle::None);
    }
    // The form keeps the code row's cell, which must be the same object the table shows at 6.1.
    EXPECT_EQ(form->codeCell(), std::dynamic_pointer_cast<MVBussinessCodeCell>(table->cellForRow({6, 1})));
    // Type "7" and unknown types, measured on rows put in for the purpose.
    auto section = form->bussinessArray()[1];
    auto choice = std::make_shared<BussinessBaseModel>();
    choice->type = "7";
    choice->placeHolder = "a,b,c,d";
    auto plainChoice = std::make_shared<BussinessBaseModel>();
    plainChoice->type = "7";
    auto other = std::make_shared<BussinessBaseModel>();
    other->type = "9";
    section->items.insert(section->items.end(), {choice, plainChoice, other});
    table->reloadData();
    // A type "7" row with a four-option placeholder is 90.5 high, one without a placeholder is 50,
    // and an unknown type is 0 high and gets the fallback cell "cee".
    EXPECT_DOUBLE_EQ(*form->heightForRow(*table, {1, 3}), 90.5);
    EXPECT_DOUBLE_EQ(*form->heightForRow(*table, {1, 4}), 50);
    EXPECT_DOUBLE_EQ(*form->heightForRow(*table, {1, 5}), 0);
    EXPECT_EQ(form->cellForRow(*table, {1, 5})->reuseIdentifier(), "cee");
    EXPECT_DOUBLE_EQ(*form->heightForHeader(*table, 0), 0.01);
    EXPECT_DOUBLE_EQ(*form->heightForFooter(*table, 0), 10);
}

TEST_F(FormTest, TheLocatedAddressRowActsOnlyWhenEnabled) {
    auto counting = ui::make<CountingForm>();
    // The counting form is pushed directly rather than through openForm, so no modules or market
    // are passed in.
    form = counting;
    navigation->pushViewController(form, false);
    driver->pump();
    driver->advance(0.5);  // the loading overlay fades
    auto table = form->tableView();
    table->scrollToRow({3, 1}, ui::TableViewScrollPosition::Middle, false);
    driver->pump();
    // The first tap on the enabled location row reaches the map handler, a tap on the detail row
    // does not, and the same row once disabled does not either.
    ASSERT_TRUE(driver->selectRow(table, ui::IndexPath{3, 1}));
    EXPECT_EQ(counting->mapTaps, 1);
    ASSERT_TRUE(driver->selectRow(table, ui::IndexPath{3, 2}));
    EXPECT_EQ(counting->mapTaps, 1);
    form->rowAt(3, 1)->enable = false;
    ASSERT_TRUE(driver->selectRow(table, ui::IndexPath{3, 1}));
    EXPECT_EQ(counting->mapTaps, 1);
}

TEST_F(FormTest, ARetryReusesTheFormAndRecomputes) {
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, marketRecord("P1001", "华东酒水批发城", "A01", "李明"));
    auto sections = form->bussinessArray();
    form->rowAt(0, 1)->inputText = "typed";
    form->rowAt(0, 0)->inputText = "stale";
    form->setSelectedArray({chosenModule("粮油", kGrainId, {{"全部", true}, {"大米", true}})});
    // With no application code, getData keeps the same sections and typed text. It recomputes only
    // the modules row and moduleIds, dropping "全部" so the scope is "大米".
    form->getData();
    EXPECT_EQ(form->bussinessArray(), sections) << "the same sections";
    EXPECT_EQ(form->rowAt(0, 1)->inputText, "typed");
    EXPECT_EQ(form->rowAt(0, 0)->inputText, "粮油");
    EXPECT_EQ(ordered_json::parse(param("moduleIds")),
              ordered_json::parse(R"([{"moduleId":")" + std::string(kGrainId) + R"(","businessScope":"大米"}])"));
    // With an application known, it is built afresh.
    form->setReturnCode("299");
    form->getData();
    EXPECT_NE(form->bussinessArray(), sections);
    EXPECT_FALSE(form->rowAt(0, 1)->inputText);
}

TEST_F(FormTest, TheFormModelIsChangedOnTheMainThreadOnly) {
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, marketRecord("P1002", "日用百货批发城", "A02", ""));
    std::vector<std::string> violations;
    std::mutex mutex;
    // The handler may run on the worker thread, so the messages are appended under a mutex.
    platform::setMainThreadViolationHandler([&](const std::string& message) {
        std::lock_guard lock(mutex);
        violations.push_back(message);
    });
    std::thread other([&] {
        form->changeModuleIdStatus();
        form->changeBussinessStatus();
    });
    other.join();
    // The handler is removed after the join so later tests are not affected by it.
    platform::setMainThreadViolationHandler(nullptr);
    ASSERT_GE(violations.size(), 2u);
    // changeModuleIdStatus runs first on the worker, so the first violation must name it.
    EXPECT_NE(violations[0].find("changeModuleIdStatus"), std::string::npos) << violations[0];
}

TEST_F(FormTest, TheShippedListHoldsWhatTheFormReliesOn) {
    auto list = wholesaler_onboarding::getWholesalerArray();
    ASSERT_EQ(list.size(), 7u);
    auto row = [&](std::size_t s, std::size_t r) { return list.at(s)->items.at(r); };
    EXPECT_EQ(row(0, 3)->title, "法人身份证：");
    EXPECT_EQ(row(1, 1)->title, "营业执照号：");
    EXPECT_EQ(row(2, 1)->title, "推荐人(商)编号：");
    struct Tag {
        std::size_t s, r;
        const char* tag;
    } tags[] = {{0, 0, "114"}, {1, 0, "111"}, {2, 0, "112"}, {3, 0, "115"}, {3, 3, "113"}, {0, 1, "4"}, {0, 2, "5"},
                {0, 3, "6"},   {0, 4, "7"},   {1, 1, "8"},   {1, 2, "9"},   {2, 1, "10"},  {3, 2, "11"}, {4, 0, "12"},
                {6, 0, "13"},  {6, 1, "14"}};
    for (const auto& t : tags) EXPECT_EQ(row(t.s, t.r)->tag, t.tag) << t.s << "." << t.r;
    std::vector<std::string> placeholders;
    for (std::size_t s = 0; s < list.size(); ++s) {
        for (auto& item : list[s]->items) {
            // Every shipped row is enabled except the photo rows in section 5, and every type "5"
            // row starts selected.
            if (s != 5) { EXPECT_TRUE(item->enable) << item->title.value_or("?"); }
            if (item->type == "5") { EXPECT_TRUE(item->hasSelected) << item->title.value_or("?"); }
            if (item->placeHolder) placeholders.push_back(*item->placeHolder);
        }
    }
    // Sorting brings any duplicate placeholders next to each other, where adjacent_find finds
    // them.
    std::sort(placeholders.begin(), placeholders.end());
    EXPECT_EQ(std::adjacent_find(placeholders.begin(), placeholders.end()), placeholders.end()) << "placeholders unique";
    EXPECT_TRUE(row(3, 1)->hasDisable);
    EXPECT_EQ(row(3, 1)->inputText, "点击定位发货地址");
    EXPECT_TRUE(row(6, 1)->hasDisable);
    EXPECT_EQ(row(6, 1)->codeNum, "获取验证码");
    ASSERT_EQ(list[5]->items.size(), 14u);
    const char* types[] = {"WholesaleBusinessLicense", "WholesaleFrontdoor", "WholesaleShopDisplay", "WholesaleShopDisplay",
                           "WholesaleShopDisplay", "WholesaleProductionLicense", "WholesaleProxyAuthorization",
                           "WholesaleTrademarkRegistration"};
    for (std::size_t i = 0; i < 14; ++i) {
        auto photo = row(5, i);
        EXPECT_EQ(photo->title, wholesaler_onboarding::kPhotoTitles[i]);
        EXPECT_EQ(photo->type, "4");
        EXPECT_FALSE(photo->image1Hidden);
        EXPECT_TRUE(photo->image2Hidden && photo->image3Hidden);
        // Photos 5 and 6 are the only ones with hasWrite false. The first eight image types come
        // from the table, and every later photo is a production licence.
        EXPECT_EQ(photo->hasWrite, i != 5 && i != 6) << i;
        if (i < 8) { EXPECT_EQ(photo->imageType, types[i]) << i; }
        else { EXPECT_EQ(photo->imageType, "WholesaleProductionLicense") << i; }
    }
}

}  // namespace
}  // namespace wholesalertest
