// The product survey and the product detail against a fake server: the module title, the answers
// each row writes into its product and what the submit sends of them, paging, the replies that come
// late or fail, and the single comment of the detail with its carousel and description page.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/login_view_controller.h"
#include "foundation/controls/gif_loading.h"
#include "foundation/controls/labeled_switch.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "operations/product_detail_info_view_controller.h"
#include "operations/product_survey_view_controller.h"
#include "platform/base/settings.h"
#include "platform/services/web_view.h"
#include "platform/testing/driver.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/remote_image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "service_api/operations_endpoints.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/signed_in.h"

namespace {

namespace ui = platform::ui;
using testsupport::kImageHost;
namespace by = platform::testing::by;
using nlohmann::ordered_json;
using testsupport::Answer;

// Three modules: the first one's id goes with the first page request, the second is picked by its
// name in the pop-up, and the third has no name.
const char* const kModules = R"({"result":"000","desc":"成功","categories":[
  {"moduleId":"M1","moduleName":"汽配"},{"moduleId":"M2","moduleName":"食品"},{"moduleId":"M3"}]})";

class SurveyScreensTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto& settings = environment().settings();
        settings.set(foundation::kServiceHostSetting, server.baseUrl());
        // Images go to the recording image source, never over the network: a fixed host keeps the
        // goldens the same from run to run.
        settings.set(foundation::kImageHostSetting, kImageHost);
        // These answer any submit that has no enqueued reply; enqueued replies are used first,
        // which is how single submits are made to fail.
        server.setDefault(operations::kSubmitCommentPath, ok());
        server.setDefault(operations::kSubmitSingleCommentPath, ok());
        // Every test starts signed in; the submitted bodies carry this merchant's user id,
        // "10001".
        testsupport::signInStored();
    }
    // Lets go both ungated held replies and those held behind the "held" gate, so no request stays
    // blocked once the test ends.
    void releaseHeld() override {
        navigation.reset();
        server.release();
        server.release("held");
    }
    // Lets the held replies go and waits until they have arrived (a held request counts as in flight
    // until its reply is read, so settle() alone could look too early).
    void letGo(const std::string& gate) {
        server.release(gate);
        waitForReplies();
        settle();
    }
    void settle() {
        // Hands the held count to the base fixture, so settling does not wait for replies that are
        // held on purpose.
        settleReplies([&] { return server.heldCount(); });
    }
    // ordered_json keeps keys in insertion order, so result and desc follow the given keys and
    // every dump comes out the same.
    static Answer ok(ordered_json body = ordered_json::object()) {
        body["result"] = "000";
        body["desc"] = "成功";
        return Answer::json(body.dump());
    }
    static Answer fail(const char* code, const char* desc) {
        return Answer::json(ordered_json{{"result", code}, {"desc", desc}}.dump());
    }
    // count products named <prefix><first>… with surveys "<prefix><n>".
    static Answer products(const std::string& prefix, int count, int first = 1) {
        ordered_json list = ordered_json::array();
        for (int i = first; i < first + count; ++i) {
            list.push_back({{"survey", prefix + std::to_string(i)},
                            {"productName", prefix + "商品" + std::to_string(i)},
                            {"orderprice", "128.00"},
                            {"retailprice", "150.00"},
                            {"rebateRatio", "5%"},
                            {"img", "/images/p.png"}});
        }
        return ok({{"categories", list}});
    }
    static ordered_json sent(const testsupport::RecordedRequest& request) {
        // A request without a jsonData field parses as an empty object.
        return ordered_json::parse(request.field("jsonData").value_or("{}"));
    }
    std::vector<std::string> sentPages() {
        std::vector<std::string> pages;
        // Pages in the order the list requests reached the server; only the list path is read,
        // never the module list.
        for (const auto& r : server.requestsTo(operations::kSurveyProductListPath)) pages.push_back(sent(r)["page"]);
        return pages;
    }
    // The survey pushed over a root, with the module list and the first page given.
    std::shared_ptr<ProductSurveyViewController> openSurvey(std::optional<Answer> firstPage = products("A", 3)) {
        server.enqueue(onboarding_kit::kModuleListPath, Answer::json(kModules));
        if (firstPage) server.enqueue(operations::kSurveyProductListPath, *firstPage);
        // A plain screen under the survey gives it somewhere to pop back to, which the
        // accepted-submit checks rely on.
        navigation = ui::make<ui::NavigationController>(ui::make<ShopBaseViewController>());
        window->setRootViewController(navigation);
        auto survey = ui::make<ProductSurveyViewController>();
        navigation->pushViewController(survey, false);
        settle();
        return survey;
    }
    std::shared_ptr<ProductSurveyTableViewCell> row(const std::shared_ptr<ProductSurveyViewController>& survey, int section) {
        // Each product is its own section with a single row; a cell exists only for a row in view,
        // which is why the image test scrolls before asking.
        return std::dynamic_pointer_cast<ProductSurveyTableViewCell>(survey->tableView()->cellForRow({section, 0}));
    }
    void chooseInPopUp(const std::shared_ptr<ProductSurveyViewController>& survey, const std::string& line) {
        ASSERT_TRUE(driver->tap(survey->kindBtn()));
        settle();
        auto pop = driver->find<SendPopView>(by::type<SendPopView>());
        ASSERT_TRUE(pop);
        // The line is looked for inside the pop-up's table, so a same-named text elsewhere on
        // screen is not tapped.
        ASSERT_TRUE(driver->tap(by::text(line).in(pop.get()->tableView())));
        settle();
    }
    // Confirms the submit and returns what it sent ("array"), or null when nothing was sent.
    ordered_json submit(bool confirm = true) {
        // Counted before the tap, so a refused or cancelled confirm is told apart from a sent one
        // by the count not growing.
        const auto before = server.requestsTo(operations::kSubmitCommentPath).size();
        // A failing step returns a JSON string, which fails callers that expect an object or null.
        if (!driver->tap(by::text("提交").type<ui::Button>())) return "no submit button";
        if (!driver->pressAlertButton(confirm ? "确定" : "取消")) return "no alert";
        settle();
        auto requests = server.requestsTo(operations::kSubmitCommentPath);
        if (requests.size() == before) return nullptr;
        return sent(requests.back());
    }
    ui::ProgressHUD& hud() { return environment().get<ui::ProgressHUD>(); }
    std::vector<std::string> imageRequests() {
        // A reference dynamic_cast throws std::bad_cast if the image source is not the recording
        // one.
        return dynamic_cast<ui::RecordingImageSource&>(environment().get<ui::RemoteImageSource>()).requestedURLs();
    }
    std::shared_ptr<ui::ViewController> top() { return navigation->topViewController(); }

    testsupport::FakeServer server;
    std::shared_ptr<ui::NavigationController> navigation;
};

