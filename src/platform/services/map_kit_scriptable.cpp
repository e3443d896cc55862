/*
 * Implements the test kit. Each send records a MapRequest with a sequential id, keeps the sender
 * weakly in senders_ under that id, and logs a line in calls_. The test later answers by id, and
 * the answer goes straight to the searcher's deliver inside the test's call. The fire functions
 * log first, then call the view's or service's deliver methods directly. Requests are never
 * removed, so an id always indexes requests_ at id - 1, and the answered flag is what stops a
 * second answer.
 */
#include "platform/services/map_kit_scriptable.h"

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/services/map_view.h"

namespace platform::services {

// The trailing return only covers a value outside the three enumerators.
const char* mapRequestKindName(MapRequestKind kind) {
    switch (kind) {
        case MapRequestKind::ReverseGeocode: return "reverseGeocode";
        case MapRequestKind::Nearby: return "nearby";
        case MapRequestKind::Suggestion: return "suggest";
    }
    return "unknown";
}

// The environment is unused; every setting starts from the member initialisers: WhenInUse
// authorisation, services enabled, and every kind sent.
ScriptableMapKit::ScriptableMapKit(Environment&) {}

// ---- Requests --------------------------------------------------------------------------------------

int ScriptableMapKit::record(MapRequestKind kind, int searcher, MapRequest::Options options, Sender sender,
                             const std::string& what) {
    // The id is the 1-based position in requests_: the first request gets 1, the fourth gets 4,
    // and request(4) reads requests_[3].
    MapRequest request;
    request.id = static_cast<int>(requests_.size()) + 1;
    request.kind = kind;
    request.searcher = searcher;
    request.options = std::move(options);
    // A kind with no setSendResult entry counts as sent. After setSendResult(Nearby, false), each
    // nearby request is still recorded and logged, but with sent false, so pendingRequests and
    // answerable skip it.
    auto it = sendResults_.find(kind);
    request.sent = it == sendResults_.end() || it->second;
    requests_.push_back(request);
    // The sender is stored even for an unsent request, so every id has an entry of the variant
    // alternative matching its kind.
    senders_[request.id] = std::move(sender);
    calls_.push_back(what + " #" + std::to_string(request.id) + (request.sent ? " sent" : " not sent"));
    return request.id;
}

bool ScriptableMapKit::sendReverseGeocode(ReverseGeocoder& geocoder, const ReverseGeocodeOption& option) {
    // shared_from_this needs the searcher to be owned by a shared_ptr already. The returned flag
    // is the one record just stored.
    int id = record(MapRequestKind::ReverseGeocode, geocoder.serial(), option,
                    std::weak_ptr<ReverseGeocoder>(geocoder.shared_from_this()),
                    std::string(ReverseGeocoder::kName) + "#" + std::to_string(geocoder.serial()) + " reverseGeocode " +
                        describeCoordinate(option.coordinate));
    return requests_[id - 1].sent;
}

bool ScriptableMapKit::sendNearby(PlaceSearch& search, const NearbySearchOption& option) {
    int id = record(MapRequestKind::Nearby, search.serial(), option,
                    std::weak_ptr<PlaceSearch>(search.shared_from_this()),
                    std::string(PlaceSearch::kName) + "#" + std::to_string(search.serial()) + " nearby \"" +
                        option.keyword + "\" " + describeCoordinate(option.center) + " radius " +
                        std::to_string(static_cast<long long>(option.radius)) + " page " +
                        std::to_string(option.pageIndex) + "x" + std::to_string(option.pageCapacity));
    return requests_[id - 1].sent;
}

bool ScriptableMapKit::sendSuggestion(SuggestionSearch& search, const SuggestionOption& option) {
    int id = record(MapRequestKind::Suggestion, search.serial(), option,
                    std::weak_ptr<SuggestionSearch>(search.shared_from_this()),
                    std::string(SuggestionSearch::kName) + "#" + std::to_string(search.serial()) + " suggest \"" +
                        option.keyword + "\"" + (option.city ? " in " + *option.city : std::string()));
    return requests_[id - 1].sent;
}

// Returns copies, so answering afterwards does not change a list the test already holds.
std::vector<MapRequest> ScriptableMapKit::pendingRequests() const {
    std::vector<MapRequest> out;
    for (auto& r : requests_) {
        if (r.sent && !r.answered) out.push_back(r);
    }
    return out;
}

std::optional<MapRequest> ScriptableMapKit::request(int id) const {
    if (id < 1 || id > static_cast<int>(requests_.size())) return std::nullopt;
    return requests_[id - 1];
}

// Scans from the newest and ignores the sent and answered flags, so it can return a refused or
// already answered request.
std::optional<MapRequest> ScriptableMapKit::lastRequest(MapRequestKind kind) const {
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->kind == kind) return *it;
    }
    return std::nullopt;
}

// Marks the request answered before returning it, so the check also consumes the request. A
// delegate that answers the same id again from inside its callback gets false.
MapRequest* ScriptableMapKit::answerable(int id, MapRequestKind kind) {
    if (id < 1 || id > static_cast<int>(requests_.size())) return nullptr;
    MapRequest& r = requests_[id - 1];
    if (r.kind != kind || !r.sent || r.answered) return nullptr;
    r.answered = true;
    return &r;
}

