// Every registered screen, opened signed in as a seeded merchant in a navigation controller, against a
// server in every fault mode: no crash, no misuse report of the toolkit, no spinner or loading
// animation left 1 s after its requests ended, and nothing left running once the screen is released.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/forget_pay_password_view_controller.h"
#include "account/login_view_controller.h"
#include "account/mv_change_pay_password_view_controller.h"
#include "app/assemble.h"
#include "foundation/controls/gif_loading.h"
#include "foundation/controls/pts_progress_hud.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/stack_fixture.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/net/http_client.h"
#include "platform/net/reachability.h"
#include "platform/testing/driver.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/window.h"
#include "shop_onboarding/choose_view_controller.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "shop_onboarding/shop_form_view_controller.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "support/left_running.h"
#include "sweep/fault_modes.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

namespace {

namespace ui = platform::ui;
using sweep::FaultMode;

// ---- the one table to extend ----------------------------------------------------------------------
//
// Every registered screen name, with what its opener sets before showing it. A screen that opens as
// it is takes noInputs.
using Inputs = std::function<void(ShopBaseViewController& screen)>;
void noInputs(ShopBaseViewController&) {}

// The merchant every screen is opened for: the sandbox's first seed, signed and settled in.
LoginMember seededMerchant() {
    LoginMember m;
    m.userId = "10001";
    m.token = "tok-10001";
    m.sessionId = "tok-10001";
    m.shopType = "1";
    m.isOnlineSign = "1";
    m.nickName = "示例汽配店";
    m.phone = "13800000001";
    m.pw = "e10adc3949ba59abbe56e057f20f883e";
    return m;
}

// The module a shop application form is opened for.
void shopFormModule(ShopBaseViewController& screen) {
    if (auto* form = dynamic_cast<ShopFormViewController*>(&screen)) {
        form->setModuleId(std::string("6d2b4e71ba074b1abb0e2e91641a3874"));
        form->setModuleName(std::string("汽配"));
    }
}

// Hears a market choice, and nothing else.
class IgnoringMarketDelegate : public wholesaler_onboarding::ChooseShopViewControllerDeleagate {};

const std::map<std::string, Inputs>& screenInputs() {
    static const std::map<std::string, Inputs> inputs = {
        {foundation::kHomeScreen, noInputs},
        {foundation::kStatisticsScreen, noInputs},
        {foundation::kManageScreen, noInputs},
        {foundation::kLoginScreen,
         [](ShopBaseViewController& screen) {
             if (auto* in = dynamic_cast<account::LoginScreenInputs*>(&screen)) in->setIsPresent(false);
         }},
        {foundation::kAgreementScreen,
         [](ShopBaseViewController& screen) {
             if (auto* in = dynamic_cast<shop_onboarding::AgreementScreenInputs*>(&screen)) {
                 in->setShopType(std::string("2"));
                 in->setSellerId(std::string("10002"));
                 in->setMember(seededMerchant());
             }
         }},
        {foundation::kShopModuleChooserScreen,
         [](ShopBaseViewController& screen) {
             if (auto* in = dynamic_cast<shop_onboarding::ShopModuleChooserInput*>(&screen)) in->setShopType("1");
         }},
        {foundation::kWholesalerFormScreen, noInputs},
        {foundation::kMarketChooserScreen,
         [](ShopBaseViewController& screen) {
             static const auto delegate = std::make_shared<IgnoringMarketDelegate>();
             if (auto* in = dynamic_cast<wholesaler_onboarding::MarketChooserInput*>(&screen)) in->setDelegate(delegate);
         }},
        {foundation::kWholesalerModuleChooserScreen,
         [](ShopBaseViewController& screen) {
             if (auto* in = dynamic_cast<wholesaler_onboarding::ModuleChooserInput*>(&screen)) in->setPlazaId("1");
         }},
        // The account area: each opens as it is, but for the pay-password entry, which its opener
        // sets up as the check of the current pay password, and the recovery, pushed by that entry.
        {"MyCenterViewController", noInputs},
        {"AboutUsViewController", noInputs},
        {"PersonalMessageViewController", noInputs},
        {"ChangeNicknameViewController", noInputs},
        {"UserSafeViewController", noInputs},
        {"ModifyThePasswordViewController", noInputs},
        {"ChangePhoneViewController", noInputs},
        {"SetupPayPasswordViewController", noInputs},
        {"ImportVerificatonController", noInputs},
        {"PockyMoneyViewController", noInputs},
        {"MVChangePayPasswordViewController",
         [](ShopBaseViewController& screen) {
             if (auto* entry = dynamic_cast<MVChangePayPasswordViewController*>(&screen)) {
                 entry->setTitleName(account::kCheckPayPasswordTitle);
                 entry->setTipsTitle(account::kCheckPayPasswordTips);
                 entry->setShowForgetBtn(true);
                 entry->setIsRepy(false);
             }
         }},
        {"ForgetPayPasswordViewController",
         [](ShopBaseViewController& screen) {
             if (auto* recovery = dynamic_cast<ForgetPayPasswordViewController*>(&screen)) recovery->setIsPresent(false);
         }},
        // The shop application forms, as the module chooser opens them: with the module chosen.
        {"ShopBussinessViewController", shopFormModule},
        {"MVNewBussinessInsideViewController", shopFormModule},
    };
    return inputs;
}

TEST(ScreenSweepTables, EveryRegisteredScreenHasItsInputs) {
    platform::Environment::Options options;
    options.virtualClock = true;
    options.documentsDir = testsupport::makeTempDir("sweep-names");
    options.resourcesDir = testsupport::resourcesDir();
    platform::Environment environment(std::move(options));
    app::assemble(environment, {});
    auto names = foundation::screenRegistry().names();
    EXPECT_FALSE(names.empty());
    for (const auto& name : names) {
        EXPECT_TRUE(screenInputs().count(name))
            << "\"" << name << "\" is a registered screen with no entry in screenInputs() "
            << "(tests/sweep/screen_sweep_test.cpp). Add {\"" << name << "\", noInputs} if it opens as it is, or {\""
            << name << "\", [](ShopBaseViewController& screen) { ... }} setting what its opener sets before "
            << "showing it.";
    }
    std::error_code ec;
    std::filesystem::remove_all(environment.documentsDir(), ec);
}

class ScreenSweep : public testsupport::EnvironmentTest, public ::testing::WithParamInterface<FaultMode> {
protected:
    void configure(platform::Environment::Options& options) override {
        options.settings[platform::kHttpIdleTimeoutSetting] = std::to_string(GetParam().limits.idleSeconds);
        options.settings[platform::kHttpOverallLimitSetting] = std::to_string(GetParam().limits.overallSeconds);
    }