// ---- Survey -------------------------------------------------------------------------------------

TEST_F(SurveyScreensTest, CategoryTitleFollowsTheFirstAndTheChosenModule) {
    // The first page is asked for with page "0" and the first module's id; until a module is
    // picked, its name carries the hint suffix.
    auto survey = openSurvey();
    EXPECT_EQ(survey->title(), "热销产品调研");
    EXPECT_EQ(survey->kindBtn()->currentTitle().value_or(""), "汽配（点击更换类别）");
    EXPECT_EQ(sent(server.requestsTo(operations::kSurveyProductListPath).at(0)),
              (ordered_json{{"page", "0"}, {"moduleId", "M1"}}));
    struct Case {
        const char* line;
        const char* title;
        const char* moduleId;
    };
    server.setDefault(operations::kSurveyProductListPath, products("B", 2));
    chooseInPopUp(survey, "食品");
    // After a pick, the button shows the module name alone, and the list is replaced by the new
    // module's two products.
    EXPECT_EQ(survey->kindBtn()->currentTitle().value_or(""), "食品") << "a chosen module's bare name";
    EXPECT_EQ(sent(server.requestsTo(operations::kSurveyProductListPath).back())["moduleId"], "M2");
    EXPECT_EQ(survey->dataArray().size(), 2u);

    // The nameless module: its pop-up line is empty, and so is the title.
    survey->sendPopViewDidClickCellWithMember(*SendPopView::initWithTitleArray({}), survey->moduleArray().at(2));
    settle();
    EXPECT_EQ(survey->kindBtn()->currentTitle().value_or(""), "");
    EXPECT_EQ(sent(server.requestsTo(operations::kSurveyProductListPath).back())["moduleId"], "M3");
}

