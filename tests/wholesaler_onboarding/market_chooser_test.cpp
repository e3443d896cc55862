// The wholesale-market chooser on the scriptable map kit against a fake wholesale platform: locating,
// the permission alerts, the market list and its sections, the region picker, the market tap and the
// failures.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/controls/gif_loading.h"
#include "foundation/shell/screen_registry.h"
#include "onboarding_kit/regions/address_tool.h"
#include "platform/base/settings.h"
#include "platform/services/device_info.h"
#include "platform/ui/alert.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/application.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "wholesaler_fixture.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

namespace wholesalertest {
namespace {

namespace ui = platform::ui;
namespace services = platform::services;
namespace by = platform::testing::by;

// Both paths come from the onboarding kit's endpoint constants, so the fake server answers exactly
// what the chooser posts; SetUp gives each one a default reply that single tests replace before
// opening the screen.
constexpr const char* kPlazaPath = onboarding_kit::kPlazaListPath;
constexpr const char* kRegionPath = onboarding_kit::kRegionListPath;

// Builds one market record with a fixed province and city; proxyCode defaults to empty and area to
// 上城区, and the section test passes an empty area to cover a market with no district.
ordered_json marketJson(const std::string& id, const std::string& name, const std::string& proxyCode = "",
                        const std::string& area = "上城区") {
    return {{"id", id},         {"name", name},   {"proxyCode", proxyCode}, {"province", "浙江省"},
            {"city", "杭州市"}, {"area", area}, {"address", "路 1 号"},    {"sellerName", ""}};
}

// The region tree's order matters: the picker starts on the first province and its first city,
// which is why a fresh pick reads 江苏省南京市 before anything is scrolled.
ordered_json regionTree() {
    return ordered_json::parse(R"([
      {"name": "江苏省", "ProID": "32", "CityList": [
        {"name": "南京市", "CityID": "3201", "AreaList": [{"DisName": "鼓楼区", "Id": "320106"}]}]},
      {"name": "浙江省", "ProID": "33", "CityList": [
        {"name": "杭州市", "CityID": "3301", "AreaList": [{"DisName": "西湖区", "Id": "330106"}]}]}])");
}

// Hears the chooser's market.
class MarketDelegate : public wholesaler_onboarding::ChooseShopViewControllerDeleagate {
public:
    // Records only the market name, or "?" when the model has none, so a test can compare both
    // which markets reached the delegate and in what order.
    void chooseShopViewController(ShopBaseViewController&, std::shared_ptr<WholesalersBussinessListModel> market) override {
        markets.push_back(market->name.value_or("?"));
    }
    std::vector<std::string> markets;
};

class MarketChooserTest : public WholesalerScreenTest {
protected:
    // Default replies: two markets, P1000 with no proxy code and P1001 with proxy code A01, plus
    // the two-province region tree; tests that need other answers call setDefault again before
    // open().
    void SetUp() override {
        WholesalerScreenTest::SetUp();
        server.setDefault(kPlazaPath, ok({{"data", ordered_json::array({marketJson("P1000", "综合批发商城"),
                                                                        marketJson("P1001", "华东酒水批发城", "A01")})}}));
        server.setDefault(kRegionPath, ok({{"regions", regionTree()}}));
    }
    void releaseHeld() override {
        // The held chooser is dropped before the base fixture releases its own holdings.
        chooser.reset();
        WholesalerScreenTest::releaseHeld();
    }

