// The location picker against the scriptable map kit: the test answers every request and fires every
// map and location event, so each step of the picker's logic is seen on its own.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/user_store/defaults_keys.h"
#include "onboarding_kit/location/go_location_cell.h"
#include "onboarding_kit/location/go_location_search_view_controller.h"
#include "platform/ui/text_field.h"
#include "picker_host.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/services/map_kit_scriptable.h"
#include "platform/ui/alert.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_hud.h"

namespace pickertest {
namespace {

namespace services = platform::services;
namespace ui = platform::ui;
using services::Coordinate;
using services::MapError;
using services::MapRequestKind;

// A screen with none of the views the search animation needs.
class PlainScreen : public ShopBaseViewController {
public:
    // Only the class name is overridden. Without the search views, a transition to or from this
    // screen completes at once, as the last test checks.
    std::string className() const override { return "PlainScreen"; }
};

// A first fix, two nearby places and a point away from them. Each test decides which of these the
// scripted answers use.
const Coordinate kFix{30.2741, 120.1551};
const Coordinate kPlaceA{30.2718, 120.1543};
const Coordinate kPlaceB{30.2750, 120.1600};
const Coordinate kElsewhere{30.2900, 120.1700};

// The address and uid are built from the name: "A" gives address "A路1号" and uid "uid-A".
services::Place place(const std::string& name, Coordinate at) {
    services::Place p;
    p.name = name;
    p.address = name + "路1号";
    p.uid = "uid-" + name;
    p.coordinate = at;
    return p;
}

// Province and city are fixed; only the district varies. The fourth detail field is left empty.
services::ReverseGeocodeResult geocodeAnswer(const std::string& district, std::vector<services::Place> nearby) {
    services::ReverseGeocodeResult r;
    r.addressDetail = {"浙江省", "杭州市", district, ""};
    r.nearbyPlaces = std::move(nearby);
    return r;
}

services::PlaceSearchResult places(std::vector<services::Place> list) {
    services::PlaceSearchResult r;
    r.places = std::move(list);
    return r;
}

class LocationPickerTest : public PickerHostTest {
protected:
    // The environment is switched to the scriptable kit before the host builds its services, so
    // kit() can reach it.
    void configure(platform::Environment::Options& options) override { options.settings["services.mode"] = "scriptable"; }

    services::ScriptableMapKit& kit() {
        // A dynamic_cast on a reference throws std::bad_cast if the environment's kit is not the
        // scriptable one. A wrong mode fails loudly instead of going unnoticed.
        return dynamic_cast<services::ScriptableMapKit&>(environment().get<services::MapKit>());
    }
    // Requests come back in the order the kit recorded them, including ones already answered.
    std::vector<services::MapRequest> requestsOf(MapRequestKind kind) {
        std::vector<services::MapRequest> out;
        for (const auto& r : kit().requests()) {
            if (r.kind == kind) out.push_back(r);
        }
        return out;
    }
    // value() throws std::bad_optional_access when no request of this kind has been made yet.
    services::MapRequest lastOf(MapRequestKind kind) { return kit().lastRequest(kind).value(); }

