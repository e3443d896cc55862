#pragma once
// The map view: a ui::View showing a region, optionally the user's location, and telling its weak
// delegate when it finished loading, when the region changes and when a blank point is tapped.
// What happens after setRegion or the first appearance is the map kit's business (map_kit.h).
#include <memory>
#include <optional>
#include <string>

#include "platform/services/map_kit_types.h"
#include "platform/ui/view.h"

namespace platform::services {

class MapKit;
class MapView;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void mapViewDidFinishLoading(MapView& /*view*/) {}
    virtual void mapViewRegionWillChange(MapView& /*view*/, bool /*animated*/) {}
    virtual void mapViewRegionDidChange(MapView& /*view*/, bool /*animated*/) {}
    virtual void mapViewDidTapBlank(MapView& /*view*/, const Coordinate& /*coordinate*/) {}
};

class MapView : public ui::View {
public:
    MapView();
    explicit MapView(Rect frame);
    ~MapView() override;
    // Joins the current environment's map kit.
    void init() override;
    std::string className() const override { return "MapView"; }

    void setDelegate(std::weak_ptr<MapViewDelegate> delegate);
    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
    bool hasDelegate() const { return !delegate_.expired(); }

    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    // Present while the user's location is shown and known.
    const std::optional<UserLocation>& userLocation() const { return userLocation_; }

    Coordinate centerCoordinate() const { return region_.center; }
    const Region& region() const { return region_; }
    // Changes the centre and span at once; the kit reports the change.
    void setRegion(const Region& region, bool animated);
    // The region the view would show for `region`: the simulation shows any region as asked.
    Region fitRegion(const Region& region) const { return region; }

    // Appearance forwarding from the screen that holds the map.
    void viewWillAppear();
    void viewWillDisappear();
    bool hasAppeared() const { return appeared_; }

    // ---- Driver: a finger on the map --------------------------------------------------------------
    // A user pan to a new centre (span kept): region will-change, then did-change, not animated.
    void userPan(const Coordinate& center);
    // A tap on a blank point of the map.
    void userTap(const Coordinate& coordinate);

    // One line for the renderer: centre and whether the user location is shown.
    std::string describe() const;
    std::optional<std::string> renderLine() const override { return describe(); }
    int serial() const { return serial_; }

    // ---- For map kits: change state or deliver now, on the main thread ----------------------------
    void deliverFinishLoading();
    void deliverRegionWillChange(bool animated);
    void deliverRegionDidChange(bool animated);
    void deliverTapBlank(const Coordinate& coordinate);
    // Moves the region without telling anyone (the kit reports as it sees fit).
    void moveRegion(const Region& region) { region_ = region; }
    void setUserLocation(std::optional<UserLocation> location) { userLocation_ = std::move(location); }

protected:
    std::string describeContents() const override;

private:
    friend class MapKit;
    std::shared_ptr<MapKit> kit() const { return kit_.lock(); }

    std::weak_ptr<MapKit> kit_;
    std::weak_ptr<MapViewDelegate> delegate_;
    bool showsUserLocation_ = false;
    std::optional<UserLocation> userLocation_;
    Region region_;
    bool appeared_ = false;
    int serial_ = 0;
};

}  // namespace platform::services
