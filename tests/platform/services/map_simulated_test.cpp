// The simulated map kit over small fixtures: location on the clock, reverse geocoding, nearby search,
// suggestions and the map view's events.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "map_fixture.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/services/map_kit_simulated.h"
#include "platform/ui/application.h"
#include "platform/ui/make.h"
#include "support/environment_fixture.h"

namespace maptest {
namespace {

using Strings = std::vector<std::string>;
using nlohmann::ordered_json;
using platform::secondsToMicros;
using services::SimulatedMapKit;

// Every fixture written here puts the device at this point, and north() measures from it.
constexpr Coordinate kDevice{30.0, 120.0};

// Moves the given number of metres due north by scaling with kMetre and keeps the longitude:
// north(100) is 30 + 100/111195 ≈ 30.000899.
Coordinate north(double metres) { return {kDevice.latitude + metres * kMetre, kDevice.longitude}; }

// There is no configure override here, so kit() casts whatever map kit the environment installs by
// default to SimulatedMapKit; a different kit would make that reference cast throw std::bad_cast.
class SimulatedMapTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        recorder = std::make_shared<Recorder>();
    }

    // Writes the fixture and points the setting at it; the kit reads it when first used.
    void useFixture(const std::vector<ordered_json>& places) {
        // The file holds the device position and the place list; the setting takes its path as a
        // string.
        auto path = tempDir() / "places.json";
        writeJson(path, {{"devicePosition", {{"latitude", kDevice.latitude}, {"longitude", kDevice.longitude}}},
                         {"places", places}});
        environment().settings().set(services::kMapFixtureSetting, path.string());
    }
    // A handful of places north of the device.
    void useSmallFixture() {
        // Distances from the device, all due north: p1 100 m, p2 300 m, p3 600 m and p4 3 km; p5
        // lies in another city. p1, p2 and p5 carry the 汽配 tag, and p4 carries only 批发.
        useFixture({place("p1", "甲汽配店", north(100).latitude, 120.0, {"汽配"}, "西湖区"),
                    place("p2", "老汽配行", north(300).latitude, 120.0, {"汽配"}, "拱墅区"),
                    place("p3", "丙公园", north(600).latitude, 120.0, {}, "上城区"),
                    place("p4", "汽配城", north(3000).latitude, 120.0, {"批发"}, "拱墅区"),
                    place("p5", "南京汽配", 32.05, 118.79, {"汽配"}, "玄武区", "南京市", "江苏省")});
    }
    SimulatedMapKit& kit() { return dynamic_cast<SimulatedMapKit&>(environment().get<services::MapKit>()); }
    platform::Micros now() { return environment().clock().now(); }

    std::shared_ptr<Recorder> recorder;
};

// ---- Location --------------------------------------------------------------------------------------

TEST_F(SimulatedMapTest, AuthorisedLocatingStartsNextTurnAndFixesAfterHalfASecond) {
    useSmallFixture();
    auto service = services::LocationService::make();
    service->setDelegate(recorder);
    service->setDesiredAccuracy(10);
    service->setDistanceFilter(10);
    service->start();
    EXPECT_TRUE(recorder->events.empty()) << "nothing inside start()";
    EXPECT_FALSE(service->lastUserLocation()) << "no location before the first fix";
    // pump runs the pending turn without moving the clock, which is why the fix below is stamped
    // at exactly 0.5 s.
    pump();
    EXPECT_EQ(recorder->names(), (Strings{"willStart"}));
    advance(0.49);
    EXPECT_EQ(recorder->events.size(), 1u);
    advance(0.01);
    ASSERT_EQ(recorder->names(), (Strings{"willStart", "update " + services::describeCoordinate(kDevice)}));
    EXPECT_EQ(recorder->events[1].at, secondsToMicros(0.5));
    // The reported accuracy is the desired accuracy set above.
    EXPECT_DOUBLE_EQ(recorder->locations[0].accuracy, 10);
    ASSERT_TRUE(service->lastUserLocation());
    EXPECT_EQ(service->lastUserLocation()->coordinate, kDevice);
}