    // Open, the first fix, its geocode answered with place A nearby, the nearby search answered with
    // A then B: the list is up with A chosen.
    std::shared_ptr<GoLocationViewController> openWithList() {
        auto p = openPicker();
        // Each answer triggers the next request. The fix sends the geocode, and the geocode's
        // answer sends the nearby search. So each lastOf call must come after the event that sends
        // its request.
        kit().fireLocationUpdate(kFix);
        EXPECT_TRUE(kit().answerReverseGeocode(lastOf(MapRequestKind::ReverseGeocode).id,
                                               geocodeAnswer("西湖区", {place("A", kPlaceA)})));
        EXPECT_TRUE(kit().answerNearby(lastOf(MapRequestKind::Nearby).id,
                                       places({place("A", kPlaceA), place("B", kPlaceB)})));
        // The advance lets the loading HUD and the pin animation finish before the test looks at
        // the screen.
        driver->advance(1);
        return p;
    }
    // "确定", then the confirmation's own geocode answered.
    void confirm(const std::string& district = "西湖区", MapError error = MapError::None) {
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
        // The confirm tap sends a reverse geocode of its own.
        auto request = lastOf(MapRequestKind::ReverseGeocode);
        // The searcher check makes sure this is the confirmation geocoder's request and not a
        // map-centre geocode that is still pending.
        ASSERT_EQ(request.searcher, picker()->confirmGeocoder()->serial());
        // The answer carries no nearby places. A non-None error lets a test make the confirmation
        // fail.
        ASSERT_TRUE(kit().answerReverseGeocode(request.id, geocodeAnswer(district, {}), error));
        driver->advance(1);
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (const auto& row : picker()->locationArray()) names.push_back(row->member()->name);
        return names;
    }
};

// ---- Set-up ----------------------------------------------------------------------------------------

TEST_F(LocationPickerTest, LaysOutTheScreenAndItsBarItemsWhateverOpenGPSSays) {
    // Each pass opens the picker and closes it with cancel, so the second pass starts again from a
    // host with nothing presented.
    for (bool openGPS : {false, true}) {
        SCOPED_TRACE(openGPS);
        platform::defaults().setFlag(foundation::kOpenGPS, openGPS);
        auto p = openPicker();
        ASSERT_TRUE(p);
        // isPush reads false after load, whatever the opener set.
        EXPECT_FALSE(p->isPush()) << "cleared at load";
        EXPECT_EQ(p->title(), "选择地址");
        auto right = p->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(right);
        EXPECT_EQ(right->title(), "确定");
        EXPECT_EQ(right->style(), ui::BarItem::Style::Done);
        auto left = p->navigationItem()->leftBarButtonItem();
        ASSERT_TRUE(left) << "the cancel item is always installed";
        EXPECT_EQ(left, p->cancelBarBtn());

        // The map is 0.5625 of the 375-point width, which is 210.9375 points tall.
        double m = 0.5625 * 375;
        EXPECT_EQ(p->searchView()->frame(), platform::Rect(0, 0, 375, 42));
        EXPECT_EQ(p->searchView()->btn()->frame(), platform::Rect(8, 6, 359, 30));
        EXPECT_EQ(p->mapView()->frame(), platform::Rect(0, 42, 375, m));
        EXPECT_TRUE(p->mapView()->showsUserLocation());
        // The pin is centred horizontally at (375 - 18) / 2 = 178.5, and at half the map's height
        // less half the pin's height.
        EXPECT_EQ(p->locationImageView()->frame(), platform::Rect((375 - 18) / 2.0, (m - 34.5) / 2, 18, 34.5));
        // At load the view still has the screen's height.
        double listHeight = 667 - (42 + m) - 64;
        EXPECT_EQ(p->tableView()->frame(), platform::Rect(0, 42 + m, 375, listHeight));
        // fakeShowView covers the table exactly and lets touches through. It is where the HUD goes
        // during a nearby search.
        EXPECT_EQ(p->fakeShowView()->frame(), p->tableView()->frame());
        EXPECT_FALSE(p->fakeShowView()->isUserInteractionEnabled());
        // The location button sits 20 points in from the map's right and bottom edges: x = 313, y
        // = m - 62.
        EXPECT_EQ(p->locationBtn()->frame(), platform::Rect(375 - 62, m - 62, 42, 42));
        // The navigation delegate is the transition manager, so pushing or popping the search
        // screen uses its animation.
        EXPECT_EQ(p->navigationController()->delegate(), p->searchTransitionManage());

        auto service = p->locationService();
        EXPECT_EQ(service->desiredAccuracy(), 10);
        EXPECT_EQ(service->distanceFilter(), 10);
        EXPECT_TRUE(service->isRunning());
        EXPECT_EQ(driver->statusBarStyle(), ui::StatusBarStyle::LightContent);

        // Cancel closes the picker, so the next pass opens a fresh one.
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
        driver->advance(1);
        EXPECT_FALSE(host->presentedViewController());
    }
}

TEST_F(LocationPickerTest, TheGifHudStaysUpUntilTheFirstAnswer) {
    auto p = openPicker();
    EXPECT_TRUE(PTSProgressHUD::isVisible());
    // The loading HUD is attached to the picker's own view.
    EXPECT_EQ(PTSProgressHUD::shareView()->toView(), p->view());
    kit().fireLocationUpdate(kFix);
    driver->advance(1);
    EXPECT_TRUE(PTSProgressHUD::isVisible()) << "a fix alone does not end the loading";
    // Only the geocode's answer takes the HUD down; the fix alone does not.
    kit().answerReverseGeocode(lastOf(MapRequestKind::ReverseGeocode).id, geocodeAnswer("西湖区", {}));
    driver->advance(1);
    EXPECT_FALSE(PTSProgressHUD::isVisible());
}

// One row of the permission table. Tag 10001 is the alert with a settings button; tag 10002 has a
// single acknowledge button.
struct PermissionCase {
    const char* version;
    services::AuthorizationStatus status;
    bool servicesOn;
    int alertTag;      // 0: no alert
    bool startsAgain;  // the appearance starts the service
};

TEST_F(LocationPickerTest, PermissionRulesBySystemVersionStatusAndServices) {
    using S = services::AuthorizationStatus;
    std::vector<PermissionCase> cases;
    // On 9.3, NotDetermined and Denied always alert. Restricted, Always and WhenInUse alert only
    // when services are off. Always and WhenInUse with services on start the service again when
    // the screen appears.
    for (bool on : {true, false}) {
        cases.push_back({"9.3", S::NotDetermined, on, 10001, false});
        cases.push_back({"9.3", S::Restricted, on, on ? 0 : 10001, false});
        cases.push_back({"9.3", S::Denied, on, 10001, false});
        cases.push_back({"9.3", S::Always, on, on ? 0 : 10001, on});
        cases.push_back({"9.3", S::WhenInUse, on, on ? 0 : 10001, on});
    }
    // On 7.1, Denied shows the 10002 alert. Always shows no alert and does not start the service
    // again.
    cases.push_back({"7.1", S::Denied, true, 10002, false});
    cases.push_back({"7.1", S::Always, true, 0, false});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " status " + std::to_string(static_cast<int>(c.status)) +
                     (c.servicesOn ? " on" : " off"));
        // The version and kit state are set before opening, so the picker sees them at load.
        environment().settings().set("device.systemVersion", c.version);
        kit().setAuthorizationStatus(c.status);
        kit().setLocationServicesEnabled(c.servicesOn);
        auto p = openPicker();
        ASSERT_TRUE(p);
        // initLocationManager starts the service once; the appearance may start it again.
        EXPECT_EQ(p->locationService()->startCount(), c.startsAgain ? 2 : 1);
        auto alert = driver->currentAlert();
        if (c.alertTag == 0) {
            EXPECT_FALSE(alert && alert->isVisible());
        } else {
            ASSERT_TRUE(alert && alert->isVisible());
            EXPECT_EQ(alert->tag(), c.alertTag);
            EXPECT_EQ(alert->title(), "定位服务未开启");
            if (c.alertTag == 10001) {
                EXPECT_EQ(alert->message(), "请在系统设置中开启定位服务");
                EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"暂不", "去设置"}));
            } else {
                EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"我知道了"}));
            }
            // Button 0 is "暂不" or "我知道了", so pressing it dismisses the alert without opening the
            // settings page.
            ASSERT_TRUE(driver->pressAlertButton(0));
            driver->advance(1);
        }
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
        driver->advance(1);
    }
}

