// The statistics and management tabs end to end, driven like a merchant would against the sandbox
// on 127.0.0.1: the survey with its pages, answers and detail, the signed shops, the H5 pages and the
// wholesaler entry's status check (the onboarding screens stood in for by recording factories).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/account_screens.h"
#include "foundation/controls/labeled_switch.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/loading_web_view_controller.h"
#include "foundation/web/progress_web_view_controller.h"
#include "operations/home_view_controller.h"
#include "operations/product_detail_info_view_controller.h"
#include "operations/product_survey_view_controller.h"
#include "operations/sign_list_view_controller.h"
#include "platform/base/settings.h"
#include "platform/net/http_client.h"
#include "platform/services/web_view.h"
#include "platform/testing/driver.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "sandbox/management_routes.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "service_api/app_config.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "support/sandbox_app_fixture.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using nlohmann::ordered_json;

// Drives the statistics and management tabs of the sandbox app through the test driver, signing in
// or not and tapping into an entry, then checks both the screen that ends up on top and what the
// sandbox server recorded. The fixture's helpers share the app's tab stacks: top reads a tab's top
// screen, openEntry taps the management tab and then an entry title, and back pops one screen. A
// tap that can send a request is followed by settleReplies, so each assertion sees the state after
// the replies were handled.
class ManagementFlowsTest : public testsupport::SandboxAppTest {
protected:
    // Defaults to tab 3, the stack the management entries push onto; the statistics checks pass 1.
    std::shared_ptr<ui::ViewController> top(int tab = 3) { return tabStack(tab)->topViewController(); }
    // An ASSERT failing inside this void helper only returns from the helper, so the calling test
    // keeps running; the rendered screen is attached to help see what was showing when a title was
    // not found.
    void openEntry(const std::string& title) {
        ASSERT_TRUE(driver->tap(by::text("管理"))) << driver->render();
        settleReplies();
        ASSERT_TRUE(driver->tap(by::text(title))) << driver->render();
        settleReplies();
    }
    // Pops without animation, then settles any replies the revealed screen starts.
    void back(int tab = 3) {
        tabStack(tab)->popViewController(false);
        settleReplies();
    }
};

TEST_F(ManagementFlowsTest, SurveyPagesAnswersAndSubmitAgainstTheSandbox) {
    signIn("13800000001");
    openEntry("热销产品调研");
    auto survey = std::dynamic_pointer_cast<ProductSurveyViewController>(top());
    ASSERT_TRUE(survey) << top()->className();
    EXPECT_EQ(survey->kindBtn()->currentTitle().value_or(""), "汽配（点击更换类别）");
    EXPECT_EQ(survey->dataArray().size(), 10u);
    // Taken once before paging, so the final state check reads the same footer the scrolls drove.
    auto footer = survey->tableView()->refreshFooter();
    // The next page comes as the end of the list comes into view.
    for (std::size_t expected : {20u, 23u, 23u}) {
        // Three scrolls give 10 → 20 → 23 → 23: the third reaches past the last page and must
        // neither add nor repeat rows, after which the footer is in its no-more-data state and
        // page() is expected to read 2.
        ASSERT_TRUE(driver->scrollToEnd(survey->tableView()));
        settleReplies();
        EXPECT_EQ(survey->dataArray().size(), expected);
    }
    EXPECT_EQ(footer->state(), ui::RefreshState::NoMoreData);
    EXPECT_EQ(survey->page(), 2u);

    // Rate the first product, turn off the second one's rebate, then submit.
    ASSERT_TRUE(driver->scrollToTop(survey->tableView()));
    auto first = std::dynamic_pointer_cast<ProductSurveyTableViewCell>(survey->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(first);
    // Index 2 is the third star, sent as commentLevel "3"; the switch tapped next belongs to this
    // same first row, which is why entry 0 carries rebateSatisfaction "0" while entry 1 keeps "1".
    ASSERT_TRUE(driver->tap(first->starBtns()[2]));
    ASSERT_TRUE(driver->tap(first->returnSwitch()));
    ASSERT_TRUE(driver->tap(by::text("提交").type<ui::Button>()));
    // Submitting asks for confirmation first; the request goes out only after that alert button.
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settleReplies();
    auto submissions = sandbox::surveySubmissions(*server);
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["userId"], "10001");
    const auto& entries = submissions[0]["array"];
    // One submission holds all 23 loaded rows, including the unrated ones, which are sent with
    // commentLevel "0" as entry 1 shows.
    ASSERT_EQ(entries.size(), 23u);
    EXPECT_EQ(entries[0], (ordered_json{{"survey", "SV1001"}, {"commentLevel", "3"}, {"orderSatisfaction", "1"},
                                        {"retailSatisfaction", "1"}, {"rebateSatisfaction", "0"}}));
    EXPECT_EQ(entries[1], (ordered_json{{"survey", "SV1002"}, {"commentLevel", "0"}, {"orderSatisfaction", "1"},
                                        {"retailSatisfaction", "1"}, {"rebateSatisfaction", "1"}}));
    EXPECT_EQ(entries[22]["survey"], "SV1023");
    // The survey closes itself once the thanks is dismissed, so the grid is on top again and its
    // entry can be tapped directly below.
    EXPECT_NE(top(), survey) << "closed after the thanks";

    // Another visit, another module.
    ASSERT_TRUE(driver->tap(by::text("热销产品调研")));
    settleReplies();
    survey = std::dynamic_pointer_cast<ProductSurveyViewController>(top());
    ASSERT_TRUE(survey);
    // A second visit starts on the default category again; picking another category reloads the
    // list with that category's 4 rows.
    ASSERT_TRUE(driver->tap(survey->kindBtn()));
    settleReplies();
    ASSERT_TRUE(driver->tap(by::text("食品")));
    settleReplies();
    EXPECT_EQ(survey->dataArray().size(), 4u);
}

