/*
 * Implements the simulated kit. It answers searches from a fixture of places loaded from JSON when
 * the kit is made, posting each answer to the run loop after a fixed delay, so delegates hear it
 * on a later turn. Location tracking keeps per-service state keyed by serial: a generation number,
 * the last reported position and the pending first fix. Posted location callbacks compare
 * generations and drop work from an earlier one. The device position comes from the fixture or a
 * setting and can be moved later, which refreshes shown user locations and posts updates to
 * services that moved past their distance filter.
 */
#include "platform/services/map_kit_simulated.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/data/files.h"
#include "platform/data/json.h"
#include "platform/services/map_view.h"
#include "platform/services/services_mode.h"

namespace platform::services {

namespace {

// An empty part never matches, so an empty keyword or city is never a hit.
bool contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

// Characters (code points) before a byte offset of UTF-8 text.
std::size_t characterOffset(const std::string& text, std::size_t byteOffset) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, a name made
    // of two three-byte characters and a space with the keyword at byte 7 gives 3.
    std::size_t count = 0;
    // Stops at the text's end, so an offset past it counts the whole text.
    for (std::size_t i = 0; i < byteOffset && i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    }
    return count;
}

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

// ---- Fixture ---------------------------------------------------------------------------------------

std::optional<MapFixture> MapFixture::parse(std::string_view text, std::string* error) {
    auto parsed = parseJson(text);
    if (!parsed) {
        setError(error, "not JSON: " + parsed.error);
        return std::nullopt;
    }
    const Json& root = *parsed.value;
    if (!root.is_object()) {
        setError(error, "not a JSON object");
        return std::nullopt;
    }
    MapFixture fixture;
    // A missing devicePosition, latitude or longitude reads as 0 before the range check.
    Json position = json::object(root, "devicePosition");
    fixture.devicePosition = {json::number(position, "latitude").value_or(0),
                              json::number(position, "longitude").value_or(0)};
    if (!isValidCoordinate(fixture.devicePosition)) {
        setError(error, "devicePosition is out of range");
        return std::nullopt;
    }
    // "places" must exist and be an array; an empty array is accepted.
    const Json* places = json::find(root, "places");
    if (!places || !places->is_array()) {
        setError(error, "\"places\" is not a list");
        return std::nullopt;
    }
    // The first bad place rejects the whole fixture, and the error names its zero-based index.
    for (std::size_t i = 0; i < places->size(); ++i) {
        const Json& item = (*places)[i];
        FixturePlace entry;
        Place& p = entry.place;
        // Optional text fields default to empty and type defaults to 0; only name and coordinates
        // are required.
        p.name = json::text(item, "name").value_or("");
        p.uid = json::text(item, "uid").value_or("");
        p.address = json::text(item, "address").value_or("");
        p.city = json::text(item, "city").value_or("");
        p.phone = json::text(item, "phone").value_or("");
        p.postcode = json::text(item, "postcode").value_or("");
        p.type = static_cast<int>(json::integer(item, "type").value_or(0));
        auto lat = json::number(item, "latitude");
        auto lon = json::number(item, "longitude");
        if (p.name.empty() || !lat || !lon || !isValidCoordinate({*lat, *lon})) {
            setError(error, "place " + std::to_string(i) + " needs a name and a valid latitude and longitude");
            return std::nullopt;
        }
        p.coordinate = {*lat, *lon};
        entry.province = json::text(item, "province").value_or("");
        entry.district = json::text(item, "district").value_or("");
        entry.street = json::text(item, "street").value_or("");
        // Tags that are not text are skipped without error.
        for (const auto& tag : json::array(item, "tags")) {
            if (auto t = json::text(tag)) entry.tags.push_back(*t);
        }
        fixture.places.push_back(std::move(entry));
    }
    return fixture;
}

std::optional<MapFixture> MapFixture::load(const std::filesystem::path& path, std::string* error) {
    // A bare file name is read from the current directory. Reads are capped at 16 MiB, and a
    // missing file reports "no such file" rather than the read error.
    FileFolder folder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
    auto read = folder.read(path.filename().string(), 16u * 1024u * 1024u);
    if (!read) {
        setError(error, read.missing ? "no such file" : read.error);
        return std::nullopt;
    }
    const auto& bytes = *read.bytes;
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<Coordinate> parseCoordinateText(const std::string& text) {
    double lat = 0, lon = 0;
    char rest = 0;
    // Spaces around the comma are allowed. The trailing %c catches extra text: "30.2, 120.1" scans
    // 2 values and is accepted, "30.2,120.1x" scans 3 and "30.2" scans 1, and both are refused.
    if (std::sscanf(text.c_str(), " %lf , %lf %c", &lat, &lon, &rest) != 2) return std::nullopt;
    Coordinate c{lat, lon};
    if (!isValidCoordinate(c)) return std::nullopt;
    return c;
}

// ---- Kit -------------------------------------------------------------------------------------------

std::shared_ptr<SimulatedMapKit> SimulatedMapKit::fromSettings(Environment& env) {
    registerServiceSettings(env);
    auto& settings = env.settings();
    std::filesystem::path path = settings.text(kMapFixtureSetting, kDefaultMapFixture);
    // A relative fixture path is resolved under the resources directory, not the working
    // directory.
    if (path.is_relative()) path = env.resourcesDir() / path;
    std::string error;
    auto fixture = MapFixture::load(path, &error);
    // An unusable fixture still yields a kit, with no places. Every reverse geocode, nearby search
    // and non-empty suggestion then answers NotFound.
    if (!fixture) {
        env.log().line("map kit: fixture " + path.string() + " unusable (" + error + "), no places");
        fixture = MapFixture{};
    }
    auto kit = std::make_shared<SimulatedMapKit>(env, std::move(*fixture));
    // Only 0 to 4 are cast to AuthorizationStatus. Any other integer is logged and the kit keeps
    // its initial status.
    auto status = settings.integer(kMapAuthorizationSetting, 4);
    if (status >= 0 && status <= 4) {
        kit->setAuthorizationStatus(static_cast<AuthorizationStatus>(status));
    } else {
        env.log().line("map kit: map.authorization must be 0 to 4, keeping " +
                       std::to_string(static_cast<int>(kit->authorizationStatus())));
    }
    kit->setLocationServicesEnabled(settings.flag(kMapServicesEnabledSetting, true));
    // An absent or empty setting keeps the fixture's position; malformed text is logged and also
    // keeps it.
    if (auto text = settings.get(kMapDevicePositionSetting); text && !text->empty()) {
        if (auto position = parseCoordinateText(*text)) {
            kit->devicePosition_ = *position;
        } else {
            env.log().line("map kit: map.devicePosition is not \"<latitude>,<longitude>\", using the fixture's");
        }
    }
    return kit;
}

SimulatedMapKit::SimulatedMapKit(Environment& env, MapFixture fixture)
    : env_(env), fixture_(std::move(fixture)), devicePosition_(fixture_.devicePosition) {}

// Authorisation needs both an authorised status and location services enabled.
bool SimulatedMapKit::authorizedNow() const { return isAuthorized(authorization_) && servicesEnabled_; }

UserLocation SimulatedMapKit::fixFor(const LocationService& service) const {
    // A desired accuracy of zero or less falls back to kFixAccuracy.
    double accuracy = service.desiredAccuracy() > 0 ? service.desiredAccuracy() : kFixAccuracy;
    return {devicePosition_, accuracy};
}

// Map views get no user location while the kit is unauthorised.
std::optional<UserLocation> SimulatedMapKit::shownUserLocation() const {
    if (!authorizedNow()) return std::nullopt;
    return UserLocation{devicePosition_, kFixAccuracy};
}

void SimulatedMapKit::setDevicePosition(const Coordinate& position) {
    assertMainThread("SimulatedMapKit::setDevicePosition");
    if (!isValidCoordinate(position)) {
        env_.log().line("map kit: device position out of range, not moved");
        return;
    }
    devicePosition_ = position;
    // Map views are refreshed at once. Services only get posted updates.
    for (auto& view : mapViews()) {
        if (view->showsUserLocation()) view->setUserLocation(shownUserLocation());
    }
    for (auto& service : locationServices()) {
        auto it = tracking_.find(service->serial());
        // Only running, tracked services that already had a first fix are considered. A service
        // still waiting gets the new position from deliverFix, because fixFor reads
        // devicePosition_ when it runs.
        if (!service->isRunning() || it == tracking_.end() || !it->second.lastFix) continue;
        double filter = service->distanceFilter();
        double moved = distanceMetres(*it->second.lastFix, position);
        // With a filter of 50, a move of 30 m is skipped and 60 m is reported. With no positive
        // filter, any nonzero move is reported.
        if (filter > 0 ? moved <= filter : moved == 0) continue;
        // The baseline moves now, before the update runs, so the next move is measured from here.
        it->second.lastFix = position;
        std::weak_ptr<LocationService> weak = service;
        auto generation = it->second.generation;
        std::weak_ptr<MapKit> weakKit = weak_from_this();
        // weakKit is checked before anything touches this. The generation check drops the update
        // if tracking was restarted or erased in between.
        env_.runLoop().post([weakKit, weak, generation, this] {
            if (weakKit.expired()) return;
            auto s = weak.lock();
            auto it2 = tracking_.find(s ? s->serial() : -1);
            if (!s || it2 == tracking_.end() || it2->second.generation != generation) return;
            // fixFor reads the position when the task runs, so two quick moves post two updates
            // that both report the latest position.
            s->deliverUpdate(fixFor(*s));
        });
    }
}

void SimulatedMapKit::locationStart(LocationService& service) {
    // operator[] creates the entry on a first start. Bumping the generation makes tasks posted
    // under the previous generation of an existing entry return early.
    auto& tracking = tracking_[service.serial()];
    ++tracking.generation;
    // Clearing lastFix keeps setDevicePosition from reporting moves until the first fix arrives.
    tracking.lastFix.reset();
    auto generation = tracking.generation;
    std::weak_ptr<LocationService> weak = service.shared_from_this();
    std::weak_ptr<MapKit> weakKit = weak_from_this();
    // Will-start goes out on the next turn and checks only that the service still exists.
    env_.runLoop().post([weak] {
        if (auto s = weak.lock()) s->deliverWillStart();
    });
    // The handle is kept so locationStop can invalidate the first fix before it fires.
    tracking.pendingFix = env_.runLoop().postAfter(kFixDelay, [weakKit, weak, generation, this] {
        if (!weakKit.expired()) deliverFix(weak, generation);
    });
}

// Runs once per start, after kFixDelay; the generation check discards a fix from an earlier start.
void SimulatedMapKit::deliverFix(const std::weak_ptr<LocationService>& weak, std::uint64_t generation) {
    auto service = weak.lock();
    if (!service) return;
    auto it = tracking_.find(service->serial());
    if (it == tracking_.end() || it->second.generation != generation) return;
    it->second.pendingFix.reset();
    // Without authorisation the service gets a NoPermission failure, and lastFix stays empty, so
    // later moves are not reported to it.
    if (!authorizedNow()) {
        service->deliverFailure(MapError::NoPermission);
        return;
    }
    UserLocation fix = fixFor(*service);
    // This fix becomes the baseline for setDevicePosition's distance filter.
    it->second.lastFix = fix.coordinate;
    service->deliverUpdate(fix);
}

// Stopping an untracked service does nothing. Erasing the entry makes posted updates for it find
// no entry and return.
void SimulatedMapKit::locationStop(LocationService& service) {
    auto it = tracking_.find(service.serial());
    if (it == tracking_.end()) return;
    if (it->second.pendingFix) it->second.pendingFix->invalidate();
    tracking_.erase(it);
}

// ---- Searches --------------------------------------------------------------------------------------

std::pair<ReverseGeocodeResult, MapError> SimulatedMapKit::reverseGeocodeAnswer(
    const ReverseGeocodeOption& option) const {
    // best starts at kGeocodeReach, so only places within that reach can be the nearest. With <=,
    // a later place at an equal distance replaces an earlier one.
    const FixturePlace* nearest = nullptr;
    double best = kGeocodeReach;
    std::vector<std::pair<double, const FixturePlace*>> near;
    for (const auto& entry : fixture_.places) {
        double d = distanceMetres(option.coordinate, entry.place.coordinate);
        if (d <= best) {
            best = d;
            nearest = &entry;
        }
        // The nearby list is gathered separately, by kNearbyPlacesReach, and only used when some
        // place lies within kGeocodeReach.
        if (d <= kNearbyPlacesReach) near.emplace_back(d, &entry);
    }
    if (!nearest) return {ReverseGeocodeResult{}, MapError::NotFound};
    std::stable_sort(near.begin(), near.end(), [](auto& a, auto& b) { return a.first < b.first; });
    ReverseGeocodeResult result;
    result.addressDetail = {nearest->province, nearest->place.city, nearest->district, nearest->street};
    result.address = nearest->place.address;
    // The result echoes the queried coordinate, not the matched place's.
    result.coordinate = option.coordinate;
    for (std::size_t i = 0; i < near.size() && i < kMaxNearbyPlaces; ++i) result.nearbyPlaces.push_back(near[i].second->place);
    return {result, MapError::None};
}

// The radius is inclusive. The keyword is a byte-exact, case-sensitive substring of the name,
// address or any tag.
std::pair<PlaceSearchResult, MapError> SimulatedMapKit::nearbyAnswer(const NearbySearchOption& option) const {
    std::vector<std::pair<double, const FixturePlace*>> matches;
    for (const auto& entry : fixture_.places) {
        double d = distanceMetres(option.center, entry.place.coordinate);
        if (d > option.radius) continue;
        bool hit = contains(entry.place.name, option.keyword) || contains(entry.place.address, option.keyword) ||
                   std::any_of(entry.tags.begin(), entry.tags.end(),
                               [&](const std::string& tag) { return contains(tag, option.keyword); });
        if (hit) matches.emplace_back(d, &entry);
    }
    if (matches.empty()) return {PlaceSearchResult{}, MapError::NotFound};
    // Without sortByDistance, matches keep fixture order.
    if (option.sortByDistance) {
        std::stable_sort(matches.begin(), matches.end(), [](auto& a, auto& b) { return a.first < b.first; });
    }
    PlaceSearchResult result;
    result.total = static_cast<int>(matches.size());
    result.pageIndex = option.pageIndex;
    // Ceiling division: 7 matches with a capacity of 3 give 3 pages, and page 2 holds only match
    // 6. A page past the end has no places but still reports the total with no error. sendNearby
    // guarantees the capacity is positive.
    result.pageCount = (result.total + option.pageCapacity - 1) / option.pageCapacity;
    std::size_t first = static_cast<std::size_t>(option.pageIndex) * static_cast<std::size_t>(option.pageCapacity);
    for (std::size_t i = first; i < matches.size() && i < first + static_cast<std::size_t>(option.pageCapacity); ++i) {
        result.places.push_back(matches[i].second->place);
    }
    return {result, MapError::None};
}

std::pair<SuggestionResult, MapError> SimulatedMapKit::suggestionAnswer(const SuggestionOption& option) const {
    // An empty keyword answers an empty result with no error, unlike an empty match, which answers
    // NotFound.
    if (option.keyword.empty()) return {SuggestionResult{}, MapError::None};
    struct Hit {
        std::size_t position;
        double distance;
        const FixturePlace* entry;
    };
    std::vector<Hit> hits;
    for (const auto& entry : fixture_.places) {
        // The city filter is a substring test on the place's city, and an empty city means no
        // filter. Only the name is searched for the keyword.
        if (option.city && !option.city->empty() && !contains(entry.place.city, *option.city)) continue;
        auto at = entry.place.name.find(option.keyword);
        if (at == std::string::npos) continue;
        hits.push_back({characterOffset(entry.place.name, at), distanceMetres(devicePosition_, entry.place.coordinate),
                        &entry});
    }
    if (hits.empty()) return {SuggestionResult{}, MapError::NotFound};
    // An earlier match in the name wins over distance: a keyword at character 0 ranks above one at
    // character 2 however far away the first place is. Ties go to the place closer to the device
    // position as it was when the request was sent.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.position != b.position ? a.position < b.position : a.distance < b.distance;
    });
    SuggestionResult result;
    for (std::size_t i = 0; i < hits.size() && i < kMaxSuggestions; ++i) {
        result.entries.push_back({hits[i].entry->place.name, hits[i].entry->place.coordinate});
    }
    return {result, MapError::None};
}

