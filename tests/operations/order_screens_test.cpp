// The order list, the order detail and the home figures against a fake server: what each shows for
// the replies it gets, what it sends, and how it pages.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/user_tool.h"
#include "operations/home_view_controller.h"
#include "operations/mv_order_detail_view_controller.h"
#include "operations/mv_order_view_controller.h"
#include "platform/base/notifications.h"
#include "platform/base/settings.h"
#include "platform/services/location_service.h"
#include "platform/testing/driver.h"
#include "platform/ui/alert.h"
#include "platform/ui/badge_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/window.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "support/fake_server.h"
#include "support/image_fixtures.h"
#include "foundation/user_store/defaults_keys.h"
#include "platform/data/defaults.h"
#include "support/screen_fixture.h"
#include "support/signed_in.h"

namespace {

namespace ui = platform::ui;
using nlohmann::ordered_json;
using testsupport::Answer;

// Fixture that shows the operations screens against an in-process FakeServer; the service host and
// the image host both point at it, so API calls and image fetches are answered and recorded in one
// place.
class OrderScreensTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Set after the base SetUp, which provides the environment these settings live in.
        environment().settings().set(foundation::kServiceHostSetting, server.baseUrl());
        environment().settings().set(foundation::kImageHostSetting, server.baseUrl());
    }
    // Drops the navigation stack first, then lets any held server answers go.
    void releaseHeld() override {
        navigation.reset();
        server.release();
    }
    void settle() { settleReplies(); }
    // Each call puts up a new navigation stack with the screen as its root, replacing the previous
    // one in the window, then settles so the screen's first load has finished.
    void show(const std::shared_ptr<ShopBaseViewController>& screen) {
        navigation = ui::make<ui::NavigationController>(screen);
        window->setRootViewController(navigation);
        settle();
    }
    // Adds the success result "000" and its description, replacing any result already in the body;
    // the JSON is sent as the whole answer.
    static Answer reply(ordered_json body) {
        body["result"] = "000";
        body["desc"] = "成功";
        return Answer::json(body.dump());
    }
    // A minimal order with a fixed compact payTime; the caller chooses its status and products.
    static ordered_json order(const std::string& id, const std::string& status, ordered_json products) {
        return ordered_json{{"orderId", id}, {"orderStatus", status}, {"payTime", "20160409151322"}, {"products", products}};
    }
    // Builds count orders with ids DD<first> up to DD<first+count-1>, each in status "1" with one
    // product of qty 1 at 2.5; for example, page(12, 100, 3) gives DD100 to DD111. A null
    // totalCount leaves the key out.
    static ordered_json page(int count, int first, ordered_json totalCount) {
        ordered_json list = ordered_json::array();
        for (int i = 0; i < count; ++i) {
            list.push_back(order("DD" + std::to_string(first + i), "1", ordered_json::array({{{"qty", 1}, {"price", 2.5}}})));
        }
        ordered_json body{{"orderSellerList", list}};
        if (!totalCount.is_null()) body["totalCount"] = totalCount;
        return body;
    }
    static ordered_json sent(const testsupport::RecordedRequest& request) {
        // Requests carry their JSON in the jsonData form field; a request without that field
        // parses as an empty object.
        return ordered_json::parse(request.field("jsonData").value_or("{}"));
    }
    // The HUD records what it showed, so the tests read messages from its history.
    ui::ProgressHUD& hud() { return environment().get<ui::ProgressHUD>(); }
    // The title is always "待发货"; only the type decides what the list asks for and which buttons it
    // shows.
    std::shared_ptr<MVOrderViewController> openList(std::uint64_t type) {
        auto screen = MVOrderViewController::initWithType(type, "待发货");
        show(screen);
        return screen;
    }

    // Answers by path, either from queued answers or from a default one, and records each request.
    testsupport::FakeServer server;
    // Held so the screen shown stays alive until releaseHeld.
    std::shared_ptr<ui::NavigationController> navigation;
};

// ---- Detail -------------------------------------------------------------------------------------