TEST_F(ManagementFlowsTest, ProductDetailRatesOneProductWithARemark) {
    signIn("13800000001");
    openEntry("热销产品调研");
    auto survey = std::dynamic_pointer_cast<ProductSurveyViewController>(top());
    ASSERT_TRUE(survey);
    ASSERT_TRUE(driver->selectRow(survey->tableView(), ui::IndexPath{0, 0}));
    settleReplies();
    auto detail = std::dynamic_pointer_cast<ProductDetailInfoViewController>(top());
    ASSERT_TRUE(detail);
    // Banner addresses are built on the image host's base URL, so the sandbox role is asked for it
    // rather than written out.
    const std::string images = server->baseUrl(sandbox::Role::ImageHost);
    EXPECT_EQ(detail->adverScrollView()->imageURLs(),
              (std::vector<std::string>{images + "/images/survey/S1.png", images + "/images/survey/S2.png"}));
    ASSERT_TRUE(driver->tap(by::text("米其林轮胎 205/55R16")));
    auto card = std::dynamic_pointer_cast<GoodDetailInfoTableViewCell>(detail->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(card);
    // Index 3 is the fourth star; in the single-comment body the level goes as the number 4,
    // unlike the string levels of the batch submission.
    ASSERT_TRUE(driver->tap(card->stars()[3]));
    ASSERT_TRUE(driver->typeText(by::text("请输入评价内容"), "质量很好"));
    ASSERT_TRUE(driver->tap(detail->sendButton()));
    settleReplies();
    auto comments = sandbox::singleComments(*server);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0], (ordered_json{{"userId", "10001"}, {"survey", "SV1001"}, {"commentContent", "质量很好"}, {"commentLevel", 4}}));
    // After sending, the detail screen closes and the survey row reflects the same level: stars up
    // to index 3 selected, index 4 not.
    ASSERT_EQ(top(), survey);
    auto row = std::dynamic_pointer_cast<ProductSurveyTableViewCell>(survey->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->starBtns()[3]->isSelected());
    EXPECT_FALSE(row->starBtns()[4]->isSelected());
}

