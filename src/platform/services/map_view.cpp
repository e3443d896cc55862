/*
 * Implements the view's half of its exchange with the map kit. The setters record their state on
 * the view first, then forward to the kit through a weak reference, and they skip the kit while
 * none is attached. The deliver methods pass kit- or driver-made events to the weak delegate.
 * setRegion leaves the will-change and did-change reports to the kit, while userPan reports both
 * itself, synchronously. Each public mutator checks that it runs on the main thread.
 */
#include "platform/services/map_view.h"

#include "platform/base/environment.h"
#include "platform/services/map_kit.h"
#include "platform/ui/diagnostics.h"

namespace platform::services {

MapView::MapView() = default;

MapView::MapView(Rect frame) : ui::View(frame) {}

MapView::~MapView() = default;

void MapView::init() {
    ui::View::init();
    // kit_ and serial_ are set only from outside this file (MapKit is a friend). Until they are,
    // kit() is empty and the setters change only the view's own state.
    env().getShared<MapKit>()->attach(sharedAs<MapView>());
}

void MapView::setDelegate(std::weak_ptr<MapViewDelegate> delegate) {
    ui::mainThreadOnly("MapView::setDelegate");
    delegate_ = std::move(delegate);
    if (auto k = kit()) {
        k->note("mapView#" + std::to_string(serial_) + (delegate_.expired() ? " delegate cleared" : " delegate set"));
    }
}

void MapView::setShowsUserLocation(bool shows) {
    ui::mainThreadOnly("MapView::setShowsUserLocation");
    showsUserLocation_ = shows;
    // Hiding drops any known location, so userLocation() is empty whenever the location is not
    // shown.
    if (!shows) userLocation_.reset();
    if (auto k = kit()) {
        k->note("mapView#" + std::to_string(serial_) + " showsUserLocation " + (shows ? "yes" : "no"));
        k->mapViewShowsUserLocation(*this, shows);
    }
}

void MapView::setRegion(const Region& region, bool animated) {
    ui::mainThreadOnly("MapView::setRegion");
    // The region is stored before the kit is told, so the kit can read the new region back through
    // region().
    region_ = region;
    if (auto k = kit()) k->mapViewRegionSet(*this, region, animated);
}

void MapView::viewWillAppear() {
    ui::mainThreadOnly("MapView::viewWillAppear");
    if (auto k = kit()) {
        k->note("mapView#" + std::to_string(serial_) + " willAppear");
        k->mapViewWillAppear(*this);
    }
    // Set after the kit's call, so during mapViewWillAppear hasAppeared() still gives the previous
    // value.
    appeared_ = true;
}

void MapView::viewWillDisappear() {
    ui::mainThreadOnly("MapView::viewWillDisappear");
    // Cleared before the kit is told, which is the opposite order to viewWillAppear.
    appeared_ = false;
    if (auto k = kit()) {
        k->note("mapView#" + std::to_string(serial_) + " willDisappear");
        k->mapViewWillDisappear(*this);
    }
}

void MapView::userPan(const Coordinate& center) {
    ui::mainThreadOnly("MapView::userPan");
    if (auto k = kit()) k->note("mapView#" + std::to_string(serial_) + " pan to " + describeCoordinate(center));
    // Holds a strong reference across both delegate calls, so the view survives even if a delegate
    // releases it.
    auto self = sharedAs<MapView>();
    deliverRegionWillChange(false);
    // Only the centre moves and the span is kept. will-change therefore sees the old centre and
    // did-change the new one.
    region_.center = center;
    deliverRegionDidChange(false);
}

void MapView::userTap(const Coordinate& coordinate) {
    ui::mainThreadOnly("MapView::userTap");
    if (auto k = kit()) k->note("mapView#" + std::to_string(serial_) + " tap at " + describeCoordinate(coordinate));
    deliverTapBlank(coordinate);
}

std::string MapView::describe() const { return className() + " " + describeContents(); }

std::string MapView::describeContents() const {
    return "centre=" + describeCoordinate(region_.center) +
           " userLocation=" + (showsUserLocation_ ? "shown" : "hidden");
}

void MapView::deliverFinishLoading() {
    // The same keep-alive pattern as in userPan, repeated in each deliver method.
    auto self = sharedAs<MapView>();
    if (auto d = delegate_.lock()) d->mapViewDidFinishLoading(*this);
}

void MapView::deliverRegionWillChange(bool animated) {
    auto self = sharedAs<MapView>();
    if (auto d = delegate_.lock()) d->mapViewRegionWillChange(*this, animated);
}

void MapView::deliverRegionDidChange(bool animated) {
    auto self = sharedAs<MapView>();
    if (auto d = delegate_.lock()) d->mapViewRegionDidChange(*this, animated);
}

void MapView::deliverTapBlank(const Coordinate& coordinate) {
    auto self = sharedAs<MapView>();
    if (auto d = delegate_.lock()) d->mapViewDidTapBlank(*this, coordinate);
}

}  // namespace platform::services