TEST_F(OrderScreensTest, DetailTimesDecideTheNumbersRowAndItsLines) {
    // Absent optionals leave the key out of the reply, while "" sends an empty string; the two
    // cases behave differently.
    struct Case {
        std::optional<std::string> payTime, deliveryTime;
        double height;
        bool payHidden, sendHidden;
    };
    // The times row is 80 high only when both times are empty strings, and 140 otherwise; a
    // missing key keeps its label shown, but "" hides it.
    const Case cases[] = {
        {"", "", 80, true, true},
        {"", "2024-03-01 10:00:00", 140, true, false},
        {"2024-03-01 09:00:00", "", 140, false, true},
        {std::nullopt, "", 140, false, true},
        {"", std::nullopt, 140, true, false},
        {std::nullopt, std::nullopt, 140, false, false},
    };
    testsupport::signInStored();
    for (const auto& c : cases) {
        ordered_json body{{"orderId", "DD1"}};
        if (c.payTime) body["payTime"] = *c.payTime;
        if (c.deliveryTime) body["deliveryTime"] = *c.deliveryTime;
        // One queued answer per case, because each case opens a new detail screen that asks once.
        server.enqueue(operations::kOrderInfoPath, reply(body));
        auto detail = ui::make<MVOrderDetailViewController>();
        detail->setOrderId("DD1");
        show(detail);
        auto table = detail->tableView();
        // Row 0 of section 2 is the row that holds the pay and delivery times.
        EXPECT_EQ(table->rectForRow(ui::IndexPath::forRow(0, 2)).height(), c.height);
        auto cell = std::dynamic_pointer_cast<MVOrderDetailThirCell>(table->cellForRow(ui::IndexPath::forRow(0, 2)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->payTimeLabel()->isHidden(), c.payHidden);
        EXPECT_EQ(cell->sendTimeLabel()->isHidden(), c.sendHidden);
        // With payTime missing, the label still shows, holding only its prefix.
        if (!c.payTime) {
            EXPECT_EQ(cell->payTimeLabel()->text(), "付款时间：");
        }
    }
}

TEST_F(OrderScreensTest, DetailSerialLineFollowsThePaymentMethod) {
    struct Case {
        std::optional<std::string> method, serial;
        const char* shown;
    };
    // Methods "1", "2" and "3" pick the prefix; a missing method gives the "3" prefix, and a
    // missing serial leaves the prefix alone.
    const Case cases[] = {
        {"1", "A1", "支付宝交易号：A1"}, {"2", "W123", "微信交易号：W123"}, {"3", "B9", "余额交易号：B9"},
        {std::nullopt, "B9", "余额交易号：B9"}, {"2", std::nullopt, "微信交易号："},
    };
    for (const auto& c : cases) EXPECT_EQ(operations::serialNumberLine(c.method, c.serial), c.shown);
}

TEST_F(OrderScreensTest, DetailAmountsAreExactDecimals) {
    struct Case {
        std::optional<std::string> text;
        const char* shown;
    };
    // Amounts are parsed as decimals and shown with two places; empty, non-numeric or missing text
    // gives 0.00, and the exact tie 0.125 rounds up to 0.13.
    const Case cases[] = {{"1234567.89", "1234567.89"}, {"5", "5.00"}, {"105.5", "105.50"}, {"", "0.00"},
                          {"abc", "0.00"},              {std::nullopt, "0.00"}, {"0.125", "0.13"}};
    for (const auto& c : cases) EXPECT_EQ(operations::moneyText(c.text), c.shown) << c.text.value_or("(none)");
}

// No user is stored here, so the request body carries only the orderId.
TEST_F(OrderScreensTest, DetailShowsTheReplyAndSendsNoSellerIdWithoutAUser) {
    // qty and price arrive as strings, and the screen still formats them as numbers.
    ordered_json products = ordered_json::array({{{"qty", "3"}, {"price", "12"}, {"productName", "刹车片"}, {"thumbImage", ""}}});
    server.enqueue(operations::kOrderInfoPath,
                   reply({{"orderId", "DD1"}, {"postage", "5"}, {"amount", "1234567.89"}, {"products", products}}));
    auto detail = ui::make<MVOrderDetailViewController>();
    detail->setOrderId("DD1");
    show(detail);
    auto requests = server.requestsTo(operations::kOrderInfoPath);
    ASSERT_EQ(requests.size(), 1u);
    // ordered_json compares object keys in order, so this also fixes the order of the sent fields.
    EXPECT_EQ(sent(requests[0]), (ordered_json{{"orderId", "DD1"}}));
    std::string screen = driver->render();
    // Price "12" becomes "￥ 12.00", qty "3" becomes "x 3", and postage "5" becomes "+ ￥ 5.00".
    for (const char* shown : {"￥ 12.00", "x 3", "刹车片", "+ ￥ 5.00", "￥ 1234567.89"}) {
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
    }
    EXPECT_TRUE(server.requestsTo("/images").empty());  // no image address for ""
}

// A server error shows its desc but no error view and keeps the placeholders; only a dropped
// connection puts up the retry view.
TEST_F(OrderScreensTest, DetailFailuresKeepThePlaceholdersAndOnlyTheTransportOneOffersARetry) {
    testsupport::signInStored();
    server.enqueue(operations::kOrderInfoPath, Answer::json(R"({"result":"2001","desc":"订单不存在"})"));
    auto detail = ui::make<MVOrderDetailViewController>();
    detail->setOrderId("DD1");
    show(detail);
    EXPECT_EQ(hud().history().back().text, "订单不存在");
    EXPECT_FALSE(detail->errorView() && detail->errorView()->superview());
    std::string screen = driver->render();
    for (const char* placeholder : {"订单编号", "余额交易号：", "完货时间", "+ ￥ 0.00", "￥ 0.00"}) {
        EXPECT_NE(screen.find(placeholder), std::string::npos) << placeholder;
    }
    // The placeholders stay, but no product rows are made without a reply.
    EXPECT_EQ(detail->tableView()->numberOfRows(1), 0);

    auto second = ui::make<MVOrderDetailViewController>();
    second->setOrderId("DD2");
    // Queued before show, because the detail asks as soon as it appears.
    server.enqueue(operations::kOrderInfoPath, Answer::dropConnection());
    show(second);
    EXPECT_EQ(hud().history().back().text, "网络请求失败，请检查您的网络设置");
    ASSERT_TRUE(second->errorView() && second->errorView()->superview());
    server.enqueue(operations::kOrderInfoPath, reply({{"orderId", "DD2"}}));
    // Counted before the tap, so exactly one more request proves the retry asked once.
    const auto asked = server.requestsTo(operations::kOrderInfoPath).size();
    ASSERT_TRUE(driver->tap(platform::testing::by::text("重新加载")));
    settle();
    EXPECT_EQ(server.requestsTo(operations::kOrderInfoPath).size(), asked + 1);
    // After the retry succeeds, the order number from its reply replaces the placeholder.
    EXPECT_NE(driver->render().find("订单编号：DD2"), std::string::npos);
}

// ---- List ---------------------------------------------------------------------------------------

TEST_F(OrderScreensTest, ListSendsTextsAndLeavesOutTheSellerWhenSignedOut) {
    // The list opens before anyone signs in, so its first load is sent without a sellerId.
    server.setDefault(operations::kOrderListPath, reply(page(1, 1, 1)));
    openList(5);
    testsupport::signInStored();
    // Pulled down after signing in; the reload picks up the stored user's sellerId.
    ASSERT_TRUE(driver->pullDown(navigation->topViewController()->view()->subviews().back()));
    settle();
    auto requests = server.requestsTo(operations::kOrderListPath);
    ASSERT_EQ(requests.size(), 2u);
    // The page and the count of 12 go as strings.
    EXPECT_EQ(sent(requests[0]), (ordered_json{{"status", "5"}, {"page", "1"}, {"count", "12"}}));
    EXPECT_EQ(sent(requests[1]), (ordered_json{{"sellerId", "10001"}, {"status", "5"}, {"page", "1"}, {"count", "12"}}));
}

TEST_F(OrderScreensTest, ListPagesWhileTotalCountAllows) {
    struct Case {
        // The reply's totalCount, given as a number, a string or left out, decides how many pages
        // may follow page 1.
        ordered_json totalCount;
        std::vector<std::string> pagesAsked;  // by the pulls after page 1, until no more
    };
    const std::vector<Case> cases = {
        {1, {}}, {3, {"2", "3"}}, {"2", {"2"}}, {nullptr, {}},
    };
    testsupport::signInStored();
    for (const auto& c : cases) {
        // Cleared per case, so the request count covers this case only.
        server.clearRequests();
        server.setDefault(operations::kOrderListPath, reply(page(12, 1, c.totalCount)));
        auto screen = openList(1);
        // Pulls one time more than the pages expected; that last pull must send nothing and leave
        // the footer at NoMoreData.
        for (std::size_t i = 0; i <= c.pagesAsked.size(); ++i) {
            ASSERT_TRUE(driver->pullUp(screen->tableView()));
            settle();
        }
        EXPECT_EQ(screen->tableView()->refreshFooter()->state(), ui::RefreshState::NoMoreData);
        auto requests = server.requestsTo(operations::kOrderListPath);
        // For example, totalCount 3 gives three pulls and three requests: page 1, then pages 2 and
        // 3.
        ASSERT_EQ(requests.size(), c.pagesAsked.size() + 1) << c.totalCount.dump();
        for (std::size_t i = 0; i < c.pagesAsked.size(); ++i) EXPECT_EQ(sent(requests[i + 1])["page"], c.pagesAsked[i]);
    }
}

// A pull-down whose first page allows more pages clears NoMoreData, so loading more works again.
TEST_F(OrderScreensTest, AFreshFirstPageLetsMorePagesLoadAgain) {
    testsupport::signInStored();
    server.setDefault(operations::kOrderListPath, reply(page(12, 1, 1)));
    auto screen = openList(1);
    ASSERT_TRUE(driver->pullUp(screen->tableView()));
    settle();
    ASSERT_EQ(screen->tableView()->refreshFooter()->state(), ui::RefreshState::NoMoreData);
    // The new first page says 2 pages, so page 2 may now be asked.
    server.setDefault(operations::kOrderListPath, reply(page(12, 1, 2)));
    ASSERT_TRUE(driver->pullDown(screen->tableView()));
    settle();
    ASSERT_TRUE(driver->pullUp(screen->tableView()));
    settle();
    auto requests = server.requestsTo(operations::kOrderListPath);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(sent(requests[2])["page"], "2");
    // 12 from the reloaded first page plus 12 from page 2.
    EXPECT_EQ(screen->orderArr().size(), 24u);
}

// A page-2 reply that arrives after a newer first page is dropped, and the next pull asks page 2
// again.
TEST_F(OrderScreensTest, ALateLoadMoreReplyChangesNothingAfterANewerFirstPage) {
    testsupport::signInStored();
    server.setDefault(operations::kOrderListPath, reply(page(12, 1, 3)));
    auto screen = openList(1);
    // The page-2 answer (ids DD100 on) waits at the server until released.
    server.enqueue(operations::kOrderListPath, reply(page(12, 100, 3)).heldUntilRelease("page2"));
    ASSERT_TRUE(driver->pullUp(screen->tableView()));
    ASSERT_TRUE(server.waitForHeld(1));
    // The pull-down while the pull-up still waits.
    screen->tableView()->refreshHeader()->beginRefreshing();
    // The third request is the newer first page, after the first load and the held page 2.
    ASSERT_TRUE(driver->waitFor([&] { return server.requestsTo(operations::kOrderListPath).size() == 3; }))
        << "no newer first page asked for";
    // Pumps until the newer first page has landed, shown by currentPage reading 2.
    ASSERT_TRUE(driver->waitFor([&] {
        driver->pump();
        return screen->currentPage() == 2;
    })) << "current page " << screen->currentPage();
    server.release("page2");
    settle();
    // The late page 2 added nothing: still 12 orders, starting at DD1.
    EXPECT_EQ(screen->orderArr().size(), 12u);
    EXPECT_EQ(screen->orderArr().front()->orderId, "DD1");
    ASSERT_TRUE(driver->pullUp(screen->tableView()));
    settle();
    auto requests = server.requestsTo(operations::kOrderListPath);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(sent(requests[3])["page"], "2");
}

TEST_F(OrderScreensTest, FooterTotalsAndButtonsByListType) {
    // Totals mix numbers and strings: 2 × 12.5 + 1 × 3 = 28.00, and b gives 3 × 19.99 + 1 × 0.01 =
    // 59.98.
    ordered_json a = order("DD1", "1", ordered_json::array({{{"qty", 2}, {"price", 12.5}}, {{"qty", "1"}, {"price", "3"}}}));
    ordered_json b = order("DD2", "1", ordered_json::array({{{"qty", 3}, {"price", 19.99}}, {{"qty", 1}, {"price", 0.01}}}));
    struct Case {
        std::uint64_t type;
        const char* left;
        const char* right;
    };
    // Per list type: 1 shows detail and ship, 2 and 3 show detail only in the right-hand slot, 5
    // shows agree-refund and detail, and 7 shows no buttons.
    const Case cases[] = {{1, "订单详情", "确定发货"}, {2, nullptr, "订单详情"}, {3, nullptr, "订单详情"},
                          {5, "同意退款", "订单详情"}, {7, nullptr, nullptr}};
    testsupport::signInStored();
    server.setDefault(operations::kOrderListPath, reply({{"totalCount", 1}, {"orderSellerList", {a, b}}}));
    for (const auto& c : cases) {
        auto screen = openList(c.type);
        // Footers are asked for directly, so the check does not depend on what is on screen.
        auto first = std::dynamic_pointer_cast<MVOrderFooterView>(screen->viewForFooter(*screen->tableView(), 0));
        auto second = std::dynamic_pointer_cast<MVOrderFooterView>(screen->viewForFooter(*screen->tableView(), 1));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->totalPriceLabel()->text(), "合计：￥28.00");
        EXPECT_EQ(second->totalPriceLabel()->text(), "合计：￥59.98");
        EXPECT_EQ(first->actionSecondBtn()->isHidden(), c.left == nullptr) << c.type;
        if (c.left) {
            EXPECT_EQ(first->actionSecondBtn()->currentTitle(), c.left);
        }
        EXPECT_EQ(first->actionThirdBtn()->isHidden(), c.right == nullptr) << c.type;
        if (c.right) {
            EXPECT_EQ(first->actionThirdBtn()->currentTitle(), c.right);
        }
    }
}

