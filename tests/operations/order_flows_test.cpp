// The merchant's daily work end to end: the home figures and badges, the order lists with shipping
// and refunds, and the order detail, driven like a merchant would against the sandbox on 127.0.0.1.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/account_screens.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "operations/home_view_controller.h"
#include "operations/mv_order_detail_view_controller.h"
#include "operations/mv_order_view_controller.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/net/http_client.h"
#include "platform/testing/driver.h"
#include "platform/ui/badge_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/window.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/order_routes.h"
#include "sandbox/server.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "wholesaler_onboarding/wholesaler_screens.h"
#include "support/sandbox_app_fixture.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;

// Fixture for tests that drive the whole app against the sandbox; the helpers below reach each
// screen through the home navigation stack, and signIn, homeStack, top, settleReplies, driver,
// http, server and lastOutcome come from SandboxAppTest.
class OrderFlowsTest : public testsupport::SandboxAppTest {
protected:
    // The home screen is taken as the root of the home stack; the cast yields null if another
    // screen type sits there.
    std::shared_ptr<HomeViewController> home() {
        return std::dynamic_pointer_cast<HomeViewController>(homeStack()->viewControllers().front());
    }
    // Gives one entry per order-view button, in button order; a button with no badge or with a
    // hidden badge gives "-", so a signed-out home compares equal to four dashes.
    std::vector<std::string> badges() {
        std::vector<std::string> shown;
        for (const auto& button : home()->orderView()->buttons()) {
            auto badge = ui::BadgeView::of(*button);
            // The badge text is kept as shown, so counts compare as strings such as "15".
            shown.push_back(badge && !badge->isHidden() ? badge->text() : "-");
        }
        return shown;
    }
    // Null whenever the top screen is not an order list, which openList asserts right after the
    // tap.
    std::shared_ptr<MVOrderViewController> list() { return std::dynamic_pointer_cast<MVOrderViewController>(top()); }
    // Taps the image named icon, lets the list's first load finish, then requires an order list on
    // top; the failure messages print the rendered screen or the top screen's class.
    void openList(const std::string& icon) {
        ASSERT_TRUE(driver->tap(by::image(icon))) << driver->render();
        settleReplies();
        ASSERT_TRUE(list()) << top()->className();
    }
    // Pops without animation and settles, so any replies started by the pop have arrived before
    // the caller checks the badges.
    void back() {
        homeStack()->popViewController(false);
        settleReplies();
    }
    // Opens the detail through the list itself and returns the rendered text; the detail stays
    // pushed above the list, so callers pop twice to get home.
    std::string detailTextOf(const std::string& orderId) {
        list()->gotoOrderDetailViewByOrderId(orderId);
        settleReplies();
        auto detail = std::dynamic_pointer_cast<MVOrderDetailViewController>(top());
        EXPECT_TRUE(detail);
        return driver->render();
    }
};