TEST_F(LocationPickerTest, GoToSettingsOpensTheSettingsPageOnlyWhenItCanBeOpened) {
    // Denied gives the 10001 alert, whose "去设置" button is pressed below.
    kit().setAuthorizationStatus(services::AuthorizationStatus::Denied);
    auto& application = environment().get<ui::Application>();
    for (bool openable : {true, false}) {
        SCOPED_TRACE(openable);
        // The restricted schemes stay set for later passes. That is why the openable pass runs
        // first.
        if (!openable) application.setOpenableSchemes({"http", "https"});
        // openedURLs accumulates across passes, so the check counts against the size before this
        // pass.
        auto before = driver->openedURLs().size();
        openPicker();
        ASSERT_TRUE(driver->pressAlertButton("去设置"));
        driver->advance(1);
        auto opened = driver->openedURLs();
        if (openable) {
            ASSERT_EQ(opened.size(), before + 1);
            EXPECT_EQ(opened.back(), "app-settings:");
        } else {
            EXPECT_EQ(opened.size(), before);
        }
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
        driver->advance(1);
    }
}

// ---- Flow ------------------------------------------------------------------------------------------

TEST_F(LocationPickerTest, FirstFixCentresGeocodesOnceAndStopsTheService) {
    auto p = openPicker();
    kit().fireLocationUpdate(kFix);
    // The first fix recentres the map, animated, on the fix with a span of 0.001 on each axis.
    ASSERT_FALSE(kit().regionCalls().empty());
    auto region = kit().regionCalls().back();
    EXPECT_EQ(region.region.center, kFix);
    EXPECT_EQ(region.region.span, (services::Span{0.001, 0.001}));
    EXPECT_TRUE(region.animated);
    auto geocodes = requestsOf(MapRequestKind::ReverseGeocode);
    ASSERT_EQ(geocodes.size(), 1u);
    EXPECT_EQ(geocodes[0].reverseGeocode()->coordinate, kFix);
    // The first fix stops the service and sets locationFinish. A later update from the same
    // service sends no geocode, and the stored latitude stays at the fix.
    EXPECT_FALSE(p->locationService()->isRunning());
    EXPECT_TRUE(p->locationFinish());

    kit().fireLocationUpdate(*p->locationService(), kElsewhere);
    EXPECT_EQ(requestsOf(MapRequestKind::ReverseGeocode).size(), 1u) << "a later update is ignored";
    EXPECT_EQ(p->localLatitude(), kFix.latitude);
}

