/*
 * The services mode picks the kit at creation: a scriptable kit, or a simulated one built from
 * settings. The kit keeps weak lists of each kind of client, numbers every client from one shared
 * counter, and notes each one's making. Clients made through make() attach themselves. Their
 * requests go to the kit's send methods, and they get false when the kit has gone.
 */
#include "platform/services/map_kit.h"

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/services/map_kit_scriptable.h"
#include "platform/services/map_kit_simulated.h"
#include "platform/services/map_view.h"
#include "platform/services/services_mode.h"
#include "platform/ui/application.h"

namespace platform::services {

namespace {

template <class T>
std::vector<std::shared_ptr<T>> alive(const std::vector<std::weak_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& weak : list) {
        if (auto strong = weak.lock()) out.push_back(std::move(strong));
    }
    return out;
}

template <class T>
void remember(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& object) {
    // Expired entries are pruned before each append, so a list holds no dead entries older than
    // the newest one.
    std::erase_if(list, [](const std::weak_ptr<T>& w) { return w.expired(); });
    list.push_back(object);
}

}  // namespace

std::shared_ptr<MapKit> MapKit::create(Environment& env) {
    if (servicesMode(env) == ServicesMode::Scriptable) return std::make_shared<ScriptableMapKit>(env);
    return SimulatedMapKit::fromSettings(env);
}

bool MapKit::openSettings() {
    note("openSettings");
    // The call is noted before the settings URL is opened; the result is the application's openURL
    // answer.
    return env().get<ui::Application>().openURL(ui::Application::kOpenSettingsURL);
}

std::vector<std::shared_ptr<LocationService>> MapKit::locationServices() const { return alive(locationServices_); }
std::vector<std::shared_ptr<ReverseGeocoder>> MapKit::reverseGeocoders() const { return alive(reverseGeocoders_); }
std::vector<std::shared_ptr<PlaceSearch>> MapKit::placeSearches() const { return alive(placeSearches_); }
std::vector<std::shared_ptr<SuggestionSearch>> MapKit::suggestionSearches() const {
    return alive(suggestionSearches_);
}
std::vector<std::shared_ptr<MapView>> MapKit::mapViews() const { return alive(mapViews_); }

void MapKit::attach(const std::shared_ptr<LocationService>& service) {
    // One counter serves every kind. A location service, then a geocoder, then a map view are
    // noted as "location#1", the geocoder's name with "#2", and "mapView#3".
    service->serial_ = ++nextSerial_;
    remember(locationServices_, service);
    note("location#" + std::to_string(service->serial_) + " made");
}

void MapKit::attach(const std::shared_ptr<ReverseGeocoder>& geocoder) {
    geocoder->serial_ = ++nextSerial_;
    remember(reverseGeocoders_, geocoder);
    note(std::string(ReverseGeocoder::kName) + "#" + std::to_string(geocoder->serial_) + " made");
}

void MapKit::attach(const std::shared_ptr<PlaceSearch>& search) {
    search->serial_ = ++nextSerial_;
    remember(placeSearches_, search);
    note(std::string(PlaceSearch::kName) + "#" + std::to_string(search->serial_) + " made");
}

void MapKit::attach(const std::shared_ptr<SuggestionSearch>& search) {
    search->serial_ = ++nextSerial_;
    remember(suggestionSearches_, search);
    note(std::string(SuggestionSearch::kName) + "#" + std::to_string(search->serial_) + " made");
}

void MapKit::attach(const std::shared_ptr<MapView>& view) {
    view->serial_ = ++nextSerial_;
    // Only map views get a pointer back to the kit. The attached hook runs after the view is
    // numbered and remembered.
    view->kit_ = weak_from_this();
    remember(mapViews_, view);
    note("mapView#" + std::to_string(view->serial_) + " made");
    attached(*view);
}

// ---- Searchers -------------------------------------------------------------------------------------

std::shared_ptr<ReverseGeocoder> ReverseGeocoder::make() {
    // getShared gives the kit that the new searcher holds weakly and that numbers it.
    auto kit = env().getShared<MapKit>();
    auto made = std::make_shared<ReverseGeocoder>(kit);
    kit->attach(made);
    return made;
}

bool ReverseGeocoder::reverseGeocode(const ReverseGeocodeOption& option) {
    assertMainThread("ReverseGeocoder::reverseGeocode");
    auto k = kit();
    // False when the kit has gone, or when the kit does not send the request.
    return k && k->sendReverseGeocode(*this, option);
}

std::shared_ptr<PlaceSearch> PlaceSearch::make() {
    auto kit = env().getShared<MapKit>();
    auto made = std::make_shared<PlaceSearch>(kit);
    kit->attach(made);
    return made;
}

bool PlaceSearch::nearby(const NearbySearchOption& option) {
    assertMainThread("PlaceSearch::nearby");
    auto k = kit();
    return k && k->sendNearby(*this, option);
}

std::shared_ptr<SuggestionSearch> SuggestionSearch::make() {
    auto kit = env().getShared<MapKit>();
    auto made = std::make_shared<SuggestionSearch>(kit);
    kit->attach(made);
    return made;
}

bool SuggestionSearch::suggest(const SuggestionOption& option) {
    assertMainThread("SuggestionSearch::suggest");
    auto k = kit();
    return k && k->sendSuggestion(*this, option);
}

}  // namespace platform::services