TEST_F(SurveyScreensTest, SubmitSendsEachProductsAnswersAsItsRowLeftThem) {
    server.setDefault(operations::kSubmitCommentPath, ok());
    auto survey = openSurvey(products("A", 12));
    // Twelve rows are more than fit on screen, so the scroll further down makes cells be reused.
    ASSERT_EQ(survey->dataArray().size(), 12u);
    // A fresh list, untouched (refused this time, so the screen stays).
    server.enqueue(operations::kSubmitCommentPath, fail("5001", "服务繁忙"));
    // Untouched rows send commentLevel "0" and "1" for each of the three satisfactions, all as
    // strings, and the product's survey key first.
    ordered_json untouched = submit();
    ASSERT_TRUE(untouched.is_object());
    EXPECT_EQ(untouched["userId"], "10001");
    ASSERT_EQ(untouched["array"].size(), 12u);
    for (const auto& entry : untouched["array"]) {
        EXPECT_EQ(entry["commentLevel"], "0");
        EXPECT_EQ(entry["orderSatisfaction"], "1");
        EXPECT_EQ(entry["retailSatisfaction"], "1");
        EXPECT_EQ(entry["rebateSatisfaction"], "1");
    }
    EXPECT_EQ(untouched["array"][0],
              (ordered_json{{"survey", "A1"}, {"commentLevel", "0"}, {"orderSatisfaction", "1"},
                            {"retailSatisfaction", "1"}, {"rebateSatisfaction", "1"}}));

    // The third star of the first product; the second product's retail switch off.
    auto first = row(survey, 0);
    // Star index 2 makes commentLevel "3": the level sent is the star's position counted from 1.
    ASSERT_TRUE(driver->tap(first->starBtns()[2]));
    EXPECT_TRUE(first->starBtns()[2]->isSelected());
    EXPECT_FALSE(first->starBtns()[3]->isSelected());
    auto second = row(survey, 1);
    ASSERT_TRUE(second);
    ASSERT_TRUE(driver->tap(second->retailSwitch()));
    EXPECT_FALSE(second->retailSwitch()->isOn());
    EXPECT_EQ(top(), survey) << "a switch takes its tap; the row does not open";
    // Away and back: the rows are rebound from pooled cells.
    ASSERT_TRUE(driver->scrollToEnd(survey->tableView()));
    ASSERT_TRUE(driver->scrollToTop(survey->tableView()));
    EXPECT_FALSE(row(survey, 1)->retailSwitch()->isOn());
    EXPECT_TRUE(row(survey, 0)->retailSwitch()->isOn());
    EXPECT_TRUE(row(survey, 0)->starBtns()[2]->isSelected());

    server.enqueue(operations::kSubmitCommentPath, fail("5001", "服务繁忙"));
    ordered_json answered = submit();
    const auto& entries = answered["array"];
    EXPECT_EQ(entries[0]["commentLevel"], "3");
    EXPECT_EQ(entries[1]["retailSatisfaction"], "0");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != 1) {
            EXPECT_EQ(entries[i]["retailSatisfaction"], "1") << i;
        }
        if (i != 0) {
            EXPECT_EQ(entries[i]["commentLevel"], "0") << i;
        }
    }
    // The failure keeps the screen and every answer.
    EXPECT_EQ(hud().history().back().text, "服务繁忙");
    EXPECT_EQ(top(), survey);
    EXPECT_EQ(survey->dataArray()[0]->stars, 3u);
    EXPECT_FALSE(survey->dataArray()[1]->retailSatify);

    // Accepted: the thanks, then back.
    ordered_json again = submit();
    EXPECT_EQ(again["array"], entries);
    settle();
    EXPECT_EQ(hud().history().back().text, operations::kSurveyThanks);
    EXPECT_NE(top(), survey);
}

TEST_F(SurveyScreensTest, CancelSendsNothingAndAProductWithoutSurveyLeavesTheKeyOut) {
    // orderprice comes as a number here; 99.5 is still shown with two decimals, and the long
    // retail price is shown unrounded.
    ordered_json list = ordered_json::array({{{"productName", "无编号"}, {"orderprice", 99.5}, {"retailprice", "1234567.89"}}});
    auto survey = openSurvey(ok({{"categories", list}}));
    // Cancelling the confirm sends nothing, so submit returns null.
    EXPECT_TRUE(submit(false).is_null());
    auto cell = row(survey, 0);
    EXPECT_EQ(cell->planLabel()->text(), "￥99.50") << "a number in the reply";
    EXPECT_EQ(cell->retailLabel()->text(), "￥1234567.89");
    ordered_json body = submit();
    ASSERT_EQ(body["array"].size(), 1u);
    // With no survey in the reply, the sent entry leaves the key out rather than sending an empty
    // one.
    EXPECT_FALSE(body["array"][0].contains("survey"));
}