TEST_F(LocationPickerTest, GeocodeLeadsToANearbySearchThatHoldsConfirmUntilItsAnswer) {
    auto p = openPicker();
    kit().fireLocationUpdate(kFix);
    kit().answerReverseGeocode(lastOf(MapRequestKind::ReverseGeocode).id,
                               geocodeAnswer("西湖区", {place("保俶", kPlaceA), place("B", kPlaceB)}));
    auto nearby = requestsOf(MapRequestKind::Nearby);
    ASSERT_EQ(nearby.size(), 1u);
    const auto* option = nearby[0].nearby();
    // The nearby keyword is the name of the geocode's first nearby place ("保俶"), not the district.
    EXPECT_EQ(option->keyword, "保俶");
    EXPECT_EQ(option->pageIndex, 0);
    // The search asks for page 0 of 20 results within 6000 around the fix, sorted by distance.
    EXPECT_EQ(option->pageCapacity, 20);
    EXPECT_EQ(option->radius, 6000);
    EXPECT_TRUE(option->sortByDistance);
    EXPECT_EQ(option->center, kFix);

    // Confirm stays disabled, and the HUD covers the list overlay, until the nearby answer
    // arrives.
    EXPECT_FALSE(p->ensureBarButton()->isEnabled());
    EXPECT_TRUE(PTSProgressHUD::isVisible());
    EXPECT_EQ(PTSProgressHUD::shareView()->toView(), p->fakeShowView());
    auto hop = environment().get<ui::Animations>().viewAnimations();
    // The pin hops up in a 0.3-second transform animation. Once that has run, a 0.2-second
    // animation brings it back.
    auto pinMoved = std::find_if(hop.begin(), hop.end(), [&](const auto& record) {
        return record->duration == 0.3 && record->change(p->locationImageView().get(), "transform");
    });
    ASSERT_NE(pinMoved, hop.end()) << "the pin hops up";
    driver->advance(0.31);
    auto back = environment().get<ui::Animations>().lastViewAnimation();
    EXPECT_EQ(back->duration, 0.2);
    EXPECT_TRUE(back->change(p->locationImageView().get(), "transform"));

    // Rows follow the order of the answer's places.
    kit().answerNearby(nearby[0].id, places({place("保俶", kPlaceA), place("B", kPlaceB)}));
    driver->advance(1);
    EXPECT_TRUE(p->ensureBarButton()->isEnabled());
    EXPECT_FALSE(PTSProgressHUD::isVisible());
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"保俶", "B"}));
    auto first = std::dynamic_pointer_cast<GoLocationCell>(p->tableView()->cellForRow({0, 0}));
    auto second = std::dynamic_pointer_cast<GoLocationCell>(p->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(first && second);
    // Only the chosen row shows its arrow. The first row is chosen until a tap moves the choice.
    EXPECT_FALSE(first->arrowImage()->isHidden());
    EXPECT_TRUE(second->arrowImage()->isHidden());
    EXPECT_EQ(first->title()->text(), "保俶");
    // Every row is 49.5 points tall.
    EXPECT_EQ(p->tableView()->rectForRow({0, 1}).height(), 49.5);
}

TEST_F(LocationPickerTest, LooksWithAListAndTheFirstPlaceTicked) {
    openWithList();
    // The screen is compared with a stored golden image.
    EXPECT_TRUE(screenMatchesGolden());
}

// With no list yet, confirm shows an alert, sends no geocode and leaves the picker open.
TEST_F(LocationPickerTest, ConfirmBeforeAnyListShowsTheAlertAndStays) {
    auto p = openPicker();
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
    auto alert = driver->currentAlert();
    ASSERT_TRUE(alert && alert->isVisible());
    // The alert has no title, only a message.
    EXPECT_FALSE(alert->title());
    EXPECT_EQ(alert->message(), "请选择你的当前定位地址");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"确定"}));
    EXPECT_TRUE(requestsOf(MapRequestKind::ReverseGeocode).empty());
    ASSERT_TRUE(driver->pressAlertButton(0));
    driver->advance(1);
    EXPECT_TRUE(picker());
}

