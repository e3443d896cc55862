// The scriptable map kit: every request is recorded with its options, nothing arrives until the
// test answers, and answers for cleared delegates are dropped.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "map_fixture.h"
#include "platform/services/map_kit_scriptable.h"
#include "platform/ui/make.h"
#include "support/environment_fixture.h"

namespace maptest {
namespace {

using Strings = std::vector<std::string>;
using services::MapRequestKind;
using services::ScriptableMapKit;

// configure puts "scriptable" into services.mode in the environment options. kit() depends on
// this, because a dynamic_cast to a reference throws std::bad_cast if the environment holds any
// other MapKit.
class ScriptableMapTest : public testsupport::EnvironmentTest {
protected:
    void configure(platform::Environment::Options& options) override { options.settings["services.mode"] = "scriptable"; }
    void SetUp() override {
        EnvironmentTest::SetUp();
        // A fresh Recorder per test, held by shared_ptr, which is what the tests hand to
        // setDelegate.
        recorder = std::make_shared<Recorder>();
    }
    ScriptableMapKit& kit() { return dynamic_cast<ScriptableMapKit&>(environment().get<services::MapKit>()); }
    // Substring match over every logged call, so a fragment need only be part of one log line.
    bool logged(const std::string& fragment) {
        const auto& calls = kit().calls();
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.find(fragment) != std::string::npos; });
    }

    std::shared_ptr<Recorder> recorder;
};

TEST_F(ScriptableMapTest, RequestsAreRecordedWithTheirOptionsAndWaitForTheTest) {
    auto geocoder = services::ReverseGeocoder::make();
    auto nearby = services::PlaceSearch::make();
    auto suggest = services::SuggestionSearch::make();
    // All three searchers report to the same recorder, so its event order shows the order in which
    // answers were delivered.
    geocoder->setDelegate(recorder);
    nearby->setDelegate(recorder);
    suggest->setDelegate(recorder);

    EXPECT_TRUE(geocoder->reverseGeocode({{30.27, 120.15}}));
    services::NearbySearchOption option;
    option.pageIndex = 1;
    option.pageCapacity = 20;
    option.center = {30.27, 120.15};
    option.keyword = "汽配";
    option.radius = 1000;
    EXPECT_TRUE(nearby->nearby(option));
    EXPECT_TRUE(suggest->suggest({"西湖", std::nullopt}));
    // Ten seconds of clock time pass and the scriptable kit still delivers nothing; only the
    // answer calls below produce events.
    advance(10);
    EXPECT_TRUE(recorder->events.empty()) << "nothing until the test answers";

    // Requests are kept in sending order, each with its kind, the sending searcher's serial and
    // its options; their ids are what the answer calls take.
    const auto& requests = kit().requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, MapRequestKind::ReverseGeocode);
    EXPECT_EQ(requests[0].searcher, geocoder->serial());
    EXPECT_EQ(requests[0].reverseGeocode()->coordinate, (Coordinate{30.27, 120.15}));
    ASSERT_TRUE(requests[1].nearby());
    EXPECT_EQ(requests[1].nearby()->pageIndex, 1);
    EXPECT_EQ(requests[1].nearby()->pageCapacity, 20);
    EXPECT_EQ(requests[1].nearby()->keyword, "汽配");
    EXPECT_DOUBLE_EQ(requests[1].nearby()->radius, 1000);
    // sortByDistance was never set on option, so this checks the value it carries by default.
    EXPECT_TRUE(requests[1].nearby()->sortByDistance);
    EXPECT_EQ(requests[2].suggestion()->keyword, "西湖");
    EXPECT_EQ(kit().pendingRequests().size(), 3u);
    // The call log spells out the request: quoted keyword, centre to six decimals, radius, and
    // page index by capacity.
    EXPECT_TRUE(logged("nearby \"汽配\" (30.270000, 120.150000) radius 1000 page 1x20 #2 sent"));

    // Answered in the test's order, each once.
    services::PlaceSearchResult page;
    page.places.push_back({"甲", "uid-1", "", "杭州市", "", "", 0, {30.271, 120.151}});
    page.total = 21;
    page.pageIndex = 1;
    page.pageCount = 2;
    // No error is passed here, and the answer is delivered as None, as the recorded "nearby None"
    // shows.
    EXPECT_TRUE(kit().answerNearby(requests[1].id, page));
    services::ReverseGeocodeResult place;
    place.addressDetail = {"浙江省", "杭州市", "西湖区", ""};
    EXPECT_TRUE(kit().answerReverseGeocode(requests[0].id, place, MapError::None));
    services::SuggestionResult entries;
    entries.entries = {{"西湖", {30.25, 120.14}}};
    // An error answer still delivers its payload, so suggestions[0] holds the entry despite
    // NotFound.
    EXPECT_TRUE(kit().answerSuggestion(requests[2].id, entries, MapError::NotFound));
    EXPECT_EQ(recorder->names(), (Strings{"nearby None", "geocode None", "suggest NotFound"}));
    EXPECT_EQ(recorder->searches[0].places[0].uid, "uid-1");
    EXPECT_EQ(recorder->geocodes[0].addressDetail.district, "西湖区");
    EXPECT_EQ(recorder->suggestions[0].names(), (Strings{"西湖"}));

    // Each of these returns false and delivers nothing: an id already answered, an id of another
    // kind, and an id never issued.
    EXPECT_FALSE(kit().answerNearby(requests[1].id, page)) << "answered once";
    EXPECT_FALSE(kit().answerSuggestion(requests[0].id, entries)) << "another kind";
    EXPECT_FALSE(kit().answerReverseGeocode(99, place)) << "no such request";
    EXPECT_TRUE(kit().pendingRequests().empty());
    EXPECT_EQ(recorder->events.size(), 3u);
}