TEST_F(SurveyScreensTest, PagesAreAskedInTurnUntilOneComesBackEmpty) {
    auto survey = openSurvey(products("A", 10));
    auto footer = std::dynamic_pointer_cast<ui::RefreshFooter>(survey->tableView()->refreshFooter());
    server.enqueue(operations::kSurveyProductListPath, products("A", 10, 11));
    server.enqueue(operations::kSurveyProductListPath, products("A", 10, 21));
    server.enqueue(operations::kSurveyProductListPath, ok({{"categories", ordered_json::array()}}));
    for (int i = 0; i < 3; ++i) {
        footer->beginRefreshing();
        settle();
    }
    // Pages 1 and 2 add ten rows each and page 3 comes back empty: 30 rows, page() stays at 2
    // because the empty page is not counted, and the footer says there is no more.
    EXPECT_EQ(sentPages(), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(survey->dataArray().size(), 30u);
    EXPECT_EQ(survey->page(), 2u);
    EXPECT_EQ(footer->state(), ui::RefreshState::NoMoreData);

    server.enqueue(operations::kSurveyProductListPath, products("C", 4));
    // A pull-down asks for page "0" again, replaces the 30 rows with the new 4 and returns the
    // footer to Idle.
    survey->tableView()->refreshHeader()->beginRefreshing();
    settle();
    EXPECT_EQ(sentPages().back(), "0");
    EXPECT_EQ(survey->dataArray().size(), 4u);
    EXPECT_EQ(footer->state(), ui::RefreshState::Idle) << "a fresh first page may be followed by more";
}

TEST_F(SurveyScreensTest, AModuleWithoutProductsEmptiesTheTable) {
    auto survey = openSurvey(products("A", 3));
    server.enqueue(operations::kSurveyProductListPath, ok({{"categories", ordered_json::array()}}));
    chooseInPopUp(survey, "食品");
    // An empty first page leaves no sections but does not mark the footer as having no more data.
    EXPECT_EQ(survey->tableView()->numberOfSections(), 0);
    EXPECT_NE(std::dynamic_pointer_cast<ui::RefreshFooter>(survey->tableView()->refreshFooter())->state(),
              ui::RefreshState::NoMoreData)
        << "only an empty load-more says there is no more";
}

TEST_F(SurveyScreensTest, ThePopUpOpensEmptyBeforeTheModulesArrive) {
    // The module list is held, so the pop-up opens before any module has arrived.
    server.enqueue(onboarding_kit::kModuleListPath, Answer::json(kModules).heldUntilRelease("held"));
    navigation = ui::make<ui::NavigationController>(ui::make<ShopBaseViewController>());
    window->setRootViewController(navigation);
    auto survey = ui::make<ProductSurveyViewController>();
    navigation->pushViewController(survey, false);
    driver->pump();
    // Opened by calling the action directly; the pop-up has no lines, only its title.
    survey->chooseModule();
    driver->pump();
    auto pop = driver->find<SendPopView>(by::type<SendPopView>());
    ASSERT_TRUE(pop);
    EXPECT_TRUE(pop.get()->titleArray().empty());
    EXPECT_EQ(pop.get()->titleString(), "请选择商品模块");
}

TEST_F(SurveyScreensTest, ALateReplyOfTheEarlierModuleIsDropped) {
    auto survey = openSurvey(products("A", 3));
    // A pull-down of the first module is still on its way when the second one is chosen.
    server.enqueue(operations::kSurveyProductListPath, products("A", 5).heldUntilRelease("held"));
    survey->tableView()->refreshHeader()->beginRefreshing();
    // Waiting until the server holds the request fixes the order: the pull-down reaches the server
    // before the module changes.
    ASSERT_TRUE(server.waitForHeld(1));
    server.enqueue(operations::kSurveyProductListPath, products("B", 2));
    chooseInPopUp(survey, "食品");
    ASSERT_EQ(survey->dataArray().size(), 2u);
    letGo("held");
    settle();
    // The late first-module reply is dropped: the list still shows the second module's two
    // products.
    ASSERT_EQ(survey->dataArray().size(), 2u);
    EXPECT_EQ(survey->dataArray()[0]->survey, "B1");
    server.setDefault(operations::kSubmitCommentPath, ok());
    // The submit must rate what is shown, so its first entry is B1, not one of the late A
    // products.
    EXPECT_EQ(submit()["array"][0]["survey"], "B1") << "the submit rates the products shown";
}

TEST_F(SurveyScreensTest, AFailedLoadMoreIsAskedForAgain) {
    auto survey = openSurvey(products("A", 10));
    auto footer = survey->tableView()->refreshFooter();
    server.enqueue(operations::kSurveyProductListPath, fail("5001", "服务繁忙"));
    footer->beginRefreshing();
    settle();
    // A failed load-more leaves the page at 0 and the footer Idle, so the next pull asks for page
    // "1" again.
    EXPECT_EQ(survey->page(), 0u);
    EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
    server.enqueue(operations::kSurveyProductListPath, products("A", 10, 11));
    footer->beginRefreshing();
    settle();
    EXPECT_EQ(sentPages(), (std::vector<std::string>{"0", "1", "1"}));
    EXPECT_EQ(survey->dataArray().size(), 20u);
}

TEST_F(SurveyScreensTest, AFailedPullDownKeepsTheListAndItsAnswers) {
    auto survey = openSurvey(products("A", 3));
    // Star index 2 sets three stars in the first record before the pull-down fails.
    ASSERT_TRUE(driver->tap(row(survey, 0)->starBtns()[2]));
    server.enqueue(operations::kSurveyProductListPath, fail("5001", "服务繁忙"));
    ASSERT_TRUE(driver->pullDown(survey->tableView()));
    settle();
    // The header ends its refresh, and the three rows with their answers stay, down to the
    // submitted level "3".
    EXPECT_EQ(survey->tableView()->refreshHeader()->state(), ui::RefreshState::Idle);
    ASSERT_EQ(survey->dataArray().size(), 3u);
    EXPECT_EQ(survey->dataArray()[0]->stars, 3u);
    EXPECT_EQ(submit()["array"][0]["commentLevel"], "3");
}

TEST_F(SurveyScreensTest, AFailedModuleChoiceEmptiesTheList) {
    auto survey = openSurvey(products("A", 3));
    server.enqueue(operations::kSurveyProductListPath, fail("5001", "服务繁忙"));
    chooseInPopUp(survey, "食品");
    // A failed first page for a newly picked module empties the list instead of keeping the old
    // module's products.
    EXPECT_TRUE(survey->dataArray().empty());
}

TEST_F(SurveyScreensTest, WithoutModulesNothingIsAskedAndPullsOnlyEnd) {
    // An empty module list: no module is picked, so no product list is ever asked for.
    server.enqueue(onboarding_kit::kModuleListPath, ok({{"categories", ordered_json::array()}}));
    navigation = ui::make<ui::NavigationController>(ui::make<ShopBaseViewController>());
    window->setRootViewController(navigation);
    auto survey = ui::make<ProductSurveyViewController>();
    navigation->pushViewController(survey, false);
    settle();
    EXPECT_EQ(survey->kindBtn()->currentTitle().value_or(""), "");
    auto overlay = UIViewGifLoading::overlayView(*survey->view());
    // The overlay either was never made or has been taken off its view.
    EXPECT_TRUE(!overlay || !overlay->superview()) << "the overlay is gone";
    auto table = survey->tableView();
    // Both pulls end at once in Idle, with no request and the page still at 0.
    table->refreshHeader()->beginRefreshing();
    table->refreshFooter()->beginRefreshing();
    settle();
    EXPECT_EQ(table->refreshHeader()->state(), ui::RefreshState::Idle);
    EXPECT_EQ(table->refreshFooter()->state(), ui::RefreshState::Idle);
    EXPECT_EQ(survey->page(), 0u);
    EXPECT_TRUE(server.requestsTo(operations::kSurveyProductListPath).empty());
}

TEST_F(SurveyScreensTest, ANetworkFailureOfTheModulesOffersARetry) {
    // A dropped connection on the module list brings up the retry text.
    server.enqueue(onboarding_kit::kModuleListPath, Answer::dropConnection());
    navigation = ui::make<ui::NavigationController>(ui::make<ShopBaseViewController>());
    window->setRootViewController(navigation);
    auto survey = ui::make<ProductSurveyViewController>();
    navigation->pushViewController(survey, false);
    settle();
    ASSERT_TRUE(driver->exists(by::text("重新加载")));
    server.enqueue(onboarding_kit::kModuleListPath, Answer::json(kModules));
    server.enqueue(operations::kSurveyProductListPath, products("A", 2));
    // The retry asks for the modules again and then the first module's first page.
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    settle();
    EXPECT_EQ(survey->dataArray().size(), 2u);
    EXPECT_EQ(survey->kindBtn()->currentTitle().value_or(""), "汽配（点击更换类别）");
}

TEST_F(SurveyScreensTest, ProductImagesArePlainPathsOnTheImageHostOrThePlaceholder) {
    // Only P1's plain path is fetched, from the image host; a missing image, an empty one and a
    // protocol-relative one are never requested.
    ordered_json list = ordered_json::array({{{"survey", "P1"}, {"img", "/images/p.png"}},
                                             {{"survey", "P2"}},
                                             {{"survey", "P3"}, {"img", ""}},
                                             {{"survey", "P4"}, {"img", "//other.example/x.png"}}});
    auto survey = openSurvey(ok({{"categories", list}}));
    EXPECT_EQ(imageRequests(), (std::vector<std::string>{std::string(kImageHost) + "/images/p.png"}));
    for (int section = 1; section < 4; ++section) {
        // Each section's row is scrolled into view so its cell exists and is bound before its
        // image is read.
        ASSERT_TRUE(driver->scrollTo(survey->tableView(), {0, survey->tableView()->rectForRow({section, 0}).minY()}));
        auto image = row(survey, section)->proImageView()->image();
        ASSERT_TRUE(image) << section;
        // The three rows without a fetchable path show the placeholder image.
        EXPECT_EQ(image->name(), "333") << section;
    }
    EXPECT_EQ(imageRequests(), (std::vector<std::string>{std::string(kImageHost) + "/images/p.png"})) << "the plain path only";
}

TEST_F(SurveyScreensTest, SignedOutTheSubmitOpensTheLogInAndKeepsTheAnswers) {
    auto survey = openSurvey(products("A", 2));
    // Star index 1 gives the first record two stars, which must still be there after the log-in
    // screen opens.
    ASSERT_TRUE(driver->tap(row(survey, 0)->starBtns()[1]));
    UserTool::removeUser();
    // Signed out, the confirm sends nothing and the log-in screen is pushed over the survey.
    EXPECT_TRUE(submit().is_null());
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(top()));
    EXPECT_EQ(survey->dataArray()[0]->stars, 2u);
}