TEST_F(LocationPickerTest, ConfirmWithoutATapReturnsTheFirstRowThenDismisses) {
    auto p = openWithList();
    // kOpenGPS is cleared here and read inside the callback. This shows the confirmation sets it
    // again before calling back.
    platform::defaults().setFlag(foundation::kOpenGPS, false);
    bool openGPSAtCallback = false;
    bool presentedAtCallback = false;
    p->setAddressOption([&](const GoLocationResult& r) {
        openGPSAtCallback = platform::defaults().flag(foundation::kOpenGPS);
        // This records whether the picker is still presented when the callback runs.
        presentedAtCallback = host->presentedViewController() != nullptr;
        host->results.push_back(r);
    });
    // No row was tapped, so the result uses the first row, A.
    confirm("西湖区");
    ASSERT_EQ(host->results.size(), 1u);
    const auto& r = host->results[0];
    EXPECT_EQ(r.address.province, "浙江省");
    EXPECT_EQ(r.address.city, "杭州市");
    EXPECT_EQ(r.address.area, "西湖区");
    EXPECT_EQ(r.address.detailAddress, "A");
    // Receiver is left unset in the result.
    EXPECT_FALSE(r.address.receiver);
    // Worked: kPlaceA's 30.2718 is formatted with six decimals as "30.271800".
    EXPECT_EQ(r.localLatitude, "30.271800");
    EXPECT_EQ(r.localLongitude, "120.154300");
    EXPECT_TRUE(openGPSAtCallback);
    EXPECT_TRUE(presentedAtCallback) << "the dismissal comes after the callback";
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(LocationPickerTest, AnEmptyNearbyAnswerEmptiesTheListButKeepsTheChosenPlace) {
    auto p = openWithList();
    // Moving the map geocodes the new centre, and its nearby search comes back empty.
    kit().fireRegionChange(*p->mapView(), kElsewhere);
    kit().answerReverseGeocode(lastOf(MapRequestKind::ReverseGeocode).id, geocodeAnswer("上城区", {place("C", kElsewhere)}));
    kit().answerNearby(lastOf(MapRequestKind::Nearby).id, places({}));
    // The empty answer clears the list but not the chosen place. The confirmation still returns A
    // with the new district.
    EXPECT_TRUE(rowNames().empty());
    confirm("上城区");
    ASSERT_EQ(host->results.size(), 1u);
    EXPECT_EQ(host->results[0].address.detailAddress, "A");
}

// A geocode that has no nearby places, with no pending search word, sends no nearby search. The
// old list and the enabled confirm button stay.
TEST_F(LocationPickerTest, AGeocodeWithoutPlacesOrSearchWordStartsNoSearch) {
    auto p = openWithList();
    auto nearbyBefore = requestsOf(MapRequestKind::Nearby).size();
    kit().fireRegionChange(*p->mapView(), kElsewhere);
    kit().answerReverseGeocode(lastOf(MapRequestKind::ReverseGeocode).id, geocodeAnswer("上城区", {}));
    EXPECT_EQ(requestsOf(MapRequestKind::Nearby).size(), nearbyBefore);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(p->ensureBarButton()->isEnabled());
}

TEST_F(LocationPickerTest, ARowTapMovesWithoutRefreshingAndTheNextMoveRefreshes) {
    auto p = openWithList();
    auto geocodesBefore = requestsOf(MapRequestKind::ReverseGeocode).size();
    // Tapping row 1 chooses B, recentres the map on B and moves the arrow to that row.
    ASSERT_TRUE(driver->selectRow(platform::testing::by::type<ui::TableView>(), ui::IndexPath{0, 1}));
    EXPECT_EQ(p->address()->name, "B");
    EXPECT_EQ(kit().regionCalls().back().region.center, kPlaceB);
    auto second = std::dynamic_pointer_cast<GoLocationCell>(p->tableView()->cellForRow({0, 1}));
    EXPECT_FALSE(second->arrowImage()->isHidden());
    kit().fireRegionChange(*p->mapView(), kPlaceB, true);  // the move the tap asked for
    // The region change that answers the tap's own move sends no geocode.
    EXPECT_EQ(requestsOf(MapRequestKind::ReverseGeocode).size(), geocodesBefore) << "no refresh after a tap";

    // A later region change is treated as the user's own move. It geocodes the new centre, and the
    // answers then make C the only row and the chosen place.
    kit().fireRegionChange(*p->mapView(), kElsewhere);  // the user moves the map
    auto geocodes = requestsOf(MapRequestKind::ReverseGeocode);
    ASSERT_EQ(geocodes.size(), geocodesBefore + 1);
    EXPECT_EQ(geocodes.back().reverseGeocode()->coordinate, kElsewhere);
    kit().answerReverseGeocode(geocodes.back().id, geocodeAnswer("上城区", {place("C", kElsewhere)}));
    kit().answerNearby(lastOf(MapRequestKind::Nearby).id, places({place("C", kElsewhere)}));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"C"}));
    EXPECT_EQ(p->address()->name, "C");
}

TEST_F(LocationPickerTest, ALocationFailureShowsItsErrorWithTheGifHudGone) {
    openPicker();
    // A location failure takes the GIF HUD down and posts an error text to the text HUD.
    kit().fireLocationFailure(MapError::NoPermission);
    driver->advance(1);
    EXPECT_FALSE(PTSProgressHUD::isVisible());
    const auto& history = driver->hud().history();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().text, "定位失败!");
}

TEST_F(LocationPickerTest, CancelDismissesWithoutCallbackAndLateAnswersFindNothing) {
    std::weak_ptr<GoLocationViewController> weak;
    {
        auto p = openPicker();
        weak = p;
        kit().fireLocationUpdate(kFix);
    }
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    driver->advance(1);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_TRUE(host->results.empty());
    // After cancel the picker is freed, with no result delivered.
    EXPECT_FALSE(weak.lock()) << "the picker is freed";
    // The kit still lists the geocode sent for the fix.
    auto pending = kit().pendingRequests();
    ASSERT_FALSE(pending.empty());
    for (const auto& r : pending) {
        // Late answers to that geocode reach no picker. No nearby search is sent and no result
        // appears.
        if (r.kind == MapRequestKind::ReverseGeocode) kit().answerReverseGeocode(r.id, geocodeAnswer("西湖区", {place("A", kPlaceA)}));
    }
    driver->advance(1);
    EXPECT_TRUE(requestsOf(MapRequestKind::Nearby).empty());
    EXPECT_TRUE(host->results.empty());
}

// ---- Confirmation and callback safety ---------------------------------------------------------------

TEST_F(LocationPickerTest, AFailedConfirmationDisarmsAndConfirmingAgainUsesTheNewAnswer) {
    auto p = openWithList();
    // A failed confirmation answer clears hasAntiEncoding, shows an error text and leaves the
    // picker open.
    confirm("西湖区", MapError::Network);
    EXPECT_FALSE(p->hasAntiEncoding());
    EXPECT_EQ(driver->hud().history().back().text, "定位失败");
    EXPECT_TRUE(picker());

    kit().fireRegionChange(*p->mapView(), kElsewhere);
    kit().answerReverseGeocode(lastOf(MapRequestKind::ReverseGeocode).id, geocodeAnswer("上城区", {place("C", kElsewhere)}));
    // A map-centre geocode arriving afterwards completes nothing, because the confirmation is no
    // longer armed.
    EXPECT_TRUE(host->results.empty()) << "a map move completes nothing";
    kit().answerNearby(lastOf(MapRequestKind::Nearby).id, places({place("C", kElsewhere)}));

    // A second confirmation uses its own fresh answer: place C in 上城区.
    confirm("上城区");
    ASSERT_EQ(host->results.size(), 1u);
    EXPECT_EQ(host->results[0].address.detailAddress, "C");
    EXPECT_EQ(host->results[0].address.area, "上城区");
}

