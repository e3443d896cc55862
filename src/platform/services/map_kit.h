#pragma once
// The map kit: location, authorisation, reverse geocoding, nearby search and suggestions, plus the
// map view (map_view.h). The app makes the kit's objects with make() and talks to them only; the kit
// behind them (an Environment component) is the simulated one or, in tests, the scriptable one.
//
// Every answer reaches its object's delegate on the main queue, never inside the call that sent the
// request. Delegates are held weakly and read when the answer arrives: an answer for a freed or
// cleared delegate is dropped. Requests are never cancelled or merged; each is answered once.
#include <memory>
#include <string>
#include <vector>

#include "platform/services/location_service.h"
#include "platform/services/map_kit_types.h"

namespace platform {
class Environment;
}

namespace platform::services {

class MapKit;
class MapView;
class PlaceSearch;
class ReverseGeocoder;
class SuggestionSearch;

class ReverseGeocoderDelegate {
public:
    virtual ~ReverseGeocoderDelegate() = default;
    virtual void reverseGeocoderDidAnswer(ReverseGeocoder& /*geocoder*/, const ReverseGeocodeResult& /*result*/,
                                          MapError /*error*/) {}
};

class PlaceSearchDelegate {
public:
    virtual ~PlaceSearchDelegate() = default;
    virtual void placeSearchDidAnswer(PlaceSearch& /*search*/, const PlaceSearchResult& /*result*/,
                                      MapError /*error*/) {}
};

class SuggestionSearchDelegate {
public:
    virtual ~SuggestionSearchDelegate() = default;
    virtual void suggestionSearchDidAnswer(SuggestionSearch& /*search*/, const SuggestionResult& /*result*/,
                                           MapError /*error*/) {}
};

// One template for the three searchers: a weak delegate, a send that says whether the request went
// out, and a delivery the kit calls on the main thread.
template <class Self, class Delegate, class Option, class Result>
class MapSearcher : public std::enable_shared_from_this<Self> {
public:
    explicit MapSearcher(std::weak_ptr<MapKit> kit) : kit_(std::move(kit)) {}
    MapSearcher(const MapSearcher&) = delete;
    MapSearcher& operator=(const MapSearcher&) = delete;
    virtual ~MapSearcher() = default;

    void setDelegate(std::weak_ptr<Delegate> delegate);
    std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
    bool hasDelegate() const { return !delegate_.expired(); }
    int serial() const { return serial_; }

    // ---- For map kits ---------------------------------------------------------------------------
    // Hands the answer to the delegate now, if there still is one.
    void deliver(const Result& result, MapError error);

protected:
    friend class MapKit;
    std::shared_ptr<MapKit> kit() const { return kit_.lock(); }
    std::weak_ptr<MapKit> kit_;
    std::weak_ptr<Delegate> delegate_;
    int serial_ = 0;
};

class ReverseGeocoder
    : public MapSearcher<ReverseGeocoder, ReverseGeocoderDelegate, ReverseGeocodeOption, ReverseGeocodeResult> {
public:
    static constexpr const char* kName = "geocoder";
    using MapSearcher::MapSearcher;
    static std::shared_ptr<ReverseGeocoder> make();
    static void notify(ReverseGeocoderDelegate& d, ReverseGeocoder& self, const ReverseGeocodeResult& result,
                       MapError error) {
        d.reverseGeocoderDidAnswer(self, result, error);
    }
    // Whether the request was sent (no for a coordinate out of range, or as the kit decides).
    bool reverseGeocode(const ReverseGeocodeOption& option);
};

class PlaceSearch : public MapSearcher<PlaceSearch, PlaceSearchDelegate, NearbySearchOption, PlaceSearchResult> {
public:
    static constexpr const char* kName = "nearby";
    using MapSearcher::MapSearcher;
    static std::shared_ptr<PlaceSearch> make();
    static void notify(PlaceSearchDelegate& d, PlaceSearch& self, const PlaceSearchResult& result, MapError error) {
        d.placeSearchDidAnswer(self, result, error);
    }
    bool nearby(const NearbySearchOption& option);
};

class SuggestionSearch
    : public MapSearcher<SuggestionSearch, SuggestionSearchDelegate, SuggestionOption, SuggestionResult> {
public:
    static constexpr const char* kName = "suggestion";
    using MapSearcher::MapSearcher;
    static std::shared_ptr<SuggestionSearch> make();
    static void notify(SuggestionSearchDelegate& d, SuggestionSearch& self, const SuggestionResult& result,
                       MapError error) {
        d.suggestionSearchDidAnswer(self, result, error);
    }
    bool suggest(const SuggestionOption& option);
};

class MapKit : public std::enable_shared_from_this<MapKit> {
public:
    // By `services.mode`: the simulated kit, or the scriptable one.
    static std::shared_ptr<MapKit> create(Environment& env);
    MapKit() = default;
    MapKit(const MapKit&) = delete;
    MapKit& operator=(const MapKit&) = delete;
    virtual ~MapKit() = default;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    virtual bool locationServicesEnabled() const = 0;
    // Opens the app's page of the system settings through the application (which records it).
    bool openSettings();

