/*
 * Declares the picker as one object that is, at the same time, the delegate of the map, the
 * location service, both reverse geocoders, the place and suggestion searches, the table, the
 * search view, the transition manager and the alerts. Every answer from these therefore lands on
 * the same set of fields. The controller owns the map view, the confirm bar item, the transition
 * manager and each service through shared pointers. It holds its subviews only weakly, so their
 * accessors can return null. The opener supplies only two inputs, the address option and the push
 * flag, and go_location::presentPicker sets both.
 */
#pragma once
// The modal map screen "选择地址": a search bar, a map with a fixed centre pin and the places near the
// map's centre. "确定" reverse-geocodes the chosen place and hands the opener one GoLocationResult.
//
// The confirmation has a reverse geocoder of its own: answers carry no request id and a map-centre
// geocode may ask for the same coordinate, so only that geocoder's answers can complete a pick.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/location/go_location_model.h"
#include "onboarding_kit/location/go_location_search_view.h"
#include "onboarding_kit/location/search_transition_manager.h"
#include "platform/services/location_service.h"
#include "platform/services/map_kit.h"
#include "platform/services/map_view.h"
#include "platform/ui/alert.h"
#include "platform/ui/table_view.h"

namespace platform::ui {
// Only pointers to these classes appear in this header, so forward declarations are enough and
// their headers need not be included here.
class BarItem;
class Button;
class ImageView;
}  // namespace platform::ui

namespace go_location {
// These are texts for the screen and its alerts; kServicesOffOldMessage spells out a path through
// the system settings, while kServicesOffMessage does not.
inline constexpr const char* kTitle = "选择地址";
inline constexpr const char* kConfirm = "确定";
inline constexpr const char* kNoAddressMessage = "请选择你的当前定位地址";
inline constexpr const char* kManualAddressMessage = "请手动输入当前地址";
inline constexpr const char* kLocateFailed = "定位失败!";
inline constexpr const char* kGeocodeFailed = "定位失败";
inline constexpr const char* kServicesOffTitle = "定位服务未开启";
inline constexpr const char* kServicesOffMessage = "请在系统设置中开启定位服务";
inline constexpr const char* kServicesOffOldMessage = "请到系统设置中开启定位服务，设置->隐私->定位服务->Morven商家";
inline constexpr const char* kNotNow = "暂不";
inline constexpr const char* kGoToSettings = "去设置";
inline constexpr const char* kUnderstood = "我知道了";
// The two tags are kept distinct so that the two services-off alerts never carry the same tag.
inline constexpr int kServicesOffAlertTag = 10001;
inline constexpr int kServicesOffOldAlertTag = 10002;
// These are plain compile-time numbers; changing one here changes every use in the picker's code
// without touching the class.
inline constexpr double kSpan = 0.001;
inline constexpr int kNearbyPageCapacity = 20;
inline constexpr double kNearbyRadius = 6000;
inline constexpr double kLocationAccuracy = 10;
inline constexpr double kLocationDistanceFilter = 10;
inline constexpr double kSearchBarHeight = 42;
}  // namespace go_location

