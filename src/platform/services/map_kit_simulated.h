#pragma once
// The simulated map kit (sandbox, interactive runs): places come from a JSON fixture, the device sits
// at a settable position, and answers arrive on the clock:
//   location   start → will-start next turn; 0.5 s later a fix at the device position when authorised
//              (3 or 4) with services on, else did-fail(NoPermission); afterwards a fix only when the
//              device moves farther than the distance filter; nothing after stop;
//   map view   first appearance → did-finish-loading next turn; setRegion → will-change next turn,
//              did-change 0.3 s later when animated, else with it; the user location follows the
//              device while shown;
//   searches   answered 0.2 s after the request (reverse geocode: nearest place within 5 km, nearby
//              places within 1 km; nearby search: keyword in name, address or tags within the radius,
//              by distance, paged; suggestions: up to 10 names containing the keyword).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/run_loop.h"
#include "platform/services/map_kit.h"

namespace platform {
class Environment;
}

namespace platform::services {

inline constexpr const char* kMapFixtureSetting = "map.fixture";  // relative: to the resources folder
inline constexpr const char* kDefaultMapFixture = "sandbox/map_places.json";
inline constexpr const char* kMapAuthorizationSetting = "map.authorization";  // 0–4
inline constexpr const char* kMapServicesEnabledSetting = "map.servicesEnabled";
inline constexpr const char* kMapDevicePositionSetting = "map.devicePosition";  // "30.2741,120.1551"

struct FixturePlace {
    Place place;
    std::string province;
    std::string district;
    std::string street;
    std::vector<std::string> tags;
};

// {"devicePosition": {"latitude", "longitude"}, "places": [{uid, name, address, province, city,
//  district, phone, postcode, type, tags, latitude, longitude}]}
struct MapFixture {
    std::vector<FixturePlace> places;
    Coordinate devicePosition;

    // None, with the reason, for text that is not such a fixture (a place without a name or a valid
    // coordinate counts as not one).
    static std::optional<MapFixture> parse(std::string_view text, std::string* error = nullptr);
    static std::optional<MapFixture> load(const std::filesystem::path& path, std::string* error = nullptr);
};

// "30.2741,120.1551"; none for anything else or a coordinate out of range.
std::optional<Coordinate> parseCoordinateText(const std::string& text);

class SimulatedMapKit : public MapKit {
public:
    static constexpr double kAnswerDelay = 0.2;
    static constexpr double kFixDelay = 0.5;
    static constexpr double kAnimatedRegionDelay = 0.3;
    static constexpr double kGeocodeReach = 5000;      // metres to the nearest place
    static constexpr double kNearbyPlacesReach = 1000;  // metres, for a reverse geocode's place list
    static constexpr std::size_t kMaxNearbyPlaces = 10;
    static constexpr std::size_t kMaxSuggestions = 10;
    static constexpr double kFixAccuracy = 5;  // metres, when the service asks for the best

    // The fixture named by `map.fixture` (an unreadable one is logged and leaves the kit empty), the
    // authorisation, services flag and device position from their settings.
    static std::shared_ptr<SimulatedMapKit> fromSettings(Environment& env);
    SimulatedMapKit(Environment& env, MapFixture fixture);

    AuthorizationStatus authorizationStatus() const override { return authorization_; }
    bool locationServicesEnabled() const override { return servicesEnabled_; }
    void setAuthorizationStatus(AuthorizationStatus status) { authorization_ = status; }
    void setLocationServicesEnabled(bool enabled) { servicesEnabled_ = enabled; }

    Coordinate devicePosition() const { return devicePosition_; }
    // Driver: the device moves. Running services hear of it past their distance filter; map views
    // showing the user location follow.
    void setDevicePosition(const Coordinate& position);

    const MapFixture& fixture() const { return fixture_; }

    // The answers as the kit computes them.
    std::pair<ReverseGeocodeResult, MapError> reverseGeocodeAnswer(const ReverseGeocodeOption& option) const;
    std::pair<PlaceSearchResult, MapError> nearbyAnswer(const NearbySearchOption& option) const;
    std::pair<SuggestionResult, MapError> suggestionAnswer(const SuggestionOption& option) const;

protected:
    void attached(MapView& view) override;
    void locationStart(LocationService& service) override;
    void locationStop(LocationService& service) override;
    bool sendReverseGeocode(ReverseGeocoder& geocoder, const ReverseGeocodeOption& option) override;
    bool sendNearby(PlaceSearch& search, const NearbySearchOption& option) override;
    bool sendSuggestion(SuggestionSearch& search, const SuggestionOption& option) override;
    void mapViewRegionSet(MapView& view, const Region& region, bool animated) override;
    void mapViewWillAppear(MapView& view) override;
    void mapViewShowsUserLocation(MapView& view, bool shows) override;

private:
    struct Tracking {
        std::uint64_t generation = 0;       // bumped by start and stop, so stale fixes are dropped
        std::optional<Coordinate> lastFix;  // the last position reported
        TimerPtr pendingFix;
    };
    bool authorizedNow() const;
    UserLocation fixFor(const LocationService& service) const;
    std::optional<UserLocation> shownUserLocation() const;
    void deliverFix(const std::weak_ptr<LocationService>& weak, std::uint64_t generation);

    Environment& env_;
    MapFixture fixture_;
    Coordinate devicePosition_;
    AuthorizationStatus authorization_ = AuthorizationStatus::WhenInUse;
    bool servicesEnabled_ = true;
    std::map<int, Tracking> tracking_;  // by service serial
    std::vector<int> loadedViews_;      // serials of map views that reported loading
};

}  // namespace platform::services
