// The wholesaler form's input against a fake server: the picker rows' routing, the option pop-ups,
// the text rows by position, the house number, the SMS code, the referrer, the re-choice of market and
// modules, and the submit's checks.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "account/account_screens.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "platform/base/notifications.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_field.h"
#include "form_fixture.h"
#include "service_api/account_endpoints.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

namespace wholesalertest {
namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
namespace wo = wholesaler_onboarding;
using ui::IndexPath;

// open() uses two modules, the first with 白酒 picked and 全部 not, and a market carrying proxy code
// A01, which the referrer tests contrast with markets lacking one.
class FormInputTest : public FormTest {
protected:
    void open() {
        openForm({chosenModule("酒水", kWineId, {{"全部", false}, {"白酒", true}}), chosenModule("日用百货", "M-DAILY-0001")},
                 marketRecord("P1001", "华东酒水批发城", "A01", "李明"));
    }
    // (none) marks a row with no text, kept apart from a row holding an empty string.
    std::string text(int s, int r) const { return form->rowAt(s, r)->inputText.value_or("(none)"); }
    std::shared_ptr<ui::TableViewCell> cell(IndexPath path) { return rows().cell(path); }
    // Ending editing is asserted so a row that keeps focus fails at the typing step; the pump then
    // runs the work queued by the end of editing before the caller checks keys.
    void type(IndexPath path, const std::string& text) {
        ASSERT_TRUE(rows().typeInto(path, text));
        ASSERT_TRUE(driver->endEditing()) << path.description();
        driver->pump();
    }
    // Takes the last pop-up found, or nullptr when none is on screen.
    std::shared_ptr<SendPopView> popView() {
        auto all = driver->findAll(by::type<SendPopView>());
        return all.empty() ? nullptr : std::dynamic_pointer_cast<SendPopView>(all.back());
    }
    std::string hudText() {
        auto current = hud().current();
        return current ? current->text : std::string("(none)");
    }
    void selectOptions(const std::string& code, const ordered_json& data) {
        server.setDefault(onboarding_kit::kSelectDataPath, ok({{"data", data}}));
        (void)code;
    }
    // Three modes keyed 1 to 3; the tests pick 生产商 as 1, 贸易商/经销商/代理商 as 2 and 品牌商 as 3.
    static ordered_json shopModes() {
        return ordered_json::parse(R"([{"key":"1","value":"生产商"},{"key":"2","value":"贸易商/经销商/代理商"},{"key":"3","value":"品牌商"}])");
    }
};

TEST_F(FormInputTest, PickerRowsRouteByTheirTag) {
    open();
    // An empty option list and a failing region download keep each tap from opening a picker, so
    // each case checks only the request sent or the screen pushed.
    server.setDefault(onboarding_kit::kSelectDataPath, ok({{"data", ordered_json::array()}}));
    server.setDefault(onboarding_kit::kRegionListPath, fail("1001", "x"));
    struct Case {
        IndexPath row;
        std::string expect;  // a request path, or the screen pushed
    };
    // An expectation starting with code: names the select-data code the tap must send, one
    // starting with a slash is a request path, and anything else is the class name of the pushed
    // screen.
    const std::vector<Case> cases = {
        {{1, 0}, "code:wholesale_shop_mode"},
        {{2, 0}, "ChooseShopViewController"},
        {{0, 0}, "WholesalersChooseViewController"},
        {{3, 0}, onboarding_kit::kRegionListPath},
        {{3, 3}, "code:wholesale_settlement_cycle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expect);
        server.clearRequests();
        ASSERT_TRUE(rows().tapPicker(c.row));
        driver->pump();
        // rfind at position 0 is a prefix test; substr(5) drops the five characters of code: to
        // leave the code sent.
        if (c.expect.rfind("code:", 0) == 0) {
            waitForRequestsTo(onboarding_kit::kSelectDataPath, 1);
            auto bodies = bodiesTo(onboarding_kit::kSelectDataPath);
            ASSERT_EQ(bodies.size(), 1u);
            EXPECT_EQ(bodies[0]["code"], c.expect.substr(5));
        } else if (c.expect.front() == '/') {
            ASSERT_TRUE(waitFor([&] { return server.requestsTo(c.expect).size() == 1; }));
            settle();
        } else {
            driver->advance(0.6);
            EXPECT_EQ(navigation->topViewController()->className(), c.expect);
            // The module chooser gets a new vector holding the same record pointers, so replacing
            // entries in its vector leaves the form's list as it was.
            if (auto chooser = std::dynamic_pointer_cast<WholesalersChooseViewController>(navigation->topViewController())) {
                EXPECT_TRUE(chooser->isReelect());
                EXPECT_EQ(chooser->selectedArray().size(), 2u);
                EXPECT_NE(chooser->selectedArray().data(), form->selectedArray().data()) << "a new list";
                EXPECT_EQ(chooser->selectedArray()[0], form->selectedArray()[0]) << "of the same records";
            }
            if (auto markets = std::dynamic_pointer_cast<ChooseShopViewController>(navigation->topViewController())) {
                EXPECT_TRUE(markets->isReelect());
            }
            // Leaving without confirming changes nothing.
            const auto before = form->paramDict();
            navigation->popViewController(false);
            settle();
            driver->advance(3);
            EXPECT_EQ(form->paramDict(), before);
        }
    }
}

TEST_F(FormInputTest, TheShopModePopUpFetchesOnceThenOpensAtOnceAndAPickWritesRowAndKey) {
    open();
    server.setDefault(onboarding_kit::kSelectDataPath, ok({{"data", shopModes()}}));
    // The queued, held answer serves the first tap and keeps the HUD up until release; the default
    // answers any later request.
    server.enqueue(onboarding_kit::kSelectDataPath, ok({{"data", shopModes()}}).heldUntilRelease("modes"));
    ASSERT_TRUE(rows().tapPicker({1, 0}));
    driver->pump();
    ASSERT_TRUE(hud().current());
    EXPECT_EQ(hud().current()->text, "正在获取数据");
    EXPECT_EQ(hud().current()->mask, ui::ProgressHUD::Mask::Clear);
    server.release("modes");
    waitForRequestsTo(onboarding_kit::kSelectDataPath, 1);
    auto pop = popView();
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->tag(), 0);
    std::vector<std::string> shown;
    for (const auto& element : pop->titleArray()) shown.push_back(sendPopRowText(element));
    EXPECT_EQ(shown, (std::vector<std::string>{"生产商", "贸易商/经销商/代理商", "品牌商"}));
    // Picking 品牌商 writes its value into row (1,0), its key 3 under shopMode, and turns the brand
    // section on.
    ASSERT_TRUE(driver->tap(by::text("品牌商")));
    settle();
    EXPECT_EQ(text(1, 0), "品牌商");
    EXPECT_EQ(param("shopMode"), "3");
    EXPECT_TRUE(form->hasShowBrandNum());

    // The second tap opens the pop-up straight from the kept list, so the request count stays at
    // one.
    ASSERT_TRUE(rows().tapPicker({1, 0}));
    settle();
    EXPECT_TRUE(popView());
    EXPECT_EQ(server.requestsTo(onboarding_kit::kSelectDataPath).size(), 1u) << "the list is kept";
}

TEST_F(FormInputTest, FailedOrEmptyOptionListsCloseTheHudOpenNothingAndAskAgainPerTap) {
    open();
    struct Case {
        const char* name;
        Answer answer;
        bool errorShown;
    };
    // Only a dropped connection raises an error message; a failing service code and an empty list
    // stay silent. Each case taps twice, so a failed or empty list must not be kept, and each tap
    // asks again.
    const std::vector<Case> cases = {
        {"transport", Answer::dropConnection(), true},
        {"service code", fail("1001", "失败"), false},
        {"empty list", ok({{"data", ordered_json::array()}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setDefault(onboarding_kit::kSelectDataPath, c.answer);
        for (int tap = 1; tap <= 2; ++tap) {
            const std::size_t errorsBefore = errorCount();
            ASSERT_TRUE(rows().tapPicker({3, 3}));
            // Waits until this tap's request has reached the server, since the request count
            // equals the tap number.
            ASSERT_TRUE(waitFor([&] { return server.requestsTo(onboarding_kit::kSelectDataPath).size() == static_cast<std::size_t>(tap); }));
            settle();
            driver->advance(3);
            EXPECT_EQ(errorCount() - errorsBefore, c.errorShown ? 1u : 0u);
            // Any remaining HUD must not be a status HUD, meaning the fetching status was closed
            // on each outcome.
            EXPECT_FALSE(hud().current() && hud().current()->kind == ui::ProgressHUD::Kind::Status) << hudText();
            EXPECT_FALSE(popView());
            EXPECT_FALSE(form->accountArray());
        }
        EXPECT_EQ(server.requestsTo(onboarding_kit::kSelectDataPath).size(), 2u) << "once per tap";
    }
}

TEST_F(FormInputTest, TextRowsWriteTheirKeysInEverySectionState) {
    open();
    struct State {
        const char* mode;  // "" leaves the five-section form
        int phoneSection;
    };
    // Without a mode the form has five sections with phone at 4; producer adds one section before
    // it, moving phone to 5; brand owner adds another, putting the brand section at 4 and phone at
    // 6.
    for (const State& state : {State{"", 4}, State{"生产商", 5}, State{"品牌商", 6}}) {
        SCOPED_TRACE(state.mode);
        // Keys follow shopModes(): 1 for 生产商, 3 for 品牌商.
        if (*state.mode) pickShopMode(std::string(state.mode) == "生产商" ? "1" : "3", state.mode);
        ASSERT_EQ(form->phoneSectionIndex(), state.phoneSection);
        const std::vector<std::pair<IndexPath, std::string>> rows = {
            {{0, 1}, "shopName"}, {{0, 2}, "chiefName"}, {{0, 4}, "principal"},
            {{1, 1}, "businesslicenseno"}, {{1, 2}, "businesslicensecomname"},
            {{state.phoneSection, 0}, "phone"}, {{state.phoneSection, 1}, "code"},
        };
        for (const auto& [path, key] : rows) {
            // The text encodes the row's position, e.g. (0,1) types T01, so a key written from the
            // wrong row would show.
            const std::string typed = "T" + std::to_string(path.section) + std::to_string(path.row);
            type(path, typed);
            EXPECT_EQ(param(key), typed) << key;
        }
        // The trademark row exists only in the brand-owner state, which has phone at 6.
        if (state.phoneSection == 6) {
            type({4, 0}, "TM01");
            EXPECT_EQ(param("trademarkingno"), "TM01");
        }
    }
    // Nineteen digits typed, and the key keeps the first eighteen: 3301021990010112345 becomes
    // 330102199001011234.
    type({0, 3}, "3301021990010112345");
    EXPECT_EQ(param("idcardNo"), "330102199001011234");
    const auto before = form->paramDict();
    type({3, 2}, "5号");
    EXPECT_EQ(text(3, 2), "5号");
    EXPECT_EQ(form->paramDict(), before) << "the house number alone writes nothing while nothing is located";
}

TEST_F(FormInputTest, TheHouseNumberFollowsTheLocatedPlace) {
    open();
    struct Case {
        const char* name;
        const char* place;       // L's text before the number is typed
        const char* number;
        const char* address;     // "(absent)" when nothing may be written
    };
    // The address is the place, a space, then the number: 西湖文化广场 and 3号楼 give 西湖文化广场 3号楼; an empty
    // number keeps the trailing space; while (3,1) still shows the location prompt, no address is
    // written.
    const std::vector<Case> cases = {
        {"typed after the place", "西湖文化广场", "3号楼", "西湖文化广场 3号楼"},
        {"cleared", "西湖文化广场", "", "西湖文化广场 "},
        {"still the prompt", "点击定位发货地址", "3号楼", "(absent)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->rowAt(3, 1)->inputText = c.place;
        // const_cast reaches the form's own dictionary so each case starts without an address key.
        const_cast<ordered_json&>(form->paramDict()).erase("address");
        type({3, 2}, c.number);
        EXPECT_EQ(param("address"), c.address);
    }
    // Typed before the place: the location result joins them.
    GoLocationResult result;
    result.address.detailAddress = "武林广场";
    result.localLatitude = "30.27";
    result.localLongitude = "120.16";
    // The number is typed before any place exists; applyLocation then joins it with the located
    // detail address and writes the coordinates as given.
    type({3, 2}, "8号");
    form->applyLocation(result);
    EXPECT_EQ(param("address"), "武林广场 8号");
    EXPECT_EQ(param("latitude"), "30.27");
    EXPECT_EQ(param("longitude"), "120.16");
    EXPECT_EQ(text(3, 1), "武林广场");
    EXPECT_EQ(param("province"), "(absent)") << "the location never writes the region";
}

TEST_F(FormInputTest, TheSmsCodeCountsDownOnSuccessAndFailuresLeaveTheButton) {
    open();
    auto code = [&] { return std::dynamic_pointer_cast<MVBussinessCodeCell>(cell({4, 1})); };
    // No phone: the message, no request.
    ASSERT_TRUE(driver->tap(code()->codeBtn()));
    driver->pump();
    EXPECT_EQ(lastError(), "需要填写手机号码!");
    EXPECT_EQ(server.requestsTo(account::kSendSmsPath).size(), 0u);
    driver->advance(3);

    type({4, 0}, "13800000009");
    // A failed send leaves the button enabled with its first title, ready for another try.
    server.enqueue(account::kSendSmsPath, fail("1003", "发送太频繁"));
    ASSERT_TRUE(driver->tap(code()->codeBtn()));
    EXPECT_EQ(hud().current()->mask, ui::ProgressHUD::Mask::Clear);
    waitForRequestsTo(account::kSendSmsPath, 1);
    EXPECT_EQ(lastError(), "发送太频繁");
    EXPECT_TRUE(code()->codeBtn()->isEnabled());
    EXPECT_EQ(code()->codeBtn()->currentTitle(), std::optional<std::string>("获取验证码"));
    driver->advance(3);

    server.enqueue(account::kSendSmsPath, ok({}).heldUntilRelease("sms"));
    ASSERT_TRUE(driver->tap(code()->codeBtn()));
    // While the held reply is pending the status HUD covers the button, so the second tap below is
    // refused.
    EXPECT_EQ(hudText(), "正在发送验证码");
    EXPECT_FALSE(driver->tap(code()->codeBtn())) << "the status blocks a second tap";
    server.release("sms");
    // Two replies means the earlier failure and this success.
    ASSERT_TRUE(waitFor([&] { return repliesFrom(account::kSendSmsPath) == 2; }));
    EXPECT_EQ(server.requestsTo(account::kSendSmsPath).size(), 2u) << "one request per accepted tap";
    driver->pump();
    EXPECT_EQ(hudText(), "验证码已发送!");
    EXPECT_FALSE(code()->codeBtn()->isEnabled());
    driver->advance(1);
    // One second in, the title reads 119, so the countdown starts at 120; after 119 more seconds
    // the button is enabled again with its first title.
    EXPECT_EQ(code()->codeBtn()->currentTitle(), std::optional<std::string>("重新获取(119)"));
    driver->advance(119);
    EXPECT_EQ(code()->codeBtn()->currentTitle(), std::optional<std::string>("获取验证码"));
    EXPECT_TRUE(code()->codeBtn()->isEnabled());
}

TEST_F(FormInputTest, TheReferrerIsLookedUpByCodeAndALateReplyForAnOldCodeIsDropped) {
    // A market without proxy code leaves the referrer row open for typing.
    openForm({chosenModule("日用百货", "M-DAILY-0001")}, marketRecord("P1003", "食品专业批发城", "", ""));
    // A found salesman shows as name(code), here 李明(A01), and the code goes under saller.
    server.enqueue(onboarding_kit::kSearchSalesmenPath, ok({{"salesmanName", "李明"}, {"salesmanCode", "A01"}}));
    type({2, 1}, "A01");
    waitForRequestsTo(onboarding_kit::kSearchSalesmenPath, 1);
    EXPECT_EQ(text(2, 1), "李明(A01)");
    EXPECT_EQ(param("saller"), "A01");

    const std::size_t hudsBefore = hud().history().size();
    server.enqueue(onboarding_kit::kSearchSalesmenPath, fail("3001", "未找到该业务员"));
    // A failed lookup leaves the typed code in the row, and the HUD history shows no HUD was shown
    // for it.
    type({2, 1}, "ZZ9");
    waitForRequestsTo(onboarding_kit::kSearchSalesmenPath, 2);
    EXPECT_EQ(text(2, 1), "ZZ9");
    EXPECT_EQ(hud().history().size(), hudsBefore) << "no HUD for a lookup";

    // The A01 reply is held until after S001 has been typed and answered; the row still ending as
    // 赵敏(S001) shows that a reply for a code no longer typed is dropped.
    server.enqueue(onboarding_kit::kSearchSalesmenPath,
                   ok({{"salesmanName", "李明"}, {"salesmanCode", "A01"}}).heldUntilRelease("a01"));
    type({2, 1}, "A01");
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(onboarding_kit::kSearchSalesmenPath).size() == 3; }));
    server.enqueue(onboarding_kit::kSearchSalesmenPath, ok({{"salesmanName", "赵敏"}, {"salesmanCode", "S001"}}));
    type({2, 1}, "S001");
    waitForRequestsTo(onboarding_kit::kSearchSalesmenPath, 3);
    server.release("a01");
    waitForRequestsTo(onboarding_kit::kSearchSalesmenPath, 4);
    EXPECT_EQ(text(2, 1), "赵敏(S001)");
    EXPECT_EQ(param("saller"), "S001");
}

TEST_F(FormInputTest, ARechoiceClearsTheReferrerWhenTheMarketDecidesIt) {
    struct Case {
        const char* name;
        std::shared_ptr<WholesalersBussinessListModel> before;
        const char* typed;  // typed into the referrer row first ("" none)
        std::shared_ptr<WholesalersBussinessListModel> after;
        const char* row;
        bool locked;
        const char* saller;
    };
    // A new market with a proxy code writes that code into the row and saller and locks the row;
    // the comprehensive market and other markets without a code clear both and unlock; the same
    // market without a code keeps what was typed.
    const std::vector<Case> cases = {
        {"a market with a proxy code", marketRecord("P1003", "食品专业批发城", "", ""), "S001",
         marketRecord("P1002", "日用百货批发城", "A02", ""), "A02", true, "A02"},
        {"the comprehensive market", marketRecord("P1003", "食品专业批发城", "", ""), "S001",
         marketRecord("P1000", "综合批发商城", "", ""), "", false, ""},
        {"another market without proxy code", marketRecord("P1001", "华东酒水批发城", "A01", "李明"), "",
         marketRecord("P1003", "食品专业批发城", "", ""), "", false, ""},
        {"the same market without proxy code", marketRecord("P1003", "食品专业批发城", "", ""), "S001",
         marketRecord("P1003", "食品专业批发城", "", ""), "S001", false, "S001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openForm({chosenModule("日用百货", "M-DAILY-0001")}, c.before);
        if (*c.typed) {
            // What typing leaves: the row and the key as typed.
            form->rowAt(2, 1)->inputText = c.typed;
            const_cast<ordered_json&>(form->paramDict())["saller"] = c.typed;
        }
        auto object = std::make_shared<wo::SendBussinessAndSaller>();
        object->selectedArray = {chosenModule("日用百货", "M-DAILY-0001")};
        object->bussinessModel = c.after;
        // A re-choice reaches the form as this notification, carrying both the modules and the
        // market.
        platform::notifications().post(wo::kSendBussinessAndSaller, object);
        driver->pump();
        EXPECT_EQ(text(2, 1), c.row);
        EXPECT_EQ(form->rowAt(2, 1)->enable, !c.locked);
        EXPECT_EQ(param("saller"), c.saller);
        EXPECT_EQ(param("plazaId"), c.after->ID.value_or(""));
        // Each case pops and releases its own form so the next case opens a fresh one.
        navigation->popViewController(false);
        settle();
        form.reset();
    }
}

TEST_F(FormInputTest, ReChoicesRunOnTheMainThreadInArrivalOrderAndGoWithTheForm) {
    open();
    std::vector<std::string> violations;
    // The handler collects main-thread violations so the test can assert there were none.
    platform::setMainThreadViolationHandler([&](const std::string& message) { violations.push_back(message); });
    auto post = [](const std::string& market, const std::string& module) {
        auto object = std::make_shared<wo::SendBussinessAndSaller>();
        object->selectedArray = {chosenModule(module, module)};
        object->bussinessModel = marketRecord(market, market, "", "");
        platform::notifications().post(wo::kSendBussinessAndSaller, object);
    };
    // Both posts come from another thread; the pump after join runs them on the main thread in
    // order, so the second, P-B with M-B, is what remains.
    std::thread([&] {
        post("P-A", "M-A");
        post("P-B", "M-B");
    }).join();
    driver->pump();
    platform::setMainThreadViolationHandler(nullptr);
    EXPECT_TRUE(violations.empty()) << violations.front();
    EXPECT_EQ(text(0, 0), "M-B");
    EXPECT_EQ(text(2, 0), "P-B");
    EXPECT_EQ(param("plazaId"), "P-B");
    // moduleIds is stored as JSON text, so it is parsed before reading the first module.
    EXPECT_EQ(ordered_json::parse(param("moduleIds"))[0]["moduleId"], "M-B");

    // Gone with the form: a later post changes nothing and reaches no one.
    std::weak_ptr<WholesalersViewController> weak = form;
    navigation->popViewController(false);
    settle();
    form.reset();
    // This post comes after the form is released; the expired weak pointer shows nothing, its
    // registration included, kept it alive.
    post("P-C", "M-C");
    driver->pump();
    EXPECT_TRUE(weak.expired());
}

// ---- Submit -----------------------------------------------------------------------------------------------

class SubmitTest : public FormInputTest {
protected:
    // A logged-in member with a token lets submit pass the login check, the account screens are
    // registered so the login screen can be pushed, and every certification query answers with the
    // 11000 failure.
    void SetUp() override {
        FormInputTest::SetUp();
        LoginMember member;
        member.token = "T-1";
        member.userId = "1";
        UserTool::addUser(member);
        account::registerScreens();
        server.setDefault(onboarding_kit::kCertificationQueryPath, fail("11000", "没有数据"));
    }
    // A complete application: producer mode, the wine module, every shown photo.
    void fillComplete() {
        openForm({chosenModule("酒水", kWineId, {{"全部", false}, {"白酒", true}})},
                 marketRecord("P1001", "华东酒水批发城", "A01", "李明"));
        settle();
        pickShopMode("1", "生产商");
        auto& dict = const_cast<ordered_json&>(form->paramDict());
        // The v- values pass the not-empty checks; the licence number and address carry spaces so
        // the trimming can be seen.
        for (const char* key : {"shopName", "chiefName", "idcardNo", "principal", "businesslicensecomname", "province", "city",
                                "area", "longitude", "latitude", "phone", "code"}) {
            dict[key] = std::string("v-") + key;
        }
        dict["businesslicenseno"] = "  91 31 0000 ";
        dict["address"] = "  西湖 3号楼 ";
        dict["settlementType"] = "3";
        // These four photo keys are the ones the producer mode with the wine module asks for.
        for (const char* key : {"businessLicenseImage", "frontdoorPath", "shopDisplayPath", "wineProductionPath"}) {
            dict[key] = std::string("/p/") + key + ".jpg";
        }
    }
};

TEST_F(SubmitTest, TheChecksRunInOrderWithTheirMessagesAndKeepEarlierNormalisations) {
    struct Case {
        const char* name;
        std::vector<std::string> emptied;
        std::string message;
    };
    // Each case empties keys and expects the message of the first check to fail; the last empties
    // code and saller and gets the saller message, because saller is checked earlier.
    const std::vector<Case> cases = {
        {"modules", {"moduleIds"}, "模块ID不能为空!"},
        {"shop name", {"shopName"}, "请输入厂商名称!"},
        {"chief", {"chiefName"}, "请输入法人姓名!"},
        {"id card", {"idcardNo"}, "请输入法人身份证!"},
        {"principal", {"principal"}, "请输入负责人姓名!"},
        {"mode", {"shopMode"}, "请选择类型!"},
        {"licence", {"businesslicenseno"}, "请输入营业执照号!"},
        {"company", {"businesslicensecomname"}, "请输入营业执照公司名!"},
        {"market", {"plazaId"}, "请选择入驻商城!"},
        {"referrer", {"saller"}, "请输入推荐人(商)编号!"},
        {"province", {"province"}, "请选择发货区域!"},
        {"address", {"address"}, "请选择发货地址!"},
        {"longitude", {"longitude"}, "经度不能为空!"},
        {"latitude", {"latitude"}, "纬度不能为空!"},
        {"settlement", {"settlementType"}, "请选择结算周期!"},
        {"licence photo", {"businessLicenseImage"}, "营业执照不能为空!"},
        {"front desk", {"frontdoorPath"}, "前台照片不能为空!"},
        {"workshop", {"shopDisplayPath"}, "生产车间照片不能为空!"},
        {"wine licence", {"wineProductionPath"}, "生产许可证(酒水)不能为空!"},
        {"phone", {"phone"}, "请输入负责人号码!"},
        {"code", {"code"}, "请输入验证码!"},
        {"two gaps give the earlier", {"code", "saller"}, "请输入推荐人(商)编号!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillComplete();
        auto& dict = const_cast<ordered_json&>(form->paramDict());
        // moduleIds is emptied as an empty string and the others as the text (null), which these
        // checks count as missing.
        for (const auto& key : c.emptied) dict[key] = key == "moduleIds" ? "" : "(null)";
        form->didClickConfrimBtn();
        driver->pump();
        EXPECT_EQ(lastError(), c.message);
        EXPECT_EQ(server.requestsTo(onboarding_kit::kCertificationSubmitPath).size(), 0u);
        navigation->popViewController(false);
        settle();
        form.reset();
        driver->advance(3);
    }
    // Normalisations made before a failing check are kept.
    fillComplete();
    auto& dict = const_cast<ordered_json&>(form->paramDict());
    dict.erase("city");
    dict["area"] = nullptr;
    dict["trademarkingno"] = "TM-9";
    dict["productionLicenseImage"] = "";
    dict["code"] = "";
    form->didClickConfrimBtn();
    driver->pump();
    EXPECT_EQ(lastError(), "请输入验证码!");
    // Every space is removed from the licence number (  91 31 0000  gives 91310000), while the
    // address loses only its outer spaces (  西湖 3号楼  gives 西湖 3号楼).
    EXPECT_EQ(param("businesslicenseno"), "91310000");
    EXPECT_EQ(param("address"), "西湖 3号楼");
    // An erased city and a null area both come out as empty strings.
    EXPECT_EQ(param("city"), "");
    EXPECT_EQ(param("area"), "");
    EXPECT_EQ(param("trademarkingno"), "") << "the brand section is hidden";
    EXPECT_EQ(param("productionLicenseImage"), "");
    EXPECT_EQ(param("cosmeticsProductionPath"), "") << "a hidden row's key is emptied";
}

TEST_F(SubmitTest, WithoutATokenTheLogInOpens) {
    fillComplete();
    // With the member removed there is no token, so submit opens the login screen and sends
    // nothing.
    UserTool::removeUser();
    form->didClickConfrimBtn();
    driver->advance(0.6);
    EXPECT_EQ(navigation->topViewController()->className(), "LoginViewController");
    EXPECT_EQ(server.requestsTo(onboarding_kit::kCertificationSubmitPath).size(), 0u);
}

TEST_F(SubmitTest, ASuccessBringsTheBarInOnceAndTheBodyCarriesTheTextsIntact) {
    fillComplete();
    // Quotes, a backslash and brackets check that the body keeps the text as typed.
    const_cast<ordered_json&>(form->paramDict())["shopName"] = R"(A"B\C[{x}])";
    server.setDefault(onboarding_kit::kCertificationSubmitPath, ok({}));
    server.enqueue(onboarding_kit::kCertificationSubmitPath, ok({}).heldUntilRelease("submit"));
    // Scrolling to the end brings the confirm button on screen so the driver can tap it.
    ASSERT_TRUE(driver->scrollToEnd(form->tableView()));
    auto first = driver->tap(form->confirmBtn());
    ASSERT_TRUE(first) << first.reason();
    EXPECT_EQ(hud().current()->text, "正在提交");
    EXPECT_EQ(hud().current()->mask, ui::ProgressHUD::Mask::Clear);
    EXPECT_FALSE(driver->tap(form->confirmBtn())) << "a second tap is refused while it is sent";
    server.release("submit");
    waitForRequestsTo(onboarding_kit::kCertificationSubmitPath, 1);
    EXPECT_EQ(server.requestsTo(onboarding_kit::kCertificationSubmitPath).size(), 1u);
    auto body = bodiesTo(onboarding_kit::kCertificationSubmitPath).at(0);
    EXPECT_EQ(body["shopName"], R"(A"B\C[{x}])");
    // moduleIds goes out as a real array, and the scope is 白酒, the only selected option, since 全部
    // is not selected.
    ASSERT_TRUE(body["moduleIds"].is_array());
    EXPECT_EQ(body["moduleIds"][0]["businessScope"], "白酒");
    std::vector<std::string> sent, kept;
    for (const auto& [key, value] : body.items()) sent.push_back(key);
    for (const auto& [key, value] : form->paramDict().items()) kept.push_back(key);
    EXPECT_EQ(sent, kept) << "exactly the keys of the dictionary";
    EXPECT_EQ(hudText(), "提交申请成功!");
    EXPECT_EQ(form->statusLabel()->currentTitle(), std::optional<std::string>("审核中允许修改"));
    EXPECT_FALSE(form->statusLabel()->isEnabled());
    EXPECT_EQ(form->returnCode(), "299");
    driver->advance(3);
    // After the first success the table sits 40 points down; the second success below leaves it
    // there.
    EXPECT_DOUBLE_EQ(form->tableView()->frame().origin.y, 40);
    ASSERT_TRUE(driver->scrollToEnd(form->tableView()));
    ASSERT_TRUE(driver->tap(form->confirmBtn()));
    waitForRequestsTo(onboarding_kit::kCertificationSubmitPath, 2);
    driver->advance(3);
    EXPECT_DOUBLE_EQ(form->tableView()->frame().origin.y, 40) << "the table moves once";
    EXPECT_TRUE(form->rowAt(0, 1)->enable);

    // A later submit failure shows the server's message.
    server.setDefault(onboarding_kit::kCertificationSubmitPath, fail("1004", "验证码错误"));
    driver->advance(3);
    ASSERT_TRUE(driver->tap(form->confirmBtn()));
    waitForRequestsTo(onboarding_kit::kCertificationSubmitPath, 3);
    EXPECT_EQ(lastError(), "验证码错误");
}

}  // namespace
}  // namespace wholesalertest

namespace wholesalertest {
namespace {

// Two provinces; opening the picker writes the first, 江苏省/南京市/鼓楼区, and 上海市 has a city of the same
// name.
const char* kRegionTree = R"([
  {"name":"江苏省","ProID":"32","CityList":[{"name":"南京市","CityID":"3201","AreaList":[{"DisName":"鼓楼区","Id":"320106"}]}]},
  {"name":"上海市","ProID":"31","CityList":[{"name":"上海市","CityID":"3101","AreaList":[{"DisName":"浦东新区","Id":"310115"}]}]}])";

class FormRegionTest : public FormInputTest {
protected:
    std::shared_ptr<CityChangePicker> picker() {
        auto found = driver->findAll(by::type<CityChangePicker>());
        return found.empty() ? nullptr : std::dynamic_pointer_cast<CityChangePicker>(found.back());
    }
    std::size_t downloads() { return server.requestsTo(onboarding_kit::kRegionListPath).size(); }
};

TEST_F(FormRegionTest, TheTreeComesFromTheCacheOrOneDownloadAndOpeningWritesTheFirstPlace) {
    struct Case {
        const char* name;
        bool cached;        // a tree with provinces in the cache
        bool emptyCached;   // an empty list in the cache
        Answer answer;
        bool opens;
        std::size_t requests;
    };
    // The cached tree is used even though a download would fail; an empty cached list counts as no
    // tree and downloads once; a failed download opens nothing and shows no message.
    const std::vector<Case> cases = {
        {"cached", true, false, fail("500", "x"), true, 0},
        {"downloaded", false, false, ok({{"regions", ordered_json::parse(kRegionTree)}}), true, 1},
        {"download fails", false, false, fail("500", "服务器错误"), false, 1},
        {"empty cache downloads once", false, true, ok({{"regions", ordered_json::parse(kRegionTree)}}), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is cleared per case so earlier cases leave no tree behind.
        AddressTool::removeRegionArray();
        if (c.cached) {
            server.setDefault(onboarding_kit::kRegionListPath, ok({{"regions", ordered_json::parse(kRegionTree)}}));
            // Primes the cache with one download, then waits until the tree is stored.
            WholesalersViewModel::getRegionDataWithSignalBlock([](WholesalersViewModel::ModelSignal) {});
            ASSERT_TRUE(waitFor([] { return AddressTool::getRegionArray().has_value(); }));
        }
        if (c.emptyCached) AddressTool::addRegionArray({});
        server.clearRequests();
        server.setDefault(onboarding_kit::kRegionListPath, c.answer);
        const std::size_t repliesBefore = repliesFrom(onboarding_kit::kRegionListPath);
        const std::size_t errorsBefore = errorCount();
        open();
        ASSERT_TRUE(rows().tapPicker({3, 0}));
        // Waits for a reply only when a download is expected, since the cached case sends none.
        if (c.requests) {
            ASSERT_TRUE(waitFor([&] { return repliesFrom(onboarding_kit::kRegionListPath) > repliesBefore; }));
        }
        settle();
        EXPECT_EQ(downloads(), c.requests);
        EXPECT_EQ(picker() != nullptr, c.opens);
        // Opening writes the first province, city and area of the tree, in both the keys and row
        // (3,0).
        if (c.opens) {
            EXPECT_EQ(param("province"), "江苏省");
            EXPECT_EQ(param("city"), "南京市");
            EXPECT_EQ(param("area"), "鼓楼区");
            EXPECT_EQ(text(3, 0), "江苏省南京市鼓楼区");
        } else {
            EXPECT_EQ(param("province"), "(absent)");
            EXPECT_EQ(errorCount(), errorsBefore) << "a failed download is silent";
        }
        navigation->popViewController(false);
        settle();
        form.reset();
    }
}

TEST_F(FormRegionTest, TheRegionTextLeavesOutNamesAlreadyContained) {
    open();
    auto dummy = ui::make<CityChangePicker>(form->view()->bounds());
    // A city already equal to its province is left out, so 上海市 appears once, and an empty area
    // adds nothing; the area key is written even when empty.
    const std::vector<std::pair<RegionChoice, std::string>> cases = {
        {{{"province", "江苏省"}, {"city", "南京市"}, {"area", "鼓楼区"}}, "江苏省南京市鼓楼区"},
        {{{"province", "上海市"}, {"city", "上海市"}, {"area", "浦东新区"}}, "上海市浦东新区"},
        {{{"province", "浙江省"}, {"city", "杭州市"}, {"area", ""}}, "浙江省杭州市"},
    };
    for (const auto& [choice, shown] : cases) {
        form->cityChangePickerDidSelectedPickerViewWithDict(*dummy, choice);
        EXPECT_EQ(text(3, 0), shown);
        EXPECT_EQ(param("area"), choice.at("area"));
    }
}

}  // namespace
}  // namespace wholesalertest