TEST_F(SurveyScreensTest, ASurveyLooks) {
    auto survey = openSurvey(products("A", 2));
    // The golden is taken with the fourth star and the return switch of the first row changed.
    ASSERT_TRUE(driver->tap(row(survey, 0)->starBtns()[3]));
    ASSERT_TRUE(driver->tap(row(survey, 0)->returnSwitch()));
    EXPECT_TRUE(screenMatchesGolden());
}

// ---- Detail -------------------------------------------------------------------------------------

class DetailScreenTest : public SurveyScreensTest {
protected:
    // Two image paths by default; the description is HTML with a relative image path, and the
    // retail price is long enough to test the label's width.
    static Answer detail(ordered_json images = ordered_json::array({"/images/p.png", "/images/q.png"})) {
        return ok({{"categories",
                    {{"survey", "A1"},
                     {"productName", "米其林轮胎"},
                     {"orderprice", "128.00"},
                     {"retailprice", "1234567.89"},
                     {"rebateRatio", "5%"},
                     {"productDetails", "<h2>米其林</h2><p>好轮胎</p><img src=\"/images/d.png\">"},
                     {"imgArray", images}}}});
    }
    // The survey with two products, and the first one's detail opened by a tap on its row.
    std::shared_ptr<ProductDetailInfoViewController> openDetail(std::optional<Answer> reply = detail()) {
        // Opens the survey with A1 and A2, then selects A1's row; the detail's record request
        // carries A1's survey.
        survey = openSurvey(products("A", 2));
        // With nullopt nothing is queued, so the record request waits for a reply the test queues
        // itself.
        if (reply) server.enqueue(operations::kProductDetailsPath, *reply);
        EXPECT_TRUE(driver->selectRow(survey->tableView(), ui::IndexPath{0, 0}));
        settle();
        auto screen = std::dynamic_pointer_cast<ProductDetailInfoViewController>(top());
        // EXPECT rather than ASSERT, so the helper can return null and callers fail on their own
        // checks.
        EXPECT_TRUE(screen);
        return screen;
    }
    std::shared_ptr<GoodDetailInfoTableViewCell> card(const std::shared_ptr<ProductDetailInfoViewController>& screen) {
        return std::dynamic_pointer_cast<GoodDetailInfoTableViewCell>(screen->tableView()->cellForRow({0, 0}));
    }
    std::vector<ordered_json> comments() {
        std::vector<ordered_json> out;
        for (const auto& r : server.requestsTo(operations::kSubmitSingleCommentPath)) out.push_back(sent(r));
        return out;
    }
    // Counts the card's selected stars, which is how the tests read the rating shown.
    std::size_t selectedStars(const std::shared_ptr<GoodDetailInfoTableViewCell>& cell) {
        std::size_t n = 0;
        for (const auto& star : cell->stars()) n += star->isSelected() ? 1 : 0;
        return n;
    }