TEST_F(LocationPickerTest, AConfirmationThatCannotBeSentDisarms) {
    auto p = openWithList();
    // From here every reverse-geocode request fails to send.
    kit().setSendResult(MapRequestKind::ReverseGeocode, false);
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
    // A send that fails at once takes the same disarm path as a failed answer.
    EXPECT_FALSE(p->hasAntiEncoding());
    EXPECT_EQ(driver->hud().history().back().text, "定位失败");
    EXPECT_TRUE(picker());
}

TEST_F(LocationPickerTest, AMapCentreAnswerArrivingWhileArmedDoesNotComplete) {
    auto p = openWithList();
    // The map-centre geocode stays pending while the confirmation is sent.
    kit().fireRegionChange(*p->mapView(), kPlaceA);  // a map-centre geocode of the chosen place itself
    auto centre = lastOf(MapRequestKind::ReverseGeocode);
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
    auto confirmation = lastOf(MapRequestKind::ReverseGeocode);
    // Distinct ids show these are two separate requests.
    ASSERT_NE(centre.id, confirmation.id);
    // The map-centre answer arrives first. It completes nothing, and the confirmation stays armed.
    kit().answerReverseGeocode(centre.id, geocodeAnswer("拱墅区", {place("A", kPlaceA)}));
    EXPECT_TRUE(host->results.empty());
    EXPECT_TRUE(p->hasAntiEncoding());
    // Only the confirmation's own answer delivers the result, with its district.
    kit().answerReverseGeocode(confirmation.id, geocodeAnswer("西湖区", {}));
    driver->advance(1);
    ASSERT_EQ(host->results.size(), 1u);
    EXPECT_EQ(host->results[0].address.area, "西湖区");
}

TEST_F(LocationPickerTest, TheLocationButtonWaitsForAFix) {
    auto p = openPicker();
    // After a failure there is no stored fix.
    kit().fireLocationFailure(MapError::Network);  // no fix; the loading overlay comes down
    driver->advance(1);
    auto calls = kit().regionCalls().size();
    auto tapped = driver->tap(platform::testing::by::image("locationImage"));
    // The tap result carries a reason when it fails, shown here.
    ASSERT_TRUE(tapped) << tapped.reason();
    // Without a fix, the location button neither moves the map nor changes the stored latitude.
    EXPECT_EQ(kit().regionCalls().size(), calls) << "no fix, no move";
    EXPECT_EQ(p->localLatitude(), 0);

    kit().fireLocationUpdate(kFix);
    kit().answerReverseGeocode(lastOf(MapRequestKind::ReverseGeocode).id, geocodeAnswer("西湖区", {}));
    // The user's move takes the map away from the fix.
    kit().fireRegionChange(*p->mapView(), kElsewhere);
    driver->advance(1);
    ASSERT_TRUE(driver->tap(platform::testing::by::image("locationImage")));
    // The button returns the map to the stored fix.
    EXPECT_EQ(kit().regionCalls().back().region.center, kFix);
    EXPECT_EQ(p->localLatitude(), kFix.latitude);
}