    // The app as the executable assembles it, every host on the fake server.
    void assemble() {
        const std::string host = server.baseUrl();
        app::assemble(environment(), {host, host, host, host});
    }

    // Runs what is due until no request is in flight across a second of the app's time.
    bool settle() {
        auto& client = environment().get<platform::HttpClient>();
        for (int round = 0; round < 20; ++round) {
            if (!waitFor([&] { return client.transfersInFlight() == 0; })) return false;
            driver->pump();
            driver->advance(0.5);
            if (client.transfersInFlight() == 0) return true;
        }
        return false;
    }

    // One screen, in a fresh environment: every failure is added with the screen's name.
    void sweepScreen(const std::string& name, const FaultMode& mode) {
        SCOPED_TRACE("screen " + name + ", server " + mode.name);
        restartEnvironment();
        misuse.clear();
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
        environment().get<platform::Reachability>().setStatus(platform::Reachability::ReachableViaWiFi);
        ASSERT_TRUE(UserTool::addUser(seededMerchant()));
        auto& defaults = platform::defaults();
        defaults.setText(foundation::kPhoneStr, "13800000001");
        defaults.setText(foundation::kPwStr, "e10adc3949ba59abbe56e057f20f883e");
        assemble();

        auto window = ui::make<ui::Window>();
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::Driver>(environment());
        auto root = ui::make<testsupport::RootScreen>();
        auto navigation = ui::make<PTSBaseNavigationController>(root);
        window->setRootViewController(navigation);
        driver->pump();
        {
            auto screen = foundation::screenRegistry().tryMake(name);
            ASSERT_TRUE(screen) << "the registry made nothing";
            auto inputs = screenInputs().find(name);
            if (inputs != screenInputs().end()) inputs->second(*screen);
            navigation->pushViewController(screen, false);
            driver->pump();
            EXPECT_TRUE(settle()) << "requests still in flight";
            // One second past the requests' end, on the app's clock.
            driver->advance(1);
            auto& hud = environment().get<ui::ProgressHUD>();
            if (hud.current()) {
                EXPECT_NE(hud.current()->kind, ui::ProgressHUD::Kind::Status) << "spinner left: " << hud.current()->text;
                EXPECT_NE(hud.current()->kind, ui::ProgressHUD::Kind::Busy) << "spinner left";
            }
            EXPECT_FALSE(PTSProgressHUD::isVisible()) << "the GIF HUD is left up";
            if (auto overlay = UIViewGifLoading::overlayView(*screen->view())) {
                EXPECT_FALSE(overlay->superview() && !overlay->isHidden() && overlay->alpha() > 0)
                    << "the first-load animation is left over the screen";
            }
            navigation->popToRootViewController(false);
            driver->pump();
        }
        driver->advance(10);  // messages time out, fades end
        EXPECT_FALSE(environment().get<ui::ProgressHUD>().current()) << "a HUD stays up for good";
        driver.reset();
        navigation.reset();
        root.reset();
        window.reset();
        pump();
        for (const auto& line : testsupport::leftRunning(environment().runLoop())) {
            ADD_FAILURE() << "left running after the screen was released: " << line;
        }
        for (const auto& m : misuse) ADD_FAILURE() << "toolkit misuse: " << m;
    }

    void TearDown() override {
        driver.reset();
        EnvironmentTest::TearDown();
    }

    testsupport::FakeServer server;
    std::unique_ptr<platform::testing::Driver> driver;
    std::vector<std::string> misuse;
};

TEST_P(ScreenSweep, EveryRegisteredScreenCopesWithTheServer) {
    const FaultMode& mode = GetParam();
    sweep::serve(server, mode);
    assemble();
    auto names = foundation::screenRegistry().names();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) sweepScreen(name, mode);
}

INSTANTIATE_TEST_SUITE_P(Faults, ScreenSweep, ::testing::ValuesIn(sweep::faultModes()),
                         [](const ::testing::TestParamInfo<FaultMode>& mode) { return mode.param.name; });

}  // namespace