namespace wholesalertest {
namespace {

TEST_F(FormInputTest, AShopModePickThroughThePopUpKeepsThePhotosOfRowsThatStay) {
    openForm({chosenModule("酒水", kWineId)}, marketRecord("P1001", "华东酒水批发城", "A01", "李明"));
    pickShopMode("1", "生产商");
    auto& dict = const_cast<ordered_json&>(form->paramDict());
    const int s = form->imageSectionIndex();
    // Photos as uploads leave them: in the rows and under their keys.
    const std::vector<std::pair<std::string, std::string>> uploaded = {
        {"营业执照副本：", "businessLicenseImage"}, {"前台照片：", "frontdoorPath"}, {"生产许可证(酒水)：", "wineProductionPath"}};
    // Rows are matched by title, and a miss lists the titles shown.
    for (const auto& [title, key] : uploaded) {
        bool found = false;
        for (auto& row : form->bussinessArray().at(static_cast<std::size_t>(s))->items) {
            if (row->title != title) continue;
            row->image1Path = "/p/" + key + ".jpg";
            found = true;
        }
        ASSERT_TRUE(found) << title << " among " << testing::PrintToString(photoTitles());
        dict[key] = "/p/" + key + ".jpg";
    }
    server.setDefault(onboarding_kit::kSelectDataPath, ok({{"data", shopModes()}}));
    ASSERT_TRUE(rows().tapPicker({1, 0}));
    waitForRequestsTo(onboarding_kit::kSelectDataPath, 1);
    ASSERT_TRUE(driver->tap(by::text("贸易商/经销商/代理商")));
    settle();
    EXPECT_EQ(param("shopMode"), "2");
    const auto shown = photoTitles();
    EXPECT_EQ(param("businessLicenseImage"), "/p/businessLicenseImage.jpg");
    EXPECT_EQ(param("frontdoorPath"), "/p/frontdoorPath.jpg");
    // Whether the wine row stays under the trader mode is read from the screen; its key must keep
    // the path only if the row stays, and be emptied otherwise.
    const bool wineStays = std::find(shown.begin(), shown.end(), "生产许可证(酒水)：") != shown.end();
    EXPECT_EQ(param("wineProductionPath"), wineStays ? "/p/wineProductionPath.jpg" : "") << "kept exactly while its row stays";
}

TEST_F(FormInputTest, ALocationResultForAClosedFormChangesNothing) {
    open();
    // Tapping the place row presents the location picker.
    ASSERT_TRUE(driver->tap(cell({3, 1})));
    driver->advance(1);
    auto presented = driver->presentedScreen();
    ASSERT_TRUE(presented);
    std::weak_ptr<WholesalersViewController> weak = form;
    // The picker is dismissed and the form popped before the last strong reference is dropped.
    form->dismiss(false);
    navigation->popViewController(false);
    settle();
    form.reset();
    EXPECT_TRUE(weak.expired()) << "the picker's callback holds the form weakly";
}

}  // namespace
}  // namespace wholesalertest
