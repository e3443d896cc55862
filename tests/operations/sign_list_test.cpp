// The signed-shop list against a fake server: its paging by page and cursor, the counter bar, the
// rows, the failures, and a pull-down while a page is still on its way.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/helpers/color_helpers.h"
#include "operations/sign_list_view_controller.h"
#include "platform/base/settings.h"
#include "platform/testing/driver.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/remote_image.h"
#include "platform/ui/window.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"

namespace {

namespace ui = platform::ui;
using testsupport::kImageHost;
namespace by = platform::testing::by;
using nlohmann::ordered_json;
using testsupport::Answer;

// Each test builds a list screen on a fresh navigation stack and answers its requests from a queue
// on the fake server.
class SignListTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto& settings = environment().settings();
        // All service requests go to the fake server's address.
        settings.set(foundation::kServiceHostSetting, server.baseUrl());
        // Images go to the recording image source, never over the network: a fixed host keeps the
        // goldens the same from run to run.
        settings.set(foundation::kImageHostSetting, kImageHost);
        // Any request with nothing queued for it gets an empty PNG body.
        server.setFallback(Answer::bytes("", "image/png"));
    }
    // Overrides the fixture's hook: the navigation stack is dropped first, then any reply still
    // held at the "held" gate is let go.
    void releaseHeld() override {
        navigation.reset();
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
        // settleReplies is given the server's held count, so requests still held at a gate are
        // counted while it settles.
        settleReplies([&] { return server.heldCount(); });
    }
    static ordered_json shop(int n) {
        char time[32];
        // Dates go back as n grows: shop 1 gets day 29, shop 10 day 20 and shop 20 day 10, so
        // later shops are older.
        std::snprintf(time, sizeof time, "2016-03-%02d 10:00:00", 30 - n);
        return {{"shopId", "S" + std::to_string(n)}, {"shopName", "门店" + std::to_string(n)}, {"province", "浙江省"},
                {"city", "杭州市"}, {"area", "西湖区"}, {"detailAddress", "文三路" + std::to_string(n) + "号"},
                {"moduleName", "汽配"}, {"createdTime", time}};
    }
    // Shops first…first+count−1, with the total when given.
    static Answer page(int first, int count, std::optional<ordered_json> total = ordered_json(23)) {
        ordered_json list = ordered_json::array();
        // Shop n has id "S"+n and its name ends in n. A count of 0 gives an empty list.
        for (int n = first; n < first + count; ++n) list.push_back(shop(n));
        ordered_json data{{"list", list}};
        // The total is left out when it is nullopt. Otherwise it is written as given, which can be
        // a number or text.
        if (total) data["total"] = *total;
        return Answer::json(ordered_json{{"result", "000"}, {"desc", "成功"}, {"data", data}}.dump());
    }
    std::shared_ptr<SignListViewController> open() {
        // A base screen sits under the list, so the list is pushed as the second entry on the
        // stack.
        navigation = ui::make<ui::NavigationController>(ui::make<ShopBaseViewController>());
        window->setRootViewController(navigation);
        auto screen = ui::make<SignListViewController>();
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    std::vector<ordered_json> sentPages() {
        std::vector<ordered_json> out;
        for (const auto& r : server.requestsTo(operations::kSignedShopListPath)) {
            // Each request carries its page query as JSON text in the jsonData form field. A
            // request without that field reads as an empty object.
            out.push_back(ordered_json::parse(r.field("jsonData").value_or("{}")));
        }
        return out;
    }
    std::string bar(const std::shared_ptr<SignListViewController>& screen) {
        auto text = screen->bottomView()->titleLabel()->attributedText();
        // An empty string stands for a bar that has no attributed text.
        return text ? text->text : "";
    }
    void pullUp(const std::shared_ptr<SignListViewController>& screen) {
        // Starting the footer's refresh loads the next page, as a pull-up would.
        screen->tableView()->refreshFooter()->beginRefreshing();
        settle();
    }

    testsupport::FakeServer server;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(SignListTest, TwentyThreeShopsComeTenAtATimeAndAPagePastTheEndIsNotTaken) {
    server.enqueue(operations::kSignedShopListPath, page(1, 10));
    server.enqueue(operations::kSignedShopListPath, page(11, 10));
    server.enqueue(operations::kSignedShopListPath, page(21, 3));
    // The fourth reply is empty and reports a total of 24.
    server.enqueue(operations::kSignedShopListPath, page(24, 0, ordered_json(24)));
    auto screen = open();
    EXPECT_EQ(screen->title(), "已签约商家");
    EXPECT_EQ(screen->signArray().size(), 10u);
    EXPECT_EQ(bar(screen), "已签约23个商家");
    pullUp(screen);
    EXPECT_EQ(screen->signArray().size(), 20u);
    pullUp(screen);
    EXPECT_EQ(screen->signArray().size(), 23u);
    EXPECT_EQ(screen->signArray()[22].shopName, "门店23");
    pullUp(screen);
    // A total of 23 allows (23 + 9) / 10 = 3 pages. The fourth pull-up still sends page 4, and its
    // reply moves the bar to 24, but the list stays at 23 rows.
    EXPECT_EQ(screen->signArray().size(), 23u) << "(23 + 9) / 10 = 3 pages";
    EXPECT_EQ(bar(screen), "已签约24个商家") << "the bar still takes the total";

    auto pages = sentPages();
    ASSERT_EQ(pages.size(), 4u);
    // The first request asks for page 1 of 10 with an empty cursor, and startPage goes out as a
    // number, not as text.
    EXPECT_EQ(pages[0], (ordered_json{{"startPage", 1}, {"pageSize", 10}, {"createdTime", ""}}));
    EXPECT_TRUE(pages[0]["startPage"].is_number());
    // Later pages carry the createdTime of the last row loaded so far as the cursor; here that is
    // shop 10.
    EXPECT_EQ(pages[1], (ordered_json{{"startPage", 2}, {"pageSize", 10}, {"createdTime", shop(10)["createdTime"]}}));
    EXPECT_EQ(pages[3]["startPage"], 4);
    // After the last pull-up the footer is back to idle.
    EXPECT_EQ(screen->tableView()->refreshFooter()->state(), ui::RefreshState::Idle);
}

TEST_F(SignListTest, ATotalOfNothingOrNoneTakesOnlyTheFirstPage) {
    struct Case {
        const char* name;
        std::optional<ordered_json> total;
        int shops;
        const char* shown;
    };
    const Case cases[] = {
        {"total 0", ordered_json(0), 0, "已签约0个商家"},
        {"no total", std::nullopt, 10, "已签约0个商家"},
        {"total as text", ordered_json("15"), 10, "已签约15个商家"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded requests are cleared so that sentPages covers this round only. Each round opens
        // a new screen.
        server.clearRequests();
        server.enqueue(operations::kSignedShopListPath, page(1, c.shops, c.total));
        server.enqueue(operations::kSignedShopListPath, page(11, 5, c.total));
        auto screen = open();
        EXPECT_EQ(screen->signArray().size(), static_cast<std::size_t>(c.shops));
        EXPECT_EQ(bar(screen), c.shown);
        pullUp(screen);
        // With 15, (15 + 9) / 10 = 2 pages are allowed, so the second page's five shops join. With
        // 0 or no total, no further page is added.
        if (std::string(c.name) == "total as text") {
            EXPECT_EQ(screen->signArray().size(), 15u);
        } else {
            EXPECT_EQ(screen->signArray().size(), static_cast<std::size_t>(c.shops)) << "the second page is never taken";
        }
        // In every case the pull-up still sends a request for page 2.
        EXPECT_EQ(sentPages().back()["startPage"], 2);
    }
}

TEST_F(SignListTest, TheCounterShowsItsDigitsLargeAndRedFromOffsetThree) {
    server.enqueue(operations::kSignedShopListPath, page(1, 10, ordered_json(123)));
    server.enqueue(operations::kSignedShopListPath, Answer::json(R"({"result":"5001","desc":"服务繁忙"})"));
    auto screen = open();
    auto label = screen->bottomView()->titleLabel();
    ASSERT_TRUE(label->attributedText());
    const auto& runs = label->attributedText()->runs;
    ASSERT_EQ(runs.size(), 1u);
    // The one styled run covers the three digits of 123, starting right after the three-character
    // prefix.
    EXPECT_EQ(runs[0].range, (ui::TextRange{3, 3}));
    EXPECT_EQ(runs[0].color, UIColorMy::colorFormHexRGB("F75B47"));
    EXPECT_EQ(runs[0].font, platform::Font::boldSystem(23));
    // A failure leaves the bar as it was.
    pullUp(screen);
    EXPECT_EQ(bar(screen), "已签约123个商家");
    EXPECT_EQ(environment().get<ui::ProgressHUD>().history().back().text, "服务繁忙");
}

TEST_F(SignListTest, ANetworkFailureOffersARetryThatShowsTheLoadingHudAgain) {
    server.enqueue(operations::kSignedShopListPath, Answer::dropConnection());
    auto screen = open();
    // A dropped connection shows the network message, clears firstShow, hides the GIF HUD and
    // offers a reload button.
    EXPECT_EQ(environment().get<ui::ProgressHUD>().history().back().text, "网络请求失败，请检查您的网络设置");
    EXPECT_FALSE(screen->firstShow());
    EXPECT_FALSE(PTSProgressHUD::isVisible());
    ASSERT_TRUE(driver->exists(by::text("重新加载")));
    // The retry's page is held, so the HUD can be checked while the request is still in flight.
    server.enqueue(operations::kSignedShopListPath, page(1, 10).heldUntilRelease("held"));
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    ASSERT_TRUE(server.waitForHeld(1));
    driver->pump();
    EXPECT_TRUE(PTSProgressHUD::isVisible()) << "the GIF HUD shows again on the retry";
    letGo("held");
    settle();
    EXPECT_EQ(screen->signArray().size(), 10u);
    EXPECT_FALSE(PTSProgressHUD::isVisible());
    // The retry asks for page 1 again.
    EXPECT_EQ(sentPages().back()["startPage"], 1);
}

TEST_F(SignListTest, APullDownWhileAPageRunsResetsNothing) {
    server.enqueue(operations::kSignedShopListPath, page(1, 10));
    auto screen = open();
    // The second page is held, so the pull-down below arrives while that page is still running.
    server.enqueue(operations::kSignedShopListPath, page(11, 10).heldUntilRelease("held"));
    screen->tableView()->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(server.waitForHeld(1));
    ASSERT_TRUE(driver->pullDown(screen->tableView()));
    driver->pump();
    // The header goes straight back to idle and no request is sent. After the held page lands, the
    // list holds 20 rows with shop 1 still first.
    EXPECT_EQ(screen->tableView()->refreshHeader()->state(), ui::RefreshState::Idle);
    EXPECT_EQ(sentPages().size(), 2u) << "the pull-down sends nothing";
    letGo("held");
    settle();
    ASSERT_EQ(screen->signArray().size(), 20u);
    EXPECT_EQ(screen->signArray()[0].shopName, "门店1");
    server.enqueue(operations::kSignedShopListPath, page(21, 3));
    pullUp(screen);
    // Paging carries on from page 3, with shop 20's time as the cursor.
    EXPECT_EQ(sentPages().back()["startPage"], 3);
    EXPECT_EQ(sentPages().back()["createdTime"], shop(20)["createdTime"]);
}

TEST_F(SignListTest, RowsShowTheLogoTheNameTheFullAddressAndTheModule) {
    // The rows cover a logo, a shop-front photo with no logo, a "(null)" logo with no photo, and a
    // logo path starting with "//".
    ordered_json shops = ordered_json::array({
        {{"shopName", "有标志"}, {"shopLogo", "/images/L1.png"}, {"shopDoorLogo", "/images/D1.png"}, {"province", "上海市"},
         {"city", "上海市"}, {"area", "浦东新区"}, {"detailAddress", "张江路100号"}, {"moduleName", "汽配"}},
        {{"shopName", "门头照"}, {"shopDoorLogo", "/images/D2.png"}, {"province", "浙江省"}, {"city", "杭州市"},
         {"area", "西湖区"}, {"detailAddress", "杭州市西湖区文三路1号"}, {"moduleName", "轮胎"}},
        {{"shopName", "都没有"}, {"shopLogo", "(null)"}},
        {{"shopName", "别处"}, {"shopLogo", "//other.example/x.png"}},
    });
    server.enqueue(operations::kSignedShopListPath,
                   Answer::json(ordered_json{{"result", "000"}, {"desc", "成功"}, {"data", {{"list", shops}, {"total", 4}}}}.dump()));
    auto screen = open();
    auto table = screen->tableView();
    // Only plain paths are joined to the image host, and a row with a logo never asks for its
    // photo.
    EXPECT_EQ(dynamic_cast<ui::RecordingImageSource&>(environment().get<ui::RemoteImageSource>()).requestedURLs(),
              (std::vector<std::string>{std::string(kImageHost) + "/images/L1.png", std::string(kImageHost) + "/images/D2.png"}))
        << "the logo before the shop-front photo, plain paths only";
    for (int r = 2; r < 4; ++r) {
        // Rows that have no usable image get the placeholder named "333".
        auto cell = std::dynamic_pointer_cast<SignListCell>(table->cellForRow({0, r}));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->logo()->image());
        EXPECT_EQ(cell->logo()->image()->name(), "333");
    }
    // Each row is 80 points high.
    EXPECT_EQ(table->rectForRow({0, 0}).height(), 80);
    // Selecting a row only deselects it, and nothing is pushed on the stack.
    EXPECT_TRUE(driver->selectRow(table, ui::IndexPath{0, 1}));
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "a tap only deselects";
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(screenMatchesGolden("", testsupport::kStyled));
}

TEST(SignListAddress, PartsTheStreetAddressHoldsAreLeftOut) {
    struct Case {
        const char *p, *c, *a, *d, *shown;
    };
    // When the street address already starts with province, city and area, it is used as is. A
    // leading city and area get the province put in front. An area equal to the city appears once,
    // and empty parts are skipped.
    const Case cases[] = {
        {"上海市", "上海市", "浦东新区", "张江路100号", "上海市浦东新区张江路100号"},
        {"浙江省", "杭州市", "西湖区", "浙江省杭州市西湖区文三路1号", "浙江省杭州市西湖区文三路1号"},
        {"浙江省", "杭州市", "西湖区", "杭州市西湖区文三路1号", "浙江省杭州市西湖区文三路1号"},
        {"湖北省", "仙桃市", "仙桃市", "仙桃大道8号", "湖北省仙桃市仙桃大道8号"},
        {"", "", "", "", ""},
        {"浙江省", "", "", "文三路", "浙江省文三路"},
    };
    for (const auto& c : cases) EXPECT_EQ(operations::fullShopAddress(c.p, c.c, c.a, c.d), c.shown) << c.d;
}

}  // namespace
