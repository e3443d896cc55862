// The statistics tab and the management grid against a fake server: which page or screen each row
// and entry opens, with which address and inputs, the grid's geometry, and the wholesaler entry's
// status check with the screens of the onboarding layers stood in for by recording factories.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/login_view_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/loading_web_view_controller.h"
#include "foundation/web/progress_web_view_controller.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "operations/manage_view_controller.h"
#include "operations/product_survey_view_controller.h"
#include "operations/sign_list_view_controller.h"
#include "operations/statistics_view_controller.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/testing/driver.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "service_api/operations_endpoints.h"
#include "shop_onboarding/choose_view_controller.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/signed_in.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using nlohmann::ordered_json;
using testsupport::Answer;

// The screens of the onboarding layers as the grid sees them: they record what they are given.
class RecordingScreen : public ShopBaseViewController,
                        public shop_onboarding::ShopModuleChooserInput,
                        public wholesaler_onboarding::MarketChooserInput,
                        public wholesaler_onboarding::ModuleChooserInput {
public:
    // Checks the statistics tab and the management grid on their own, against a fake server that
    // all four host settings point at and that answers any unmatched request with a small HTML
    // page. Each test puts a screen at the root of a fresh navigation controller and inspects what
    // gets pushed on top: the screen class, its address and title, and the inputs it received.
    // Onboarding screens come from the screen registry, where record installs factories that make
    // RecordingScreen objects, keep them in `made` and capture the shop type, delegate, plaza id
    // and market handed over. Held replies and the progress HUD let the wholesaler status check be
    // observed while it is in flight.
    explicit RecordingScreen(std::string name) : name_(std::move(name)) {}
    // The prefix keeps recorded screens' class names apart from real screen classes in className
    // checks.
    std::string className() const override { return "Recording" + name_; }
    void setShopType(const std::string& shopType) override { shopType_ = shopType; }
    void setDelegate(std::weak_ptr<wholesaler_onboarding::ChooseShopViewControllerDeleagate> delegate) override {
        delegate_ = std::move(delegate);
        // A separate flag is needed because an empty weak_ptr looks the same whether it was never
        // set or was set and has since expired.
        delegateSet_ = true;
    }
    void setPlazaId(const std::string& plazaId) override { plazaId_ = plazaId; }
    // Keeps the same shared_ptr, so a test can compare it by identity with the record it passed.
    void setBussinessModel(std::shared_ptr<WholesalersBussinessListModel> market) override { market_ = std::move(market); }

    // The registry name the screen was made under; tests compare it with the registry constants.
    const std::string name_;
    std::optional<std::string> shopType_;
    std::weak_ptr<wholesaler_onboarding::ChooseShopViewControllerDeleagate> delegate_;
    bool delegateSet_ = false;
    std::optional<std::string> plazaId_;
    std::shared_ptr<WholesalersBussinessListModel> market_;
};

class ManagementScreensTest : public testsupport::ScreenTest {
protected:
    // All hosts point at the one fake server, and the HTML fallback gives web pages something to
    // load, so no web request fails for lack of a route.
    void SetUp() override {
        ScreenTest::SetUp();
        auto& settings = environment().settings();
        settings.set(foundation::kServiceHostSetting, server.baseUrl());
        settings.set(foundation::kWholesaleHostSetting, server.baseUrl());
        settings.set(foundation::kImageHostSetting, server.baseUrl());
        settings.set(foundation::kH5HostSetting, server.baseUrl());
        server.setFallback(Answer::text("<html><head><title>页</title></head><body></body></html>", "text/html"));
    }
    // Drops the navigation stack and the screens on it first, then lets the server go of any
    // replies it is still holding.
    void releaseHeld() override {
        navigation.reset();
        server.release();
    }
    void settle() { settleReplies(); }
    // Each call builds a new navigation controller, so depth() starts at 1 every time a grid is
    // shown, even when a test shows several.
    void show(const std::shared_ptr<ShopBaseViewController>& screen) {
        navigation = ui::make<ui::NavigationController>(screen);
        window->setRootViewController(navigation);
        settle();
    }
    std::shared_ptr<ui::ViewController> top() { return navigation->topViewController(); }
    std::size_t depth() { return navigation->viewControllers().size(); }
    void backToRoot() {
        navigation->popToRootViewController(false);
        settle();
    }
    std::shared_ptr<ManageViewController> showGrid() {
        auto grid = ui::make<ManageViewController>();
        show(grid);
        return grid;
    }
    // Registers a recording factory under the name; the screens it made are listed in `made`.
    void record(const char* name) {
        // The screen is stored before it is returned, so a test can read its captured inputs after
        // it is popped.
        foundation::screenRegistry().add(name, [this, name] {
            auto screen = ui::make<RecordingScreen>(name);
            made.push_back(screen);
            return screen;
        });
    }
    bool logged(const std::string& fragment) { return logContains(fragment); }
    ui::ProgressHUD& hud() { return environment().get<ui::ProgressHUD>(); }

