// The online-agreement screen that completes a log-in: its one located-address row, the tick and
// link, the sign request with the merchant's own token, the stored record, and a back that never leaves.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/helpers/color_helpers.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/progress_web_view_controller.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "platform/base/notifications.h"
#include "platform/data/files.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "service_api/app_config.h"
#include "service_api/shop_onboarding_endpoints.h"
#include "shop_form_fixture.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"

namespace shoptest {
namespace {

// Every request filter and body parse below uses this sign path.
const char* kSignPath = shop_onboarding::kSignInfoPath;

// Opens the agreement screen for merchant 10002 with token T-B and phone 13800000002. It keeps the
// screen so the helpers can reach its views.
class AgreementScreenTest : public ShopFormTest {
protected:
    // Screens are registered so that makeScreen can build the agreement screen by its name.
    void SetUp() override {
        ShopFormTest::SetUp();
        shop_onboarding::registerScreens();
        member.userId = "10002";
        member.token = "T-B";
        member.phone = "13800000002";
    }
    void releaseHeld() override {
        // The screen is dropped before the base fixture releases what it holds.
        screen.reset();
        ShopFormTest::releaseHeld();
    }
    // Opened the way log-in opens it: by name, the inputs set before it shows, the log-in HUD up.
    void openAgreement(std::optional<std::string> shopType = std::string("2")) {
        // The log-in HUD goes up first so a test can see the screen take it down.
        hud().showStatus("登录中", ui::ProgressHUD::Mask::Clear);
        auto made = foundation::makeScreen(foundation::kAgreementScreen);
        // The inputs go in through the inputs interface before the push, so the screen has shop
        // type, seller id and member when it first loads. shopType defaults to "2", and nullopt
        // means none given.
        auto inputs = std::dynamic_pointer_cast<shop_onboarding::AgreementScreenInputs>(made);
        ASSERT_TRUE(inputs);
        inputs->setShopType(shopType);
        inputs->setSellerId(member.userId);
        inputs->setMember(member);
        screen = std::dynamic_pointer_cast<EnterBussinessViewController>(made);
        navigation->pushViewController(made, false);
        driver->pump();
        driver->advance(0.5);
    }
    void submit() {
        // Taps confirm, waits until a sign request is recorded and its reply handled, then lets
        // half a second pass for the HUD and any navigation.
        ASSERT_TRUE(driver->tap(screen->confirmBtn()).ok());
        ASSERT_TRUE(driver->waitFor([&] { return !service.requestsTo(kSignPath).empty(); }));
        waitForReplies();
        driver->advance(0.5);
    }
    ordered_json body(std::size_t n = 0) {
        // Parses the n-th sign request's jsonData field; a missing field parses as JSON null.
        return ordered_json::parse(service.requestsTo(kSignPath).at(n).field("jsonData").value_or("null"));
    }
    std::string rowText() { return screen->dataArray()[0]->items[0]->inputText.value_or(""); }
    // Builds a map result with fixed coordinates, so after any pick the latitude is 31.230000 and
    // the longitude 121.470000.
    GoLocationResult pick(std::optional<std::string> province, std::optional<std::string> city,
                          std::optional<std::string> area, std::optional<std::string> place) {
        GoLocationResult r;
        r.address.province = std::move(province);
        r.address.city = std::move(city);
        r.address.area = std::move(area);
        r.address.detailAddress = std::move(place);
        r.localLatitude = "31.230000";
        r.localLongitude = "121.470000";
        return r;
    }

    LoginMember member;
    std::shared_ptr<EnterBussinessViewController> screen;
};

TEST_F(AgreementScreenTest, OneLocatedRowUnderTheTitleAndTheLogInHudIsTakenDown) {
    openAgreement();
    EXPECT_EQ(screen->title(), "补充签署线上协议");
    EXPECT_FALSE(hud().isVisible());
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRows(0), 1);
    auto located = std::dynamic_pointer_cast<MVBussinessLocationCell>(table->cellForRow({0, 0}));
    ASSERT_TRUE(located);
    EXPECT_EQ(located->text()->text(), "请选择详细地址");
    EXPECT_TRUE(located->locationBtn()->isEnabled());
    EXPECT_EQ(screen->confirmBtn()->frame().origin.y, 75);
    EXPECT_TRUE(screenMatchesGolden());
}

TEST_F(AgreementScreenTest, BeforeAPickTheRequestCarriesTheSellerAlone) {
    service.setDefault(kSignPath, fail("1203", "请选择店铺地址"));
    openAgreement();
    submit();
    // With no address picked, the body holds only the seller id. The service's refusal text is
    // shown, nothing is stored, and the screen stays on top.
    EXPECT_EQ(body(), (ordered_json{{"sellerId", "10002"}}));
    EXPECT_EQ(hudText(), "请选择店铺地址");
    EXPECT_FALSE(UserTool::user());
    EXPECT_EQ(stack().back(), "EnterBussinessViewController");
}

TEST_F(AgreementScreenTest, APlacePickedOnTheMapIsShownAndSent) {
    service.setDefault(kSignPath, ok());
    openAgreement();
    // Tapping the row presents the map picker; the right bar item takes its located place and
    // dismisses it.
    ASSERT_TRUE(driver->tap(screen->tableView()->cellForRow({0, 0})).ok());
    driver->advance(1);
    ASSERT_TRUE(driver->presentedScreen());
    // Half-second steps let the presentation and the location finish.
    for (int i = 0; i < 10; ++i) driver->advance(0.5);
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right).ok());
    for (int i = 0; i < 10; ++i) driver->advance(0.5);
    EXPECT_FALSE(driver->presentedScreen());
    EXPECT_EQ(rowText(), "浙江省杭州市西湖区保俶汽车配件店");
    submit();
    // Coordinates are sent with six decimals, and only the place goes as detailAddress, while the
    // row shows province, city, area and place joined.
    EXPECT_EQ(body(), (ordered_json{{"sellerId", "10002"},
                                    {"longitude", "120.154300"},
                                    {"latitude", "30.271800"},
                                    {"detailAddress", "保俶汽车配件店"}}));
}

