#pragma once
// The device's location, through the map kit: start, stop and the fixes that follow, reported to a
// weak delegate on the main queue. There is no last location before the first fix, so a caller that
// wants "my position" early must decide what to do without one.
#include <memory>
#include <optional>
#include <string>

#include "platform/services/map_kit_types.h"

namespace platform::services {

class LocationService;
class MapKit;

// The numbers are the platform's own (screens compare them).
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Always = 3, WhenInUse = 4 };
bool isAuthorized(AuthorizationStatus status);

class LocationServiceDelegate {
public:
    virtual ~LocationServiceDelegate() = default;
    virtual void locationServiceWillStart(LocationService& /*service*/) {}
    virtual void locationServiceDidUpdate(LocationService& /*service*/, const UserLocation& /*location*/) {}
    virtual void locationServiceDidFail(LocationService& /*service*/, MapError /*error*/) {}
};

inline constexpr double kDistanceFilterNone = -1;
inline constexpr double kAccuracyBest = -1;

class LocationService : public std::enable_shared_from_this<LocationService> {
public:
    // A new service on the current environment's map kit.
    static std::shared_ptr<LocationService> make();
    explicit LocationService(std::weak_ptr<MapKit> kit);
    ~LocationService();
    LocationService(const LocationService&) = delete;
    LocationService& operator=(const LocationService&) = delete;

    void setDelegate(std::weak_ptr<LocationServiceDelegate> delegate);
    std::shared_ptr<LocationServiceDelegate> delegate() const { return delegate_.lock(); }
    bool hasDelegate() const { return !delegate_.expired(); }

    // Metres.
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres);
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres);

    // Starting a running service does nothing more; stopping drops every fix still on its way.
    void start();
    void stop();
    bool isRunning() const { return running_; }
    // Every start() and stop() call, running or not.
    int startCount() const { return startCount_; }
    int stopCount() const { return stopCount_; }
    std::optional<UserLocation> lastUserLocation() const { return last_; }

    // The kit's number for this object (call logs).
    int serial() const { return serial_; }

    // ---- For map kits: deliver now, on the main thread ------------------------------------------
    void deliverWillStart();
    // Dropped while the service is not running.
    void deliverUpdate(const UserLocation& location);
    void deliverFailure(MapError error);

private:
    friend class MapKit;
    std::weak_ptr<MapKit> kit_;
    std::weak_ptr<LocationServiceDelegate> delegate_;
    double desiredAccuracy_ = kAccuracyBest;
    double distanceFilter_ = kDistanceFilterNone;
    bool running_ = false;
    std::optional<UserLocation> last_;
    int serial_ = 0;
    int startCount_ = 0;
    int stopCount_ = 0;
};

}  // namespace platform::services