bool SimulatedMapKit::sendReverseGeocode(ReverseGeocoder& geocoder, const ReverseGeocodeOption& option) {
    // Only an out-of-range coordinate is refused. The answer is computed now from the current
    // fixture, and the delegate hears it after kAnswerDelay if the geocoder still exists.
    if (!isValidCoordinate(option.coordinate)) return false;
    auto answer = reverseGeocodeAnswer(option);
    std::weak_ptr<ReverseGeocoder> weak = geocoder.shared_from_this();
    env_.runLoop().postAfter(kAnswerDelay, [weak, answer = std::move(answer)] {
        if (auto g = weak.lock()) g->deliver(answer.first, answer.second);
    });
    return true;
}

bool SimulatedMapKit::sendNearby(PlaceSearch& search, const NearbySearchOption& option) {
    // !(radius > 0) also rejects a NaN radius. These checks keep nearbyAnswer's page arithmetic
    // away from zero or negative values.
    if (option.keyword.empty() || !(option.radius > 0) || option.pageCapacity <= 0 || option.pageIndex < 0 ||
        !isValidCoordinate(option.center)) {
        return false;
    }
    auto answer = nearbyAnswer(option);
    std::weak_ptr<PlaceSearch> weak = search.shared_from_this();
    env_.runLoop().postAfter(kAnswerDelay, [weak, answer = std::move(answer)] {
        if (auto s = weak.lock()) s->deliver(answer.first, answer.second);
    });
    return true;
}