    testsupport::FakeServer server;
    std::shared_ptr<ui::NavigationController> navigation;
    // Shared ownership keeps recorded screens alive after backToRoot pops them.
    std::vector<std::shared_ptr<RecordingScreen>> made;
};

// ---- Statistics ---------------------------------------------------------------------------------

TEST_F(ManagementScreensTest, StatisticsRowsOpenTheirPagesForTheCurrentShop) {
    // stored false means no record at all; stored true with no userId means a record without an
    // id.
    struct Case {
        const char* name;
        std::optional<std::string> userId;
        bool stored;
        int section;
        std::string address;
        const char* title;
    };
    const std::string h5 = server.baseUrl();
    // The section picks the count1, count2 or count3 page, and "?shopId=" is appended only for a
    // non-empty id: an empty id gives the same bare address as being signed out.
    const Case cases[] = {
        {"user 8, turnover", "8", true, 1, h5 + "/morvenlife/html/count2.html?shopId=8", "营业额分析"},
        {"user 8, products under their own page title", "8", true, 2, h5 + "/morvenlife/html/count3.html?shopId=8",
         "热销商品分析"},
        {"signed out: no shop id at all", std::nullopt, false, 0, h5 + "/morvenlife/html/count1.html", "订单分析"},
        {"a record without an id", std::nullopt, true, 0, h5 + "/morvenlife/html/count1.html", "订单分析"},
        {"an empty id", "", true, 1, h5 + "/morvenlife/html/count2.html", "营业额分析"},
    };
    auto stats = ui::make<StatisticsViewController>();
    show(stats);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared every case, so no earlier case's user leaks into the next.
        UserTool::removeUser();
        if (c.stored) testsupport::signInStored(c.userId);
        // Goes through the table's row-selection path, as a user's tap would.
        ASSERT_TRUE(stats->tableView()->userSelectRow({c.section, 0}));
        settle();
        auto page = std::dynamic_pointer_cast<LoadingWebViewController>(top());
        ASSERT_TRUE(page) << top()->className();
        EXPECT_EQ(page->requestURLstr(), c.address);
        EXPECT_EQ(page->subTitleStr(), c.title);
        backToRoot();
    }
}

// The frames of the table, the icons and the arrows are in the golden.
TEST_F(ManagementScreensTest, StatisticsListsThreeSectionsOfOneHundredPointRows) {
    auto stats = ui::make<StatisticsViewController>();
    show(stats);
    auto table = stats->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    for (int section = 0; section < 3; ++section) {
        EXPECT_EQ(table->numberOfRows(section), 1);
        EXPECT_EQ(table->rectForRow({section, 0}).height(), 100);
        EXPECT_EQ(table->rectForFooter(section).height(), 10);
    }
    EXPECT_EQ(table->separatorStyle(), ui::TableViewSeparatorStyle::None);
    auto cell = std::dynamic_pointer_cast<StatisticsCell>(table->cellForRow({2, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subTitle()->text(), "商品分析");
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    EXPECT_TRUE(screenMatchesGolden());
}

// ---- Grid ---------------------------------------------------------------------------------------

TEST_F(ManagementScreensTest, GridItemsOnANarrowScreenKeepTheirFirstLayout) {
    // On a 320×568 screen the collection sits 64 down and is 568 − 64 − 49 = 455 tall.
    ui::Screen::main().setSize({320, 568});
    auto grid = showGrid();
    auto collection = grid->collectionView();
    EXPECT_EQ(collection->frame(), platform::Rect(0, 64, 320, 568 - 64 - 49));
    auto cell = std::dynamic_pointer_cast<ManageCell>(collection->cellForItem({0, 0}));
    ASSERT_TRUE(cell);
    // Two 159.5-wide columns with a 0.5 gap: 159.5 + 0.5 puts the second cell at x 160. The icon
    // is centered, (159.5 − 28) / 2 = 65.75, and the label starts 5 below it, 50.5 + 29 + 5 =
    // 84.5.
    EXPECT_EQ(cell->frame().size, (platform::Size{159.5, 150}));
    EXPECT_EQ(cell->iconView()->frame(), platform::Rect(65.75, 50.5, 28, 29));
    EXPECT_EQ(cell->subTitle()->frame(), platform::Rect(0, 84.5, 159.5, 30));
    auto second = collection->cellForItem({0, 1});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame().minX(), 160) << "0.5 between the columns";

    // Later layouts keep the first frames, whatever the cell's size.
    cell->setFrame(platform::Rect(cell->frame().origin, platform::Size{300, 300}));
    cell->layoutIfNeeded();
    cell->layoutSubviews();
    EXPECT_EQ(cell->iconView()->frame(), platform::Rect(65.75, 50.5, 28, 29));
    EXPECT_EQ(cell->subTitle()->frame(), platform::Rect(0, 84.5, 159.5, 30));
}

TEST_F(ManagementScreensTest, GridLooks) {
    showGrid();
    EXPECT_TRUE(screenMatchesGolden());
}

TEST_F(ManagementScreensTest, SignedOutTheThreeGatedEntriesOpenTheLogInAndTheOthersTheirScreens) {
    record(foundation::kShopModuleChooserScreen);
    // One class name for each index in entry order; the array must have kManageEntryCount names,
    // or the loop reads past it. Entries 0, 4 and 6 are the gated ones.
    const char* expected[] = {"LoginViewController",    "LoadingWebViewController", "LoadingWebViewController",
                              "ShareShowViewController", "LoginViewController",      "SignListViewController",
                              "LoginViewController",    "ShareShowViewController"};
    auto grid = showGrid();
    for (int entry = 0; entry < operations::kManageEntryCount; ++entry) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(grid->collectionView()->userSelectItem({0, entry}));
        settle();
        EXPECT_EQ(depth(), 2u);
        EXPECT_EQ(top()->className(), expected[entry]);
        backToRoot();
    }
    EXPECT_TRUE(made.empty()) << "nothing of the onboarding layers is made signed out";
    // Gated entries stop before the status query, so the fake server never sees it signed out.
    EXPECT_TRUE(server.requestsTo(onboarding_kit::kCertificationQueryPath).empty());
}

