// The two shop application forms: set-up, rows, keys by position and the input road of every row
// kind, driven like a user on a fake service API.
#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "onboarding_kit/location/go_location_view_controller.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "onboarding_kit/regions/address_tool.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "service_api/shop_onboarding_endpoints.h"
#include "shop_form_fixture.h"

namespace shoptest {
namespace {

// The fake service answers by path. These are the region, salesman-lookup and SMS routes the tests
// queue answers on.
constexpr const char* kRegionPath = "/app/mvlf_area_regionList";
constexpr const char* kSalesmanPath = "/app/v1/mvlf_002_seller_searchSalesmen";
constexpr const char* kSmsPath = "/app/mvlf_message_sendSMS";

// A small tree: a province with a city and its district, and a municipality.
const char* kRegions = R"("regions":[
  {"name":"江苏省","ProID":"32","CityList":[{"name":"南京市","CityID":"3201","AreaList":[{"DisName":"鼓楼区","Id":"320106"}]}]},
  {"name":"上海市","ProID":"31","CityList":[{"name":"上海市","CityID":"3101","AreaList":[{"DisName":"黄浦区","Id":"310101"}]}]}])";

// A body fragment for ok() with two category options, used where the test needs no more.
const char* kCategories = R"("data":[{"key":"1","value":"汽车维修厂"},{"key":"2","value":"轮胎店（维修或销售）"}])";

// ---- Set-up ------------------------------------------------------------------------------------------

// What the goldens of the forms as they open do not show: the table's style and keyboard, the header's
// own frame, the footer below the fold, the agreement row and the row views each form registers.
TEST_F(ShopFormTest, EachFormSetsUpItsTitleTableHeaderFooterAndHiddenBar) {
    // Each case gives a form's title, its agreement name and whether it registers the multi-choice
    // row view.
    struct Case {
        Form kind;
        std::string title;
        std::string agreement;
        bool multiChoice;
    };
    for (const Case& c : {Case{Form::AutoParts, "修理厂及轮胎店", "《汽配申请入驻协议》", false},
                          Case{Form::General, "便利店", "《专供店申请入驻协议》", true}}) {
        SCOPED_TRACE(formName(c.kind));
        openForm(c.kind);
        const auto screen = ui::Screen::main().bounds();
        EXPECT_EQ(form->title(), c.title);
        EXPECT_EQ(table()->style(), ui::TableViewStyle::Grouped);
        EXPECT_TRUE(environment().get<ui::KeyboardAvoidance>().isRegistered(table().get()));
        ASSERT_TRUE(form->photoView());
        // The header is as wide as the screen and 141 points tall. The confirm button is inset 20
        // points on each side inside the 180-point footer.
        EXPECT_EQ(form->photoView()->frame(), (platform::Rect{0, 0, screen.width(), 141}));
        EXPECT_EQ(table()->tableFooterView()->frame().height(), 180);
        ASSERT_TRUE(form->confirmBtn());
        EXPECT_EQ(form->confirmBtn()->frame(), (platform::Rect{20, 75, screen.width() - 40, 40}));
        EXPECT_EQ(form->confirmBtn()->currentTitle(), std::optional<std::string>("确认提交"));
        ASSERT_TRUE(form->protocolBtn());
        auto protocol = std::dynamic_pointer_cast<ProtocolView>(form->protocolBtn()->superview());
        ASSERT_TRUE(protocol);
        EXPECT_EQ(protocol->protocolName(), c.agreement);
        ASSERT_TRUE(form->statusLabel());
        EXPECT_EQ(form->statusLabel()->superview(), form->view());
        // The multi-choice row view is registered only where the form shows it.
        EXPECT_EQ(table()->dequeue(kBussinessSortMoreCellID) != nullptr, c.multiChoice);
        EXPECT_TRUE(table()->dequeue(kBussinessCellID));
        EXPECT_TRUE(table()->dequeue(kBussinessTopTitleCellID));
        // The form is popped without animation and the run loop pumped, so each case opens a new
        // form on a clean stack.
        navigation->popViewController(false);
        driver->pump();
    }
}

// With the table's and the header's places and colours, and the review bar hidden (and disabled) above.
TEST_F(ShopFormTest, EachFormLooksAsShippedWhenItOpens) {
    openForm(Form::AutoParts);
    EXPECT_TRUE(screenMatchesGolden("autoParts", testsupport::kStyled));
    navigation->popViewController(false);
    driver->pump();
    // Layout 1 of the general form is the store-type layout compared with its own golden.
    openForm(Form::General, 1);
    EXPECT_TRUE(screenMatchesGolden("generalWithStoreType", testsupport::kStyled));
}