    // Made through the registry as the grid makes it, then pushed.
    std::shared_ptr<ChooseShopViewController> open(std::shared_ptr<MarketDelegate> delegate = nullptr) {
        // The screen comes from the registry under the market chooser key, as the grid makes it;
        // the delegate is set through the MarketChooserInput interface before the push, so it is
        // already in place when the screen appears.
        auto screen = foundation::screenRegistry().tryMake(foundation::kMarketChooserScreen);
        if (delegate) std::dynamic_pointer_cast<wholesaler_onboarding::MarketChooserInput>(screen)->setDelegate(delegate);
        // The cast to the concrete type is only for inspection; the push and pump below run the
        // appearance, which starts the location service or raises a permission alert.
        chooser = std::dynamic_pointer_cast<ChooseShopViewController>(screen);
        navigation->pushViewController(chooser, false);
        driver->pump();
        return chooser;
    }
    // A fix, then the geocoder's answer for it.
    void locate(const std::string& province = "浙江省", const std::string& city = "杭州市",
                services::MapError geocodeError = services::MapError::None) {
        // Counting replies first lets the wait at the end block for exactly the one market request
        // this location update causes, even when earlier requests went to the same path.
        const std::size_t before = repliesFrom(kPlazaPath);
        // The coordinate is fixed; the first test reads its latitude, 30.2741, back from the
        // chooser.
        kit().fireLocationUpdate({30.2741, 120.1551});
        driver->pump();
        // The update makes the chooser ask the map kit for a reverse geocode; the helper answers
        // that request with the given province and city, or with geocodeError.
        auto request = kit().lastRequest(services::MapRequestKind::ReverseGeocode);
        ASSERT_TRUE(request);
        services::ReverseGeocodeResult result;
        result.addressDetail.province = province;
        result.addressDetail.city = city;
        result.addressDetail.district = "西湖区";
        ASSERT_TRUE(kit().answerReverseGeocode(request->id, result, geocodeError));
        driver->pump();
        // A failed geocode sends no market request (the failure test checks the path stays empty),
        // so the wait is skipped then; waiting would otherwise block on a reply that never comes.
        if (geocodeError == services::MapError::None) waitForRequestsTo(kPlazaPath, before + 1);
    }
    // The region button label reads 请选择 until a region is known, then the province and city
    // joined.
    std::string regionText() { return chooser->headerView()->chooseBtn()->address()->text(); }
    // Each section as "title: market, market".
    std::vector<std::string> sections() {
        // A section whose header view exists is titled with that section's subTitle from
        // bussinessArray, one without a header gets "-"; e.g. the default reply gives "-: 综合批发商城"
        // and "专业批发商城: 华东酒水批发城".
        std::vector<std::string> out;
        auto table = chooser->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            std::string line = chooser->viewForHeader(*table, s) ? chooser->bussinessArray()->at(s).subTitle : "-";
            line += ":";
            for (int r = 0; r < table->numberOfRows(s); ++r) {
                auto cell = std::dynamic_pointer_cast<ChooseShopCell>(chooser->cellForRow(*table, {s, r}));
                line += " " + cell->title()->text();
            }
            out.push_back(line);
        }
        return out;
    }
    // The loading area counts as shown only when the fake loading view exists and is attached to a
    // superview.
    bool loadingAreaShown() { return chooser->fakeLoadingView() && chooser->fakeLoadingView()->superview(); }

    std::shared_ptr<ChooseShopViewController> chooser;
};