TEST_F(ManagementScreensTest, TheGateLetsAnyTokenThroughEvenAnEmptyOne) {
    // The gate checks only that a token is stored: "tok" and the empty string both open the
    // survey.
    for (std::optional<std::string> token : {std::optional<std::string>("tok"), std::optional<std::string>("")}) {
        UserTool::removeUser();
        testsupport::signInStored("10001", token);
        auto grid = showGrid();
        grid->openEntry(0);
        settle();
        EXPECT_EQ(top()->className(), "ProductSurveyViewController");
    }
    UserTool::removeUser();
    testsupport::signInStored("10001", std::nullopt);
    auto grid = showGrid();
    grid->openEntry(0);
    // No settle here: the log-in screen is already on top right after openEntry.
    EXPECT_EQ(top()->className(), "LoginViewController");
}

TEST_F(ManagementScreensTest, WebEntriesOpenTheirAddressesSignedInAndOut) {
    const std::string h5 = server.baseUrl();
    struct Case {
        int entry;
        std::string address;
        const char* title;
        bool share;
    };
    // Entries 1 and 2 open loading pages with the bare address; 3 and 7 open share pages. The
    // expectations are the same signed in and out.
    const Case cases[] = {
        {1, h5 + "/morvenlife/html/admin2-item1.html", "商品库存管理", false},
        {2, h5 + "/morvenlife/html/admin3-item1.html", "缺货管理", false},
        {3, h5 + "/morvenlife/html/admin4.html", "客户管理", true},
        {7, h5 + "/morvenlife/html/admin6.html", "帮助中心", true},
    };
    auto grid = showGrid();
    for (bool signedIn : {false, true}) {
        UserTool::removeUser();
        if (signedIn) testsupport::signInStored("10001");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.entry) + (signedIn ? " signed in" : " signed out"));
            grid->openEntry(c.entry);
            settle();
            if (c.share) {
                auto page = std::dynamic_pointer_cast<ShareShowViewController>(top());
                ASSERT_TRUE(page);
                EXPECT_EQ(page->share_url(), c.address) << "nothing appended";
                EXPECT_EQ(page->shareTitle(), c.title);
                EXPECT_FALSE(page->hideNetTitle());
            } else {
                auto page = std::dynamic_pointer_cast<LoadingWebViewController>(top());
                ASSERT_TRUE(page);
                EXPECT_EQ(page->requestURLstr(), c.address) << "the page screen adds the shop id itself";
                EXPECT_EQ(page->subTitleStr(), c.title);
            }
            backToRoot();
        }
    }
}

