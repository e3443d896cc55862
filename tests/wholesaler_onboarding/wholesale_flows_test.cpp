// The wholesaler road end to end on the simulated map kit against the sandbox and its shipped seeds:
// the market chooser opened the way the management grid opens it (through the registry, with a
// delegate that pushes the module chooser through the registry), the module choice, and the form.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/shell/screen_registry.h"
#include "foundation/stack_fixture.h"
#include "foundation/user_store/defaults_keys.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/remote_image.h"
#include "platform/ui/wheel_picker.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "service_api/app_config.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/photo_rules.h"
#include "wholesaler_onboarding/wholesaler_screens.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"
#include "wholesaler_onboarding/wholesalers_view_controller.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using nlohmann::ordered_json;

// What the management grid does with a picked market.
class GridStandIn : public wholesaler_onboarding::ChooseShopViewControllerDeleagate {
public:
    // The navigation controller is held weakly, so the fixture's navigation stays its only owner
    // and `releaseHeld` can drop `grid` without tearing the stack down.
    explicit GridStandIn(std::weak_ptr<ui::NavigationController> nav) : nav_(std::move(nav)) {}
    // Does what the management grid does: it makes the module chooser through the registry and
    // gives it the market's ID (an empty string when the market has none) and the market model. It
    // then pushes the chooser animated. The cast relies on the registered screen implementing
    // `ModuleChooserInput`.
    void chooseShopViewController(ShopBaseViewController&, std::shared_ptr<WholesalersBussinessListModel> market) override {
        auto screen = foundation::screenRegistry().make(foundation::kWholesalerModuleChooserScreen);
        auto input = std::dynamic_pointer_cast<wholesaler_onboarding::ModuleChooserInput>(screen);
        input->setPlazaId(market->ID.value_or(""));
        input->setBussinessModel(market);
        // If the navigation controller is already gone, the screen is made but never pushed.
        if (auto nav = nav_.lock()) nav->pushViewController(screen, true);
    }

private:
    std::weak_ptr<ui::NavigationController> nav_;
};

// Runs a live sandbox server with the merchant routes and points the service, wholesale and image
// hosts at its separate role addresses, so every screen talks to the shipped seeds.
class WholesaleFlowsTest : public testsupport::StackScreenTest {
protected:
    void SetUp() override {
        // The base `SetUp` comes first because the server is built from the environment it
        // creates.
        StackScreenTest::SetUp();
        server = std::make_unique<sandbox::Server>(environment());
        sandbox::installMerchantRoutes(*server);
        server->start();
        auto& settings = environment().settings();
        settings.set(foundation::kServiceHostSetting, server->baseUrl(sandbox::Role::Service));
        settings.set(foundation::kWholesaleHostSetting, server->baseUrl(sandbox::Role::Wholesale));
        settings.set(foundation::kImageHostSetting, server->baseUrl(sandbox::Role::ImageHost));
        // The screens must be registered before `openMarkets` asks the registry for the market
        // chooser.
        wholesaler_onboarding::registerScreens();
        // Icons stay unanswered, so a dump does not depend on how soon they arrive.
        environment().install<ui::RemoteImageSource>(std::make_shared<ui::RecordingImageSource>());
        // This stored phone is what the first test later expects in the locked form row (4, 0) and
        // in the "phone" parameter.
        platform::defaults().setText(foundation::kPhoneStr, "13800000001");
        grid = std::make_shared<GridStandIn>(navigation);
    }
    void releaseHeld() override {
        // Teardown runs in this order: the delegate goes first, then whatever the base class
        // holds, and the server goes last.
        grid.reset();
        StackScreenTest::releaseHeld();
        server.reset();
    }