// The buttons and the action follow each order's own status, not the list type: a waiting order on
// the refund list still offers shipping.
TEST_F(OrderScreensTest, ActionsFollowTheOrdersOwnStatusAndConfirmBeforeSending) {
    testsupport::signInStored();
    ordered_json waiting = order("DD1", "1", ordered_json::array());
    ordered_json refund = order("DD5", "5", ordered_json::array());
    // One list answer, reused for every reload.
    server.setDefault(operations::kOrderListPath, reply({{"totalCount", 1}, {"orderSellerList", {waiting, refund}}}));
    server.setDefault(operations::kUpdateOrderStatusPath, reply({}));
    auto screen = openList(5);
    int posted = 0;
    // The token is kept so the observer stays registered for the whole test.
    auto token = environment().notifications().addObserver(operations::kOrderStatusChange, nullptr,
                                                           [&](const platform::Notification&) { ++posted; });
    auto footer = std::dynamic_pointer_cast<MVOrderFooterView>(screen->tableView()->footerViewForSection(0));
    ASSERT_TRUE(driver->tap(footer->actionThirdBtn()));
    ASSERT_TRUE(driver->currentAlert());
    EXPECT_EQ(driver->currentAlert()->message(), "确认发货");
    // Cancelling the confirmation must send no status update.
    ASSERT_TRUE(driver->pressAlertButton("取消"));
    settle();
    EXPECT_TRUE(server.requestsTo(operations::kUpdateOrderStatusPath).empty());

    footer = std::dynamic_pointer_cast<MVOrderFooterView>(screen->tableView()->footerViewForSection(1));
    ASSERT_TRUE(driver->tap(footer->actionSecondBtn()));
    EXPECT_EQ(driver->currentAlert()->message(), "同意退款");
    auto listLoads = server.requestsTo(operations::kOrderListPath).size();
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    auto updates = server.requestsTo(operations::kUpdateOrderStatusPath);
    ASSERT_EQ(updates.size(), 1u);
    // Agreeing to a refund sends status "4" with the stored sellerId and the order's id.
    EXPECT_EQ(sent(updates[0]), (ordered_json{{"sellerId", "10001"}, {"orderId", "DD5"}, {"status", "4"}}));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(hud().history().back().text, "同意退款成功");
    // A successful update reloads the list exactly once.
    EXPECT_EQ(server.requestsTo(operations::kOrderListPath).size(), listLoads + 1);

    // From here the update answers with a business error.
    server.setDefault(operations::kUpdateOrderStatusPath, Answer::json(R"({"result":"2002","desc":"订单状态不允许此操作"})"));
    footer = std::dynamic_pointer_cast<MVOrderFooterView>(screen->tableView()->footerViewForSection(0));
    ASSERT_TRUE(driver->tap(footer->actionThirdBtn()));
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    EXPECT_EQ(hud().history().back().text, "订单状态不允许此操作");
    // A failed update posts no notification and does not reload the list.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(server.requestsTo(operations::kOrderListPath).size(), listLoads + 1);
}