TEST_F(AgreementScreenTest, TheRowJoinsTheNamesWithoutRepeatsAndTheLastPickWins) {
    openAgreement();
    struct Case {
        GoLocationResult result;
        std::string text;
    };
    // The row joins province, city, area and place. A city equal to the province is shown once, so
    // 上海市 上海市 黄浦区 南京东路 becomes 上海市黄浦区南京东路, and empty or missing parts are left out.
    const Case cases[] = {
        {pick("上海市", "上海市", "黄浦区", "南京东路"), "上海市黄浦区南京东路"},
        {pick("江苏省", "南京市", "", "鼓楼广场"), "江苏省南京市鼓楼广场"},
        {pick("江苏省", "南京市", std::nullopt, std::nullopt), "江苏省南京市"},
    };
    for (const auto& c : cases) {
        screen->applyLocation(c.result);
        EXPECT_EQ(rowText(), c.text);
    }
    // The last pick had no place: its key is gone, the coordinates are the last ones.
    EXPECT_FALSE(screen->paramDict().contains("detailAddress"));
    EXPECT_EQ(screen->paramDict()["latitude"], "31.230000");
}

TEST_F(AgreementScreenTest, TheTickGovernsSubmitAndTheLinkFollowsTheShopType) {
    struct Case {
        std::optional<std::string> shopType;
        std::string name, title, page;
    };
    // Shop type "1" links to agreement2, while "2" and no type both link to agreement1, always
    // under the H5 host.
    for (const Case& c : {Case{std::string("1"), "《汽配申请入驻协议》", "汽配申请入驻协议", "/morvenlife/html/agreement2.html"},
                          Case{std::string("2"), "《专供店申请入驻协议》", "专供店申请入驻协议", "/morvenlife/html/agreement1.html"},
                          Case{std::nullopt, "《专供店申请入驻协议》", "专供店申请入驻协议", "/morvenlife/html/agreement1.html"}}) {
        SCOPED_TRACE(c.name);
        openAgreement(c.shopType);
        // The screen opens ticked, so the first tap unticks it, greying and disabling confirm; the
        // second tap restores it.
        ASSERT_TRUE(driver->tap(screen->protocolView()->confrimBtn()).ok());
        EXPECT_FALSE(screen->confirmBtn()->isEnabled());
        EXPECT_EQ(screen->confirmBtn()->backgroundColor(), UIColorMy::colorFormHexRGB("e1e1e1"));
        ASSERT_TRUE(driver->tap(screen->protocolView()->confrimBtn()).ok());
        EXPECT_TRUE(screen->confirmBtn()->isEnabled());
        EXPECT_EQ(screen->confirmBtn()->backgroundColor(), UIColorMy::colorFormHexRGB("f75b47"));
        // The agreement's name is a tappable link. It pushes the web page with its network title
        // hidden and the agreement name as title.
        ASSERT_TRUE(driver->tap(by::text(c.name)).ok());
        driver->advance(1);
        auto page = std::dynamic_pointer_cast<ShareShowViewController>(navigation->topViewController());
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->hideNetTitle());
        EXPECT_EQ(page->shareTitle(), c.title);
        EXPECT_EQ(page->share_url(), foundation::config().h5Host() + c.page);
        // The page's own back pops it.
        ASSERT_TRUE(driver->tapBack().ok() || driver->tapBarItem(platform::testing::BarSide::Left).ok());
        driver->advance(1);
        EXPECT_EQ(stack().back(), "EnterBussinessViewController");
        // Back to the root so the next case opens a new screen.
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

TEST_F(AgreementScreenTest, ASuccessStoresTheMemberBeforeTheNotificationAndReturnsToTheRoot) {
    for (const std::string desc : {"", "签署成功"}) {
        SCOPED_TRACE(desc);
        UserTool::removeUser();
        // Run once with an empty desc and once with a text, to check which one the HUD shows.
        service.setDefault(kSignPath, Answer::json(R"({"result":"000","desc":")" + desc + R"("})"));
        openAgreement();
        std::optional<LoginMember> seen;
        auto token = platform::notifications().addObserver(foundation::kLoginNotification,
                                                            [&](const platform::Notification&) { seen = UserTool::user(); });
        submit();
        // Resetting the token removes the observer before seen goes out of scope.
        token.reset();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->token, member.token);
        EXPECT_EQ(seen->userId, member.userId);
        ASSERT_TRUE(UserTool::user());
        EXPECT_EQ(UserTool::user()->phone, member.phone);
        // An empty desc falls back to the default success text; otherwise the desc is shown.
        EXPECT_EQ(hudText(), desc.empty() ? "成功签署入驻协议!" : desc);
        // Success pops back to the root.
        EXPECT_EQ(stack().size(), 1u);
    }
}

