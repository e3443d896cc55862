/*
 * make() builds a service and attaches it to the environment's map kit, which gives it a serial.
 * start and stop note each call in the kit's log, and they pass only actual changes of the running
 * state to the kit. The kit answers through the deliver methods, which reach the weak delegate
 * only while the service is running.
 */
#include "platform/services/location_service.h"

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/services/map_kit.h"

namespace platform::services {

// Only Always and WhenInUse count as authorised.
bool isAuthorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::Always || status == AuthorizationStatus::WhenInUse;
}

std::shared_ptr<LocationService> LocationService::make() {
    auto kit = env().getShared<MapKit>();
    auto service = std::make_shared<LocationService>(kit);
    // Attaching sets the serial before the service is returned. A service made with the
    // constructor alone keeps serial 0 in its notes.
    kit->attach(service);
    return service;
}

LocationService::LocationService(std::weak_ptr<MapKit> kit) : kit_(std::move(kit)) {}

LocationService::~LocationService() = default;

void LocationService::setDelegate(std::weak_ptr<LocationServiceDelegate> delegate) {
    delegate_ = std::move(delegate);
    if (auto k = kit_.lock()) {
        k->note("location#" + std::to_string(serial_) + (delegate_.expired() ? " delegate cleared" : " delegate set"));
    }
}

void LocationService::setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }

void LocationService::setDistanceFilter(double metres) { distanceFilter_ = metres; }

void LocationService::start() {
    assertMainThread("LocationService::start");
    // Counted before the kit check, so a call counts even after the kit has gone.
    ++startCount_;
    auto k = kit_.lock();
    if (!k) return;
    k->note("location#" + std::to_string(serial_) + " start");
    // A repeated start is still noted, but only the first start reaches locationStart.
    if (running_) return;
    running_ = true;
    k->locationStart(*this);
}

void LocationService::stop() {
    assertMainThread("LocationService::stop");
    ++stopCount_;
    auto k = kit_.lock();
    if (k) k->note("location#" + std::to_string(serial_) + " stop");
    // As with start, the note is written even when the state does not change.
    if (!running_) return;
    running_ = false;
    if (k) k->locationStop(*this);
}

void LocationService::deliverWillStart() {
    if (!running_) return;
    // Holding a strong reference keeps the service alive through the delegate call, even if the
    // delegate drops its last reference to it. This requires the service to be owned by a
    // shared_ptr.
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->locationServiceWillStart(*this);
}

void LocationService::deliverUpdate(const UserLocation& location) {
    if (!running_) return;
    auto self = shared_from_this();
    // The last fix is kept even when no delegate is set.
    last_ = location;
    if (auto d = delegate_.lock()) d->locationServiceDidUpdate(*this, location);
}

void LocationService::deliverFailure(MapError error) {
    if (!running_) return;
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->locationServiceDidFail(*this, error);
}

}  // namespace platform::services