TEST_F(MarketChooserTest, LocatesThenAsksForTheMarketsOfTheGeocodedCity) {
    open();
    ASSERT_TRUE(chooser->locService());
    // Appearance starts the location service with a 10 m desired accuracy and a 10 m distance
    // filter; the service must stop after the first answered update.
    EXPECT_TRUE(chooser->locService()->isRunning());
    EXPECT_DOUBLE_EQ(chooser->locService()->desiredAccuracy(), 10);
    EXPECT_DOUBLE_EQ(chooser->locService()->distanceFilter(), 10);
    EXPECT_EQ(regionText(), "请选择");
    locate("江苏省", "南京市");
    EXPECT_FALSE(chooser->locService()->isRunning()) << "one fix per appearance";
    EXPECT_DOUBLE_EQ(chooser->localLatitude(), 30.2741);
    auto bodies = bodiesTo(kPlazaPath);
    ASSERT_EQ(bodies.size(), 1u);
    // The body carries only the geocoded city and province, not the coordinate, so a location in
    // one province can ask for another's markets as the geocoder says.
    EXPECT_EQ(bodies[0], (ordered_json{{"city", "南京市"}, {"province", "江苏省"}}));
    EXPECT_EQ(regionText(), "江苏省南京市");
    // Appearance leaves the default status bar style and hides the navigation bar, since the
    // chooser draws its own bar.
    EXPECT_EQ(environment().get<ui::Application>().statusBarStyle(), ui::StatusBarStyle::Default);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(MarketChooserTest, TheReplyTable) {
    // Each case reopens the chooser and pops back to root at the end, so no case sees a list or
    // error left by the one before.
    struct Case {
        const char* name;
        Answer answer;
        std::vector<std::string> sections;
        std::string error;
    } cases[] = {
        {"only the comprehensive market", ok({{"data", ordered_json::array({marketJson("P1000", "综合批发商城")})}}),
         {"-: 综合批发商城"}, ""},
        {"no comprehensive market",
         ok({{"data", ordered_json::array({marketJson("P1001", "华东酒水批发城"), marketJson("P1003", "食品专业批发城")})}}),
         {"专业批发商城: 华东酒水批发城 食品专业批发城"}, ""},
        {"both", ok({{"data", ordered_json::array({marketJson("P1001", "华东酒水批发城"), marketJson("P1000", "综合批发商城"),
                                                    marketJson("P1002", "日用百货批发城")})}}),
         {"-: 综合批发商城", "专业批发商城: 华东酒水批发城 日用百货批发城"}, ""},
        {"none", ok({{"data", ordered_json::array()}}), {}, "没有数据"},
        {"another result", fail("3002", "城市参数错误"), {}, "城市参数错误"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setDefault(kPlazaPath, c.answer);
        open();
        locate();
        EXPECT_EQ(sections(), c.sections);
        // Only failing cases are checked against the last error text: an empty list says 没有数据 and
        // a service failure shows its own description.
        if (!c.error.empty()) { EXPECT_EQ(lastError(), c.error); }
        // The overlay counts as down when it is absent or its alpha is at most 0.5; none of these
        // replies leaves the retry view up, which is kept for transport failures.
        EXPECT_FALSE(UIViewGifLoading::overlayView(*chooser->fakeLoadingView()) &&
                     UIViewGifLoading::overlayView(*chooser->fakeLoadingView())->alpha() > 0.5)
            << "the loading overlay is down";
        EXPECT_EQ(chooser->errorView(), nullptr);
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

TEST_F(MarketChooserTest, SectionHeadersAndSubtitles) {
    server.setDefault(kPlazaPath, ok({{"data", ordered_json::array({marketJson("P1000", "综合批发商城"),
                                                                    marketJson("P1001", "华东酒水批发城", "A01", "")})}}));
    open();
    locate();
    auto table = chooser->tableView();
    // The headerless comprehensive section gets a 0.01-point header, near zero, while the
    // specialised section's header is 30 points tall with a 0.01-point footer.
    EXPECT_DOUBLE_EQ(*chooser->heightForHeader(*table, 0), 0.01);
    EXPECT_DOUBLE_EQ(*chooser->heightForHeader(*table, 1), 30);
    EXPECT_DOUBLE_EQ(*chooser->heightForFooter(*table, 1), 0.01);
    auto header = std::dynamic_pointer_cast<ChooseShopHeaderSectionView>(chooser->viewForHeader(*table, 1));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->text(), "专业批发商城");
    // The title is inset 12 points on each side of a 375-point screen: 375 - 2 × 12 = 351 wide.
    EXPECT_EQ(header->titleLabel()->frame(), platform::Rect(12, 0, 351, 30));

    // Builds a model holding only the three region fields that marketRegionText reads.
    auto market = [](const char* p, const char* c, const char* a) {
        WholesalersBussinessListModel m;
        m.province = p;
        m.city = c;
        m.area = a;
        return m;
    };
    // When the province and the city are the same name, the city is not repeated; an empty area
    // leaves just the province and the city, as the third check shows.
    EXPECT_EQ(wholesaler_onboarding::marketRegionText(market("上海市", "上海市", "浦东新区")), "上海市浦东新区");
    EXPECT_EQ(wholesaler_onboarding::marketRegionText(market("江苏省", "南京市", "鼓楼区")), "江苏省南京市鼓楼区");
    EXPECT_EQ(wholesaler_onboarding::marketRegionText(market("浙江省", "杭州市", "")), "浙江省杭州市");
}

// The drawn bar, the header with its warning (324 wide, one 14.4-point line) and region button, and
// the table under the header's 89.4 points, in their places and looks.
TEST_F(MarketChooserTest, TheHeaderOnA375PointScreen) {
    // The styled screen is compared with a stored golden image, so any move of the bar, header,
    // warning text or table shows up here.
    open();
    driver->pump();
    EXPECT_TRUE(screenMatchesGolden("", testsupport::kStyled));
    EXPECT_EQ(chooser->navView()->titleName(), "选择商城");
}

TEST_F(MarketChooserTest, LocationAndGeocodeFailuresEachSayTheirOwnText) {
    open();
    // A location failure and a geocode failure are told apart by text: 定位失败! with the mark for the
    // first, 定位失败 without it for the second.
    kit().fireLocationFailure(services::MapError::NoPermission);
    driver->pump();
    EXPECT_EQ(lastError(), "定位失败!");
    EXPECT_FALSE(loadingAreaShown());
    // A failed location leaves the region label untouched and no loading area on screen.
    EXPECT_EQ(regionText(), "请选择");
    navigation->popToRootViewController(false);
    driver->pump();

    open();
    locate("浙江省", "杭州市", services::MapError::Network);
    EXPECT_EQ(lastError(), "定位失败");
    EXPECT_FALSE(loadingAreaShown());
    // No market request follows a failed geocode, since there is no province or city to send.
    EXPECT_TRUE(server.requestsTo(kPlazaPath).empty());
}

TEST_F(MarketChooserTest, TheAuthorisationTable) {
    using S = services::AuthorizationStatus;
    enum Expect { Start, Nothing, Alert10001, Alert10002 };
    // Expected outcome: on system version 7.0 only Denied raises alert 10002, whatever the switch;
    // otherwise an authorised status with services on starts locating, Restricted with services on
    // does nothing, and every other mix raises alert 10001. E.g. 9.3, NotDetermined, on gives
    // Alert10001.
    auto expected = [](const std::string& version, S status, bool on) {
        if (version == "7.0") return status == S::Denied ? Alert10002 : Nothing;
        if (services::isAuthorized(status) && on) return Start;
        if (status == S::Restricted && on) return Nothing;
        return Alert10001;
    };
    for (const std::string version : {"9.3", "7.0"}) {
        for (S status : {S::NotDetermined, S::Restricted, S::Denied, S::Always, S::WhenInUse}) {
            for (bool on : {true, false}) {
                SCOPED_TRACE(version + " " + std::to_string(static_cast<int>(status)) + (on ? " on" : " off"));
                // Version, authorisation and the services switch are all set before open(),
                // because the checks run as the screen appears.
                environment().settings().set(platform::services::kDeviceSystemVersionSetting, version);
                kit().setAuthorizationStatus(status);
                kit().setLocationServicesEnabled(on);
                open();
                auto alert = environment().get<ui::AlertPresenter>().currentAlert();
                const auto want = expected(version, status, on);
                // initLocationManager starts the service once; an authorised appearance starts it again.
                EXPECT_EQ(chooser->locService()->startCount(), want == Start ? 2 : 1);
                if (want == Alert10001 || want == Alert10002) {
                    ASSERT_TRUE(alert);
                    EXPECT_EQ(alert->tag(), want == Alert10001 ? 10001 : 10002);
                    EXPECT_EQ(alert->title(), "定位服务未开启");
                    const std::vector<std::string> buttons =
                        want == Alert10001 ? std::vector<std::string>{"暂不", "去设置"} : std::vector<std::string>{"我知道了"};
                    EXPECT_EQ(alert->buttonTitles(), buttons);
                    // Pressing the last button dismisses the alert so the next combination starts
                    // with none showing.
                    ASSERT_TRUE(driver->pressAlertButton(alert->buttonTitles().back()));
                } else {
                    EXPECT_FALSE(alert);
                }
                navigation->popToRootViewController(false);
                driver->pump();
            }
        }
    }
}

TEST_F(MarketChooserTest, GoToSettingsOpensTheAppsSettingsPage) {
    // With location services off, appearance raises alert 10001, whose 去设置 button opens the app's
    // settings URL and nothing else.
    kit().setLocationServicesEnabled(false);
    open();
    ASSERT_TRUE(driver->pressAlertButton("去设置"));
    EXPECT_EQ(environment().get<ui::Application>().openedURLs(),
              (std::vector<std::string>{ui::Application::kOpenSettingsURL}));
}

TEST_F(MarketChooserTest, TheRegionButtonDownloadsFirstThenPicks) {
    kit().setLocationServicesEnabled(false);  // no fix: only the hand-picked region asks
    // An archived empty tree still makes getRegionArray return a value, yet the chooser downloads
    // as if there were none.
    AddressTool::addRegionArray({});          // an archived empty tree counts as none
    ASSERT_TRUE(AddressTool::getRegionArray());
    server.setDefault(kRegionPath, fail("5000", "服务繁忙"));
    open();
    // Dismissing the permission alert with 暂不 leaves no location update, so the appearance's
    // region download is the only request.
    ASSERT_TRUE(driver->pressAlertButton("暂不"));
    waitForRequestsTo(kRegionPath, 1);
    // A failed region download leaves provinceArray unset rather than empty, so the next button
    // tap downloads again.
    EXPECT_FALSE(chooser->provinceArray()) << "a failed download is ignored";
    server.setDefault(kRegionPath, ok({{"regions", regionTree()}}));
    // With no tree held, the first tap only downloads it; the second tap opens the picker, whose
    // animation needs the 0.6 s advance.
    ASSERT_TRUE(driver->tap(chooser->headerView()->chooseBtn()));
    waitForRequestsTo(kRegionPath, 2);
    EXPECT_TRUE(driver->findAll(by::type<CityChangePicker>()).empty()) << "the tap only downloads";
    ASSERT_TRUE(chooser->provinceArray());
    ASSERT_TRUE(driver->tap(chooser->headerView()->chooseBtn()));
    driver->advance(0.6);
    EXPECT_EQ(driver->findAll(by::type<CityChangePicker>()).size(), 1u);
    EXPECT_EQ(server.requestsTo(kRegionPath).size(), 2u);
    // Opening the picker writes the first province and city into the label at once, before any
    // scrolling.
    EXPECT_EQ(regionText(), "江苏省南京市") << "the first province and city at once";
    // 完成 sends the picked province and city as the market request and ends with the activity
    // indicator stopped.
    ASSERT_TRUE(driver->tap(by::text("完成")));
    waitForRequestsTo(kPlazaPath, 1);
    EXPECT_EQ(bodiesTo(kPlazaPath).back(), (ordered_json{{"city", "南京市"}, {"province", "江苏省"}}));
    EXPECT_FALSE(chooser->indicatorView()->isAnimating());
    EXPECT_EQ(sections().size(), 2u);
    // Cancel: "请选择", and the list stays.
    ASSERT_TRUE(driver->tap(chooser->headerView()->chooseBtn()));
    driver->advance(0.6);
    ASSERT_TRUE(driver->tap(by::text("取消")));
    driver->advance(0.6);
    // Cancelling resets the label to 请选择 but keeps the loaded list and sends no new request, so
    // the count stays at one.
    EXPECT_EQ(regionText(), "请选择");
    EXPECT_EQ(sections().size(), 2u);
    EXPECT_EQ(server.requestsTo(kPlazaPath).size(), 1u);
}

TEST_F(MarketChooserTest, TwoMarketTapsWithinHalfASecondActOnce) {
    auto delegate = std::make_shared<MarketDelegate>();
    open(delegate);
    locate();
    // Section 1 row 0 is 华东酒水批发城 in the default reply; it is accepted at t = 0.
    ASSERT_TRUE(driver->selectRow(chooser->tableView(), ui::IndexPath{1, 0}));
    driver->advance(0.2);
    // The tap at t = 0.2 s falls inside the half-second guard and is dropped; the one at 0.2 + 0.4
    // = 0.6 s is past it and reaches the delegate.
    ASSERT_TRUE(driver->selectRow(chooser->tableView(), ui::IndexPath{0, 0}));
    EXPECT_EQ(delegate->markets, (std::vector<std::string>{"华东酒水批发城"}));
    driver->advance(0.4);
    ASSERT_TRUE(driver->selectRow(chooser->tableView(), ui::IndexPath{0, 0}));
    EXPECT_EQ(delegate->markets, (std::vector<std::string>{"华东酒水批发城", "综合批发商城"}));
}

TEST_F(MarketChooserTest, TheDelegateIsHeldWeaklyAndSkippedOnAReChoice) {
    auto delegate = std::make_shared<MarketDelegate>();
    open(delegate);
    locate();
    std::weak_ptr<MarketDelegate> weak = delegate;
    delegate.reset();
    // Once the test drops its delegate the reference expires, so the chooser holds it only weakly;
    // a tap then calls nobody and the chooser stays on top.
    EXPECT_TRUE(weak.expired()) << "the chooser does not keep its delegate";
    ASSERT_TRUE(driver->selectRow(chooser->tableView(), ui::IndexPath{1, 0}));
    driver->advance(0.6);
    EXPECT_EQ(stack().back(), "ChooseShopViewController");

    navigation->popToRootViewController(false);
    auto kept = std::make_shared<MarketDelegate>();
    open(kept);
    // Re-choice is set before locating so the row tap pushes the module chooser instead of telling
    // the delegate.
    chooser->setIsReelect(true);
    locate();
    // The module list reply is set before the tap because the pushed module chooser asks for it as
    // soon as it appears.
    server.setDefault(wholesaler_onboarding::kModuleListByPlazaPath, ok({{"data", ordered_json::array()}}));
    ASSERT_TRUE(driver->selectRow(chooser->tableView(), ui::IndexPath{1, 0}));
    driver->advance(0.6);
    EXPECT_TRUE(kept->markets.empty());
    auto modules = std::dynamic_pointer_cast<WholesalersChooseViewController>(navigation->topViewController());
    ASSERT_TRUE(modules);
    // The module chooser inherits the re-choice flag, the tapped market's id P1001 and the tapped
    // market's model.
    EXPECT_TRUE(modules->isReelect());
    EXPECT_EQ(modules->plazaId(), "P1001");
    EXPECT_EQ(modules->bussinessModel()->name, "华东酒水批发城");
}

TEST_F(MarketChooserTest, ComingBackLocatesAgainAndReplacesAHandPickedRegion) {
    open();
    locate();
    AddressTool::addRegionArray(AddressTool::getRegionArray().value_or(std::vector<RegionMember>{}));
    // A hand-picked region is written into the header to show that the next location answer
    // overwrites it.
    chooser->headerView()->setupAddressWithName(std::string("江苏省南京市"));
    auto first = chooser->locService();
    auto top = ui::make<testsupport::RootScreen>();
    navigation->pushViewController(top, false);
    driver->pump();
    // While another screen covers the chooser, the location service loses its delegate, so a late
    // answer cannot change the hidden screen.
    EXPECT_FALSE(first->hasDelegate()) << "a late answer is dropped while away";
    navigation->popViewController(false);
    driver->pump();
    // Coming back makes a new location service, whose update replaces the label and sends a second
    // market request, one from each appearance.
    EXPECT_NE(chooser->locService(), first);
    locate("浙江省", "杭州市");
    EXPECT_EQ(regionText(), "浙江省杭州市");
    EXPECT_EQ(server.requestsTo(kPlazaPath).size(), 2u);
}

TEST_F(MarketChooserTest, ATransportFailureOffersARetryThatLocatesAgain) {
    // An HTTP 500 with an empty body is a transport failure; it puts the retry view inside the
    // fake loading view and leaves no sections.
    server.setDefault(kPlazaPath, Answer::json("", 500));
    open();
    locate();
    ASSERT_TRUE(chooser->errorView());
    EXPECT_EQ(chooser->errorView()->superview(), chooser->fakeLoadingView());
    EXPECT_TRUE(sections().empty());
    server.setDefault(kPlazaPath, ok({{"data", ordered_json::array({marketJson("P1000", "综合批发商城")})}}));
    // The retry does not send a request by itself: it locates again, so the test must answer a new
    // update before the list appears.
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    driver->pump();
    locate();
    EXPECT_EQ(sections(), (std::vector<std::string>{"-: 综合批发商城"}));
    // After the retry loads, the clear fake loading view stays on top but does not take user
    // interaction, so the list under it can still be tapped.
    EXPECT_FALSE(chooser->fakeLoadingView()->isUserInteractionEnabled()) << "the clear area lets taps through";
}

TEST_F(MarketChooserTest, ARetryAfterALocationFailureIsShownUnderTheBar) {
    open();
    kit().fireLocationFailure(services::MapError::NoPermission);
    driver->pump();
    ASSERT_FALSE(loadingAreaShown());
    // After a location failure the appearance still downloads the region tree, which the picker
    // below needs.
    waitForRequestsTo(kRegionPath, 1);  // the tree, downloaded on appearance
    server.setDefault(kPlazaPath, Answer::json("", 500));
    ASSERT_TRUE(driver->tap(chooser->headerView()->chooseBtn()));
    driver->advance(0.6);
    ASSERT_TRUE(driver->tap(by::text("完成")));
    waitForRequestsTo(kPlazaPath, 1);
    // A transport failure after a hand-picked region shows the loading area with its top at y =
    // 64, below the drawn bar.
    ASSERT_TRUE(loadingAreaShown());
    EXPECT_DOUBLE_EQ(chooser->fakeLoadingView()->frame().origin.y, 64);
    server.setDefault(kPlazaPath, ok({{"data", ordered_json::array({marketJson("P1000", "综合批发商城")})}}));
    auto outcome = driver->tap(by::text("重新加载"));
    // The tap outcome carries a reason, printed if no 重新加载 button can be found or tapped.
    ASSERT_TRUE(outcome) << outcome.reason();
    driver->pump();
    locate();
    EXPECT_EQ(sections(), (std::vector<std::string>{"-: 综合批发商城"}));
}

}  // namespace
}  // namespace wholesalertest