TEST_F(ScriptableMapTest, AnAnswerAfterTheDelegateWasClearedOrFreedIsDropped) {
    auto geocoder = services::ReverseGeocoder::make();
    geocoder->setDelegate(recorder);
    ASSERT_TRUE(geocoder->reverseGeocode({{30, 120}}));
    // An empty pointer clears the delegate. The request stays pending, and the kit logs the change
    // with the geocoder's serial.
    geocoder->setDelegate({});
    EXPECT_FALSE(geocoder->hasDelegate());
    EXPECT_TRUE(logged("geocoder#" + std::to_string(geocoder->serial()) + " delegate cleared"));
    // Ids count from 1 in each test, so 1 is the geocode above. The answer is accepted, but no
    // delegate hears it.
    EXPECT_TRUE(kit().answerReverseGeocode(1, {}, MapError::None));
    EXPECT_TRUE(recorder->events.empty());

    auto search = services::SuggestionSearch::make();
    {
        // The only owner of this recorder ends with the block, so when request 2 is answered the
        // search's delegate is already gone.
        auto transient = std::make_shared<Recorder>();
        search->setDelegate(transient);
        ASSERT_TRUE(search->suggest({"x", std::nullopt}));
    }
    EXPECT_TRUE(kit().answerSuggestion(2, {}, MapError::None));  // no one to hear it, no crash

    ASSERT_TRUE(search->suggest({"y", std::nullopt}));
    // Freeing the searcher itself does not withdraw request 3; the kit still accepts the answer.
    search.reset();
    EXPECT_TRUE(kit().answerSuggestion(3, {}, MapError::None));
}

TEST_F(ScriptableMapTest, SendResultsAreConfigurablePerKind) {
    // Only nearby requests report failure; the geocode below is still sent, and both are recorded.
    kit().setSendResult(MapRequestKind::Nearby, false);
    auto search = services::PlaceSearch::make();
    search->setDelegate(recorder);
    services::NearbySearchOption option;
    option.keyword = "";
    EXPECT_FALSE(search->nearby(option));
    auto geocoder = services::ReverseGeocoder::make();
    EXPECT_TRUE(geocoder->reverseGeocode({{1, 2}}));
    ASSERT_EQ(kit().requests().size(), 2u);
    // A refused request is kept with sent false. It is not pending and cannot be answered, yet
    // lastRequest still finds it by kind.
    EXPECT_FALSE(kit().requests()[0].sent);
    EXPECT_TRUE(kit().requests()[1].sent);
    EXPECT_FALSE(kit().answerNearby(1, {}, MapError::None)) << "never sent, never answered";
    ASSERT_EQ(kit().pendingRequests().size(), 1u);
    EXPECT_EQ(kit().lastRequest(MapRequestKind::Nearby)->id, 1);
}