bool ScriptableMapKit::answerReverseGeocode(int id, const ReverseGeocodeResult& result, MapError error) {
    assertMainThread("ScriptableMapKit::answerReverseGeocode");
    if (!answerable(id, MapRequestKind::ReverseGeocode)) return false;
    calls_.push_back("answer #" + std::to_string(id) + " " + mapErrorName(error));
    // std::get cannot mismatch here, because answerable checked the kind and record stored the
    // matching sender. If the searcher is freed, the request still counts as answered and logged,
    // but nothing is delivered.
    if (auto g = std::get<std::weak_ptr<ReverseGeocoder>>(senders_[id]).lock()) g->deliver(result, error);
    return true;
}

bool ScriptableMapKit::answerNearby(int id, const PlaceSearchResult& result, MapError error) {
    assertMainThread("ScriptableMapKit::answerNearby");
    if (!answerable(id, MapRequestKind::Nearby)) return false;
    calls_.push_back("answer #" + std::to_string(id) + " " + mapErrorName(error));
    if (auto s = std::get<std::weak_ptr<PlaceSearch>>(senders_[id]).lock()) s->deliver(result, error);
    return true;
}

bool ScriptableMapKit::answerSuggestion(int id, const SuggestionResult& result, MapError error) {
    assertMainThread("ScriptableMapKit::answerSuggestion");
    if (!answerable(id, MapRequestKind::Suggestion)) return false;
    calls_.push_back("answer #" + std::to_string(id) + " " + mapErrorName(error));
    if (auto s = std::get<std::weak_ptr<SuggestionSearch>>(senders_[id]).lock()) s->deliver(result, error);
    return true;
}

// ---- Map views -------------------------------------------------------------------------------------

void ScriptableMapKit::mapViewRegionSet(MapView& view, const Region& region, bool animated) {
    // Only views that call setRegion land here. Regions moved by fireRegionChange go through
    // moveRegion and do not appear in regionCalls unless moveRegion itself reports them.
    regionCalls_.push_back({view.serial(), region, animated});
    calls_.push_back("mapView#" + std::to_string(view.serial()) + " setRegion " + describeCoordinate(region.center) +
                     (animated ? " animated" : ""));
}

// Finish-loading never comes on its own; the test fires it with fireFinishLoading.
void ScriptableMapKit::mapViewWillAppear(MapView&) {}

void ScriptableMapKit::fireFinishLoading(MapView& view) {
    calls_.push_back("fire mapView#" + std::to_string(view.serial()) + " finishLoading");
    view.deliverFinishLoading();
}

void ScriptableMapKit::fireRegionChange(MapView& view, const Coordinate& center, bool animated) {
    calls_.push_back("fire mapView#" + std::to_string(view.serial()) + " regionChange " + describeCoordinate(center));
    // keep holds the view alive across both delegate calls, since a delegate may drop the last
    // reference in its will-change handler.
    auto keep = view.sharedAs<MapView>();
    view.deliverRegionWillChange(animated);
    // Only the centre changes; the span of the current region is kept.
    Region region = view.region();
    region.center = center;
    view.moveRegion(region);
    view.deliverRegionDidChange(animated);
}

void ScriptableMapKit::fireTapBlank(MapView& view, const Coordinate& coordinate) {
    calls_.push_back("fire mapView#" + std::to_string(view.serial()) + " tapBlank " + describeCoordinate(coordinate));
    view.deliverTapBlank(coordinate);
}

// ---- Location --------------------------------------------------------------------------------------

void ScriptableMapKit::locationStart(LocationService&) {}

// Start and stop record nothing of their own. The fire functions pick targets by the service's
// isRunning.
void ScriptableMapKit::locationStop(LocationService&) {}

void ScriptableMapKit::fireWillStart() {
    // locationServices() is a snapshot taken before the loop. isRunning is checked per service, so
    // one stopped by an earlier delegate in the same loop is skipped.
    for (auto& service : locationServices()) {
        if (service->isRunning()) fireWillStart(*service);
    }
}

void ScriptableMapKit::fireWillStart(LocationService& service) {
    calls_.push_back("fire location#" + std::to_string(service.serial()) + " willStart");
    service.deliverWillStart();
}

void ScriptableMapKit::fireLocationUpdate(const Coordinate& coordinate, double accuracy) {
    // Views showing the user location are updated before any service's delegate hears the update.
    for (auto& view : mapViews()) {
        if (view->showsUserLocation()) view->setUserLocation(UserLocation{coordinate, accuracy});
    }
    for (auto& service : locationServices()) {
        if (service->isRunning()) fireLocationUpdate(*service, coordinate, accuracy);
    }
}

void ScriptableMapKit::fireLocationUpdate(LocationService& service, const Coordinate& coordinate, double accuracy) {
    calls_.push_back("fire location#" + std::to_string(service.serial()) + " update " + describeCoordinate(coordinate));
    service.deliverUpdate({coordinate, accuracy});
}

void ScriptableMapKit::fireLocationFailure(MapError error) {
    for (auto& service : locationServices()) {
        if (service->isRunning()) fireLocationFailure(*service, error);
    }
}

void ScriptableMapKit::fireLocationFailure(LocationService& service, MapError error) {
    calls_.push_back("fire location#" + std::to_string(service.serial()) + " fail " + mapErrorName(error));
    service.deliverFailure(error);
}

}  // namespace platform::services