    std::shared_ptr<ProductSurveyViewController> survey;
};

TEST_F(DetailScreenTest, TheHandedRatingShowsAndATappedStarIsSentAsANumber) {
    // The row's rating goes over with the product.
    server.enqueue(onboarding_kit::kModuleListPath, Answer::json(kModules));
    auto screen = openDetail();
    EXPECT_EQ(sent(server.requestsTo(operations::kProductDetailsPath).at(0)), (ordered_json{{"survey", "A1"}}));
    // Sets the handed rating on both the screen and its record, then reloads, so the card is drawn
    // with three stars.
    screen->setStarNum(3);
    ASSERT_TRUE(screen->model());
    screen->model()->starNum = 3;
    screen->tableView()->reloadData();
    auto cell = card(screen);
    EXPECT_EQ(selectedStars(cell), 3u);
    EXPECT_EQ(cell->orderLabel()->text(), "订货价：￥128.00");
    EXPECT_EQ(cell->retailLabel()->text(), "零售价：￥1234567.89");
    EXPECT_EQ(cell->returnLabel()->text(), "返点数：5%");
    // Star index 4 selects five stars.
    ASSERT_TRUE(driver->tap(cell->stars()[4]));
    EXPECT_EQ(selectedStars(cell), 5u);
    ASSERT_TRUE(driver->tap(by::text("提交").type<ui::Button>()));
    settle();
    ASSERT_EQ(comments().size(), 1u);
    // Unlike the survey's submit, the level goes as the number 5, and an untouched remark is sent
    // as an empty string.
    EXPECT_EQ(comments()[0], (ordered_json{{"userId", "10001"}, {"survey", "A1"}, {"commentContent", ""}, {"commentLevel", 5}}));
    EXPECT_TRUE(comments()[0]["commentLevel"].is_number());
    // Back on the survey, the row shows the rating.
    EXPECT_EQ(top(), survey);
    // The callback writes five stars into the first record and the row shows them after the pop.
    EXPECT_EQ(survey->dataArray()[0]->stars, 5u);
    EXPECT_TRUE(row(survey, 0)->starBtns()[4]->isSelected());
}

TEST_F(DetailScreenTest, ARatingFromTheRowIsShownOnTheCard) {
    survey = openSurvey(products("A", 2));
    ASSERT_TRUE(driver->tap(row(survey, 0)->starBtns()[2]));
    server.enqueue(operations::kProductDetailsPath, detail());
    ASSERT_TRUE(driver->selectRow(survey->tableView(), ui::IndexPath{0, 0}));
    settle();
    auto screen = std::dynamic_pointer_cast<ProductDetailInfoViewController>(top());
    ASSERT_TRUE(screen);
    // Star index 2 on the row hands three stars to the detail, both as starNum and on the card.
    EXPECT_EQ(screen->starNum(), 3u);
    EXPECT_EQ(selectedStars(card(screen)), 3u);
}