TEST_F(ManagementScreensTest, ShopEntryAsksTheRegistryForTheModuleChooserWithShopTypeOne) {
    record(foundation::kShopModuleChooserScreen);
    testsupport::signInStored("10001");
    auto grid = showGrid();
    ASSERT_TRUE(driver->tap(by::text("线下实体店入驻")));
    settle();
    ASSERT_EQ(made.size(), 1u);
    // The shop entry hands the module chooser the shop type "1" and pushes that very screen.
    EXPECT_EQ(made[0]->shopType_, "1");
    EXPECT_EQ(top(), made[0]);
}

TEST_F(ManagementScreensTest, WholesalerEntryOpensTheFormForAnyApplicationAndTheMarketChooserForNone) {
    record(foundation::kWholesalerFormScreen);
    record(foundation::kMarketChooserScreen);
    struct Case {
        const char* name;
        std::string reply;
        const char* opened;
    };
    // Any present data, whatever its verifyStatus, leads to the form; data that is null or absent
    // leads to the market chooser.
    const Case cases[] = {
        {"under review", R"({"result":"000","desc":"成功","data":{"verifyStatus":"0"}})", foundation::kWholesalerFormScreen},
        {"approved", R"({"result":"000","desc":"成功","data":{"verifyStatus":"1"}})", foundation::kWholesalerFormScreen},
        {"rejected", R"({"result":"000","desc":"成功","data":{"verifyStatus":"2","verifyInfo":"照片不清"}})",
         foundation::kWholesalerFormScreen},
        {"data null", R"({"result":"000","desc":"成功","data":null})", foundation::kMarketChooserScreen},
        {"data missing", R"({"result":"000","desc":"成功"})", foundation::kMarketChooserScreen},
    };
    testsupport::signInStored("10001");
    auto grid = showGrid();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        made.clear();
        // The reply is held under the name "status", so the HUD and the empty `made` can be
        // checked while the request is still open.
        server.enqueue(onboarding_kit::kCertificationQueryPath, Answer::json(c.reply).heldUntilRelease("status"));
        grid->openEntry(6);
        ASSERT_TRUE(server.waitForHeld(1));
        ASSERT_TRUE(hud().current());
        EXPECT_EQ(hud().current()->text, operations::kApplyStatusCheckText);
        EXPECT_EQ(hud().current()->mask, ui::ProgressHUD::Mask::Clear);
        EXPECT_EQ(hud().defaultMask(), ui::ProgressHUD::Mask::Clear);
        EXPECT_TRUE(made.empty()) << "nothing opens before the answer";
        server.release("status");
        settle();
        // The gate is closed again after release, before the next case enqueues under the same
        // name.
        server.closeGate("status");
        EXPECT_FALSE(hud().isVisible());
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->name_, c.opened);
        EXPECT_EQ(top(), made[0]);
        if (std::string(c.opened) == foundation::kMarketChooserScreen) {
            EXPECT_TRUE(made[0]->delegateSet_);
            // The grid itself is the delegate handed to the chooser.
            EXPECT_EQ(made[0]->delegate_.lock().get(), static_cast<wholesaler_onboarding::ChooseShopViewControllerDeleagate*>(grid.get()));
        } else {
            EXPECT_FALSE(made[0]->delegateSet_) << "the form is opened with nothing set";
        }
        backToRoot();
    }
    // Five cases, five queries: no status is cached between taps.
    EXPECT_EQ(server.requestsTo(onboarding_kit::kCertificationQueryPath).size(), 5u) << "every tap asks again";
}

TEST_F(ManagementScreensTest, WholesalerEntryFailuresShowTheirMessageAndOpenNothing) {
    record(foundation::kWholesalerFormScreen);
    record(foundation::kMarketChooserScreen);
    testsupport::signInStored("10001");
    auto grid = showGrid();
    // A refusal is no missing application, even one whose result is the no-data code.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"result":"5001","desc":"服务繁忙"})", "服务繁忙"},
        {R"({"result":"11000","desc":"查询失败"})", "查询失败"},
    };
    // A non-"000" result shows the reply's desc as an error HUD and pushes nothing.
    for (const auto& [reply, message] : refusals) {
        SCOPED_TRACE(reply);
        server.enqueue(onboarding_kit::kCertificationQueryPath, Answer::json(reply));
        grid->openEntry(6);
        settle();
        EXPECT_EQ(hud().history().back().kind, ui::ProgressHUD::Kind::Error);
        EXPECT_EQ(hud().history().back().text, message);
        EXPECT_EQ(depth(), 1u);
    }

    // A host on a closed port makes the request fail, which shows the fixed network-failure
    // message instead of a desc.
    environment().settings().set(foundation::kWholesaleHostSetting, "http://127.0.0.1:" + std::to_string(testsupport::closedPort()));
    grid->openEntry(6);
    settle();
    EXPECT_EQ(hud().history().back().kind, ui::ProgressHUD::Kind::Error);
    EXPECT_EQ(hud().history().back().text, "网络请求失败，请检查您的网络设置");
    EXPECT_EQ(depth(), 1u);
    EXPECT_TRUE(made.empty());
}