// The list acts only on the alert object it put up itself, so a look-alike alert is ignored.
TEST_F(OrderScreensTest, OnlyTheConfirmationTheListPutUpActsWhateverAnotherAlertSays) {
    testsupport::signInStored();
    server.setDefault(operations::kOrderListPath,
                      reply({{"totalCount", 1}, {"orderSellerList", {order("DD1", "1", ordered_json::array())}}}));
    server.setDefault(operations::kUpdateOrderStatusPath, reply({}));
    auto screen = openList(1);
    auto footer = std::dynamic_pointer_cast<MVOrderFooterView>(screen->tableView()->footerViewForSection(0));
    ASSERT_TRUE(driver->tap(footer->actionThirdBtn()));
    ASSERT_TRUE(driver->pressAlertButton("取消"));
    settle();
    // An alert with the confirmation's very words, answered to the list, is not the list's.
    ui::Alert::make(std::nullopt, std::string(operations::kShipAction), std::weak_ptr<ui::AlertDelegate>(screen), "取消",
                    {"确定"})
        ->show();
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    EXPECT_TRUE(server.requestsTo(operations::kUpdateOrderStatusPath).empty());
}

// A dropped load-more shows no message and no error view, and the next pull asks for the same
// page.
TEST_F(OrderScreensTest, ALoadMoreTransportFailureShowsNothingAndTheNextPullAsksTheSamePage) {
    testsupport::signInStored();
    server.setDefault(operations::kOrderListPath, reply(page(12, 1, 3)));
    auto screen = openList(1);
    const auto messages = hud().history().size();
    const auto loads = server.requestsTo(operations::kOrderListPath).size();
    // The list post goes out once, however its kept-alive connection ends.
    server.enqueue(operations::kOrderListPath, Answer::dropConnection());
    ASSERT_TRUE(driver->pullUp(screen->tableView()));
    settle();
    EXPECT_EQ(server.requestsTo(operations::kOrderListPath).size(), loads + 1);
    EXPECT_EQ(hud().history().size(), messages);
    EXPECT_FALSE(screen->errorView() && screen->errorView()->superview());
    // The failed page stays as the next page to ask.
    EXPECT_EQ(screen->currentPage(), 2);
    ASSERT_TRUE(driver->pullUp(screen->tableView()));
    settle();
    auto requests = server.requestsTo(operations::kOrderListPath);
    EXPECT_EQ(sent(requests.back())["page"], "2");
    // The retried page 2 appends to the first page: 12 + 12.
    EXPECT_EQ(screen->orderArr().size(), 24u);
}