TEST_F(DetailScreenTest, TheCarouselShowsTheImagesAndTurnsEveryThreeSeconds) {
    auto screen = openDetail();
    auto banner = screen->adverScrollView();
    // Each image path is joined to the image host, in the reply's order.
    EXPECT_EQ(banner->imageURLs(), (std::vector<std::string>{std::string(kImageHost) + "/images/p.png", std::string(kImageHost) + "/images/q.png"}));
    EXPECT_EQ(banner->numberOfItems(), 2);
    EXPECT_EQ(banner->currentIndex(), 0);
    // Just over three seconds of clock turns the carousel from the first image to the second.
    driver->advance(3.1);
    EXPECT_EQ(banner->currentIndex(), 1);
    EXPECT_TRUE(driver->exists(by::image("adverbackground")));
    // The banner's frame, 375 × 333 (0.888 of the width) at the table's top, is in the golden.
    EXPECT_EQ(banner->imageContentMode(), ui::ContentMode::ScaleAspectFill);
    EXPECT_FALSE(banner->placeholderImage());
    EXPECT_TRUE(environment().get<ui::KeyboardAvoidance>().isRegistered(screen->tableView().get()));
    // The card row is 172 points high; the banner's frame is checked through the golden instead.
    EXPECT_EQ(screen->tableView()->rectForRow({0, 0}).height(), 172);
    EXPECT_TRUE(screenMatchesGolden());
}

TEST_F(DetailScreenTest, NoImagesOrNonPlainPathsGiveAnEmptyCarouselAndRequestNothing) {
    // Each case opens a fresh survey and detail, and the requests are cleared first so only this
    // case's image requests are checked.
    for (ordered_json images : {ordered_json::array(), ordered_json::array({"//other.example/x.png", ""})}) {
        SCOPED_TRACE(images.dump());
        server.clearRequests();
        auto screen = openDetail(detail(images));
        EXPECT_EQ(screen->adverScrollView()->numberOfItems(), 0);
        EXPECT_TRUE(driver->exists(by::image("adverbackground")));
        for (const auto& url : imageRequests()) EXPECT_EQ(url.find("other"), std::string::npos) << url;
    }
}

TEST_F(DetailScreenTest, TheDescriptionIsOnePullAwayAndLoadedOnce) {
    auto screen = openDetail();
    EXPECT_FALSE(screen->webView());
    ASSERT_TRUE(driver->pullUp(screen->tableView()));
    settle();
    auto web = screen->webView();
    ASSERT_TRUE(web);
    // 667 − 64 − 75 gives a page of 528 points: the main scroll view moves by one page, and the
    // web view sits one page down with one page of height.
    const double page = 667 - 64 - 75;
    EXPECT_EQ(screen->mainScrollView()->contentOffset().y, page);
    EXPECT_EQ(web->frame(), platform::Rect(0, page, 375, page));
    // The HTML is loaded with the image host as its base URL, so its relative image path resolves
    // there.
    EXPECT_EQ(web->request().url, kImageHost) << "the image host is the base";
    // The table's footer is back to Idle after the pull up, so it can be pulled again.
    EXPECT_EQ(screen->tableView()->refreshFooter()->state(), ui::RefreshState::Idle);
    auto header = web->scrollView()->refreshHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(ui::RefreshState::Idle), "下拉回到商品详情");
    EXPECT_TRUE(header->isArrowHidden());

    // Pulling the web page's header scrolls the main view back to the card and ends the refresh.
    header->beginRefreshing();
    settle();
    EXPECT_EQ(screen->mainScrollView()->contentOffset().y, 0);
    EXPECT_EQ(header->state(), ui::RefreshState::Idle);

    ASSERT_TRUE(driver->pullUp(screen->tableView()));
    settle();
    // The second pull up reuses the same web view instead of loading the description again.
    EXPECT_EQ(screen->webView(), web) << "the same page, not loaded again";
    EXPECT_EQ(screen->mainScrollView()->contentOffset().y, page);
}

TEST_F(DetailScreenTest, BackSendsNothingAndLeavesTheRowAsItWas) {
    auto screen = openDetail();
    // Star index 3 is tapped on the card only; going back must not reach the survey's record.
    ASSERT_TRUE(driver->tap(card(screen)->stars()[3]));
    navigation->popViewController(false);
    settle();
    EXPECT_TRUE(comments().empty());
    EXPECT_EQ(survey->dataArray()[0]->stars, 0u);
}