TEST_F(SimulatedMapTest, WithoutPermissionLocatingFails) {
    struct Case {
        const char* authorization;
        const char* servicesOn;
    };
    // Each case pairs an authorization setting with a services-enabled setting, and every one must
    // end in willStart then fail NoPermission, with no location.
    for (auto c : {Case{"0", "true"}, Case{"1", "true"}, Case{"2", "true"}, Case{"3", "false"}, Case{"4", "false"}}) {
        // A fresh environment per case, so settings and the kit start over; the recorder outlives
        // it and is cleared by hand.
        restartEnvironment();
        recorder->clear();
        useSmallFixture();
        environment().settings().set(services::kMapAuthorizationSetting, c.authorization);
        environment().settings().set(services::kMapServicesEnabledSetting, c.servicesOn);
        auto service = services::LocationService::make();
        service->setDelegate(recorder);
        service->start();
        // One second is past the 0.5 s fix time, so a fix would have been recorded had locating
        // been allowed.
        advance(1);
        EXPECT_EQ(recorder->names(), (Strings{"willStart", "fail NoPermission"}))
            << "authorization " << c.authorization << ", services " << c.servicesOn;
        EXPECT_FALSE(service->lastUserLocation());
    }
}

TEST_F(SimulatedMapTest, MovesPastTheDistanceFilterAreReportedUntilStop) {
    useSmallFixture();
    auto service = services::LocationService::make();
    service->setDelegate(recorder);
    service->setDistanceFilter(10);
    service->start();
    // Let the first fix land, then clear it, so only the moves below are counted.
    advance(0.5);
    recorder->clear();

    // A 5 m move is under the 10 m filter. The 30 m move is over it and is reported, but only on
    // the following pump, never inside setDevicePosition.
    kit().setDevicePosition(north(5));
    pump();
    EXPECT_TRUE(recorder->events.empty()) << "5 m is within the 10 m filter";
    kit().setDevicePosition(north(30));
    EXPECT_TRUE(recorder->events.empty()) << "reported on a later turn";
    pump();
    EXPECT_EQ(recorder->names(), (Strings{"update " + services::describeCoordinate(north(30))}));

    // After stop, even a 500 m move and a full second give nothing.
    service->stop();
    kit().setDevicePosition(north(500));
    advance(1);
    EXPECT_EQ(recorder->events.size(), 1u) << "nothing after stop";
}

TEST_F(SimulatedMapTest, StopBeforeTheFixDropsItAndAFreedDelegateHearsNothing) {
    useSmallFixture();
    auto service = services::LocationService::make();
    service->setDelegate(recorder);
    service->start();
    pump();
    // Stopping between willStart and the 0.5 s fix means the fix is never delivered.
    service->stop();
    advance(1);
    EXPECT_EQ(recorder->names(), (Strings{"willStart"}));

    auto other = services::LocationService::make();
    {
        auto transient = std::make_shared<Recorder>();
        // transient is freed at the end of the block, so other starts with a delegate that no
        // longer exists; starting must still work and store the fix.
        other->setDelegate(transient);
    }
    other->start();
    advance(1);
    EXPECT_TRUE(other->lastUserLocation()) << "the fix still lands on the service";
}

// ---- Reverse geocoding -----------------------------------------------------------------------------

TEST_F(SimulatedMapTest, ReverseGeocodeNearAPlaceGivesItsRegionAndNearbyPlacesByDistance) {
    useSmallFixture();
    auto geocoder = services::ReverseGeocoder::make();
    geocoder->setDelegate(recorder);
    // north(280) is 20 m from p2 and 180 m from p1, so p2 is the nearest place and supplies
    // province, city, district and the address place() built.
    ASSERT_TRUE(geocoder->reverseGeocode({north(280)}));
    advance(0.19);
    EXPECT_TRUE(recorder->events.empty()) << "answers come 0.2 s later";
    advance(0.01);
    ASSERT_EQ(recorder->names(), (Strings{"geocode None"}));
    const auto& result = recorder->geocodes[0];
    EXPECT_EQ(result.addressDetail.province, "浙江省");
    EXPECT_EQ(result.addressDetail.city, "杭州市");
    EXPECT_EQ(result.addressDetail.district, "拱墅区") << "the nearest place is p2";
    EXPECT_EQ(result.address, "杭州市拱墅区老汽配行");
    // Within 1 km by distance: p2 at 20 m, p1 at 180 m, p3 at 320 m. p4, about 2.7 km away, and p5
    // are left out.
    Strings nearby;
    for (auto& p : result.nearbyPlaces) nearby.push_back(p.uid);
    EXPECT_EQ(nearby, (Strings{"p2", "p1", "p3"})) << "within 1 km, nearest first";
}