// The status update keeps running after its list is popped and freed: its HUD ends with the
// success text and the notification is still posted.
TEST_F(OrderScreensTest, TheStatusUpdateEndsItsBusyHudAndTellsTheHomeEvenAfterTheListWasLeft) {
    testsupport::signInStored();
    server.setDefault(operations::kOrderListPath, reply(page(1, 1, 1)));
    server.enqueue(operations::kUpdateOrderStatusPath, reply({}).heldUntilRelease("update"));
    // A plain root lets the list be pushed and then popped, leaving a screen behind.
    auto root = ui::make<ShopBaseViewController>();
    show(root);
    auto screen = MVOrderViewController::initWithType(1, "待发货");
    navigation->pushViewController(screen, false);
    settle();
    int posted = 0;
    auto token = environment().notifications().addObserver(operations::kOrderStatusChange, nullptr,
                                                           [&](const platform::Notification&) { ++posted; });
    auto footer = std::dynamic_pointer_cast<MVOrderFooterView>(screen->tableView()->footerViewForSection(0));
    ASSERT_TRUE(footer);
    ASSERT_TRUE(driver->tap(footer->actionThirdBtn()));
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    ASSERT_TRUE(server.waitForHeld(1));
    // While the update is held, the HUD stays in its busy state.
    EXPECT_EQ(hud().current()->kind, ui::ProgressHUD::Kind::Busy);
    navigation->popViewController(false);
    // The weak pointer proves that nothing else keeps the popped list alive.
    std::weak_ptr<MVOrderViewController> gone = screen;
    screen.reset();
    footer.reset();
    // One pump lets the pop finish releasing the screen.
    driver->pump();
    EXPECT_TRUE(gone.expired());
    server.release("update");
    settle();
    EXPECT_EQ(hud().history().back().text, "发货成功");
    EXPECT_EQ(posted, 1);
}

// The list's looks: the first page of "待发货" with two orders, and the same list with none.
TEST_F(OrderScreensTest, ListLooks) {
    testsupport::signInStored();
    ordered_json first = order("DD20160409001", "1",
                               ordered_json::array({{{"qty", 2}, {"price", 12.5}, {"productName", "刹车片"}},
                                                    {{"qty", "1"}, {"price", "3"}, {"productName", "机油滤芯"}}}));
    ordered_json second = order("DD20160409002", "1",
                                ordered_json::array({{{"qty", 4}, {"price", 19.99}, {"productName", "火花塞"}}}));
    server.setDefault(operations::kOrderListPath, reply({{"totalCount", 1}, {"orderSellerList", {first, second}}}));
    openList(1);
    // Compares the rendered screen with the stored image of that name.
    EXPECT_TRUE(screenMatchesGolden("waiting_first_page"));

    // A page with no orders and totalCount 0 gives the empty look.
    server.setDefault(operations::kOrderListPath, reply(page(0, 1, 0)));
    openList(1);
    EXPECT_TRUE(screenMatchesGolden("empty"));
}