    // The kit's live objects, oldest first.
    std::vector<std::shared_ptr<LocationService>> locationServices() const;
    std::vector<std::shared_ptr<ReverseGeocoder>> reverseGeocoders() const;
    std::vector<std::shared_ptr<PlaceSearch>> placeSearches() const;
    std::vector<std::shared_ptr<SuggestionSearch>> suggestionSearches() const;
    std::vector<std::shared_ptr<MapView>> mapViews() const;

protected:
    friend class LocationService;
    friend class ReverseGeocoder;
    friend class PlaceSearch;
    friend class SuggestionSearch;
    friend class MapView;
    template <class, class, class, class>
    friend class MapSearcher;

    // Registration of a new object: gives it its serial, then calls attached().
    void attach(const std::shared_ptr<LocationService>& service);
    void attach(const std::shared_ptr<ReverseGeocoder>& geocoder);
    void attach(const std::shared_ptr<PlaceSearch>& search);
    void attach(const std::shared_ptr<SuggestionSearch>& search);
    void attach(const std::shared_ptr<MapView>& view);

    // ---- What implementations decide ------------------------------------------------------------
    virtual void attached(MapView& /*view*/) {}
    virtual void locationStart(LocationService& service) = 0;
    virtual void locationStop(LocationService& service) = 0;
    virtual bool sendReverseGeocode(ReverseGeocoder& geocoder, const ReverseGeocodeOption& option) = 0;
    virtual bool sendNearby(PlaceSearch& search, const NearbySearchOption& option) = 0;
    virtual bool sendSuggestion(SuggestionSearch& search, const SuggestionOption& option) = 0;
    // The region is already set on the view when this is called.
    virtual void mapViewRegionSet(MapView& view, const Region& region, bool animated) = 0;
    virtual void mapViewWillAppear(MapView& view) = 0;
    virtual void mapViewWillDisappear(MapView& /*view*/) {}
    virtual void mapViewShowsUserLocation(MapView& /*view*/, bool /*shows*/) {}
    // A plain record of what an object was asked (call logs); never a secret.
    virtual void note(const std::string& /*what*/) {}

private:
    int nextSerial_ = 0;
    std::vector<std::weak_ptr<LocationService>> locationServices_;
    std::vector<std::weak_ptr<ReverseGeocoder>> reverseGeocoders_;
    std::vector<std::weak_ptr<PlaceSearch>> placeSearches_;
    std::vector<std::weak_ptr<SuggestionSearch>> suggestionSearches_;
    std::vector<std::weak_ptr<MapView>> mapViews_;
};

// ---- Template members -----------------------------------------------------------------------------

template <class Self, class Delegate, class Option, class Result>
void MapSearcher<Self, Delegate, Option, Result>::setDelegate(std::weak_ptr<Delegate> delegate) {
    delegate_ = std::move(delegate);
    if (auto k = kit()) k->note(std::string(Self::kName) + "#" + std::to_string(serial_) +
                                (delegate_.expired() ? " delegate cleared" : " delegate set"));
}

template <class Self, class Delegate, class Option, class Result>
void MapSearcher<Self, Delegate, Option, Result>::deliver(const Result& result, MapError error) {
    auto d = delegate_.lock();
    if (!d) return;
    std::shared_ptr<Self> self = this->shared_from_this();  // the delegate may let go of it meanwhile
    Self::notify(*d, *self, result, error);
}

}  // namespace platform::services