TEST_F(SimulatedMapTest, ReverseGeocodeFarAwayIsNotFoundAndOutOfRangeIsNotSent) {
    useSmallFixture();
    auto geocoder = services::ReverseGeocoder::make();
    geocoder->setDelegate(recorder);
    // A latitude over 90 or a longitude over 180 is refused at once and never answered. (0, 0) is
    // sent but lies far from every place, so it returns NotFound with an empty result.
    EXPECT_FALSE(geocoder->reverseGeocode({{91, 0}}));
    EXPECT_FALSE(geocoder->reverseGeocode({{0, 181}}));
    EXPECT_TRUE(geocoder->reverseGeocode({{0, 0}}));
    advance(1);
    ASSERT_EQ(recorder->names(), (Strings{"geocode NotFound"}));
    EXPECT_TRUE(recorder->geocodes[0].nearbyPlaces.empty());
    EXPECT_TRUE(recorder->geocodes[0].addressDetail.city.empty());
}

TEST_F(SimulatedMapTest, AnswersForAClearedDelegateOrAFreedSearcherAreDropped) {
    useSmallFixture();
    auto geocoder = services::ReverseGeocoder::make();
    geocoder->setDelegate(recorder);
    // Both requests are in flight when the geocoder loses its delegate and the search is freed; a
    // second later neither has reached the recorder.
    ASSERT_TRUE(geocoder->reverseGeocode({kDevice}));
    geocoder->setDelegate({});
    auto search = services::PlaceSearch::make();
    search->setDelegate(recorder);
    services::NearbySearchOption option;
    option.center = kDevice;
    option.keyword = "汽配";
    option.radius = 1000;
    ASSERT_TRUE(search->nearby(option));
    search.reset();
    advance(1);
    EXPECT_TRUE(recorder->events.empty());
}

// ---- Nearby search ---------------------------------------------------------------------------------

TEST_F(SimulatedMapTest, NearbySearchPagesMatchesByDistance) {
    // 25 matching places every 40 m going north, listed far to near, and one that does not match.
    std::vector<ordered_json> places;
    // Counting down writes the places far to near, so the nearest-first result order comes from
    // sorting, not from the file. m25, at 1000 m, is inside the 5000 m radius.
    for (int i = 25; i >= 1; --i) {
        places.push_back(place("m" + std::to_string(i), "店" + std::to_string(i), north(40.0 * i).latitude, 120.0,
                               {"汽配"}));
    }
    // The nearest place of all, but nothing in its name, address or tags contains 汽配, so it is
    // never counted.
    places.push_back(place("other", "花店", north(20).latitude, 120.0));
    useFixture(places);
    auto search = services::PlaceSearch::make();
    search->setDelegate(recorder);
    services::NearbySearchOption option;
    option.center = kDevice;
    option.keyword = "汽配";
    option.radius = 5000;
    option.pageCapacity = 20;
    // Both requests go out before either is answered: the first for the default page, the second
    // for page 1. With 25 matches at 20 per page, pageCount is 2 and page 1 holds m21 to m25.
    ASSERT_TRUE(search->nearby(option));
    option.pageIndex = 1;
    ASSERT_TRUE(search->nearby(option));
    advance(0.2);
    ASSERT_EQ(recorder->names(), (Strings{"nearby None", "nearby None"}));
    const auto& first = recorder->searches[0];
    EXPECT_EQ(first.total, 25);
    EXPECT_EQ(first.pageCount, 2);
    ASSERT_EQ(first.places.size(), 20u);
    EXPECT_EQ(first.places.front().uid, "m1");
    EXPECT_EQ(first.places.back().uid, "m20");
    const auto& second = recorder->searches[1];
    EXPECT_EQ(second.pageIndex, 1);
    ASSERT_EQ(second.places.size(), 5u);
    EXPECT_EQ(second.places.front().uid, "m21");
}