// One sandbox session run in order: each step relies on what the step before left behind, such as
// the shipped order id and the badge counts.
TEST_F(OrderFlowsTest, FiguresListsShippingRefundsAndDetailAgainstTheSandbox) {
    signIn("13800000001");
    EXPECT_EQ(home()->shopNameLabel()->text(), "示例汽配店");
    const std::string screen = driver->render();
    // The figures must appear as exact text, and the unit shows that one of them is given in 万RMB.
    for (const char* shown : {"1234567.89", "98765.40", "12345.00", "12.35", "234.57", "（万RMB）"}) {
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
    }
    // Badge order follows the order-view buttons: waiting to ship, waiting to be received,
    // refunds, completed.
    EXPECT_EQ(badges(), (std::vector<std::string>{"15", "4", "3", "5"}));

    // 待发货: 12, then 15, then no more and no request.
    openList("waitSend");
    // The first page holds 12 orders, the page size the list asks for.
    EXPECT_EQ(list()->orderArr().size(), 12u);
    auto table = list()->tableView();
    // The second pull loads the remaining 3 of the sandbox's 15.
    ASSERT_TRUE(driver->pullUp(table));
    settleReplies();
    EXPECT_EQ(list()->orderArr().size(), 15u);
    ASSERT_TRUE(driver->pullUp(table));
    // Checked before settling, so zero means the third pull started no request at all.
    EXPECT_EQ(http().transfersInFlight(), 0u);
    settleReplies();
    EXPECT_EQ(table->refreshFooter()->state(), ui::RefreshState::NoMoreData);
    EXPECT_EQ(list()->orderArr().size(), 15u);

    // Ship the first order.
    const std::string shipped = list()->orderArr().front()->orderId;
    // Scrolling to the top makes sure the footer of section 0, the first order's footer, exists.
    ASSERT_TRUE(driver->scrollToTop(table));
    auto footer = std::dynamic_pointer_cast<MVOrderFooterView>(table->footerViewForSection(0));
    ASSERT_TRUE(footer);
    // On this list type the third button ships the order, and it asks for a confirmation first.
    ASSERT_TRUE(driver->tap(footer->actionThirdBtn()));
    ASSERT_TRUE(driver->currentAlert());
    EXPECT_EQ(driver->currentAlert()->message(), "确认发货");
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settleReplies();
    EXPECT_EQ(lastOutcome(), "发货成功");
    // The sandbox now holds status "2" for the order and records a deliveryTime for it.
    EXPECT_EQ(sandbox::orderStatusOf(*server, shipped), "2");
    EXPECT_TRUE(sandbox::orderTimeOf(*server, shipped, "deliveryTime"));
    // After shipping the list reloads its first page: 14 orders are still waiting, and 12 of them
    // fit on that page.
    EXPECT_EQ(list()->orderArr().size(), 12u);
    EXPECT_NE(list()->orderArr().front()->orderId, shipped);
    back();
    // Shipping moves one order from the first badge to the second: 15 and 4 become 14 and 5.
    EXPECT_EQ(badges(), (std::vector<std::string>{"14", "5", "3", "5"}));

    // 待收货 lists it, and its detail shows a delivery time.
    openList("waitTake");
    // Scans the whole waitTake list, so the test does not depend on where the shipped order lands.
    bool listed = false;
    for (const auto& order : list()->orderArr()) listed = listed || order->orderId == shipped;
    EXPECT_TRUE(listed);
    std::string detail = detailTextOf(shipped);
    // The delivery-time line must be followed by a time beginning with "20" rather than being left
    // blank.
    EXPECT_NE(detail.find("发货时间：20"), std::string::npos) << detail;
    // The first pop leaves the detail and the second leaves the list.
    back();
    back();

    // Agree to a refund.
    openList("tuihuo");
    // The refund list holds the 3 orders that the third badge counted.
    ASSERT_EQ(list()->orderArr().size(), 3u);
    footer = std::dynamic_pointer_cast<MVOrderFooterView>(list()->tableView()->footerViewForSection(0));
    // On the refund list the second button agrees to the refund, again after a confirmation.
    ASSERT_TRUE(driver->tap(footer->actionSecondBtn()));
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settleReplies();
    EXPECT_EQ(lastOutcome(), "同意退款成功");
    // The agreed order leaves the list (3 to 2), and the third badge drops the same way.
    EXPECT_EQ(list()->orderArr().size(), 2u);
    back();
    EXPECT_EQ(badges(), (std::vector<std::string>{"14", "5", "2", "5"}));

    // The large completed order.
    openList("orderCenter");
    std::string large;
    // Looks for the order whose single product costs more than 1000000; if several match, the last
    // one wins.
    for (const auto& order : list()->orderArr()) {
        if (order->products.size() == 1 && order->products[0].price > 1000000) large = order->orderId;
    }
    ASSERT_FALSE(large.empty());
    detail = detailTextOf(large);
    // The large amount appears in full with two decimals, not shortened.
    EXPECT_NE(detail.find("￥ 1234567.89"), std::string::npos) << detail;
    back();
    back();

    // Log-out empties the home screen.
    UserTool::logOut([](bool) {});
    settleReplies();
    EXPECT_EQ(home()->shopNameLabel()->text(), "请登录");
    EXPECT_EQ(badges(), (std::vector<std::string>{"-", "-", "-", "-"}));
}

// A dropped first list load shows the network message and an error view with a retry, and the list
// stays empty until the retry succeeds.
TEST_F(OrderFlowsTest, ADroppedFirstListLoadOffersARetryThatLoadsOnceTheFaultIsCleared) {
    signIn("13800000001");
    // drop ends the connection with no answer at all; there is no delay and no status code.
    server->setFault(operations::kOrderListPath, sandbox::Fault{.delaySeconds = 0, .status = std::nullopt, .drop = true});
    openList("waitSend");
    EXPECT_EQ(lastOutcome(), "网络请求失败，请检查您的网络设置");
    ASSERT_TRUE(list()->errorView());
    EXPECT_TRUE(list()->orderArr().empty());
    // A default-constructed Fault clears the fault on that path, so the retry reaches the normal
    // answer.
    server->setFault(operations::kOrderListPath, sandbox::Fault{});
    ASSERT_TRUE(driver->tap(by::text("重新加载"))) << driver->render();
    settleReplies();
    EXPECT_EQ(list()->orderArr().size(), 12u);
}

}  // namespace
