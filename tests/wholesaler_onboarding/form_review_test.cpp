// The wholesaler form's earlier application against a fake server: the refill, the review states, the
// load's failures, the back button and its alerts, the agreement row.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/helpers/color_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/progress_web_view_controller.h"
#include "platform/base/notifications.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/navigation_controller.h"
#include "form_fixture.h"
#include "service_api/onboarding_kit_endpoints.h"

namespace wholesalertest {
namespace {

namespace ui = platform::ui;
namespace wo = wholesaler_onboarding;

class FormReviewTest : public FormTest {
protected:
    // The base SetUp runs first so the fixture's server, navigation and driver exist before the
    // member is added. The stored phone equals the record's phone, so a loaded application and the
    // prefill agree.
    void SetUp() override {
        FormTest::SetUp();
        LoginMember member;
        member.token = "T-1";
        member.userId = "1";
        UserTool::addUser(member);
        platform::defaults().setText(foundation::kPhoneStr, "13800000001");
    }
    // Builds the data of a query answer. The shop mode "品牌商" maps to key "3" and any other mode to
    // "1", so the default producer record has no brand section. The two modules cover both scope
    // cases: one has the scope "白酒,啤酒" and one has an empty scope.
    static ordered_json record(const std::string& status, const std::string& info, const std::string& mode = "生产商") {
        return ordered_json{
            {"shopName", "华东酒业"}, {"chiefName", "王五"}, {"idcardNo", "330102199001011234"}, {"principal", "赵六"},
            {"shopMode", mode}, {"shopModeKey", mode == "品牌商" ? "3" : "1"}, {"businesslicenseno", "91310000"},
            {"businesslicensecomname", "华东酒业有限公司"}, {"plazaId", "P1001"}, {"plazaName", "华东酒水批发城"},
            {"saller", "A01"}, {"sellerName", "李明"}, {"province", "浙江省"}, {"city", "杭州市"}, {"area", "上城区"},
            {"address", "西湖文化广场 3号楼"}, {"longitude", "120.16"}, {"latitude", "30.27"}, {"settlementType", "月结"},
            {"settlementTypeKey", "3"}, {"phone", "13800000001"}, {"trademarkingno", "TM-1"},
            {"certModuleList", ordered_json::array({{{"moduleId", kWineId}, {"moduleName", "酒水"}, {"businessScope", "白酒,啤酒"}},
                                                    {{"moduleId", "M-DAILY-0001"}, {"moduleName", "日用百货"}, {"businessScope", ""}}})},
            {"businessLicenseImage", "/upload/images/a.jpg"}, {"frontdoorPath", "/upload/images/b.jpg"},
            {"wineProductionPath", "/upload/images/w.jpg"}, {"verifyStatus", status}, {"verifyInfo", info}};
    }
    // Opens the form with no modules and no market and waits until the query path has seen one
    // request. It then lets half a second pass so the answer's effects on the bar, rows and alerts
    // are in place before the test reads them.
    void load(const Answer& answer) {
        server.setDefault(onboarding_kit::kCertificationQueryPath, answer);
        openForm({}, nullptr);
        waitForRequestsTo(onboarding_kit::kCertificationQueryPath, 1);
        driver->advance(0.5);
    }
    // Returns null when no alert is showing, so tests can assert both the presence and the absence
    // of a reason or back alert.
    std::shared_ptr<ui::Alert> alert() { return environment().get<ui::AlertPresenter>().currentAlert(); }
};

TEST_F(FormReviewTest, EachReviewStateSetsTheBarRowsAndButtons) {
    // An empty status stands for an answer whose verifyStatus is empty; the form then treats it as
    // having no application under review.
    struct Case {
        const char* status;
        const char* info;
        const char* bar;  // "" hidden
        bool barTappable;
        bool rowsEnabled;
        bool confirmEnabled;
        const char* returnCode;
        bool hint;
        const char* reasonShown;  // "" no alert on a bar tap
    };
    // Status "1" keeps everything editable, "2" locks rows and buttons, and "3" makes the bar
    // tappable and adds the long hint. The last case shows that a rejection without verifyInfo
    // opens no alert.
    const std::vector<Case> cases = {
        {"", "", "", false, true, true, "", false, ""},
        {"1", "", "审核中允许修改", false, true, true, "299", false, ""},
        {"2", "", "审核通过不可修改资料", false, false, false, "299", false, ""},
        {"3", "营业执照不清晰", "审核不通过，请点击查看原因", true, true, true, "299", true, "营业执照不清晰"},
        {"3", "", "审核不通过，请点击查看原因", true, true, true, "299", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + "/" + c.info);
        // The toast history grows across iterations, so only entries added after this index belong
        // to the current load.
        const std::size_t hudsBefore = hud().history().size();
        load(ok({{"data", record(c.status, c.info)}}));
        auto bar = form->statusLabel();
        // An empty bar text has '\0' as its first character, so `!*c.bar` is true exactly when the
        // bar should be hidden.
        EXPECT_EQ(bar->isHidden(), !*c.bar);
        if (*c.bar) {
            EXPECT_EQ(bar->currentTitle(), std::optional<std::string>(c.bar));
        }
        EXPECT_EQ(bar->isEnabled(), c.barTappable);
        // The table sits 40 points lower while the bar shows, leaving room for it above the table.
        EXPECT_DOUBLE_EQ(form->tableView()->frame().origin.y, *c.bar ? 40 : 0);
        // A record with any of the statuses sets "299", while the empty status leaves the code
        // empty.
        EXPECT_EQ(form->returnCode(), c.returnCode);
        EXPECT_EQ(form->confirmBtn()->isEnabled(), c.confirmEnabled);
        EXPECT_EQ(form->protocolBtn()->isEnabled(), c.confirmEnabled);
        EXPECT_EQ(form->rowAt(0, 1)->enable, c.rowsEnabled);
        // The modules row stays enabled even when status "2" locks the other rows.
        EXPECT_TRUE(form->rowAt(0, 0)->enable) << "the modules row stays open";
        EXPECT_TRUE(form->rowAt(0, 0)->hasSelected);
        // The picker rows at 1.0, 2.0, 3.0 and 3.3 carry hasSelected only while the form is
        // editable.
        for (auto picker : {form->rowAt(1, 0), form->rowAt(2, 0), form->rowAt(3, 0), form->rowAt(3, 3)}) {
            EXPECT_EQ(picker->hasSelected, c.rowsEnabled) << picker->title.value_or("?");
        }
        // With no status the phone and photo rows are not checked; with one, the prefilled phone
        // row stays locked in every state.
        if (*c.status) {
            EXPECT_FALSE(form->rowAt(form->phoneSectionIndex(), 0)->enable) << "a held phone stays locked";
            // The image section index is converted to size_t for at(), which throws rather than
            // reading past the end.
            for (auto& photo : form->bussinessArray().at(static_cast<std::size_t>(form->imageSectionIndex()))->items) {
                EXPECT_EQ(photo->enable, c.rowsEnabled);
            }
        }
        bool hinted = false;
        for (std::size_t i = hudsBefore; i < hud().history().size(); ++i) {
            const auto& shown = hud().history()[i];
            // A match counts only if it was shown for at least four seconds. A later match
            // overwrites an earlier one, so the last matching toast decides.
            if (shown.text == "主营零售，附带批发的商家请入驻线下店!") hinted = shown.duration && *shown.duration >= 4;
        }
        EXPECT_EQ(hinted, c.hint);
        if (c.barTappable) {
            ASSERT_TRUE(driver->tap(bar));
            if (*c.reasonShown) {
                ASSERT_TRUE(alert());
                EXPECT_EQ(alert()->title(), std::optional<std::string>("审核失败原因"));
                EXPECT_EQ(alert()->message(), std::optional<std::string>(c.reasonShown));
                // Dismissing the reason alert leaves no alert behind for the next case's absence
                // check.
                ASSERT_TRUE(driver->pressAlertButton("取消"));
            } else {
                EXPECT_FALSE(alert());
            }
        }
        // The form is popped and the clock run on before the pointer is reset, so the next load
        // pushes a fresh form onto a settled stack.
        navigation->popViewController(false);
        driver->advance(5);
        form.reset();
    }
}

TEST_F(FormReviewTest, TheLoadRefillsRowsModulesAndPhotos) {
    load(ok({{"data", record("1", "")}}));
    // Module names are joined with commas in the record's order.
    EXPECT_EQ(form->rowAt(0, 0)->inputText, "酒水,日用百货");
    // With both a seller name and a code, the referrer row reads "name(code)", here "李明(A01)".
    EXPECT_EQ(form->rowAt(2, 1)->inputText, "李明(A01)");
    EXPECT_EQ(form->rowAt(3, 0)->inputText, "浙江省杭州市上城区");
    // The address "西湖文化广场 3号楼" is split at its space: the part before it fills the location row
    // and the part after fills the detail row.
    EXPECT_EQ(form->rowAt(3, 1)->inputText, "西湖文化广场");
    EXPECT_EQ(form->rowAt(3, 2)->inputText, "3号楼");
    EXPECT_EQ(form->rowAt(3, 3)->inputText, "月结");
    EXPECT_FALSE(form->hasShowBrandNum()) << "a producer has no brand section";
    // For a producer the trademark key is present but empty, not removed.
    EXPECT_EQ(form->paramDict()["trademarkingno"], "");
    ASSERT_EQ(form->selectedArray().size(), 2u);
    EXPECT_EQ(form->selectedArray()[0]->moduleId, kWineId);
    // The wine module's scope "白酒,啤酒" becomes two options, both ticked. The empty scope of the
    // second module gives no options.
    ASSERT_EQ(form->selectedArray()[0]->selectData.size(), 2u);
    EXPECT_EQ(form->selectedArray()[0]->selectData[1]->value, "啤酒");
    EXPECT_TRUE(form->selectedArray()[0]->selectData[1]->hasSelected);
    EXPECT_TRUE(form->selectedArray()[1]->selectData.empty());
    // moduleIds is held as JSON text, so it is parsed before its first entry's scope is compared.
    EXPECT_EQ(ordered_json::parse(form->paramDict()["moduleIds"].get<std::string>())[0]["businessScope"], "白酒,啤酒");
    EXPECT_EQ(form->paramDict()["businessLicenseImage"], "/upload/images/a.jpg");
    EXPECT_EQ(form->paramDict()["wineProductionPath"], "/upload/images/w.jpg");
    EXPECT_EQ(form->bussinessModel()->ID, "P1001");

    // A second load in the same test needs the first form popped and released first. Key "3" then
    // inserts the brand section at index 4.
    navigation->popViewController(false);
    driver->advance(1);
    form.reset();
    load(ok({{"data", record("1", "", "品牌商")}}));
    EXPECT_TRUE(form->hasShowBrandNum());
    EXPECT_EQ(form->rowAt(4, 0)->inputText, "TM-1");
    EXPECT_EQ(form->paramDict()["trademarkingno"], "TM-1");
}

TEST_F(FormReviewTest, AnApprovedApplicationIgnoresARechoiceAndItsLockedRowsTakeNoTaps) {
    load(ok({{"data", record("2", "")}}));
    // The snapshot lets the test prove that the posted choice changed no parameter at all.
    const auto before = form->paramDict();
    auto object = std::make_shared<wo::SendBussinessAndSaller>();
    object->selectedArray = {chosenModule("粮油", kGrainId)};
    object->bussinessModel = marketRecord("P1002", "日用百货批发城", "A02", "");
    // The notification carries a different module and market; pump delivers it before the checks
    // run.
    platform::notifications().post(wo::kSendBussinessAndSaller, object);
    driver->pump();
    EXPECT_EQ(form->paramDict(), before);
    EXPECT_EQ(form->rowAt(0, 0)->inputText, "酒水,日用百货");
    EXPECT_EQ(form->statusLabel()->currentTitle(), std::optional<std::string>("审核通过不可修改资料"));
    // The location row takes no tap.
    form->didSelectRow(*form->tableView(), {3, 1});
    driver->advance(0.6);
    EXPECT_FALSE(form->presentedViewController());
}

TEST_F(FormReviewTest, LoadFailuresByCode) {
    struct Case {
        const char* result;
        const char* returnCode;
        const char* alertButton;  // "" none
        bool popsOnButton;
        bool hint;
        // True means the form is still open after the load and its back button shows the
        // leave-confirmation alert.
        bool backAsks;  // the form left open, its back button asks first
    };
    // A code is its integer value, however many zeros the service writes before it.
    const std::vector<Case> cases = {
        {"011", "11", "我知道了", true, false, false},
        {"11", "11", "我知道了", true, false, false},
        {"010", "10", "我知道了", true, false, false},
        {"111", "111", "我知道了", true, false, false},
        {"012", "12", "我知道了", false, false, false},
        {"12", "12", "我知道了", false, false, false},
        {"006", "6", "", false, true, true},
        {"6", "6", "", false, true, true},
        {"null data", "11000", "", false, true, true},
        {"5000", "5000", "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const std::size_t hudsBefore = hud().history().size();
        // "null data" is not a service code. It selects a successful answer whose data is null,
        // which the form records as "11000".
        load(std::string(c.result) == "null data" ? ok({{"data", nullptr}}) : fail(c.result, "服务说明"));
        // The stored code is the integer text of the result, so "011" becomes "11" and "006"
        // becomes "6".
        EXPECT_EQ(form->returnCode(), c.returnCode);
        EXPECT_FALSE(form->hasShowLoading());
        bool hinted = false;
        for (std::size_t i = hudsBefore; i < hud().history().size(); ++i) {
            // Unlike the review-state test, any matching toast counts here, whatever its duration.
            hinted |= hud().history()[i].text == "主营零售，附带批发的商家请入驻线下店!";
        }
        EXPECT_EQ(hinted, c.hint);
        if (*c.alertButton) {
            ASSERT_TRUE(alert());
            EXPECT_EQ(alert()->title(), std::optional<std::string>("提示"));
            EXPECT_EQ(alert()->message(), std::optional<std::string>("服务说明"));
            ASSERT_TRUE(driver->pressAlertButton(c.alertButton));
            driver->advance(0.6);
            // Codes "11", "10" and "111" pop the form on the button; "12" leaves it on top.
            EXPECT_EQ(navigation->topViewController() == form, !c.popsOnButton);
        } else {
            EXPECT_FALSE(alert());
        }
        // Five seconds pass so the alert and toasts are gone before the back button is tried.
        driver->advance(5);
        if (navigation->topViewController() == form) {
            ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
            driver->advance(0.6);
            EXPECT_EQ(alert() != nullptr, c.backAsks);
            if (alert()) {
                EXPECT_EQ(alert()->message(), std::optional<std::string>("退出当前页面，您所填写的信息将会被清空"));
                ASSERT_TRUE(driver->pressAlertButton("确定"));
                driver->advance(0.6);
            }
            // Whether or not the form asked first, leaving takes the form off the top.
            EXPECT_NE(navigation->topViewController(), form);
        }
        form.reset();
    }
}

TEST_F(FormReviewTest, ATransportFailureOffersARetryThatLoadsAgain) {
    // A dropped connection yields code "10000" and an error view instead of an alert.
    load(Answer::dropConnection());
    EXPECT_EQ(form->returnCode(), "10000");
    ASSERT_TRUE(form->errorView());
    // The new default must be set before the retry tap, so the second request gets a record under
    // review.
    server.setDefault(onboarding_kit::kCertificationQueryPath, ok({{"data", record("1", "")}}));
    ASSERT_TRUE(driver->tap(platform::testing::by::text("重新加载")));
    // Waiting for the second request on the path proves that the retry queried again.
    waitForRequestsTo(onboarding_kit::kCertificationQueryPath, 2);
    EXPECT_EQ(form->returnCode(), "299");
}

TEST_F(FormReviewTest, TheBackButtonFollowsTheOutcome) {
    struct Case {
        std::string returnCode;
        std::string expect;  // "pop", "root" or "ask"
    };
    // Codes "" and "10" pop one level, "299" goes to the root, and "6" and "11000" ask first.
    const std::vector<Case> cases = {{"", "pop"}, {"299", "root"}, {"6", "ask"}, {"11000", "ask"}, {"10", "pop"}};
    // Answer 5000 raises no alert, so setReturnCode alone decides the back behaviour.
    server.setDefault(onboarding_kit::kCertificationQueryPath, fail("5000", "x"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returnCode);
        // A pushed shop page gives a stack of root, shop page and form. One pop leaves 2
        // controllers and going to the root leaves 1.
        navigation->pushViewController(ui::make<ShopBaseViewController>(), false);
        openForm({}, nullptr);
        waitForRequestsTo(onboarding_kit::kCertificationQueryPath, 1);
        // Clearing the request log lets the next case's wait for one request count only its own
        // query.
        server.clearRequests();
        form->setReturnCode(c.returnCode);
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
        driver->advance(0.6);
        const std::size_t depth = navigation->viewControllers().size();
        if (c.expect == "pop") {
            EXPECT_EQ(depth, 2u);
        }
        if (c.expect == "root") {
            EXPECT_EQ(depth, 1u);
        }
        if (c.expect == "ask") {
            ASSERT_TRUE(alert());
            EXPECT_EQ(alert()->message(), std::optional<std::string>("退出当前页面，您所填写的信息将会被清空"));
            // Cancel keeps the form on top. Confirm on a second back tap then pops one level, back
            // to the shop page.
            ASSERT_TRUE(driver->pressAlertButton("取消"));
            driver->advance(0.6);
            EXPECT_EQ(navigation->topViewController(), form);
            ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
            ASSERT_TRUE(driver->pressAlertButton("确定"));
            driver->advance(0.6);
            EXPECT_EQ(navigation->viewControllers().size(), 2u);
        }
        // Each case starts again from the root alone.
        navigation->popToRootViewController(false);
        driver->advance(0.6);
        form.reset();
    }
}

TEST_F(FormReviewTest, TheTickEnablesTheSubmitAndTheTitleOpensTheAgreement) {
    // A 5000 failure shows no alert that could cover the footer.
    load(fail("5000", "x"));
    driver->advance(3);
    auto tick = form->protocolBtn();
    // The tick is in the table footer, below the fold, so the table is scrolled to its end before
    // the tap.
    ASSERT_TRUE(driver->scrollToEnd(form->tableView()));
    // The tick starts selected, so the first tap clears it, disabling submit and turning it grey
    // ("e1e1e1"). The second tap restores the enabled red ("f75b47") state.
    auto tapped = driver->tap(tick);
    ASSERT_TRUE(tapped) << tapped.reason();
    EXPECT_FALSE(form->confirmBtn()->isEnabled());
    EXPECT_EQ(form->confirmBtn()->backgroundColor(), UIColorMy::colorFormHexRGB("e1e1e1"));
    ASSERT_TRUE(driver->tap(tick));
    EXPECT_TRUE(form->confirmBtn()->isEnabled());
    EXPECT_TRUE(form->confirmBtn()->isSelected());
    EXPECT_EQ(form->confirmBtn()->backgroundColor(), UIColorMy::colorFormHexRGB("f75b47"));

    ASSERT_TRUE(driver->tap(platform::testing::by::text("《批发商入驻协议》")));
    driver->advance(0.6);
    auto page = std::dynamic_pointer_cast<ShareShowViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "批发商申请入驻协议");
    // The agreement page's address is the H5 host followed by a fixed path.
    EXPECT_EQ(page->share_url(), foundation::config().h5Host() + "/morvenlife/html/agreement3.html");
}

}  // namespace
}  // namespace wholesalertest