TEST_F(SimulatedMapTest, NearbySearchMatchesNameAddressOrTagWithinTheRadius) {
    useSmallFixture();
    auto search = services::PlaceSearch::make();
    search->setDelegate(recorder);
    // ask sends one search centred on the device and waits out the 0.2 s answer delay; uids reads
    // the latest result.
    auto ask = [&](const std::string& keyword, double radius) {
        services::NearbySearchOption option;
        option.center = kDevice;
        option.keyword = keyword;
        option.radius = radius;
        option.pageCapacity = 20;
        EXPECT_TRUE(search->nearby(option));
        advance(0.2);
    };
    auto uids = [&]() {
        Strings out;
        for (auto& p : recorder->searches.back().places) out.push_back(p.uid);
        return out;
    };
    // p4's name contains 汽配, but at 3 km it is outside the 1000 m radius, and p5 is in another
    // city.
    ask("汽配", 1000);
    EXPECT_EQ(uids(), (Strings{"p1", "p2"})) << "by tag and name, p4 too far";
    ask("批发", 5000);
    EXPECT_EQ(uids(), (Strings{"p4"})) << "a tag only";
    ask("公园", 5000);
    EXPECT_EQ(uids(), (Strings{"p3"}));
    // 拱墅区 appears only in the addresses place() built for p2 and p4, which come nearest first: 300
    // m, then 3 km.
    ask("拱墅区", 5000);
    EXPECT_EQ(uids(), (Strings{"p2", "p4"})) << "the address";
    ask("码头", 5000);
    EXPECT_EQ(recorder->names().back(), "nearby NotFound");
    EXPECT_TRUE(recorder->searches.back().places.empty());
}

TEST_F(SimulatedMapTest, NearbySearchWithoutKeywordRadiusOrCapacityIsNotSent) {
    useSmallFixture();
    auto search = services::PlaceSearch::make();
    search->setDelegate(recorder);
    services::NearbySearchOption good;
    good.center = kDevice;
    good.keyword = "汽配";
    good.radius = 1000;
    // Each copy breaks one field of good, and nearby() refuses all four itself, so nothing arrives
    // even after a second.
    auto noKeyword = good;
    noKeyword.keyword.clear();
    auto noRadius = good;
    noRadius.radius = 0;
    auto noCapacity = good;
    noCapacity.pageCapacity = 0;
    auto badCentre = good;
    badCentre.center = {100, 0};
    for (const auto& option : {noKeyword, noRadius, noCapacity, badCentre}) EXPECT_FALSE(search->nearby(option));
    advance(1);
    EXPECT_TRUE(recorder->events.empty());
}

// ---- Suggestions -----------------------------------------------------------------------------------

TEST_F(SimulatedMapTest, SuggestionsComeByMatchPositionThenDistanceAtMostTen) {
    std::vector<ordered_json> places;
    // Twelve "x汽配" places near (match at 1) and two "汽配" ones far (match at 0).
    for (int i = 1; i <= 12; ++i) places.push_back(place("n" + std::to_string(i), "老汽配" + std::to_string(i),
                                                         north(10.0 * i).latitude, 120.0));
    // f2 is written before f1, so their order in the answer comes from distance, not from the
    // file.
    places.push_back(place("f2", "汽配远2", north(4000).latitude, 120.0));
    places.push_back(place("f1", "汽配远1", north(3000).latitude, 120.0));
    useFixture(places);
    auto search = services::SuggestionSearch::make();
    search->setDelegate(recorder);
    // With no city the whole fixture is searched. Entries sort by where 汽配 starts in the name,
    // then by distance: f1 and f2 at position 0, then n1 onward at position 1. The list is cut at
    // ten, ending at 老汽配8.
    ASSERT_TRUE(search->suggest({"汽配", std::nullopt}));
    advance(0.2);
    ASSERT_EQ(recorder->names(), (Strings{"suggest None"}));
    const auto& result = recorder->suggestions[0];
    auto names = result.names();
    ASSERT_EQ(names.size(), 10u);
    // coordinates() runs parallel to names(): entry 0 is f1 at north(3000).
    EXPECT_EQ(result.coordinates().size(), names.size());
    EXPECT_EQ(names[0], "汽配远1");
    EXPECT_EQ(names[1], "汽配远2");
    EXPECT_EQ(names[2], "老汽配1");
    EXPECT_EQ(names[9], "老汽配8");
    EXPECT_EQ(result.coordinates()[0], north(3000));
}