// The detail's looks with the whole reply: the addressee, two product lines, the amounts and the times.
TEST_F(OrderScreensTest, DetailLooks) {
    testsupport::signInStored();
    ordered_json products = ordered_json::array(
        {{{"qty", "2"}, {"price", "12.5"}, {"productName", "刹车片"}, {"productId", "P1"}, {"thumbImage", ""}},
         {{"qty", "1"}, {"price", "3"}, {"productName", "机油滤芯"}, {"productId", "P2"}, {"thumbImage", ""}}});
    server.enqueue(operations::kOrderInfoPath,
                   reply({{"orderId", "DD20160409001"}, {"amount", "33"}, {"orderStatus", "2"}, {"postage", "5"},
                          {"serialNum", "W123"}, {"createTime", "2016-04-09 15:10:00"},
                          {"payTime", "2016-04-09 15:13:22"}, {"deliveryTime", "2016-04-10 09:00:00"},
                          {"payMethod", "2"}, {"receiver", "张三"}, {"address", "示例省示例市示例路 1 号"},
                          {"phone", "13800000002"}, {"products", products}}));
    auto detail = ui::make<MVOrderDetailViewController>();
    detail->setOrderId("DD20160409001");
    show(detail);
    EXPECT_TRUE(screenMatchesGolden("with_products"));
}

// The first-load overlay shows during the first load and again during a retry from the error view,
// but not during a pull-down.
TEST_F(OrderScreensTest, TheFirstLoadOverlayShowsAgainAfterARetry) {
    testsupport::signInStored();
    // True only while the overlay sits directly in the screen's own view.
    auto overlayShown = [](MVOrderViewController& screen) {
        auto overlay = UIViewGifLoading::overlayView(*screen.view());
        return overlay && overlay->superview() == screen.view();
    };
    server.enqueue(operations::kOrderListPath, Answer::dropConnection().heldUntilRelease("first"));
    auto screen = MVOrderViewController::initWithType(1, "待发货");
    navigation = ui::make<ui::NavigationController>(screen);
    window->setRootViewController(navigation);
    // A single pump, not a settle, so the held request is still pending while the overlay is
    // checked.
    driver->pump();
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_TRUE(overlayShown(*screen)) << "the first load";
    server.release("first");
    settle();
    EXPECT_FALSE(overlayShown(*screen));
    EXPECT_EQ(hud().history().back().text, "网络请求失败，请检查您的网络设置");
    ASSERT_TRUE(screen->errorView() && screen->errorView()->superview());

    server.closeGate("first");
    // The retry's answer is also held, so the overlay can be seen while the retry is in flight.
    server.enqueue(operations::kOrderListPath, reply(page(2, 1, 1)).heldUntilRelease("retry"));
    const auto asked = server.requestsTo(operations::kOrderListPath).size();
    ASSERT_TRUE(driver->tap(platform::testing::by::text("重新加载")));
    ASSERT_TRUE(server.waitForHeld(1));
    driver->pump();
    EXPECT_TRUE(overlayShown(*screen)) << "the retry shows it again";
    server.release("retry");
    settle();
    EXPECT_FALSE(overlayShown(*screen));
    EXPECT_FALSE(screen->errorView() && screen->errorView()->superview());
    auto requests = server.requestsTo(operations::kOrderListPath);
    ASSERT_EQ(requests.size(), asked + 1);
    // The retry asks page 1 again.
    EXPECT_EQ(sent(requests.back())["page"], "1");
    EXPECT_EQ(screen->orderArr().size(), 2u);

    // A pull-down ends the overlay's part: it loads under the header only.
    server.setDefault(operations::kOrderListPath, reply(page(2, 1, 1)));
    ASSERT_TRUE(driver->pullDown(screen->tableView()));
    // Checked before settling: the pull-down's load runs under the header only.
    EXPECT_FALSE(overlayShown(*screen));
    settle();
}

TEST_F(OrderScreensTest, HeaderTimeLine) {
    struct Case {
        std::optional<std::string> payTime;
        const char* shown;
    };
    // A 14-digit compact time becomes the long form; empty or missing text gives "", and other
    // text passes through unchanged.
    const Case cases[] = {{"20160409151322", "2016年04月09日15:13:22"}, {"", ""}, {std::nullopt, ""}, {"2016-04-09", "2016-04-09"}};
    for (const auto& c : cases) EXPECT_EQ(operations::orderTimeText(c.payTime), c.shown);
}

// ---- Home ---------------------------------------------------------------------------------------

class HomeFiguresTest : public OrderScreensTest {
protected:
    // The home under test; releaseHeld drops it before the base fixture's cleanup.
    std::shared_ptr<HomeViewController> home;
    void SetUp() override {
        OrderScreensTest::SetUp();
        // The home also asks for the region list, even when signed out, so an empty answer is
        // always ready.
        server.setDefault("/app/mvlf_area_regionList", reply({{"regions", ordered_json::array()}}));
    }
    void releaseHeld() override {
        home.reset();
        OrderScreensTest::releaseHeld();
    }
    // Sets the answer for the figures, then shows a new home that asks for them.
    void showHome(ordered_json figures) {
        server.setDefault(operations::kOrderCountPath, reply(std::move(figures)));
        home = ui::make<HomeViewController>();
        show(home);
    }
    // A value may be drawn by a subview of its label, so the texts of the label and of its direct
    // subviews are gathered and the last one wins; "" if none shows.
    std::string valueAt(std::size_t i) {
        auto label = home->secView()->valueLabels().at(i);
        auto texts = label->shownTexts();
        for (const auto& view : label->subviews()) {
            for (const auto& t : view->shownTexts()) texts.push_back(t);
        }
        return texts.empty() ? "" : texts.back();
    }
};