// Runs signed out: the signed-shop list and its count need no account.
TEST_F(ManagementFlowsTest, SignedShopsCountAndPageAgainstTheSandbox) {
    openEntry("已签约实体店");
    auto list = std::dynamic_pointer_cast<SignListViewController>(top());
    ASSERT_TRUE(list);
    EXPECT_TRUE(shows("已签约23个商家")) << driver->render();
    EXPECT_EQ(list->signArray().size(), 10u);
    // Pull-ups load 10 → 20 → 23, and the last pull asks for a fourth page that brings nothing.
    for (std::size_t expected : {20u, 23u, 23u}) {
        ASSERT_TRUE(driver->pullUp(list->tableView()));
        settleReplies();
        EXPECT_EQ(list->signArray().size(), expected);
    }
    EXPECT_EQ(list->viewModel()->page(), 4) << "the fourth page was sent and not taken";
    EXPECT_EQ(list->signArray()[0].shopName, "签约门店01");
}

TEST_F(ManagementFlowsTest, AnalysisAndManagementPagesCarryTheShopOnlyWhenSignedIn) {
    ASSERT_TRUE(driver->tap(by::text("统计")));
    settleReplies();
    ASSERT_TRUE(driver->tap(by::text("订单分析")));
    settleReplies();
    // Signed out, the statistics page shows no shop; after signing in as the sandbox user the same
    // kind of page shows the id 10001.
    EXPECT_TRUE(shows("店铺: 无")) << driver->render();
    back(1);

    // The home tab is selected before signing in, as in the wholesaler test below.
    ASSERT_TRUE(driver->tap(by::text("首页")));
    settleReplies();
    signIn("13800000001");
    ASSERT_TRUE(driver->tap(by::text("统计")));
    settleReplies();
    ASSERT_TRUE(driver->tap(by::text("营业额分析")));
    settleReplies();
    EXPECT_TRUE(shows("店铺: 10001")) << driver->render();
    back(1);

    openEntry("商品库存管理");
    auto stock = std::dynamic_pointer_cast<LoadingWebViewController>(top());
    ASSERT_TRUE(stock && stock->webView());
    // The stock page's address carries the signed-in shop id, while the customer page below is a
    // share page whose address has nothing appended.
    EXPECT_NE(stock->webView()->request().url.find("admin2-item1.html?shopId=10001"), std::string::npos);
    back();
    ASSERT_TRUE(driver->tap(by::text("客户管理")));
    settleReplies();
    auto customers = std::dynamic_pointer_cast<ShareShowViewController>(top());
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->webView()->request().url, server->baseUrl(sandbox::Role::H5) + "/morvenlife/html/admin4.html");
    EXPECT_EQ(customers->title(), "客户管理");
}

TEST_F(ManagementFlowsTest, WholesalerEntryFollowsTheSandboxApplicationStatus) {
    // The market chooser as the grid needs it: a screen that takes a delegate.
    class Chooser : public ShopBaseViewController, public wholesaler_onboarding::MarketChooserInput {};
    std::vector<std::string> asked;
    // Each factory records its name when the grid asks for it, so the test sees which onboarding
    // screen the status check chose.
    foundation::screenRegistry().add(foundation::kWholesalerFormScreen, [&asked] {
        asked.push_back(foundation::kWholesalerFormScreen);
        return ui::make<ShopBaseViewController>();
    });
    foundation::screenRegistry().add(foundation::kMarketChooserScreen, [&asked] {
        asked.push_back(foundation::kMarketChooserScreen);
        return ui::make<Chooser>();
    });
    signIn("13800000001");
    openEntry("厂商批发城入驻");
    // The first sandbox user has no application, so only the market chooser is asked for, and it
    // sits above the grid at depth 2.
    EXPECT_EQ(asked, (std::vector<std::string>{foundation::kMarketChooserScreen}));
    EXPECT_EQ(tabStack(3)->viewControllers().size(), 2u);
    back();

    // The stored user is removed before switching accounts, so the second sign-in starts from a
    // signed-out state.
    UserTool::removeUser();
    asked.clear();
    ASSERT_TRUE(driver->tap(by::text("首页")));
    settleReplies();
    signIn("13800000022");
    openEntry("厂商批发城入驻");
    // The second sandbox user has an application on record, so the form screen is asked for
    // instead.
    EXPECT_EQ(asked, (std::vector<std::string>{foundation::kWholesalerFormScreen}));
}

}  // namespace