TEST_F(SimulatedMapTest, AnEmptySuggestionKeywordIsSentAndAnsweredEmpty) {
    useSmallFixture();
    auto search = services::SuggestionSearch::make();
    search->setDelegate(recorder);
    // Unlike a nearby search, an empty keyword is sent; it returns None with no entries.
    EXPECT_TRUE(search->suggest({"", std::nullopt}));
    // The city narrows the search. 南京汽配 is in 南京市, so nothing is found under 杭州市, while under 南京市
    // it is the only entry.
    EXPECT_TRUE(search->suggest({"南京", std::string("杭州市")}));
    EXPECT_TRUE(search->suggest({"南京", std::string("南京市")}));
    advance(0.2);
    EXPECT_EQ(recorder->names(), (Strings{"suggest None", "suggest NotFound", "suggest None"}));
    EXPECT_TRUE(recorder->suggestions[0].entries.empty());
    EXPECT_EQ(recorder->suggestions[2].names(), (Strings{"南京汽配"}));
}

// ---- Map view --------------------------------------------------------------------------------------

TEST_F(SimulatedMapTest, TheFirstAppearanceFinishesLoadingOnce) {
    useSmallFixture();
    auto map = platform::ui::make<services::MapView>(platform::Rect{0, 42, 375, 211});
    map->setDelegate(recorder);
    // Before any region is set, the map is centred on the fixture's device position.
    EXPECT_EQ(map->centerCoordinate(), kDevice) << "a new map opens over the device";
    map->viewWillAppear();
    EXPECT_TRUE(recorder->events.empty());
    pump();
    EXPECT_EQ(recorder->names(), (Strings{"loaded"}));
    // Disappearing and appearing again gives no second loaded event, even after a pump.
    map->viewWillDisappear();
    map->viewWillAppear();
    pump();
    EXPECT_EQ(recorder->names(), (Strings{"loaded"}));
}

TEST_F(SimulatedMapTest, AnimatedSetRegionReportsTheNewCentreAfterAThirdOfASecond) {
    useSmallFixture();
    auto map = platform::ui::make<services::MapView>(platform::Rect{0, 0, 375, 211});
    map->setDelegate(recorder);
    services::Region region{north(500), {0.001, 0.001}};
    // setRegion stores the region at once. willChange comes on the next pump, already showing the
    // new centre, and didChange follows 0.3 s later, stamped at exactly 0.3 s because pump did not
    // move the clock.
    map->setRegion(map->fitRegion(region), true);
    EXPECT_EQ(map->region(), region) << "set at once";
    EXPECT_TRUE(recorder->events.empty());
    pump();
    advance(0.29);
    EXPECT_EQ(recorder->names(), (Strings{"willChange animated " + services::describeCoordinate(north(500))}));
    advance(0.01);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[1].what, "didChange animated " + services::describeCoordinate(north(500)));
    EXPECT_EQ(recorder->events[1].at, secondsToMicros(0.3));

    recorder->clear();
    // Without animation, both events come on the next pump and carry no "animated" word.
    map->setRegion({north(50), {0.001, 0.001}}, false);
    pump();
    EXPECT_EQ(recorder->names(), (Strings{"willChange " + services::describeCoordinate(north(50)),
                                          "didChange " + services::describeCoordinate(north(50))}));
}