TEST_F(HomeFiguresTest, FiguresKeepTheirExactValueAndTheUnitSaysWhenDivided) {
    testsupport::signInStored();
    // Index 0 shows dayQuantity, index 1 dayTotal and index 3 monthAmount.
    showHome({{"dayTotal", 1234567.89}, {"currentMoney", 1234567.89}, {"monthAmount", 12345}, {"dayQuantity", 7}});
    EXPECT_EQ(valueAt(1), "1234567.89");
    EXPECT_EQ(valueAt(0), "7");
    // monthAmount 12345 is at least 10000, so it is shown divided by 10000 to two places, as 1.23,
    // with the 万 unit.
    EXPECT_EQ(valueAt(3), "1.23");
    EXPECT_EQ(home->secView()->unitLabels().at(3)->text(), "（万RMB）");
    EXPECT_NE(driver->render().find("1234567.89"), std::string::npos);

    struct Case {
        double monthAmount;
        const char* value;
        const char* unit;
    };
    // 9999.5 stays in RMB as 9999.50, while exactly 10000 switches to 1.00 万RMB.
    const Case cases[] = {{9999.5, "9999.50", "（RMB）"}, {10000, "1.00", "（万RMB）"}, {500, "500.00", "（RMB）"}};
    for (const auto& c : cases) {
        server.setDefault(operations::kOrderCountPath, reply({{"monthAmount", c.monthAmount}, {"dayTotal", 12345}}));
        home->loadData();
        settle();
        EXPECT_EQ(valueAt(3), c.value);
        EXPECT_EQ(home->secView()->unitLabels().at(3)->text(), c.unit);
        // dayTotal is never divided: 12345 shows as 12345.00 RMB.
        EXPECT_EQ(valueAt(1), "12345.00");
        EXPECT_EQ(home->secView()->unitLabels().at(1)->text(), "（RMB）");
    }
}

TEST_F(HomeFiguresTest, BadgesHideBelowOneAndHaveNoUpperLimit) {
    testsupport::signInStored();
    // Buttons read payQuantity, deliveryQuantity, returnGoods and orderCompleted, in that order.
    showHome({{"payQuantity", 0}, {"deliveryQuantity", 3}, {"returnGoods", -1}, {"orderCompleted", 250}});
    std::vector<std::string> shown;
    for (const auto& button : home->orderView()->buttons()) {
        auto badge = ui::BadgeView::of(*button);
        shown.push_back(badge->isHidden() ? "-" : badge->text());
    }
    // 0 and -1 hide their badges; 250 shows in full, with no cap.
    EXPECT_EQ(shown, (std::vector<std::string>{"-", "3", "-", "250"}));
}

// Signed out, the home shows placeholders, never asks for figures, and a pull-down ends without
// refreshing; location and the region list still run.
TEST_F(HomeFiguresTest, SignedOutShowsPlaceholdersAndAsksNothing) {
    showHome({});
    EXPECT_EQ(home->shopNameLabel()->text(), "请登录");
    EXPECT_TRUE(server.requestsTo(operations::kOrderCountPath).empty());
    EXPECT_EQ(valueAt(1), "0.00");
    ASSERT_TRUE(driver->pullDown(home->scrollView()));
    EXPECT_FALSE(home->scrollView()->refreshHeader()->isRefreshing());
    EXPECT_TRUE(server.requestsTo(operations::kOrderCountPath).empty());
    // The location service starts whether or not anyone is signed in.
    EXPECT_TRUE(home->locationService()->isRunning());
    EXPECT_EQ(server.requestsTo("/app/mvlf_area_regionList").size(), 1u);
}

// The account button opens whatever the registry makes under that name; without a registration it
// only logs.
TEST_F(HomeFiguresTest, TheAccountButtonOpensWhatTheRegistryMakes) {
    testsupport::signInStored();
    showHome({{"nickName", "示例汽配店"}});
    EXPECT_EQ(home->shopNameLabel()->text(), "示例汽配店");
    auto tapped = driver->tap(home->titleView()->myMessageButton());
    // A failed tap reports its reason.
    ASSERT_TRUE(tapped) << tapped.reason();
    settle();
    EXPECT_EQ(navigation->topViewController(), home);  // nobody registered it yet: nothing opens
    bool logged = false;
    for (const auto& line : logLines()) logged = logged || line.find("screen not registered: MyCenterViewController") != std::string::npos;
    EXPECT_TRUE(logged);

    int made = 0;
    foundation::screenRegistry().add("MyCenterViewController", [&] {
        ++made;
        return ui::make<ShopBaseViewController>();
    });
    ASSERT_TRUE(driver->tap(home->titleView()->myMessageButton()));
    // Called right after the tap, inside the double-press guard, so it must not make a second
    // screen.
    home->titleView()->myMessageDidClick();  // a second press within the guard
    settle();
    // Two presses made only one screen.
    EXPECT_EQ(made, 1);
    EXPECT_NE(navigation->topViewController(), home);
}