TEST_F(ManagementScreensTest, OnboardingScreensNotRegisteredYetAreLoggedAndNothingOpens) {
    testsupport::signInStored("10001");
    auto grid = showGrid();
    struct Case {
        int entry;
        std::string reply;
        const char* name;
    };
    // Entry 4 sends no status query, so it enqueues no reply; entry 6 is tried once for each
    // screen its reply can lead to.
    const Case cases[] = {
        {4, "", foundation::kShopModuleChooserScreen},
        {6, R"({"result":"000","desc":"成功","data":{"verifyStatus":"1"}})", foundation::kWholesalerFormScreen},
        {6, R"({"result":"000","desc":"成功","data":null})", foundation::kMarketChooserScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.reply.empty()) server.enqueue(onboarding_kit::kCertificationQueryPath, Answer::json(c.reply));
        grid->openEntry(c.entry);
        settle();
        EXPECT_TRUE(logged(std::string("screen not registered: ") + c.name));
        // The status HUD is taken down even when nothing can be opened.
        EXPECT_FALSE(hud().isVisible()) << "the status comes down";
        EXPECT_EQ(depth(), 1u);
    }
}

TEST_F(ManagementScreensTest, ScreensWithoutTheExpectedInputAreLoggedAndNothingOpens) {
    for (const char* name : {foundation::kShopModuleChooserScreen, foundation::kMarketChooserScreen,
                             foundation::kWholesalerModuleChooserScreen}) {
        // Plain screens without the onboarding inputs, so each open is refused and logged.
        foundation::screenRegistry().add(name, [] { return ui::make<ShopBaseViewController>(); });
    }
    testsupport::signInStored("10001");
    auto grid = showGrid();
    grid->openEntry(4);
    server.enqueue(onboarding_kit::kCertificationQueryPath, Answer::json(R"({"result":"000","desc":"成功","data":null})"));
    grid->openEntry(6);
    settle();
    auto market = std::make_shared<WholesalersBussinessListModel>();
    market->ID = "P1";
    // Called directly on the grid, with the grid standing in as the chooser, to reach the
    // module-chooser path without a market chooser screen.
    grid->chooseShopViewController(*grid, market);
    settle();
    EXPECT_EQ(depth(), 1u);
    EXPECT_TRUE(logged(std::string("screen without the expected input: ") + foundation::kShopModuleChooserScreen));
    EXPECT_TRUE(logged(std::string("screen without the expected input: ") + foundation::kMarketChooserScreen));
    EXPECT_TRUE(logged(std::string("screen without the expected input: ") + foundation::kWholesalerModuleChooserScreen));
}

TEST_F(ManagementScreensTest, AMarketChosenInTheChooserOpensTheModuleChooserAboveIt) {
    record(foundation::kMarketChooserScreen);
    record(foundation::kWholesalerModuleChooserScreen);
    testsupport::signInStored("10001");
    auto grid = showGrid();
    server.enqueue(onboarding_kit::kCertificationQueryPath, Answer::json(R"({"result":"000","desc":"成功","data":null})"));
    grid->openEntry(6);
    settle();
    ASSERT_EQ(made.size(), 1u);
    auto chooser = made[0];
    ASSERT_TRUE(chooser->delegate_.lock());

    auto market = std::make_shared<WholesalersBussinessListModel>();
    market->ID = "PLAZA-7";
    market->name = "义乌国际商贸城";
    // Calls back through the delegate the grid handed over, as a real chooser would once a market
    // is picked.
    chooser->delegate_.lock()->chooseShopViewController(*chooser, market);
    settle();
    ASSERT_EQ(made.size(), 2u);
    auto modules = made[1];
    EXPECT_EQ(modules->name_, foundation::kWholesalerModuleChooserScreen);
    // The module chooser gets the market's ID as its plaza id and the very same market record, and
    // is pushed above the chooser to depth 3.
    EXPECT_EQ(modules->plazaId_, "PLAZA-7");
    EXPECT_EQ(modules->market_, market) << "the same record";
    ASSERT_EQ(depth(), 3u);
    EXPECT_EQ(navigation->viewControllers()[1], chooser);
    EXPECT_EQ(top(), modules);
}

}  // namespace