TEST_F(SimulatedMapTest, ADriverPanMovesTheCentreAndTheUserLocationFollowsTheDevice) {
    useSmallFixture();
    auto map = platform::ui::make<services::MapView>(platform::Rect{0, 0, 375, 211});
    map->setDelegate(recorder);
    map->setShowsUserLocation(true);
    ASSERT_TRUE(map->userLocation());
    EXPECT_EQ(map->userLocation()->coordinate, kDevice);

    // A driver pan reports at once: willChange still shows the old centre kDevice, and didChange
    // shows the new one.
    map->userPan(north(200));
    EXPECT_EQ(map->centerCoordinate(), north(200));
    EXPECT_EQ(recorder->names(), (Strings{"willChange " + services::describeCoordinate(kDevice),
                                          "didChange " + services::describeCoordinate(north(200))}));
    map->userTap(north(10));
    EXPECT_EQ(recorder->names().back(), "tap " + services::describeCoordinate(north(10)));

    // Moving the device updates the shown user location right away, with no pump, while the centre
    // stays where the pan left it; renderLine prints both.
    kit().setDevicePosition(north(700));
    EXPECT_EQ(map->userLocation()->coordinate, north(700));
    EXPECT_EQ(map->renderLine(), "MapView centre=" + services::describeCoordinate(north(200)) + " userLocation=shown");
    map->setShowsUserLocation(false);
    EXPECT_FALSE(map->userLocation());
}

TEST_F(SimulatedMapTest, SettingsPageOpensThroughTheApplication) {
    useSmallFixture();
    // openSettings goes through the Application, which records the settings URL it was asked to
    // open.
    EXPECT_TRUE(kit().openSettings());
    auto opened = environment().get<platform::ui::Application>().openedURLs();
    EXPECT_EQ(opened, (Strings{platform::ui::Application::kOpenSettingsURL}));
}

// ---- Fixture and settings --------------------------------------------------------------------------

TEST_F(SimulatedMapTest, TheDevicePositionSettingOverridesTheFixture) {
    useSmallFixture();
    // The setting, latitude and longitude separated by a comma, replaces the device position read
    // from the fixture.
    environment().settings().set(services::kMapDevicePositionSetting, "30.01, 120.02");
    EXPECT_EQ(kit().devicePosition(), (Coordinate{30.01, 120.02}));
}

TEST_F(SimulatedMapTest, AnUnusableFixtureLeavesAnEmptyKitAndSaysWhy) {
    auto path = tempDir() / "broken.json";
    // The only place lacks a coordinate, so the kit ends up with no places and logs a line
    // containing "map kit: fixture".
    std::ofstream(path) << R"({"places": [{"name": "no coordinate"}]})";
    environment().settings().set(services::kMapFixtureSetting, path.string());
    EXPECT_TRUE(kit().fixture().places.empty());
    EXPECT_TRUE(logContains("map kit: fixture"));
    std::string error;
    // parse refuses a JSON array at the top level and fills error with a reason.
    EXPECT_FALSE(services::MapFixture::parse("[1, 2]", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SimulatedMapTest, TheShippedFixtureLocatesInTheWestLakeDistrictWithSeveralPartsShops) {
    // The default setting: the sandbox's fixture among the resources.
    auto& shipped = kit();
    // Only loose bounds are checked, so the test holds for any fixture with at least 25 places, a
    // 西湖区 device position and more than one 汽配 place within 3 km.
    EXPECT_GE(shipped.fixture().places.size(), 25u);
    auto geocoder = services::ReverseGeocoder::make();
    geocoder->setDelegate(recorder);
    ASSERT_TRUE(geocoder->reverseGeocode({shipped.devicePosition()}));
    auto search = services::PlaceSearch::make();
    search->setDelegate(recorder);
    services::NearbySearchOption option;
    option.center = shipped.devicePosition();
    option.keyword = "汽配";
    option.radius = 3000;
    option.pageCapacity = 20;
    ASSERT_TRUE(search->nearby(option));
    advance(0.2);
    ASSERT_EQ(recorder->geocodes.size(), 1u);
    EXPECT_EQ(recorder->geocodes[0].addressDetail.province, "浙江省");
    EXPECT_EQ(recorder->geocodes[0].addressDetail.city, "杭州市");
    EXPECT_EQ(recorder->geocodes[0].addressDetail.district, "西湖区");
    ASSERT_EQ(recorder->searches.size(), 1u);
    EXPECT_GT(recorder->searches[0].places.size(), 1u);
}

}  // namespace
}  // namespace maptest