TEST_F(ScriptableMapTest, MapViewCallsAreRecordedAndEventsFiredByTheTest) {
    // Region calls record the view's serial, the region and the animated flag, and the kit reacts
    // to none of them on its own.
    auto map = platform::ui::make<services::MapView>(platform::Rect{0, 42, 375, 211});
    map->setDelegate(recorder);
    map->setShowsUserLocation(true);
    map->viewWillAppear();
    map->setRegion({{30.1, 120.1}, {0.001, 0.001}}, true);
    map->setRegion({{30.2, 120.2}, {0.002, 0.002}}, false);
    advance(1);
    EXPECT_TRUE(recorder->events.empty()) << "the scriptable kit fires nothing by itself";
    ASSERT_EQ(kit().regionCalls().size(), 2u);
    EXPECT_EQ(kit().regionCalls()[0].region.center, (Coordinate{30.1, 120.1}));
    EXPECT_EQ(kit().regionCalls()[0].region.span.latitudeDelta, 0.001);
    EXPECT_TRUE(kit().regionCalls()[0].animated);
    EXPECT_FALSE(kit().regionCalls()[1].animated);
    EXPECT_EQ(kit().regionCalls()[1].view, map->serial());
    EXPECT_TRUE(map->showsUserLocation());

    // The fire calls deliver at once, with no pump or advance. fireRegionChange moves the centre
    // from (30.2, 120.2), set by the last setRegion, to (30.3, 120.3), giving willChange then
    // didChange.
    kit().fireFinishLoading(*map);
    kit().fireRegionChange(*map, {30.3, 120.3});
    kit().fireTapBlank(*map, {30.4, 120.4});
    EXPECT_EQ(recorder->names(),
              (Strings{"loaded", "willChange (30.200000, 120.200000)", "didChange (30.300000, 120.300000)",
                       "tap (30.400000, 120.400000)"}));
    EXPECT_EQ(map->region().span.latitudeDelta, 0.002) << "the span stays";

    // After clearing, fired events reach nobody, and the count stays at the four above.
    map->setDelegate({});
    EXPECT_TRUE(logged("mapView#" + std::to_string(map->serial()) + " delegate cleared"));
    kit().fireFinishLoading(*map);
    EXPECT_EQ(recorder->events.size(), 4u);
}

TEST_F(ScriptableMapTest, LocationSettingsCountsAndEventsAreInspectable) {
    auto service = services::LocationService::make();
    service->setDelegate(recorder);
    service->setDesiredAccuracy(10);
    service->setDistanceFilter(10);
    service->start();
    // A second start counts again: startCount reaches 2 and the service is running, yet nothing
    // arrives until the test fires it.
    service->start();
    EXPECT_DOUBLE_EQ(service->desiredAccuracy(), 10);
    EXPECT_DOUBLE_EQ(service->distanceFilter(), 10);
    EXPECT_EQ(service->startCount(), 2);
    EXPECT_TRUE(service->isRunning());
    advance(5);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(service->lastUserLocation());

    // This map has no delegate. It shows that fireLocationUpdate reaches the map's userLocation as
    // well as the service.
    auto map = platform::ui::make<services::MapView>(platform::Rect{0, 0, 100, 100});
    map->setShowsUserLocation(true);
    kit().fireWillStart();
    kit().fireLocationUpdate({30.5, 120.5});
    // A failure after a fix leaves the last location in place, as the checks below show.
    kit().fireLocationFailure(MapError::Network);
    EXPECT_EQ(recorder->names(), (Strings{"willStart", "update (30.500000, 120.500000)", "fail Network"}));
    ASSERT_TRUE(service->lastUserLocation());
    EXPECT_EQ(service->lastUserLocation()->coordinate, (Coordinate{30.5, 120.5}));
    ASSERT_TRUE(map->userLocation());
    EXPECT_EQ(map->userLocation()->coordinate, (Coordinate{30.5, 120.5}));

    // After stop the count is 1, later updates are not delivered, and the kit logs the stop with
    // the service's serial.
    service->stop();
    EXPECT_EQ(service->stopCount(), 1);
    kit().fireLocationUpdate({31, 121});
    EXPECT_EQ(recorder->events.size(), 3u) << "a stopped service hears nothing";
    EXPECT_TRUE(logged("location#" + std::to_string(service->serial()) + " stop"));
}

TEST_F(ScriptableMapTest, AuthorisationIsSettableAndTheKitListsItsLiveObjects) {
    // Both values are set directly on the kit; the status is read back as its integer value.
    kit().setAuthorizationStatus(services::AuthorizationStatus::Denied);
    kit().setLocationServicesEnabled(false);
    EXPECT_EQ(static_cast<int>(kit().authorizationStatus()), 2);
    EXPECT_FALSE(kit().locationServicesEnabled());
    // locationServices lists only services still alive: b is counted inside the block and gone
    // after it, leaving the entry for a.
    auto a = services::LocationService::make();
    {
        auto b = services::LocationService::make();
        EXPECT_EQ(kit().locationServices().size(), 2u);
    }
    EXPECT_EQ(kit().locationServices().size(), 1u);
    EXPECT_EQ(kit().locationServices()[0], a);
}

}  // namespace
}  // namespace maptest