// The service has taken the signature: with nothing writable the log-in still completes, the member held
// for the session, and the failed write is logged.
TEST_F(AgreementScreenTest, ASignatureTheDiskCannotStoreSignsInForTheSession) {
    service.setDefault(kSignPath, ok());
    openAgreement();
    // The hook answers true for every path, making each write to documents fail.
    platform::files().documents().setWriteFaultHook([](std::string_view) { return true; });
    std::optional<LoginMember> seen;
    auto token = platform::notifications().addObserver(foundation::kLoginNotification,
                                                        [&](const platform::Notification&) { seen = UserTool::user(); });
    submit();
    token.reset();
    EXPECT_EQ(hudText(), "成功");
    EXPECT_EQ(stack().size(), 1u);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->userId, member.userId);
    EXPECT_EQ(seen->token, member.token);
    // seen was read from UserTool at the notification, yet no user file exists.
    EXPECT_FALSE(platform::files().exists(UserTool::kUserFile));
    EXPECT_TRUE(logContains("user.data could not be written"));
}

TEST_F(AgreementScreenTest, AFailureStaysAndStoresNothing) {
    // A refusal shows its text, stores no member and leaves the screen on top.
    service.setDefault(kSignPath, fail("1202", "商家不存在"));
    openAgreement();
    submit();
    EXPECT_EQ(hudText(), "商家不存在");
    EXPECT_FALSE(UserTool::user());
    EXPECT_EQ(stack().back(), "EnterBussinessViewController");
}

TEST_F(AgreementScreenTest, BackOnlyTellsTheMerchantToSignAndTheSwipeIsRefused) {
    openAgreement();
    // The left bar item does not pop; it shows an alert with a single button.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left).ok());
    auto shown = driver->currentAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title().value_or(""), "提示");
    EXPECT_EQ(shown->message().value_or(""), "需补充签署线上协议才可获取商家线上店铺信息");
    EXPECT_EQ(shown->buttonTitles(), std::vector<std::string>{"我知道了"});
    ASSERT_TRUE(driver->pressAlertButton("我知道了").ok());
    driver->advance(1);
    EXPECT_EQ(stack().back(), "EnterBussinessViewController");
    // The swipe gesture is refused too, so after more time the screen is still on top.
    EXPECT_FALSE(driver->swipeBack().ok());
    EXPECT_FALSE(navigation->canSwipeBack());
    driver->advance(1);
    EXPECT_EQ(stack().back(), "EnterBussinessViewController");
}

// The sessionId header comes from the member handed to the screen, not from the stored user.
// Another merchant's stored token is ignored, and a member without a token sends an empty header
// rather than the stored one.
TEST_F(AgreementScreenTest, TheRequestCarriesTheMembersOwnToken) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::optional<std::string> memberToken;
        std::string header;
    };
    const Case cases[] = {{"another stored", std::string("T-A"), std::string("T-B"), "T-B"},
                          {"none stored", std::nullopt, std::string("T-B"), "T-B"},
                          {"member without token", std::string("T-A"), std::nullopt, ""}};
    service.setDefault(kSignPath, fail("1203", "请选择店铺地址"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserTool::removeUser();
        // A different merchant, 10001, is stored first with the case's token.
        if (c.stored) {
            LoginMember other;
            other.userId = "10001";
            other.token = c.stored;
            UserTool::addUser(other);
        }
        member.token = c.memberToken;
        // Cleared so that at(0) is this case's request.
        service.clearRequests();
        openAgreement();
        submit();
        EXPECT_EQ(service.requestsTo(kSignPath).at(0).header("sessionId").value_or("(absent)"), c.header);
        // Back to the root, with five seconds passing before the next case opens.
        navigation->popToRootViewController(false);
        driver->pump();
        driver->advance(5);
    }
}

}  // namespace
}  // namespace shoptest