TEST_F(LocationPickerTest, WithoutACallbackThePickerStillDismisses) {
    // The host opens the picker without setting a callback.
    host->withCallback = false;
    openWithList();
    confirm();
    // Confirming still dismisses the picker.
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(LocationPickerTest, TwoQuickConfirmationAnswersGiveOneCallback) {
    openWithList();
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
    auto first = lastOf(MapRequestKind::ReverseGeocode);
    // A second confirmation is sent directly while the first is still pending. It gets its own
    // geocode request.
    picker()->didClickConfirmBtn();
    auto second = lastOf(MapRequestKind::ReverseGeocode);
    ASSERT_NE(first.id, second.id);
    kit().answerReverseGeocode(first.id, geocodeAnswer("西湖区", {}));
    kit().answerReverseGeocode(second.id, geocodeAnswer("西湖区", {}));
    driver->advance(1);
    // Both answers arrive, yet only one callback runs.
    EXPECT_EQ(host->results.size(), 1u);
}


// ---- Search screen ---------------------------------------------------------------------------------

class LocationSearchTest : public LocationPickerTest {
protected:
    // The list is up; the search bar tapped and both stages of the push run.
    std::shared_ptr<GoLocationSearchViewController> openSearch() {
        // The list is set up first, so the search screen is pushed over a picker that already has
        // a chosen place.
        openWithList();
        EXPECT_TRUE(driver->tap(platform::testing::by::text("搜索地点")));
        // The advance of 0.7 covers both roughly 0.3-second stages of the push.
        driver->advance(0.7);
        return search();
    }
    std::shared_ptr<GoLocationSearchViewController> search() {
        auto nav = pickerNavigation();
        // This returns null when there is no navigation controller or the top screen is not the
        // search screen.
        return nav ? std::dynamic_pointer_cast<GoLocationSearchViewController>(nav->topViewController()) : nullptr;
    }
    static services::SuggestionResult suggestions(std::vector<services::SuggestionEntry> entries) {
        services::SuggestionResult r;
        r.entries = std::move(entries);
        return r;
    }
    std::vector<std::string> keywordsSent() {
        std::vector<std::string> out;
        // Keywords come in send order, one for each suggestion request.
        for (const auto& r : requestsOf(MapRequestKind::Suggestion)) out.push_back(r.suggestion()->keyword);
        return out;
    }
};

TEST_F(LocationSearchTest, ThePushGrowsTheSearchButtonIntoTheFieldAndThePopRestoresIt) {
    openWithList();
    auto p = picker();
    auto manager = p->searchTransitionManage();
    ASSERT_TRUE(driver->tap(platform::testing::by::text("搜索地点")));
    // After the first stage the search screen is on top and the navigation is no longer
    // transitioning. The manager's didPush stays false until the second stage ends.
    driver->advance(0.31);
    auto s = search();
    ASSERT_TRUE(s) << "the push reports completion once its second stage starts";
    EXPECT_FALSE(pickerNavigation()->isTransitioning());
    EXPECT_FALSE(manager->didPush());
    driver->advance(0.31);
    EXPECT_TRUE(manager->didPush());
    EXPECT_EQ(driver->firstResponder(), s->searchText()->textField());
    // Once the push is done, the field has focus and the picker's own search button is hidden.
    EXPECT_TRUE(p->searchView()->btn()->isHidden());
    EXPECT_EQ(manager->leftImage()->frame().x(), 8);
    EXPECT_EQ(s->searchText()->frame(), platform::Rect(0, 0, 375, 64));
    // The field's width is 317, which is 375 less its 8-point inset and the 50-point cancel
    // button.
    EXPECT_EQ(s->searchText()->textField()->frame(), platform::Rect(8, 28, 317, 27.5));
    EXPECT_EQ(s->searchText()->btn()->frame(), platform::Rect(325, 20, 50, 44));
    EXPECT_TRUE(s->tableView()->isHidden());
    // The hidden result list starts below the 64-point bar: 667 - 64 = 603.
    EXPECT_EQ(s->tableView()->frame(), platform::Rect(0, 64, 375, 603));
    EXPECT_EQ(driver->statusBarStyle(), ui::StatusBarStyle::Default);

    // A weak pointer lets the test check that the fake button has left its superview after the
    // pop, without keeping it alive.
    std::weak_ptr<ui::Button> fake = manager->fakeBtn();
    ASSERT_TRUE(fake.lock() && fake.lock()->superview());
    ASSERT_TRUE(driver->tap(platform::testing::by::text("取消")));
    // The advance of 0.5 covers the whole pop animation.
    driver->advance(0.5);
    EXPECT_EQ(pickerNavigation()->topViewController(), p);
    EXPECT_FALSE(manager->didPush());
    EXPECT_FALSE(p->searchView()->btn()->isHidden());
    EXPECT_FALSE(fake.lock() && fake.lock()->superview()) << "the fake button is gone";
}

TEST_F(LocationSearchTest, TypingShowsTheListAndSendsOneRequestPerChangeEvenForEmptyText) {
    auto s = openSearch();
    ASSERT_TRUE(driver->typeText("西"));
    EXPECT_FALSE(s->tableView()->isHidden());
    ASSERT_TRUE(driver->typeText("湖"));
    // Deleting both characters ends with empty text. That still sends a request and hides the list
    // at once.
    ASSERT_TRUE(driver->deleteBackward(2));
    EXPECT_TRUE(s->tableView()->isHidden()) << "hidden at once";
    EXPECT_EQ(keywordsSent(), (std::vector<std::string>{"西", "西湖", "西", ""}));
    // Suggestion requests carry no city.
    EXPECT_FALSE(lastOf(MapRequestKind::Suggestion).suggestion()->city);
}

TEST_F(LocationSearchTest, AnswersOutOfOrderLeaveTheLastArrivedOnTheList) {
    auto s = openSearch();
    ASSERT_TRUE(driver->typeText("ab"));
    auto requests = requestsOf(MapRequestKind::Suggestion);
    ASSERT_EQ(requests.size(), 2u);
    // The newer request is answered first. The older one, answered afterwards with a NotFound
    // error, still replaces the list.
    kit().answerSuggestion(requests[1].id, suggestions({{"ab1", kPlaceA}, {"ab2", kPlaceB}}));
    kit().answerSuggestion(requests[0].id, suggestions({{"a1", kPlaceA}}), MapError::NotFound);
    ASSERT_EQ(s->searchArray().size(), 1u);
    EXPECT_EQ(s->searchArray()[0].keyName, "a1");
    EXPECT_EQ(s->tableView()->numberOfRows(0), 1);
}

TEST_F(LocationSearchTest, APickPopsThenMovesThePickerWhichSearchesNearbyWithTheName) {
    auto s = openSearch();
    auto p = picker();
    ASSERT_TRUE(driver->typeText("鼓楼"));
    kit().answerSuggestion(lastOf(MapRequestKind::Suggestion).id, suggestions({{"鼓楼广场", kElsewhere}}));
    auto regionCallsBefore = kit().regionCalls().size();
    // Picking a suggestion pops the search screen. It sets selfObjectExist and the search word,
    // and moves the map once to the pick.
    ASSERT_TRUE(driver->selectRow(platform::testing::by::type<ui::TableView>(), ui::IndexPath{0, 0}));
    EXPECT_EQ(pickerNavigation()->viewControllers().size(), 1u) << "popped";
    EXPECT_TRUE(p->selfObjectExist());
    EXPECT_EQ(p->selectSearchWord(), "鼓楼广场");
    ASSERT_EQ(kit().regionCalls().size(), regionCallsBefore + 1);
    EXPECT_EQ(kit().regionCalls().back().region.center, kElsewhere);
    driver->advance(0.5);

    auto geocodesBefore = requestsOf(MapRequestKind::ReverseGeocode).size();
    // The region change from that move clears selfObjectExist, recentres once more and geocodes
    // the picked point.
    kit().fireRegionChange(*p->mapView(), kElsewhere, true);
    EXPECT_FALSE(p->selfObjectExist());
    EXPECT_EQ(kit().regionCalls().size(), regionCallsBefore + 2) << "re-centred once more";
    auto geocodes = requestsOf(MapRequestKind::ReverseGeocode);
    ASSERT_EQ(geocodes.size(), geocodesBefore + 1);
    EXPECT_EQ(geocodes.back().reverseGeocode()->coordinate, kElsewhere);
    kit().answerReverseGeocode(geocodes.back().id, geocodeAnswer("鼓楼区", {place("别的", kElsewhere)}));
    // The nearby keyword is the picked name, not the geocode's first place "别的". The stored word
    // is cleared afterwards.
    EXPECT_EQ(lastOf(MapRequestKind::Nearby).nearby()->keyword, "鼓楼广场");
    EXPECT_EQ(p->selectSearchWord(), "");
}

TEST_F(LocationSearchTest, WithoutACallbackAPickOnlyPops) {
    openWithList();
    auto p = picker();
    // The screen is wired only to the transition manager, so it has no pick callback.
    auto s = ui::make<GoLocationSearchViewController>();
    s->setSearchTransitionManage(p->searchTransitionManage());
    pickerNavigation()->pushViewController(s, true);
    driver->advance(0.7);
    ASSERT_TRUE(driver->typeText(platform::testing::by::type<ui::TextField>(), "x"));
    kit().answerSuggestion(lastOf(MapRequestKind::Suggestion).id, suggestions({{"x1", kElsewhere}}));
    auto regionCalls = kit().regionCalls().size();
    // Without the callback the pick only pops. The map does not move and selfObjectExist stays
    // false.
    ASSERT_TRUE(driver->selectRow(platform::testing::by::type<ui::TableView>(), ui::IndexPath{0, 0}));
    driver->advance(0.5);
    EXPECT_EQ(pickerNavigation()->topViewController(), p);
    EXPECT_EQ(kit().regionCalls().size(), regionCalls);
    EXPECT_FALSE(p->selfObjectExist());
}

TEST_F(LocationSearchTest, CancelThenAMapMoveReturnsToTheStoredPointAndGeocodesIt) {
    openSearch();
    auto p = picker();
    // The point stored by the picker before the search was opened.
    Coordinate stored{p->localLatitude(), p->localLongitude()};
    ASSERT_TRUE(driver->tap(platform::testing::by::text("取消")));
    driver->advance(0.5);
    // Cancelling the search sets selfObjectExist.
    EXPECT_TRUE(p->selfObjectExist());
    auto geocodesBefore = requestsOf(MapRequestKind::ReverseGeocode).size();
    // With selfObjectExist set, the next map move sends the map back to the stored point. It
    // geocodes that point rather than the place the map was moved to.
    kit().fireRegionChange(*p->mapView(), kElsewhere);
    EXPECT_EQ(kit().regionCalls().back().region.center, stored);
    auto geocodes = requestsOf(MapRequestKind::ReverseGeocode);
    ASSERT_EQ(geocodes.size(), geocodesBefore + 1);
    EXPECT_EQ(geocodes.back().reverseGeocode()->coordinate, stored);
}

TEST_F(LocationSearchTest, ATransitionWithoutItsViewsCompletesAtOnce) {
    openWithList();
    auto p = picker();
    auto plain = ui::make<PlainScreen>();
    // PlainScreen lacks the views the search animation uses. So this push, and the pop after it,
    // finish with no transition in progress.
    pickerNavigation()->pushViewController(plain, true);
    EXPECT_FALSE(pickerNavigation()->isTransitioning()) << "nothing to animate: done at once";
    EXPECT_EQ(pickerNavigation()->topViewController(), plain);
    pickerNavigation()->popViewController(true);
    EXPECT_FALSE(pickerNavigation()->isTransitioning());
    EXPECT_EQ(pickerNavigation()->topViewController(), p);
    // The picker's search button is left visible after that pop.
    EXPECT_FALSE(p->searchView()->btn()->isHidden());
    driver->advance(1);
}

}  // namespace
}  // namespace pickertest