    // Lets the simulated kit and the sandbox answer: the app's clock moves in steps, each after the
    // replies in flight have arrived.
    void settle(double seconds = 1.5) {
        // Advances the clock in 0.25 s steps while t stays below `seconds`. The default 1.5 gives
        // six steps. `settle(0.3)` and `settle(0.5)` each give two steps (t = 0 and 0.25), so 0.5
        // s passes. `settle(0.8)` gives four steps and `settle(2)` gives eight.
        for (double t = 0; t < seconds; t += 0.25) {
            waitForReplies();
            driver->advance(0.25);
        }
        // A final pump runs whatever the last advance queued.
        driver->pump();
    }
    // Waits until the screen on top is of that class.
    void waitForTop(const std::string& name) {
        // Each poll moves the clock 0.1 s so the animated push can finish. On a timeout, the
        // message names the class that is actually on top.
        ASSERT_TRUE(waitFor([&] {
            driver->advance(0.1);
            return navigation->topViewController()->className() == name;
        })) << "top is " << navigation->topViewController()->className();
        // A short settle then lets the new screen's own requests come back.
        settle(0.5);
    }

    // Opens the market chooser the way the grid does, through the registry, with `grid` as its
    // delegate, so tapping a market pushes the module chooser.
    std::shared_ptr<ChooseShopViewController> openMarkets() {
        auto screen = foundation::screenRegistry().make(foundation::kMarketChooserScreen);
        std::dynamic_pointer_cast<wholesaler_onboarding::MarketChooserInput>(screen)->setDelegate(grid);
        navigation->pushViewController(screen, true);
        auto chooser = std::dynamic_pointer_cast<ChooseShopViewController>(screen);
        // Waits until the chooser has received a market list, which may be empty, and then lets
        // the first render happen.
        EXPECT_TRUE(waitFor([&] {
            driver->advance(0.1);
            return chooser->bussinessArray().has_value();
        }));
        settle(0.5);
        return chooser;
    }
    // Flattens the groups into lines of the form "subtitle: name name…". An empty subtitle prints
    // as "-" and a missing name as "?", which gives, for example, "-: 综合批发商城".
    std::vector<std::string> marketSections(ChooseShopViewController& chooser) {
        std::vector<std::string> out;
        for (const auto& group : *chooser.bussinessArray()) {
            std::string line = group.subTitle.empty() ? "-" : group.subTitle;
            line += ":";
            for (const auto& m : group.listArray) line += " " + m.name.value_or("?");
            out.push_back(line);
        }
        return out;
    }
    std::shared_ptr<WholesalersChooseViewController> pickMarket(const std::string& name) {
        EXPECT_TRUE(driver->tap(by::text(name)));
        waitForTop("WholesalersChooseViewController");
        auto modules = std::dynamic_pointer_cast<WholesalersChooseViewController>(navigation->topViewController());
        // Done once the module chooser is past its first show, has loaded modules, or has raised
        // an alert. The alert is the case for a market without modules.
        EXPECT_TRUE(waitFor([&] {
            driver->advance(0.1);
            return !modules->firstShow() || !modules->viewModel().WholesalersChooseArray().empty() ||
                   environment().get<ui::AlertPresenter>().currentAlert();
        }));
        settle(0.5);
        return modules;
    }
    std::shared_ptr<WholesalersViewController> confirm() {
        // Confirming on the module chooser pushes the application form.
        EXPECT_TRUE(driver->tapBarItem("确定"));
        waitForTop("WholesalersViewController");
        return std::dynamic_pointer_cast<WholesalersViewController>(navigation->topViewController());
    }
    std::string text(const std::shared_ptr<WholesalersViewController>& form, int s, int r) {
        // "(none)" marks a row with no input text, so that case is kept apart from an empty
        // string.
        return form->rowAt(s, r)->inputText.value_or("(none)");
    }
    std::string param(const std::shared_ptr<WholesalersViewController>& form, const std::string& key) {
        // An absent key reads as "(absent)". Values are read as strings, and `moduleIds` is itself
        // a JSON string that callers parse.
        return form->paramDict().contains(key) ? form->paramDict()[key].get<std::string>() : "(absent)";
    }