TEST_F(DetailScreenTest, AFailedCommentKeepsTheScreenWithItsRatingAndRemark) {
    auto screen = openDetail();
    int reported = 0;
    auto record = survey->dataArray()[0];
    // The callback is replaced so the test counts its calls and still writes the stars into the
    // first record.
    screen->setBlock([&reported, record](const ui::IndexPath&, std::uint64_t stars) {
        ++reported;
        record->stars = stars;
    });
    ASSERT_TRUE(driver->tap(card(screen)->stars()[1]));
    // The remark is committed with return before the send.
    ASSERT_TRUE(driver->typeText(card(screen)->textfield(), "不错"));
    ASSERT_TRUE(driver->pressReturn());
    server.enqueue(operations::kSubmitSingleCommentPath, fail("5001", "服务繁忙"));
    ASSERT_TRUE(driver->tap(screen->sendButton()));
    settle();
    EXPECT_EQ(top(), screen);
    // A refused comment does not call the callback, keeps the screen and the remark, and shows the
    // server's desc.
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(hud().history().back().text, "服务繁忙");
    EXPECT_EQ(card(screen)->textfield()->text(), "不错");
    ASSERT_TRUE(driver->tap(screen->sendButton()));
    settle();
    ASSERT_EQ(comments().size(), 2u);
    // The retry sends exactly the same body, then calls the callback once and pops to the survey.
    EXPECT_EQ(comments()[0], comments()[1]);
    EXPECT_EQ(comments()[1]["commentContent"], "不错");
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(top(), survey);
}

TEST_F(DetailScreenTest, ARemarkStillBeingTypedIsTakenAndAnEmptiedOneIsSentEmpty) {
    auto screen = openDetail();
    ASSERT_TRUE(driver->typeText(card(screen)->textfield(), "很好"));
    // Sent while the field is still being edited, with no return pressed, and the typed text is
    // still taken.
    ASSERT_TRUE(driver->tap(screen->sendButton()));
    settle();
    ASSERT_EQ(comments().size(), 1u);
    EXPECT_EQ(comments()[0]["commentContent"], "很好");

    screen = openDetail();
    ASSERT_TRUE(driver->typeText(card(screen)->textfield(), "先写"));
    ASSERT_TRUE(driver->pressReturn());
    ASSERT_TRUE(driver->focus(card(screen)->textfield()));
    // Deleting both characters empties the remark, which is then sent as an empty string.
    ASSERT_TRUE(driver->deleteBackward(2));
    ASSERT_TRUE(driver->pressReturn());
    ASSERT_TRUE(driver->tap(screen->sendButton()));
    settle();
    EXPECT_EQ(comments().back()["commentContent"], "");
}

TEST_F(DetailScreenTest, NothingIsSentBeforeTheRecordArrives) {
    // The record reply is held, so the screen has no record when the send is tried.
    auto screen = openDetail(detail().heldUntilRelease("held"));
    ASSERT_TRUE(server.waitForHeld(1));
    // The loading overlay takes taps meanwhile; the button's action itself must not send either.
    screen->sendSurvey();
    driver->pump();
    EXPECT_TRUE(comments().empty());
    EXPECT_EQ(top(), screen);
}

TEST_F(DetailScreenTest, TheRatingReachesOnlyTheRowThatStillShowsItsProduct) {
    auto screen = openDetail();
    // Meanwhile the survey list was pulled afresh and came back empty.
    server.enqueue(operations::kSurveyProductListPath, ok({{"categories", ordered_json::array()}}));
    survey->pullDown();
    settle();
    ASSERT_TRUE(survey->dataArray().empty());
    ASSERT_TRUE(driver->tap(card(screen)->stars()[3]));
    ASSERT_TRUE(driver->tap(screen->sendButton()));
    settle();
    EXPECT_EQ(top(), survey);
    // The test expects no entry in misuse after the rating comes back to a survey with no rows.
    EXPECT_TRUE(misuse.empty()) << "no reload of a row that is gone";
}

TEST_F(DetailScreenTest, ANetworkFailureOffersARetryAndOtherFailuresLeaveNoCard) {
    auto screen = openDetail(Answer::dropConnection());
    // A dropped connection leaves no card and brings up the retry text.
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 0);
    ASSERT_TRUE(driver->exists(by::text("重新加载")));
    server.enqueue(operations::kProductDetailsPath, detail());
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    settle();
    // The retry asks for the record again and shows the card with its record.
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 1);
    EXPECT_TRUE(screen->model());

    // A refused record shows the server's desc, offers no retry, and leaves both the card and the
    // carousel empty.
    screen = openDetail(fail("3001", "商品不存在"));
    EXPECT_EQ(hud().history().back().text, "商品不存在");
    EXPECT_FALSE(driver->exists(by::text("重新加载")));
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 0);
    EXPECT_EQ(screen->adverScrollView()->numberOfItems(), 0);
}

TEST_F(DetailScreenTest, SignedOutTheCommentOpensTheLogIn) {
    auto screen = openDetail();
    UserTool::removeUser();
    // Signed out, the send pushes the log-in screen and sends no comment.
    ASSERT_TRUE(driver->tap(screen->sendButton()));
    settle();
    EXPECT_TRUE(comments().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(top()));
}

}  // namespace