TEST_F(ShopFormTest, TheStoreTypeSectionStaysOnlyForItsModuleExactly) {
    struct Case {
        std::optional<std::string> moduleId;
        std::size_t sections;
        bool moduleIdKept;
    };
    // Only the exact store-type id gives six sections. Any other id gives five, including the same
    // id with a trailing space, which is kept verbatim. An empty id, no id or "(null)" leaves
    // "moduleId" out of the parameters.
    const Case cases[] = {
        {std::string(kStoreType), 6, true},
        {std::string("6d2b4e71ba074b1abb0e2e91641a3874"), 5, true},
        {std::string(""), 5, false},
        {std::nullopt, 5, false},
        {std::string("(null)"), 5, false},
        {std::string(kStoreType) + " ", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moduleId.value_or("nil"));
        open(Form::General, c.moduleId);
        EXPECT_EQ(form->bussinessArray().size(), c.sections);
        EXPECT_EQ(table()->numberOfSections(), static_cast<int>(c.sections));
        EXPECT_EQ(params().contains("moduleId"), c.moduleIdKept);
        if (c.moduleIdKept) {
            EXPECT_EQ(param("moduleId"), *c.moduleId);
        }
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopFormTest, AMissingListGivesAnEmptyFormWithThePhoneKeyOnly) {
    // A descriptor pointing at a list that does not exist: the form opens with no sections. The
    // stored phone is then its only parameter.
    custom = shop_onboarding::autoPartsFormDescriptor();
    custom->listName = "NoSuchList.plist";
    open(Form::AutoParts, std::nullopt);
    EXPECT_TRUE(form->bussinessArray().empty());
    EXPECT_EQ(table()->numberOfSections(), 0);
    EXPECT_EQ(params(), (ordered_json{{"corporatePhone", kPhone}}));
}

TEST_F(ShopFormTest, AShortListGivesAPartialFormWithoutFaults) {
    // A one-section list with a single text row. The form opens with just that section, and the
    // stored phone is still added.
    writeList("Short.plist", ordered_json::array({{{"items", ordered_json::array({{{"type", "0"}, {"title", "店铺名称："}}})}}}));
    custom = shop_onboarding::generalFormDescriptor();
    custom->listName = "Short.plist";
    open(Form::General, std::string(kStoreType));
    ASSERT_EQ(form->bussinessArray().size(), 1u);
    EXPECT_EQ(param("corporatePhone"), kPhone);
    // Roles the list lacks are simply absent.
    form->mapLocationBtnClick();
    driver->pump();
    ASSERT_TRUE(driver->presentedScreen());
    form->dismiss(false);
    driver->advance(1);
}

TEST_F(ShopFormTest, AStoredPhoneIsShownLockedAndSentAnEmptyOneLeavesTheRowOpen) {
    struct Case {
        std::optional<std::string> stored;
        bool locked;
    };
    // A non-empty stored phone locks the phone row and is added as "corporatePhone". An empty
    // stored phone or no stored phone leaves the row editable and the key out. The stored value is
    // written before each opening.
    for (const Case& c : {Case{std::string(kPhone), true}, Case{std::string(""), false}, Case{std::nullopt, false}}) {
        for (Form kind : {Form::AutoParts, Form::General}) {
            SCOPED_TRACE(std::string(formName(kind)) + " " + c.stored.value_or("no key"));
            if (c.stored) {
                platform::defaults().setText(foundation::kPhoneStr, *c.stored);
            } else {
                platform::defaults().remove(foundation::kPhoneStr);
            }
            openForm(kind);
            auto phone = row(form->roles().phone);
            ASSERT_TRUE(phone);
            EXPECT_EQ(phone->enable, !c.locked);
            EXPECT_EQ(phone->inputText.value_or(""), c.locked ? kPhone : "");
            EXPECT_EQ(params().contains("corporatePhone"), c.locked);
            auto field = cellAs<MVBussinessCell>(form->roles().phone)->textField();
            EXPECT_EQ(field->isEnabled(), !c.locked);
            navigation->popViewController(false);
            driver->pump();
        }
    }
}

TEST_F(ShopFormTest, TheTableMovesForTheReviewBarRelativeToWhereItIs) {
    openForm(Form::AutoParts);
    EXPECT_EQ(table()->frame().origin.y, 0);
    // Traced values: the table starts at 0 and is at 40 once the 0.3-second move has run. A second
    // show takes it to 80, and hiding takes it back to 0.
    auto& animations = environment().get<ui::Animations>();
    form->setupStatusHidden(false);
    driver->advance(0.1);
    // A 0.3-s move on the clock.
    EXPECT_FALSE(animations.runningFor(table().get()).empty());
    driver->advance(0.3);
    EXPECT_TRUE(animations.runningFor(table().get()).empty());
    EXPECT_EQ(table()->frame().origin.y, 40);
    form->setupStatusHidden(false);
    driver->advance(0.5);
    EXPECT_EQ(table()->frame().origin.y, 80);
    form->setupStatusHidden(true);
    driver->advance(0.5);
    EXPECT_EQ(table()->frame().origin.y, 0);
}

TEST_F(ShopFormTest, DraggingTheFormEndsEditingAndAReportFromOutsideTheTableIsDropped) {
    service.setDefault("/app/v1/mvlf_002_seller_searchSalesmen", fail("3001", "未找到"));
    openForm(Form::General);
    typeInto({0, 0}, "店");
    ASSERT_TRUE(driver->firstResponder());
    // Scrolling the table by 100 points resigns the text field that typeInto made first responder.
    ASSERT_TRUE(driver->scrollBy(table(), 0, 100).ok());
    EXPECT_FALSE(driver->firstResponder());
    // A row view the table does not show has no position, so its report changes nothing.
    const ordered_json before = params();
    // A row view that the table never showed; its edit and end reports must leave the parameters
    // unchanged.
    auto stray = ui::make<MVBussinessCell>();
    form->mvBussinessCellDidEditText(*stray, "别处");
    form->mvBussinessCellDidEndText(*stray, "别处", *stray->textField());
    EXPECT_EQ(params(), before);
}

// ---- Cells and heights -------------------------------------------------------------------------------

TEST_F(ShopFormTest, EachRowTypeGetsItsRowViewAndHeight) {
    struct Case {
        Form kind;
        std::string type;
        std::string cellClass;
        bool fixedHeightZero;
    };
    // Types "3", "8", "" and, on the auto-parts form, "7" fall back to a plain TableViewCell with
    // zero height. The next row must still render after it.
    const Case cases[] = {
        {Form::General, "0", "MVBussinessCell", false},         {Form::General, "1", "MVBussinessCodeCell", false},
        {Form::General, "2", "MVBussinessLocationCell", false}, {Form::General, "4", "MVBussinessImageCell", false},
        {Form::General, "5", "MVBussinessSelectedCell", false}, {Form::General, "6", "MVBussinessTopTitleCell", false},
        {Form::General, "7", "MVBussinessSortMoreCell", false}, {Form::AutoParts, "7", "TableViewCell", true},
        {Form::General, "3", "TableViewCell", true},            {Form::General, "", "TableViewCell", true},
        {Form::General, "8", "TableViewCell", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(formName(c.kind)) + " type \"" + c.type + "\"");
        // The row under test, then a text row that must still show after it.
        writeList("Types.plist", ordered_json::array({{{"items", ordered_json::array({
                                                                     {{"type", c.type}, {"title", "被测："}, {"placeHolder", "甲,乙"}, {"enable", true}},
                                                                     {{"type", "0"}, {"title", "之后："}, {"enable", true}},
                                                                 })}}}));
        custom = c.kind == Form::AutoParts ? shop_onboarding::autoPartsFormDescriptor() : shop_onboarding::generalFormDescriptor();
        custom->listName = "Types.plist";
        // A module id of "x" is neither empty nor the store-type id, so the written list is used
        // as given.
        open(c.kind, std::string("x"));
        // A row without height has no cell on screen; the data source still answers for it.
        auto tested = table()->cellForRow({0, 0});
        if (!tested) tested = form->cellForRow(*table(), {0, 0});
        ASSERT_TRUE(tested);
        EXPECT_EQ(tested->className(), c.cellClass);
        const double height = table()->rectForRow({0, 0}).height();
        if (c.fixedHeightZero) {
            EXPECT_EQ(height, 0);
        } else {
            EXPECT_GT(height, 0);
        }
        auto after = std::dynamic_pointer_cast<MVBussinessCell>(table()->cellForRow({0, 1}));
        ASSERT_TRUE(after);
        EXPECT_EQ(after->title()->text(), "之后：");
        // Only the located-address row highlights when tapped.
        EXPECT_EQ(tested->selectionStyle() == ui::TableViewCellSelectionStyle::None,
                  c.cellClass != "MVBussinessLocationCell" && c.cellClass != "TableViewCell");
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopFormTest, MultiChoiceRowsGrowALineForEveryThreeOptions) {
    struct Case {
        std::string options;
        double height;
    };
    // Traced heights: up to three options give 50.5; four give 90.5; seven give 130.5, so each
    // started group of three adds 40. An empty option string gives 50.
    for (const Case& c : {Case{"甲,乙,丙", 50.5}, Case{"甲,乙,丙,丁", 90.5}, Case{"一,二,三,四,五,六,七", 130.5}, Case{"", 50}}) {
        SCOPED_TRACE(c.options);
        writeList("Choice.plist",
                  ordered_json::array({{{"items", ordered_json::array({{{"type", "7"}, {"title", "店铺类型："}, {"placeHolder", c.options}}})}}}));
        custom = shop_onboarding::generalFormDescriptor();
        custom->listName = "Choice.plist";
        open(Form::General, std::string("x"));
        EXPECT_EQ(table()->rectForRow({0, 0}).height(), c.height);
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopFormTest, ALongLocatedAddressMakesItsRowTaller) {
    openForm(Form::AutoParts);
    const IndexPath located = form->roles().located;
    const double shortHeight = table()->rectForRow(located).height();
    // The row model's text is replaced directly, and the table is reloaded so it asks for the
    // row's height again.
    row(located)->inputText = "浙江省杭州市西湖区保俶路一百二十八号附近的一家很长很长名字的汽车配件与轮胎销售维修中心";
    table()->reloadData();
    EXPECT_GT(table()->rectForRow(located).height(), shortHeight);
}

// ---- Keys by position --------------------------------------------------------------------------------

TEST_F(ShopFormTest, TypingIntoEachTextRowWritesExactlyItsKey) {
    // s picks the layout. Layout 1 of the general form moves the rows below the first section down
    // one section. An empty key marks the house-number row, whose text is not stored under its own
    // key.
    struct Case {
        Form kind;
        int s;
        IndexPath path;
        std::string key;  // "" for a row that keeps its text to itself
    };
    const Case cases[] = {
        {Form::AutoParts, 0, {0, 0}, "shopName"},
        {Form::AutoParts, 0, {0, 1}, "principalName"},
        {Form::AutoParts, 0, {0, 3}, "corporateName"},
        {Form::AutoParts, 0, {1, 0}, "businessLicenseNumber"},
        {Form::AutoParts, 0, {2, 0}, "businessLicenseCompanyName"},
        {Form::AutoParts, 0, {3, 2}, ""},
        {Form::AutoParts, 0, {5, 1}, "code"},
        {Form::General, 0, {0, 0}, "shopName"},
        {Form::General, 0, {0, 1}, "principalName"},
        {Form::General, 0, {0, 2}, "corporateName"},
        {Form::General, 0, {1, 0}, "businessLicenseNumber"},
        {Form::General, 0, {1, 1}, "businessLicenseCompanyName"},
        {Form::General, 0, {2, 2}, ""},
        {Form::General, 0, {4, 1}, "code"},
        {Form::General, 1, {0, 2}, "corporateName"},
        {Form::General, 1, {2, 0}, "businessLicenseNumber"},
        {Form::General, 1, {2, 1}, "businessLicenseCompanyName"},
        {Form::General, 1, {3, 2}, ""},
        {Form::General, 1, {5, 1}, "code"},
    };
    // With no stored phone, the phone row is open and absent from the parameters, so each typed
    // row must add exactly its one key to the earlier dictionary.
    platform::defaults().remove(foundation::kPhoneStr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(formName(c.kind)) + " s=" + std::to_string(c.s) + " " + c.path.description());
        openForm(c.kind, c.s);
        const ordered_json before = params();
        typeInto(c.path, "AB 12");
        EXPECT_EQ(row(c.path)->inputText.value_or(""), "AB 12");
        ordered_json expected = before;
        if (!c.key.empty()) expected[c.key] = "AB 12";
        EXPECT_EQ(params(), expected);
        navigation->popViewController(false);
        driver->pump();
    }
    // The phone and agent-code rows of each layout.
    for (Form kind : {Form::AutoParts, Form::General}) {
        for (int s : {0, 1}) {
            // The auto-parts form has no second layout.
            if (kind == Form::AutoParts && s == 1) continue;
            SCOPED_TRACE(std::string(formName(kind)) + " s=" + std::to_string(s));
            openForm(kind, s);
            typeInto(form->roles().phone, "13900000009");
            EXPECT_EQ(param("corporatePhone"), "13900000009");
            // Eight characters are typed.
            typeInto(form->roles().agentCode, "A0000012");
            // The row keeps 7 characters and reports what it shows.
            EXPECT_EQ(param("seller"), "A000001");
            EXPECT_EQ(cellAs<MVBussinessCell>(form->roles().agentCode)->textField()->text(), "A000001");
            navigation->popViewController(false);
            driver->pump();
        }
    }
}

// ---- House number ------------------------------------------------------------------------------------

TEST_F(ShopFormTest, TheHouseNumberFollowsTheLocatedPlace) {
    // Every salesman lookup in this test answers with a failure.
    service.setDefault(kSalesmanPath, fail("3001", "未找到"));
    openForm(Form::AutoParts);
    const IndexPath located = form->roles().located, house = form->roles().houseNumber;
    // Number then place: the place brings the number along.
    typeInto(house, "12号");
    endEditing();
    EXPECT_EQ(param("detailAddress"), "(absent)");  // the prompt is no place
    // A location result built by hand: the place text and the coordinates as strings.
    GoLocationResult result;
    result.address.detailAddress = "保俶汽车配件店";
    result.localLatitude = "30.271800";
    result.localLongitude = "120.154300";
    form->applyLocation(result);
    EXPECT_EQ(param("detailAddress"), "保俶汽车配件店 12号");
    // A new number after the place.
    typeInto(house, "8号");
    endEditing();
    EXPECT_EQ(param("detailAddress"), "保俶汽车配件店 8号");
    // The number cleared: the place and one space.
    typeInto(house, "");
    endEditing();
    EXPECT_EQ(param("detailAddress"), "保俶汽车配件店 ");
    // A place with no number: the place alone.
    form->applyLocation(result);
    EXPECT_EQ(param("detailAddress"), "保俶汽车配件店");
    // An empty located row is no place either.
    row(located)->inputText = "";
    typeInto(house, "9号");
    endEditing();
    EXPECT_EQ(param("detailAddress"), "保俶汽车配件店");
}

// ---- Region ------------------------------------------------------------------------------------------

class ShopFormRegionTest : public ShopFormTest {
protected:
    // The last CityChangePicker found, or null while none is shown.
    std::shared_ptr<CityChangePicker> picker() {
        auto found = driver->findAll(by::type<CityChangePicker>());
        return found.empty() ? nullptr : std::dynamic_pointer_cast<CityChangePicker>(found.back());
    }
    void tapRegion() { ASSERT_TRUE(rows().tapPicker(form->roles().region)); }
};

TEST_F(ShopFormRegionTest, WithoutACacheOneDownloadArchivesTheTreeAndOpensThePicker) {
    service.setDefault(kRegionPath, ok(kRegions));
    for (Form kind : {Form::AutoParts, Form::General}) {
        SCOPED_TRACE(formName(kind));
        // The cached tree is removed before each form, so each one downloads once.
        AddressTool::removeRegionArray();
        service.clearRequests();
        openForm(kind);
        tapRegion();
        ASSERT_TRUE(waitFor([&] { return picker() != nullptr; }));
        EXPECT_EQ(service.requestsTo(kRegionPath).size(), 1u);
        EXPECT_TRUE(AddressTool::getRegionArray());
        // The first entries are taken at once; cancelling keeps them.
        EXPECT_EQ(param("province"), "江苏省");
        EXPECT_EQ(param("city"), "南京市");
        EXPECT_EQ(param("area"), "鼓楼区");
        driver->advance(1);
        auto cancelled = driver->tap(by::text("取消"));
        ASSERT_TRUE(cancelled.ok()) << cancelled.reason();
        driver->advance(1);
        EXPECT_EQ(row(form->roles().region)->inputText.value_or(""), "江苏省南京市鼓楼区");
        EXPECT_EQ(cellAs<MVBussinessSelectedCell>(form->roles().region)->textField()->text(), "江苏省南京市鼓楼区");
        navigation->popViewController(false);
        driver->pump();
    }
    // With the cache: no request.
    service.clearRequests();
    openForm(Form::General);
    tapRegion();
    EXPECT_TRUE(picker());
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(ShopFormRegionTest, AFailedDownloadShowsNothingAndTheNextTapAsksAgain) {
    AddressTool::removeRegionArray();
    // The first answer fails and the second succeeds, so the second tap is the one that opens the
    // picker.
    service.enqueue(kRegionPath, fail("500", "服务器错误"));
    service.enqueue(kRegionPath, ok(kRegions));
    openForm(Form::AutoParts);
    tapRegion();
    ASSERT_TRUE(service.waitForRequests(1));
    // Half a second and a pump let the failed reply be handled before checking that no picker
    // opened.
    driver->advance(0.5);
    pump();
    EXPECT_FALSE(picker());
    tapRegion();
    ASSERT_TRUE(waitFor([&] { return picker() != nullptr; }));
    EXPECT_EQ(service.requestsTo(kRegionPath).size(), 2u);
}

TEST_F(ShopFormRegionTest, AnEmptyCachedTreeIsDownloadedAgainInsteadOfLoopingForever) {
    // A cached empty tree counts as no cache: one download follows and the picker opens.
    AddressTool::addRegionArray({});
    service.setDefault(kRegionPath, ok(kRegions));
    openForm(Form::General);
    tapRegion();
    ASSERT_TRUE(waitFor([&] { return picker() != nullptr; }));
    EXPECT_EQ(service.requestsTo(kRegionPath).size(), 1u);
}

TEST_F(ShopFormRegionTest, TheRegionTextLeavesOutNamesAlreadyContained) {
    struct Case {
        RegionChoice choice;
        std::string text;
    };
    // A city whose name the province already contains is left out, so "上海市" twice gives "上海市黄浦区".
    // An empty area is left out, and so is an empty city.
    const Case cases[] = {
        {{{"province", "江苏省"}, {"city", "南京市"}, {"area", "鼓楼区"}}, "江苏省南京市鼓楼区"},
        {{{"province", "上海市"}, {"city", "上海市"}, {"area", "黄浦区"}}, "上海市黄浦区"},
        {{{"province", "浙江省"}, {"city", "杭州市"}, {"area", ""}}, "浙江省杭州市"},
        {{{"province", "浙江省"}, {"city", ""}}, "浙江省"},
    };
    openForm(Form::AutoParts);
    auto dummy = ui::make<CityChangePicker>(form->view()->bounds());
    for (const auto& c : cases) {
        form->cityChangePickerDidSelectedPickerViewWithDict(*dummy, c.choice);
        EXPECT_EQ(row(form->roles().region)->inputText.value_or(""), c.text);
        // With no area in the choice, "area" is still written as an empty string, not left absent.
        EXPECT_EQ(param("area"), c.choice.count("area") ? c.choice.at("area") : "");
    }
}

// ---- Category and the tyre-shop variant --------------------------------------------------------------

class ShopFormCategoryTest : public ShopFormTest {
protected:
    // The last SendPopView found, or null while none is shown.
    std::shared_ptr<SendPopView> pop() {
        auto found = driver->findAll(by::type<SendPopView>());
        return found.empty() ? nullptr : std::dynamic_pointer_cast<SendPopView>(found.back());
    }
    void tapCategory() {
        ASSERT_TRUE(rows().tapPicker({0, 2}));
    }
    // The clock is advanced half a second before the tap on the option and half a second after it.
    void choose(const std::string& value) {
        tapCategory();
        ASSERT_TRUE(waitFor([&] { return pop() != nullptr; }));
        driver->advance(0.5);
        auto tapped = driver->tap(by::text(value).in(pop()));
        ASSERT_TRUE(tapped.ok()) << tapped.reason();
        driver->advance(0.5);
    }
    // Titles of the row models in section 4 of bussinessArray, read from the model rather than
    // from the table.
    std::vector<std::string> photoTitles() {
        std::vector<std::string> titles;
        for (const auto& r : form->bussinessArray()[4]->items) titles.push_back(r->title.value_or(""));
        return titles;
    }
};

TEST_F(ShopFormCategoryTest, TheFirstTapFetchesUnderABlockingStatusTheNextOpensAtOnce) {
    // The held answer keeps the first fetch pending, so the blocking "正在获取数据" HUD can be checked
    // before release.
    service.setDefault(shop_onboarding::kAutopartsTypePath, ok(kCategories).heldUntilRelease());
    openForm(Form::AutoParts);
    tapCategory();
    ASSERT_TRUE(service.waitForHeld(1));
    EXPECT_EQ(hudText(), "正在获取数据");
    EXPECT_TRUE(hud().blocksTouches());
    service.release();
    ASSERT_TRUE(waitFor([&] { return pop() != nullptr; }));
    const auto request = service.requestsTo(shop_onboarding::kAutopartsTypePath).at(0);
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(pop()->titleString(), "请选择类别:");
    driver->advance(0.5);
    ASSERT_TRUE(driver->tap(by::text("汽车维修厂").in(pop())).ok());
    driver->advance(0.5);
    EXPECT_EQ(param("repairPlantType"), "汽车维修厂");
    // The second tap reuses the fetched list: the pop-up opens, and the request count stays at
    // one.
    tapCategory();
    EXPECT_TRUE(pop());
    EXPECT_EQ(service.requestsTo(shop_onboarding::kAutopartsTypePath).size(), 1u);
}

TEST_F(ShopFormCategoryTest, EmptyOrFailedListsOpenNothingAndAskAgain) {
    struct Case {
        Answer answer;
        std::string shown;  // the HUD afterwards
    };
    // An empty array, no data, an object in place of the array and a failure code each open
    // nothing and leave no HUD. Only the dropped connection leaves the network message. Each time,
    // the next tap asks again and gets the queued good list.
    const Case cases[] = {
        {ok(R"("data":[])"), "(none)"},
        {ok(), "(none)"},
        {ok(R"("data":{"key":"1"})"), "(none)"},
        {Answer::dropConnection(), "网络请求失败，请检查您的网络设置"},
        {fail("2001", "出错了"), "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body);
        service.clearRequests();
        service.enqueue(shop_onboarding::kAutopartsTypePath, c.answer);
        service.enqueue(shop_onboarding::kAutopartsTypePath, ok(kCategories));
        openForm(Form::AutoParts);
        tapCategory();
        ASSERT_TRUE(service.waitForRequests(1));
        ASSERT_TRUE(waitFor([&] { return hudText() != "正在获取数据"; }));
        EXPECT_FALSE(pop());
        EXPECT_EQ(hudText(), c.shown);
        driver->advance(3);
        tapCategory();
        ASSERT_TRUE(waitFor([&] { return pop() != nullptr; }));
        EXPECT_EQ(service.requestsTo(shop_onboarding::kAutopartsTypePath).size(), 2u);
        // The pop-up's animation is stopped and the clock advanced before the form is popped.
        pop()->stopAnimation();
        driver->advance(1);
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopFormCategoryTest, TheTyreShopHidesThePermitRowAndAnotherCategoryBringsItBack) {
    service.setDefault(shop_onboarding::kAutopartsTypePath,
                       ok(R"("data":[{"key":"1","value":"汽车维修厂"},{"key":"2","value":"轮胎店（维修或销售）"},{"key":"3","value":"汽配销售店"}])"));
    openForm(Form::AutoParts);
    const std::vector<std::string> four = {"营业执照", "道路运输许可证：", "门头照片：", "车间照片："};
    choose("汽车维修厂");
    EXPECT_EQ(photoTitles(), four);
    EXPECT_FALSE(form->delModel());
    EXPECT_EQ(param("repairPlantType"), "汽车维修厂");
    // The tyre shop removes the permit row and renames the first photo row. The removed model is
    // kept in delModel.
    choose("轮胎店（维修或销售）");
    EXPECT_EQ(photoTitles(), (std::vector<std::string>{"营业执照或道路运输许可证：", "门头照片：", "车间照片："}));
    EXPECT_EQ(table()->numberOfRows(4), 3);
    ASSERT_TRUE(form->delModel());
    EXPECT_EQ(form->delModel()->title, "道路运输许可证：");
    cell({4, 2});
    EXPECT_TRUE(screenMatchesGolden("tyreShopPhotos"));
    EXPECT_EQ(row({0, 2})->inputText, "轮胎店（维修或销售）");
    // Twice changes nothing more.
    choose("轮胎店（维修或销售）");
    EXPECT_EQ(table()->numberOfRows(4), 3);
    // Another category puts the same kept model back at {4, 1}, restoring four rows.
    choose("汽配销售店");
    EXPECT_EQ(photoTitles(), four);
    EXPECT_EQ(table()->numberOfRows(4), 4);
    EXPECT_EQ(row({4, 1}), form->delModel());
    EXPECT_EQ(param("repairPlantType"), "汽配销售店");
}

// ---- Store type --------------------------------------------------------------------------------------

TEST_F(ShopFormTest, StoreTypeTogglesGiveTheChosenTitlesInOptionOrder) {
    openForm(Form::General, 1);
    auto choice = cellAs<MVBussinessSortMoreCell>({1, 0});
    ASSERT_GE(choice->btns().size(), 3u);
    auto title = [&](int i) { return choice->btns()[static_cast<std::size_t>(i)]->currentTitle().value_or(""); };
    // Taps on options 2 then 0 give "title0,title2", in option order rather than tap order.
    // Toggling both off leaves an empty string.
    ASSERT_TRUE(driver->tap(choice->btns()[2]).ok());
    ASSERT_TRUE(driver->tap(choice->btns()[0]).ok());
    EXPECT_EQ(param("storeType"), title(0) + "," + title(2));
    EXPECT_EQ(row({1, 0})->selectedTitle, title(0) + "," + title(2));
    ASSERT_TRUE(driver->tap(choice->btns()[0]).ok());
    ASSERT_TRUE(driver->tap(choice->btns()[2]).ok());
    EXPECT_EQ(param("storeType"), "");
}

// ---- Location ----------------------------------------------------------------------------------------

class ShopFormLocationTest : public ShopFormTest {
protected:
    // Ten half-second steps: five seconds of virtual time.
    void settle() {
        for (int i = 0; i < 10; ++i) driver->advance(0.5);
    }
    void tapLocated() {
        auto located = cell(form->roles().located);
        ASSERT_TRUE(located);
        ASSERT_TRUE(driver->tap(located).ok());
        driver->advance(1);
    }
};

TEST_F(ShopFormLocationTest, AConfirmedPlaceWritesTheCoordinatesAndTheAddressButNoRegion) {
    // The house number "3栋" is set on the row model before the place is confirmed, so it is
    // appended after one space. The region chosen beforehand must survive the confirmed place.
    for (bool withNumber : {false, true}) {
        SCOPED_TRACE(withNumber ? "with a house number" : "without");
        openForm(Form::General, 1);
        if (withNumber) {
            row(form->roles().houseNumber)->inputText = "3栋";
        }
        auto dummy = ui::make<CityChangePicker>(form->view()->bounds());
        form->cityChangePickerDidSelectedPickerViewWithDict(*dummy, {{"province", "江苏省"}, {"city", "南京市"}, {"area", "鼓楼区"}});
        tapLocated();
        auto presented = driver->presentedScreen();
        ASSERT_TRUE(presented);
        EXPECT_EQ(presented->className(), "PTSBaseNavigationController");
        settle();
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right).ok());
        settle();
        EXPECT_FALSE(driver->presentedScreen());
        EXPECT_EQ(param("latitude"), "30.271800");
        EXPECT_EQ(param("longitude"), "120.154300");
        EXPECT_EQ(row(form->roles().located)->inputText, "保俶汽车配件店");
        EXPECT_EQ(param("detailAddress"), withNumber ? "保俶汽车配件店 3栋" : "保俶汽车配件店");
        EXPECT_EQ(param("province"), "江苏省");
        EXPECT_EQ(param("city"), "南京市");
        EXPECT_EQ(param("area"), "鼓楼区");
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ShopFormLocationTest, AFormClosedBeforeTheResultIgnoresIt) {
    openForm(Form::AutoParts);
    tapLocated();
    auto presented = driver->presentedScreen();
    ASSERT_TRUE(presented);
    settle();
    // The weak pointer proves the popped form was freed. Confirming the place afterwards must
    // still dismiss the location screen with no form to receive the result.
    std::weak_ptr<ShopFormViewController> weakForm = form;
    navigation->popViewController(false);
    form.reset();
    driver->pump();
    EXPECT_TRUE(weakForm.expired());
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right).ok());
    settle();
    EXPECT_FALSE(driver->presentedScreen());
}

TEST_F(ShopFormLocationTest, ALockedLocatedRowDoesNotOpenThePicker) {
    openForm(Form::AutoParts);
    // With the row model disabled, tapping the located row must present nothing.
    row(form->roles().located)->enable = false;
    tapLocated();
    EXPECT_FALSE(driver->presentedScreen());
}

// ---- SMS code ----------------------------------------------------------------------------------------

TEST_F(ShopFormTest, AnEmptyPhoneSendsNothing) {
    platform::defaults().remove(foundation::kPhoneStr);
    openForm(Form::General);
    auto code = cellAs<MVBussinessCodeCell>(form->roles().code);
    ASSERT_TRUE(driver->tap(code->codeBtn()).ok());
    EXPECT_EQ(hudText(), "需要填写手机号码!");
    driver->advance(1);
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(ShopFormTest, ASentCodeCountsDownOnTheButtonAndAFailureLeavesItAlone) {
    // Both answers wait behind the "sms" gate. The first, a success, goes to the auto-parts form,
    // which shows a touch-blocking clear mask. The second, a failure, goes to the general form,
    // which shows no mask. The gate is closed again after each release, so the next answer waits.
    service.enqueue(kSmsPath, ok().heldUntilRelease("sms"));
    service.enqueue(kSmsPath, fail("1001", "发送太频繁").heldUntilRelease("sms"));
    struct Case {
        Form kind;
        ui::ProgressHUD::Mask mask;
    };
    for (const Case& c : {Case{Form::AutoParts, ui::ProgressHUD::Mask::Clear}, Case{Form::General, ui::ProgressHUD::Mask::None}}) {
        SCOPED_TRACE(formName(c.kind));
        openForm(c.kind);
        auto code = cellAs<MVBussinessCodeCell>(form->roles().code);
        auto button = code->codeBtn();
        ASSERT_TRUE(driver->tap(button).ok());
        EXPECT_EQ(hudText(), "正在发送验证码");
        EXPECT_EQ(hud().defaultMask(), c.mask);
        EXPECT_EQ(hud().blocksTouches(), c.mask != ui::ProgressHUD::Mask::None);
        ASSERT_TRUE(service.waitForHeld(1));
        service.release("sms");
        ASSERT_TRUE(waitFor([&] { return hudText() != "正在发送验证码"; }));
        service.closeGate("sms");
        if (c.kind == Form::AutoParts) {
            EXPECT_EQ(hudText(), "验证码已发送!");
            EXPECT_FALSE(button->isEnabled());
            EXPECT_EQ(button->currentTitle(), std::optional<std::string>("重新获取(120)"));
            driver->advance(120);
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(button->currentTitle(), std::optional<std::string>("获取验证码"));
            // The request's "jsonData" field holds the phone and the status "CODE".
            const auto sent = ordered_json::parse(service.requestsTo(kSmsPath).at(0).field("jsonData").value_or("{}"));
            EXPECT_EQ(sent, (ordered_json{{"phone", kPhone}, {"status", "CODE"}}));
        } else {
            EXPECT_EQ(hudText(), "发送太频繁");
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(button->currentTitle(), std::optional<std::string>("获取验证码"));
        }
        navigation->popViewController(false);
        driver->advance(3);
    }
}

// ---- Salesman ----------------------------------------------------------------------------------------

TEST_F(ShopFormTest, ANamedSalesmanShowsNameAndCodeWhileSellerKeepsTheCode) {
    service.enqueue(kSalesmanPath, ok(R"("salesmanName":"周杰","salesmanCode":"A000001")"));
    service.enqueue(kSalesmanPath, fail("3001", "未找到该业务员"));
    openForm(Form::AutoParts);
    const IndexPath agent = form->roles().agentCode;
    typeInto(agent, "A000001");
    endEditing();
    // A known code shows as name(code) in the row and the text field, while "seller" keeps the
    // bare code.
    ASSERT_TRUE(waitFor([&] { return row(agent)->inputText == "周杰(A000001)"; }));
    EXPECT_EQ(param("seller"), "A000001");
    EXPECT_EQ(cellAs<MVBussinessCell>(agent)->textField()->text(), "周杰(A000001)");
    // An unknown code stays as typed, silently.
    typeInto(agent, "B000002");
    endEditing();
    ASSERT_TRUE(service.waitForRequests(2));
    waitForReplies();
    EXPECT_EQ(row(agent)->inputText, "B000002");
    EXPECT_EQ(param("seller"), "B000002");
    EXPECT_EQ(hudText(), "(none)");
}

TEST_F(ShopFormTest, ALateSalesmanReplyForAnEarlierCodeIsDropped) {
    // The first reply is held until the second code has been looked up and shown. Released late,
    // it must change neither the row nor "seller".
    service.enqueue(kSalesmanPath, ok(R"("salesmanName":"周杰","salesmanCode":"A000001")").heldUntilRelease("first"));
    service.enqueue(kSalesmanPath, ok(R"("salesmanName":"孙丽","salesmanCode":"A000002")"));
    openForm(Form::General);
    const IndexPath agent = form->roles().agentCode;
    typeInto(agent, "A000001");
    endEditing();
    ASSERT_TRUE(service.waitForHeld(1));
    typeInto(agent, "A000002");
    endEditing();
    ASSERT_TRUE(waitFor([&] { return row(agent)->inputText == "孙丽(A000002)"; }));
    service.release("first");
    ASSERT_TRUE(service.waitForRequests(2));
    driver->advance(0.5);
    waitForReplies();
    EXPECT_EQ(row(agent)->inputText, "孙丽(A000002)");
    EXPECT_EQ(param("seller"), "A000002");
}

}  // namespace
}  // namespace shoptest