    // The window against its golden file, the sandbox's port-dependent addresses written as their roles.
    ::testing::AssertionResult screenMatches(const std::string& state) {
        // After the frame dump, each sandbox base URL is rewritten to "<sandbox>", so the golden
        // files do not depend on the port.
        std::string dump = platform::testing::render(window, {.frames = true});
        for (auto role : {sandbox::Role::ImageHost, sandbox::Role::Wholesale, sandbox::Role::Service}) {
            const std::string base = server->baseUrl(role);
            // The search restarts at the replacement point. "<sandbox>" contains no base URL, so
            // the loop always ends.
            for (auto at = dump.find(base); at != std::string::npos; at = dump.find(base, at)) {
                dump.replace(at, base.size(), "<sandbox>");
            }
        }
        return testsupport::matchesGolden(dump, state);
    }

    std::unique_ptr<sandbox::Server> server;
    std::shared_ptr<GridStandIn> grid;
};

TEST_F(WholesaleFlowsTest, FromTheLocatedCityToAFilledForm) {
    auto markets = openMarkets();
    // The scriptable map kit locates the app in Hangzhou, and the chooser lists that city's
    // markets in two groups.
    EXPECT_EQ(markets->headerView()->chooseBtn()->address()->text(), "浙江省杭州市");
    EXPECT_EQ(marketSections(*markets),
              (std::vector<std::string>{"-: 综合批发商城", "专业批发商城: 华东酒水批发城 日用百货批发城 食品专业批发城 汽配专业批发城"}));
    EXPECT_TRUE(screenMatches("markets"));

    // The market with plaza P1001. The sandbox test expects the same three modules for it: 酒水,
    // 日用百货 and 粮油.
    auto modules = pickMarket("华东酒水批发城");
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "ChooseShopViewController", "WholesalersChooseViewController"}));
    ASSERT_EQ(modules->viewModel().WholesalersChooseArray().size(), 3u);
    // Tapping a module with options unfolds them. `reason()` tells why the tap failed.
    auto unfold = driver->tap(by::text("酒水"));
    ASSERT_TRUE(unfold) << unfold.reason();
    settle(0.3);
    ASSERT_TRUE(driver->tap(by::text("白酒")));
    ASSERT_TRUE(driver->tap(by::text("啤酒")));
    // 日用百货 has no options in the seed, so it is chosen as a whole.
    ASSERT_TRUE(driver->tap(by::text("日用百货")));

    settle(0.3);
    EXPECT_TRUE(screenMatches("modules"));

    auto form = confirm();
    EXPECT_EQ(form->title(), "厂商批发城入驻");
    // The form joins the chosen module names with commas. Only the wine module carries a
    // `businessScope`, made of its two picked options.
    EXPECT_EQ(text(form, 0, 0), "酒水,日用百货");
    EXPECT_EQ(text(form, 2, 0), "华东酒水批发城");
    // The referrer comes from the market and the row is locked. The `saller` parameter holds only
    // the code A01.
    EXPECT_EQ(text(form, 2, 1), "李明(A01)");
    EXPECT_FALSE(form->rowAt(2, 1)->enable);
    EXPECT_EQ(text(form, 4, 0), "13800000001");
    EXPECT_FALSE(form->rowAt(4, 0)->enable);
    EXPECT_EQ(ordered_json::parse(param(form, "moduleIds")),
              ordered_json::parse(R"([{"moduleId":"3575031EC649F225E050A8C0026463F6","businessScope":"白酒,啤酒"},
                                      {"moduleId":"M-DAILY-0001"}])"));
    EXPECT_EQ(param(form, "plazaId"), "P1001");
    EXPECT_EQ(param(form, "saller"), "A01");
    EXPECT_EQ(param(form, "phone"), "13800000001");
    EXPECT_TRUE(screenMatches("form"));
}