bool SimulatedMapKit::sendSuggestion(SuggestionSearch& search, const SuggestionOption& option) {
    // Suggestions are never refused; an empty keyword still posts its empty answer.
    auto answer = suggestionAnswer(option);
    std::weak_ptr<SuggestionSearch> weak = search.shared_from_this();
    env_.runLoop().postAfter(kAnswerDelay, [weak, answer = std::move(answer)] {
        if (auto s = weak.lock()) s->deliver(answer.first, answer.second);
    });
    return true;
}

// ---- Map views -------------------------------------------------------------------------------------

void SimulatedMapKit::attached(MapView& view) {
    // A new map opens over the device's surroundings.
    view.moveRegion({devicePosition_, {0.05, 0.05}});
}

void SimulatedMapKit::mapViewWillAppear(MapView& view) {
    // Finish-loading is posted once per serial for the kit's lifetime, since loadedViews_ is never
    // trimmed.
    if (std::find(loadedViews_.begin(), loadedViews_.end(), view.serial()) != loadedViews_.end()) return;
    loadedViews_.push_back(view.serial());
    std::weak_ptr<MapView> weak = view.sharedAs<MapView>();
    env_.runLoop().post([weak] {
        if (auto v = weak.lock()) v->deliverFinishLoading();
    });
}

// The region is already on the view. A non-animated change delivers will-change and did-change in
// one posted task. An animated one delivers will-change on the next turn and did-change after
// kAnimatedRegionDelay.
void SimulatedMapKit::mapViewRegionSet(MapView& view, const Region& /*region*/, bool animated) {
    std::weak_ptr<MapView> weak = view.sharedAs<MapView>();
    env_.runLoop().post([weak, animated] {
        auto v = weak.lock();
        if (!v) return;
        v->deliverRegionWillChange(animated);
        if (!animated) v->deliverRegionDidChange(false);
    });
    if (animated) {
        env_.runLoop().postAfter(kAnimatedRegionDelay, [weak] {
            if (auto v = weak.lock()) v->deliverRegionDidChange(true);
        });
    }
}

void SimulatedMapKit::mapViewShowsUserLocation(MapView& view, bool shows) {
    // Turning the user location on shows the current position, or none while unauthorised; turning
    // it off clears it.
    view.setUserLocation(shows ? shownUserLocation() : std::nullopt);
}

}  // namespace platform::services