// The avatar is fetched and stored only for a plain path on the image host; protocol-relative,
// absolute or missing images fetch nothing.
TEST_F(HomeFiguresTest, TheAvatarAndShopNameAreStoredAndOnlyPlainPathsAreFetched) {
    auto jpeg = testsupport::makeJpeg(8, 8);
    server.setDefault("/images/avatar/1.jpg", Answer::bytes(std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
    testsupport::signInStored();
    showHome({{"image", "/images/avatar/1.jpg"}, {"nickName", "示例汽配店"}});
    // The avatar arrives through a separate fetch, so the test pumps until its bytes are stored.
    EXPECT_TRUE(driver->waitFor([&] {
        driver->pump();
        return platform::defaults().bytes(foundation::kUserIcon).has_value();
    })) << "no avatar stored";
    EXPECT_EQ(platform::defaults().text(foundation::kUserName), "示例汽配店");

    struct Case {
        ordered_json figures;
    };
    // Protocol-relative, absolute http, and no image at all.
    const Case cases[] = {{{{"image", "//other.example/a.jpg"}}}, {{{"image", "http://x/a.jpg"}}}, {ordered_json::object()}};
    for (const auto& c : cases) {
        // Removed per case, so a stored icon can only come from this load.
        platform::defaults().remove(foundation::kUserIcon);
        server.clearRequests();
        server.setDefault(operations::kOrderCountPath, reply(c.figures));
        home->loadData();
        settle();
        // Exactly one request per case, the figures request, so no image was fetched.
        EXPECT_EQ(server.requests().size(), 1u) << c.figures.dump();  // the figures only
        EXPECT_FALSE(platform::defaults().bytes(foundation::kUserIcon)) << c.figures.dump();
        // A reply without nickName removes the stored shop name.
        EXPECT_FALSE(platform::defaults().contains(foundation::kUserName));  // no nickName removes it
    }
}

// A dropped load puts up the retry view only until a first load succeeds; later failures keep the
// shown figures and only show the message.
TEST_F(HomeFiguresTest, TransportFailuresOfferTheRetryOnlyUntilAFirstSuccess) {
    testsupport::signInStored();
    // Each load goes out once, however its kept-alive connection ends.
    server.enqueue(operations::kOrderCountPath, Answer::dropConnection());
    showHome({{"dayQuantity", 7}});
    EXPECT_EQ(hud().history().back().text, "网络请求失败，请检查您的网络设置");
    ASSERT_TRUE(home->errorView() && home->errorView()->superview());
    ASSERT_TRUE(driver->tap(platform::testing::by::text("重新加载")));
    settle();
    EXPECT_EQ(valueAt(0), "7");
    EXPECT_FALSE(home->errorView() && home->errorView()->superview());

    server.enqueue(operations::kOrderCountPath, Answer::dropConnection());
    home->loadData();
    settle();
    EXPECT_EQ(hud().history().back().text, "网络请求失败，请检查您的网络设置");
    // After a success, a dropped load shows the message but no error view.
    EXPECT_FALSE(home->errorView() && home->errorView()->superview());
    EXPECT_EQ(valueAt(0), "7");

    server.enqueue(operations::kOrderCountPath, Answer::json(R"({"result":"500","desc":"服务繁忙"})"));
    home->loadData();
    settle();
    // A business error also keeps the last figures.
    EXPECT_EQ(valueAt(0), "7");
}

// The loading status shows on the first load only, and again after a log-out.
TEST_F(HomeFiguresTest, TheFirstLoadStatusShowsOnceUntilALogOut) {
    // Counts how many times the HUD showed the loading status.
    auto statuses = [&] {
        int count = 0;
        for (const auto& record : hud().history()) count += record.text == "正在获取商家信息" ? 1 : 0;
        return count;
    };
    testsupport::signInStored();
    showHome({{"nickName", "示例汽配店"}});
    EXPECT_EQ(statuses(), 1);
    EXPECT_FALSE(hud().isVisible());
    home->loadData();
    settle();
    EXPECT_EQ(statuses(), 1);

    // Removes the stored user and posts the log-out notification by hand, which resets the name
    // and the figures.
    UserTool::removeUser();
    environment().notifications().post(foundation::kLogoutNotification);
    EXPECT_EQ(home->shopNameLabel()->text(), "请登录");
    EXPECT_EQ(valueAt(1), "0.00");
    testsupport::signInStored();
    home->loadData();
    // Checked before settling: with the figures emptied, the name falls back to the stored phone
    // until the reply arrives.
    EXPECT_EQ(home->shopNameLabel()->text(), "13800000001");  // the emptied figures name no shop
    settle();
    // The first load after signing in again shows the status once more.
    EXPECT_EQ(statuses(), 2);
    EXPECT_EQ(home->shopNameLabel()->text(), "示例汽配店");
}

TEST_F(HomeFiguresTest, BadgeTapsOpenTheirLists) {
    testsupport::signInStored();
    server.setDefault(operations::kOrderListPath, reply(page(0, 1, 0)));
    showHome({});
    struct Case {
        int tag;
        std::uint64_t type;
    };
    // Button tags 0 to 3 open the list types 1, 2, 5 and 3; type 5 sits at tag 2.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 5}, Case{3, 3}}) {
        ASSERT_TRUE(driver->tap(home->orderView()->buttons().at(static_cast<std::size_t>(c.tag))));
        settle();
        auto list = std::dynamic_pointer_cast<MVOrderViewController>(navigation->topViewController());
        ASSERT_TRUE(list);
        // tpye is the accessor's name as it stands; it returns the type the list was made with.
        EXPECT_EQ(list->tpye(), c.type);
        navigation->popViewController(false);
        settle();
    }
}

}  // namespace