TEST_F(WholesaleFlowsTest, AnotherRegionByHand) {
    auto markets = openMarkets();
    ASSERT_TRUE(driver->tap(markets->headerView()->chooseBtn()));
    settle(0.8);
    auto wheel = driver->find<ui::WheelPicker>(by::type<ui::WheelPicker>());
    ASSERT_TRUE(wheel);
    // Column 0 is the province. Picking 江苏省 alone leaves the city at 南京市, as the header check
    // below shows.
    ASSERT_TRUE(driver->pickWheel(wheel.get(), 0, "江苏省"));
    settle(0.3);
    ASSERT_TRUE(driver->tap(by::text("完成")));
    ASSERT_TRUE(waitFor([&] {
        driver->advance(0.1);
        // Waits for Nanjing's single market rather than any change, since the Hangzhou list is
        // still present when the wait starts.
        return !markets->bussinessArray()->empty() && markets->bussinessArray()->front().listArray.size() == 1;
    }));
    settle();
    EXPECT_EQ(markets->headerView()->chooseBtn()->address()->text(), "江苏省南京市");
    EXPECT_EQ(marketSections(*markets), (std::vector<std::string>{"专业批发商城: 粮油批发城"}));
    EXPECT_TRUE(screenMatches("nanjing"));

    ASSERT_TRUE(driver->tap(markets->headerView()->chooseBtn()));
    settle(0.8);
    wheel = driver->find<ui::WheelPicker>(by::type<ui::WheelPicker>());
    ASSERT_TRUE(driver->pickWheel(wheel.get(), 0, "浙江省"));
    settle(0.3);
    // Column 1 is the city. Ningbo has no markets, so the list becomes empty and the HUD shows
    // "没有数据".
    ASSERT_TRUE(driver->pickWheel(wheel.get(), 1, "宁波市"));
    settle(0.3);
    ASSERT_TRUE(driver->tap(by::text("完成")));
    ASSERT_TRUE(waitFor([&] {
        driver->advance(0.1);
        return markets->bussinessArray()->empty();
    }));
    settle();
    EXPECT_TRUE(markets->bussinessArray()->empty());
    EXPECT_EQ(environment().get<ui::ProgressHUD>().history().back().text, "没有数据");
}

TEST_F(WholesaleFlowsTest, AMarketWithoutModulesSendsTheMerchantBack) {
    openMarkets();
    // This market is P1004, which the sandbox answers with an empty module list, so an alert
    // appears instead of modules.
    pickMarket("汽配专业批发城");
    auto alert = environment().get<ui::AlertPresenter>().currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "当前专业批发城尚未开放入驻模块，如需帮助，请致电客服电话：400-000-0000");
    // Dismissing the alert pops the module chooser off the stack.
    ASSERT_TRUE(driver->pressAlertButton("我知道了"));
    waitForTop("ChooseShopViewController");
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "ChooseShopViewController"}));
    // Eight clock steps, so the chooser's renewed location request finishes before teardown.
    settle(2);  // back on the chooser, it locates again
}

TEST_F(WholesaleFlowsTest, AMarketWithoutReferrerLeavesTheReferrerToTheMerchant) {
    openMarkets();
    // This market is P1003, which has no referrer, so the referrer row stays empty and editable
    // and `saller` is "".
    pickMarket("食品专业批发城");
    ASSERT_TRUE(driver->tap(by::text("食品")));
    settle(0.3);
    // Choosing 全部 puts every real option into `businessScope` but not 全部 itself.
    ASSERT_TRUE(driver->tap(by::text("全部")));
    auto form = confirm();
    EXPECT_EQ(text(form, 2, 0), "食品专业批发城");
    EXPECT_EQ(param(form, "plazaId"), "P1003");
    EXPECT_EQ(text(form, 2, 1), "");
    EXPECT_TRUE(form->rowAt(2, 1)->enable);
    EXPECT_EQ(param(form, "saller"), "");
    EXPECT_EQ(ordered_json::parse(param(form, "moduleIds"))[0]["businessScope"], "休闲食品,调味品,乳制品");
}

}  // namespace
