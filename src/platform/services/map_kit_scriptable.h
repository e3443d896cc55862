#pragma once
// The scriptable map kit (tests): nothing answers by itself. It records every request with its
// options and whether it was sent, the test answers a request by id, and fires the map view's and the
// location service's events. Test-driven answers and events reach the delegates at once, inside the
// test's call; a cleared or freed delegate gets nothing.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/services/map_kit.h"

namespace platform {
class Environment;
}

namespace platform::services {

enum class MapRequestKind { ReverseGeocode, Nearby, Suggestion };
const char* mapRequestKindName(MapRequestKind kind);

struct MapRequest {
    using Options = std::variant<ReverseGeocodeOption, NearbySearchOption, SuggestionOption>;
    int id = 0;
    MapRequestKind kind = MapRequestKind::ReverseGeocode;
    int searcher = 0;  // the serial of the object that sent it
    Options options;
    bool sent = false;
    bool answered = false;

    const ReverseGeocodeOption* reverseGeocode() const { return std::get_if<ReverseGeocodeOption>(&options); }
    const NearbySearchOption* nearby() const { return std::get_if<NearbySearchOption>(&options); }
    const SuggestionOption* suggestion() const { return std::get_if<SuggestionOption>(&options); }
};

struct RegionCall {
    int view = 0;  // the map view's serial
    Region region;
    bool animated = false;
};

class ScriptableMapKit : public MapKit {
public:
    explicit ScriptableMapKit(Environment& env);

    AuthorizationStatus authorizationStatus() const override { return authorization_; }
    bool locationServicesEnabled() const override { return servicesEnabled_; }
    void setAuthorizationStatus(AuthorizationStatus status) { authorization_ = status; }
    void setLocationServicesEnabled(bool enabled) { servicesEnabled_ = enabled; }

    // ---- Requests -------------------------------------------------------------------------------
    // What a send of that kind returns (default: sent). A refused request is still recorded.
    void setSendResult(MapRequestKind kind, bool sent) { sendResults_[kind] = sent; }
    const std::vector<MapRequest>& requests() const { return requests_; }
    // Sent and not yet answered, oldest first.
    std::vector<MapRequest> pendingRequests() const;
    std::optional<MapRequest> request(int id) const;
    // The newest request of that kind.
    std::optional<MapRequest> lastRequest(MapRequestKind kind) const;

    // Answers a sent request once. False (nothing delivered) for an unknown, unsent or answered id
    // or one of another kind. The delegate, if any, hears it now.
    bool answerReverseGeocode(int id, const ReverseGeocodeResult& result, MapError error = MapError::None);
    bool answerNearby(int id, const PlaceSearchResult& result, MapError error = MapError::None);
    bool answerSuggestion(int id, const SuggestionResult& result, MapError error = MapError::None);

    // ---- Map view events ------------------------------------------------------------------------
    void fireFinishLoading(MapView& view);
    // The region moves to a new centre (span kept): will-change, then did-change.
    void fireRegionChange(MapView& view, const Coordinate& center, bool animated = false);
    void fireTapBlank(MapView& view, const Coordinate& coordinate);
    const std::vector<RegionCall>& regionCalls() const { return regionCalls_; }

    // ---- Location events: to the given service, or to every running one -------------------------
    void fireWillStart();
    void fireWillStart(LocationService& service);
    // Also the user location of map views that show it.
    void fireLocationUpdate(const Coordinate& coordinate, double accuracy = 10);
    void fireLocationUpdate(LocationService& service, const Coordinate& coordinate, double accuracy = 10);
    void fireLocationFailure(MapError error);
    void fireLocationFailure(LocationService& service, MapError error);

    // Every call of the kit's objects and every test action, in order ("geocoder#2 reverseGeocode
    // #1 (30.274100, 120.155100) sent", "location#1 start", "mapView#3 delegate cleared", ...).
    const std::vector<std::string>& calls() const { return calls_; }

protected:
    void locationStart(LocationService& service) override;
    void locationStop(LocationService& service) override;
    bool sendReverseGeocode(ReverseGeocoder& geocoder, const ReverseGeocodeOption& option) override;
    bool sendNearby(PlaceSearch& search, const NearbySearchOption& option) override;
    bool sendSuggestion(SuggestionSearch& search, const SuggestionOption& option) override;
    void mapViewRegionSet(MapView& view, const Region& region, bool animated) override;
    void mapViewWillAppear(MapView& view) override;
    void note(const std::string& what) override { calls_.push_back(what); }

private:
    using Sender =
        std::variant<std::weak_ptr<ReverseGeocoder>, std::weak_ptr<PlaceSearch>, std::weak_ptr<SuggestionSearch>>;
    int record(MapRequestKind kind, int searcher, MapRequest::Options options, Sender sender, const std::string& what);
    MapRequest* answerable(int id, MapRequestKind kind);

    AuthorizationStatus authorization_ = AuthorizationStatus::WhenInUse;
    bool servicesEnabled_ = true;
    std::map<MapRequestKind, bool> sendResults_;
    std::vector<MapRequest> requests_;
    std::map<int, Sender> senders_;
    std::vector<RegionCall> regionCalls_;
    std::vector<std::string> calls_;
};

}  // namespace platform::services