// Inheriting every delegate interface directly means no adapter objects are needed: each service
// calls straight back into this controller, which keeps each service alive itself through a
// shared_ptr member.
class GoLocationViewController : public ShopBaseViewController,
                                 public platform::services::MapViewDelegate,
                                 public platform::services::LocationServiceDelegate,
                                 public platform::services::ReverseGeocoderDelegate,
                                 public platform::services::PlaceSearchDelegate,
                                 public platform::services::SuggestionSearchDelegate,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate,
                                 public GoLocationSearchViewDelegate,
                                 public SearchTransitionManagerDelegate,
                                 public platform::ui::AlertDelegate {
public:
    using AddressOption = std::function<void(const GoLocationResult& result)>;

    ~GoLocationViewController() override;
    std::string className() const override { return "GoLocationViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- What the opener sets -----------------------------------------------------------------------
    void setAddressOption(AddressOption option) { addressOption_ = std::move(option); }
    // This defaults to false until the opener calls setIsPush.
    bool isPush() const { return isPush_; }
    void setIsPush(bool push) { isPush_ = push; }

    // ---- Operations ---------------------------------------------------------------------------------
    void initLocationManager();
    void setupNav();
    void setupNavCancelBtn();
    void setupSubViews();
    // The location button: to the first fix; nothing before one.
    void moveToMyPosition();
    void showLocationImageAnimation();
    void didClickCancleBtn();
    void didClickConfirmBtn();
    void antiEncodingLocation();
    void didClickMapWithCoordinate(const platform::services::Coordinate& coordinate);
    void searchNearyLocation(const platform::services::Coordinate& coordinate, const std::string& name);
    void searchNearby();

    // ---- State (tests and the search screen read it) -------------------------------------------------
    const std::shared_ptr<GoLocationModel>& address() const { return address_; }
    double localLatitude() const { return localLatitude_; }
    double localLongitude() const { return localLongitude_; }
    // The vector is returned by reference, so a caller keeping the reference sees later changes
    // and must not use it past the controller's lifetime.
    const std::vector<std::shared_ptr<GoLocationFrame>>& locationArray() const { return locationArray_; }
    const std::string& selectSearchWord() const { return selectSearchWord_; }
    bool firstLocation() const { return firstLocation_; }
    bool selfObjectExist() const { return selfObjectExist_; }
    // This setter is public, so code outside the controller can change the flag at any time.
    void setSelfObjectExist(bool exist) { selfObjectExist_ = exist; }
    bool hasAntiEncoding() const { return hasAntiEncoding_; }
    bool locationFinish() const { return locationFinish_; }
    const std::shared_ptr<platform::services::MapView>& mapView() const { return mapView_; }
    const std::shared_ptr<platform::ui::BarItem>& ensureBarButton() const { return ensureBarButton_; }
    // Each weakly held view is locked on every call, so a null result means the view is already
    // gone, and callers must check before using it.
    std::shared_ptr<platform::ui::BarItem> cancelBarBtn() const { return cancelBarBtn_.lock(); }
    const std::shared_ptr<SearchTransitionManager>& searchTransitionManage() const { return searchTransitionManage_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::ui::ImageView> locationImageView() const { return locationImageView_.lock(); }
    std::shared_ptr<platform::ui::View> fakeShowView() const { return fakeShowView_.lock(); }
    std::shared_ptr<GoLocationSearchView> searchView() const { return searchView_.lock(); }
    std::shared_ptr<platform::ui::Button> locationBtn() const { return locationBtn_.lock(); }
    // These return references to the controller's own shared pointers; copy one to keep the
    // service alive beyond the controller.
    const std::shared_ptr<platform::services::LocationService>& locationService() const { return locationService_; }
    const std::shared_ptr<platform::services::ReverseGeocoder>& geocoder() const { return geocoder_; }
    const std::shared_ptr<platform::services::ReverseGeocoder>& confirmGeocoder() const { return confirmGeocoder_; }
    const std::shared_ptr<platform::services::PlaceSearch>& poiSearch() const { return poiSearch_; }

    // ---- Delegates ----------------------------------------------------------------------------------
    void mapViewDidFinishLoading(platform::services::MapView& view) override;
    void mapViewRegionDidChange(platform::services::MapView& view, bool animated) override;
    void locationServiceWillStart(platform::services::LocationService& service) override;
    void locationServiceDidUpdate(platform::services::LocationService& service,
                                  const platform::services::UserLocation& location) override;
    void locationServiceDidFail(platform::services::LocationService& service,
                                platform::services::MapError error) override;
    // Both geocoders report through this single method, so the geocoder argument is the only way
    // to tell a confirm answer from a map-centre answer.
    void reverseGeocoderDidAnswer(platform::services::ReverseGeocoder& geocoder,
                                  const platform::services::ReverseGeocodeResult& result,
                                  platform::services::MapError error) override;
    void placeSearchDidAnswer(platform::services::PlaceSearch& search, const platform::services::PlaceSearchResult& result,
                              platform::services::MapError error) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void goLocationSearchViewDidClickSearchBtn(GoLocationSearchView& view, platform::ui::Button& button) override;
    // The transition manager asks for this button at the start of each animation; a null answer
    // makes it skip the animation and complete the transition at once.
    std::shared_ptr<platform::ui::Button> returnSearchBtn() override;
    void alertClicked(platform::ui::Alert& alert, int buttonIndex) override;

private:
    void checkPermission();
    void reverseGeocode(const platform::services::Coordinate& coordinate);
    void setRegionAround(const platform::services::Coordinate& coordinate);
    // This handles answers from geocoder_; answers from confirmGeocoder_ go to completePick, the
    // other private handler.
    void handleMapCentreAnswer(const platform::services::ReverseGeocodeResult& result);
    void completePick(const platform::services::ReverseGeocodeResult& result);
    // A single flag both attaches and detaches this controller as the delegate of its services.
    void setServiceDelegates(bool set);
    void hideGifHUD();

    // This stays an empty std::function until setAddressOption is called.
    AddressOption addressOption_;
    bool isPush_ = false;
    // The chosen place is shared, so readers of address() hold the same object the controller
    // updates.
    std::shared_ptr<GoLocationModel> address_;
    // These stay 0 until a coordinate is stored; a value of 0 alone cannot tell an unset
    // coordinate from a real one.
    double localLatitude_ = 0;
    double localLongitude_ = 0;
    std::vector<std::shared_ptr<GoLocationFrame>> locationArray_;
    std::string selectSearchWord_;
    // All four flags start false.
    bool firstLocation_ = false;
    bool selfObjectExist_ = false;
    bool hasAntiEncoding_ = false;
    bool locationFinish_ = false;
    // The map view and the confirm bar item are held strongly, unlike the views below.
    std::shared_ptr<platform::services::MapView> mapView_;
    std::shared_ptr<platform::ui::BarItem> ensureBarButton_;
    std::shared_ptr<SearchTransitionManager> searchTransitionManage_;
    // Weak because the view hierarchy owns these views; the controller never keeps one alive on
    // its own.
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::weak_ptr<platform::ui::ImageView> locationImageView_;
    std::weak_ptr<platform::ui::View> fakeShowView_;
    std::weak_ptr<GoLocationSearchView> searchView_;
    std::weak_ptr<platform::ui::BarItem> cancelBarBtn_;
    std::weak_ptr<platform::ui::Button> locationBtn_;

    // Each service is owned here, so it lives exactly as long as the controller.
    std::shared_ptr<platform::services::LocationService> locationService_;
    std::shared_ptr<platform::services::ReverseGeocoder> geocoder_;
    std::shared_ptr<platform::services::ReverseGeocoder> confirmGeocoder_;
    // The suggestion search is the only service without a public accessor.
    std::shared_ptr<platform::services::SuggestionSearch> suggestionSearch_;
    std::shared_ptr<platform::services::PlaceSearch> poiSearch_;
};

namespace go_location {
// The picker as the forms open it: in push style, the root of a new navigation controller presented
// modally over `from`; `chosen` hears the confirmed place once.
void presentPicker(platform::ui::ViewController& from, GoLocationViewController::AddressOption chosen);
}  // namespace go_location
