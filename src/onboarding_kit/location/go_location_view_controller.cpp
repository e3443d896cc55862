/*
 * Runs the location picker: a map with a fixed centre pin above a list of nearby places, and
 * confirming a place hands back a structured address. Work moves through a chain of asynchronous
 * answers. The first location fix or any map movement reverse-geocodes the centre. That answer, or
 * a keyword picked on the search screen, starts a nearby place search, and the search answer
 * refills the list and preselects its first row. Confirming runs a separate geocoder on the chosen
 * place, and it completes only while hasAntiEncoding_ is armed. Service delegates are attached on
 * appear and cleared on disappear.
 */
#include "onboarding_kit/location/go_location_view_controller.h"

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/user_store/defaults_keys.h"
#include "onboarding_kit/location/go_location_cell.h"
#include "onboarding_kit/location/go_location_search_view_controller.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/defaults.h"
#include "platform/services/device_info.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/constraint.h"
#include "platform/ui/image_view.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
namespace services = platform::services;
using services::Coordinate;

GoLocationViewController::~GoLocationViewController() {
    // Nothing of the kit may call a freed picker; the weak delegates expire with it anyway.
    if (mapView_) mapView_->setDelegate({});
}

void GoLocationViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    // Every steering flag is reset here. firstLocation_ starts true so that the first map-centre
    // change is reverse-geocoded.
    isPush_ = false;
    locationFinish_ = false;
    selfObjectExist_ = false;
    hasAntiEncoding_ = false;
    firstLocation_ = true;
    setupNav();
    setupSubViews();
    setupNavCancelBtn();
    initLocationManager();
    // This HUD stays until hideGifHUD runs, which happens on a location failure or on a geocode or
    // place-search answer.
    PTSProgressHUD::showToView(view());
}

void GoLocationViewController::setupNav() {
    setTitle(go_location::kTitle);
    // Once a completed pick has set kOpenGPS, the cancel item is installed here as well as in
    // viewDidLoad.
    if (platform::defaults().flag(foundation::kOpenGPS)) setupNavCancelBtn();
    // Bar-item actions capture a weak reference, so a tap that arrives after the picker is gone
    // does nothing.
    std::weak_ptr<GoLocationViewController> weakSelf = sharedAs<GoLocationViewController>();
    ensureBarButton_ = ui::BarItem::withTitle(
        go_location::kConfirm, ui::BarItem::Style::Done,
        [weakSelf](ui::BarItem&) {
            if (auto self = weakSelf.lock()) self->didClickConfirmBtn();
        },
        weakSelf);
    navigationItem()->setRightBarButtonItem(ensureBarButton_);
}

void GoLocationViewController::setupNavCancelBtn() {
    std::weak_ptr<GoLocationViewController> weakSelf = sharedAs<GoLocationViewController>();
    auto cancel = ui::BarItem::withImage(
        ui::imageNamed("cancelBtn"), ui::BarItem::Style::Done,
        [weakSelf](ui::BarItem&) {
            if (auto self = weakSelf.lock()) self->didClickCancleBtn();
        },
        weakSelf);
    navigationItem()->setLeftBarButtonItem(cancel);
    cancelBarBtn_ = cancel;
}

void GoLocationViewController::setupSubViews() {
    double width = ui::Screen::main().bounds().width();
    // The map keeps a fixed aspect ratio: on a 320-point-wide screen, mapHeight is 0.5625 × 320 =
    // 180.
    double mapHeight = 0.5625 * width;
    double barHeight = go_location::kSearchBarHeight;
    auto self = sharedAs<GoLocationViewController>();

    auto search = ui::make<GoLocationSearchView>(platform::Rect(0, 0, width, barHeight));
    search->setDelegate(std::weak_ptr<GoLocationSearchViewDelegate>(self));
    view()->addSubview(search);
    searchView_ = search;

    searchTransitionManage_ = std::make_shared<SearchTransitionManager>();
    searchTransitionManage_->setPushDelegate(std::weak_ptr<SearchTransitionManagerDelegate>(self));
    // The navigation controller's delegate is the same transition manager that is later handed to
    // the search screen.
    if (auto navigation = navigationController()) navigation->setDelegate(searchTransitionManage_);

    mapView_ = ui::make<services::MapView>(platform::Rect(0, barHeight, width, mapHeight));
    mapView_->setShowsUserLocation(true);
    view()->addSubview(mapView_);

    auto pin = ui::make<ui::ImageView>(ui::imageNamed("locationFlag"));
    // Centres the 18 × 34.5 pin in the map. With width 320 and mapHeight 180, its origin is (151,
    // 72.75), so the pin marks the map centre that searchNearby reads.
    pin->setFrame(platform::Rect((width - 18) / 2, (mapHeight - 34.5) / 2, 18, 34.5));
    mapView_->addSubview(pin);
    locationImageView_ = pin;

    // The list takes the height left below the bar and the map, less a further 64 points.
    platform::Rect listFrame(0, barHeight + mapHeight, width, view()->frame().height() - (barHeight + mapHeight) - 64);
    auto table = ui::make<ui::TableView>(listFrame);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    table->registerCell(GoLocationCell::kReuseIdentifier, [] { return ui::make<GoLocationCell>(); });
    view()->addSubview(table);
    tableView_ = table;

    // This is a transparent, non-interactive view over the list area. searchNearyLocation shows
    // its HUD here, and because interaction is off, touches still reach the table beneath.
    auto overlay = ui::make<ui::View>(listFrame);
    overlay->setBackgroundColor(platform::Color::clear());
    overlay->setUserInteractionEnabled(false);
    view()->addSubview(overlay);
    fakeShowView_ = overlay;

    // The 42-point button sits 20 points in from the map's bottom-right corner: its right edge is
    // at width − 20 and its bottom at mapHeight − 20.
    auto locate = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(width - 62, mapHeight - 62, 42, 42));
    locate->setImageNamed("locationImage");
    locate->setContentMode(ui::ContentMode::Center);
    std::weak_ptr<GoLocationViewController> weakSelf = self;
    locate->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto s = weakSelf.lock()) s->moveToMyPosition();
        },
        weakSelf);
    mapView_->addSubview(locate);
    locationBtn_ = locate;
}

// Both geocoders report to this controller. reverseGeocoderDidAnswer tells a confirmation answer
// from a map-centre answer by which geocoder replied.
void GoLocationViewController::initLocationManager() {
    auto self = sharedAs<GoLocationViewController>();
    locationService_ = services::LocationService::make();
    locationService_->setDesiredAccuracy(go_location::kLocationAccuracy);
    locationService_->setDistanceFilter(go_location::kLocationDistanceFilter);
    locationService_->setDelegate(std::weak_ptr<services::LocationServiceDelegate>(self));
    locationService_->start();
    geocoder_ = services::ReverseGeocoder::make();
    geocoder_->setDelegate(std::weak_ptr<services::ReverseGeocoderDelegate>(self));
    confirmGeocoder_ = services::ReverseGeocoder::make();
    confirmGeocoder_->setDelegate(std::weak_ptr<services::ReverseGeocoderDelegate>(self));
    suggestionSearch_ = services::SuggestionSearch::make();
    suggestionSearch_->setDelegate(std::weak_ptr<services::SuggestionSearchDelegate>(self));
    poiSearch_ = services::PlaceSearch::make();
    poiSearch_->setDelegate(std::weak_ptr<services::PlaceSearchDelegate>(self));
}

void GoLocationViewController::setServiceDelegates(bool set) {
    auto self = sharedAs<GoLocationViewController>();
    // pick returns the weak delegate when attaching and an empty weak_ptr when detaching, so one
    // set of calls serves both directions.
    auto pick = [&](auto weak) { return set ? weak : decltype(weak){}; };
    if (geocoder_) geocoder_->setDelegate(pick(std::weak_ptr<services::ReverseGeocoderDelegate>(self)));
    if (confirmGeocoder_) confirmGeocoder_->setDelegate(pick(std::weak_ptr<services::ReverseGeocoderDelegate>(self)));
    if (suggestionSearch_) suggestionSearch_->setDelegate(pick(std::weak_ptr<services::SuggestionSearchDelegate>(self)));
    if (poiSearch_) poiSearch_->setDelegate(pick(std::weak_ptr<services::PlaceSearchDelegate>(self)));
    // Detaching always clears the location delegate, but re-attaching happens only before the
    // first fix. After that fix, later appearances do not receive location updates.
    if (locationService_ && (!set || !locationFinish_)) {
        locationService_->setDelegate(pick(std::weak_ptr<services::LocationServiceDelegate>(self)));
    }
}

void GoLocationViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    if (mapView_) {
        mapView_->viewWillAppear();
        mapView_->setDelegate(std::weak_ptr<services::MapViewDelegate>(sharedAs<GoLocationViewController>()));
    }
    setServiceDelegates(true);
    checkPermission();
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void GoLocationViewController::checkPermission() {
    auto& kit = platform::env().get<services::MapKit>();
    auto status = kit.authorizationStatus();
    double version = platform::env().get<services::DeviceInfo>().systemVersionNumber();
    std::weak_ptr<ui::AlertDelegate> weakSelf = std::weak_ptr<ui::AlertDelegate>(sharedAs<GoLocationViewController>());
    // From system version 8.0 on, not-yet-determined permission also counts as off and the alert
    // offers Settings. Older systems alert only on Denied, with a single button.
    if (version >= 8.0) {
        if (status == services::AuthorizationStatus::NotDetermined || status == services::AuthorizationStatus::Denied ||
            !kit.locationServicesEnabled()) {
            auto alert = ui::Alert::make(go_location::kServicesOffTitle, go_location::kServicesOffMessage, weakSelf,
                                         go_location::kNotNow, {go_location::kGoToSettings});
            alert->setTag(go_location::kServicesOffAlertTag);
            alert->show();
        } else if (status == services::AuthorizationStatus::Always ||
                   status == services::AuthorizationStatus::WhenInUse) {
            // When permission is granted, each appear starts the location service again.
            if (locationService_) locationService_->start();
        }
    } else if (status == services::AuthorizationStatus::Denied) {
        auto alert = ui::Alert::make(go_location::kServicesOffTitle, go_location::kServicesOffOldMessage, weakSelf,
                                     go_location::kUnderstood);
        alert->setTag(go_location::kServicesOffOldAlertTag);
        alert->show();
    }
}

void GoLocationViewController::alertClicked(ui::Alert& alert, int buttonIndex) {
    // Settings opens only from the services-off alert, and only for index 1, the button listed
    // after the cancel title. The older single-button alert is ignored here.
    if (alert.tag() != go_location::kServicesOffAlertTag || buttonIndex != 1) return;
    auto& application = platform::env().get<ui::Application>();
    if (application.canOpenURL(ui::Application::kOpenSettingsURL)) application.openURL(ui::Application::kOpenSettingsURL);
}

void GoLocationViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    if (mapView_) mapView_->viewWillDisappear();
    // Clears every service delegate, so answers that arrive while the picker is hidden, for
    // example under the search screen, find no delegate here.
    setServiceDelegates(false);
}

void GoLocationViewController::hideGifHUD() { PTSProgressHUD::hide(); }

// ---- Location ------------------------------------------------------------------------------------

void GoLocationViewController::locationServiceWillStart(services::LocationService&) { platform::logLine("开始定位"); }

void GoLocationViewController::locationServiceDidUpdate(services::LocationService& service,
                                                        const services::UserLocation& location) {
    // Only the first fix is used. It sets the current coordinate, centres the map and asks for a
    // geocode, which leads to the first nearby search, and then the service is stopped.
    if (locationFinish_) return;
    locationFinish_ = true;
    ui::hud().dismiss();
    localLatitude_ = location.coordinate.latitude;
    localLongitude_ = location.coordinate.longitude;
    setRegionAround(location.coordinate);
    reverseGeocode(location.coordinate);
    service.stop();
}

void GoLocationViewController::locationServiceDidFail(services::LocationService&, services::MapError) {
    hideGifHUD();
    ui::hud().showError(go_location::kLocateFailed);
}

void GoLocationViewController::moveToMyPosition() {
    // Before the first fix there is no position to go to: (0, 0) would be the ocean.
    auto last = locationService_ ? locationService_->lastUserLocation() : std::nullopt;
    if (!last) return;
    didClickMapWithCoordinate(last->coordinate);
}

// ---- Map -----------------------------------------------------------------------------------------

void GoLocationViewController::setRegionAround(const Coordinate& coordinate) {
    if (!mapView_) return;
    services::Region region{coordinate, {go_location::kSpan, go_location::kSpan}};
    mapView_->setRegion(mapView_->fitRegion(region), true);
}

// The coordinate is stored before the map moves, and searchNearby reads it back when
// selfObjectExist_ is set.
void GoLocationViewController::didClickMapWithCoordinate(const Coordinate& coordinate) {
    localLatitude_ = coordinate.latitude;
    localLongitude_ = coordinate.longitude;
    setRegionAround(coordinate);
}

void GoLocationViewController::mapViewDidFinishLoading(services::MapView&) { searchNearby(); }

void GoLocationViewController::mapViewRegionDidChange(services::MapView&, bool) { searchNearby(); }

// Runs on each finished load and each region change. After a search pick it recentres once on the
// stored coordinate; otherwise the map centre becomes the current coordinate. A list tap sets
// firstLocation_ to false, which skips one geocode. For example, tapping row 2 moves the map and
// the region change does not replace the list. The flag is then reset to true, so the next pan
// geocodes again.
void GoLocationViewController::searchNearby() {
    if (selfObjectExist_) {
        selfObjectExist_ = false;
        setRegionAround({localLatitude_, localLongitude_});
    } else if (mapView_) {
        auto centre = mapView_->centerCoordinate();
        localLatitude_ = centre.latitude;
        localLongitude_ = centre.longitude;
    }
    if (firstLocation_) reverseGeocode({localLatitude_, localLongitude_});
    firstLocation_ = true;
}

void GoLocationViewController::reverseGeocode(const Coordinate& coordinate) {
    if (!geocoder_) return;
    geocoder_->reverseGeocode({coordinate});
}

void GoLocationViewController::antiEncodingLocation() {
    hasAntiEncoding_ = true;
    // reverseGeocode reports whether the request was sent. The flag is armed beforehand so that
    // the answer is accepted when it arrives.
    if (confirmGeocoder_ && confirmGeocoder_->reverseGeocode({{localLatitude_, localLongitude_}})) return;
    // Not sent: no answer will come, so the confirmation ends here instead of waiting for ever.
    hasAntiEncoding_ = false;
    ui::hud().showError(go_location::kGeocodeFailed);
}

void GoLocationViewController::reverseGeocoderDidAnswer(services::ReverseGeocoder& geocoder,
                                                        const services::ReverseGeocodeResult& result,
                                                        services::MapError error) {
    hideGifHUD();
    // Both geocoders share this delegate, so the answering object is compared by identity to tell
    // a confirmation from a map-centre lookup.
    bool confirmation = &geocoder == confirmGeocoder_.get();
    if (error != services::MapError::None) {
        ui::hud().showError(go_location::kGeocodeFailed);
        // A failed confirmation disarms: a later map-centre answer must not complete with another place.
        if (confirmation) hasAntiEncoding_ = false;
        return;
    }
    if (confirmation) {
        // Only an armed confirmation completes; a late answer after a disarm is dropped.
        if (hasAntiEncoding_) completePick(result);
        return;
    }
    handleMapCentreAnswer(result);
}

void GoLocationViewController::handleMapCentreAnswer(const services::ReverseGeocodeResult& result) {
    std::string keyword;
    // A keyword picked on the search screen takes priority over the geocoder's first nearby place
    // and is used only once. clear() puts the moved-from string into a known empty state.
    if (!selectSearchWord_.empty()) {
        keyword = std::move(selectSearchWord_);
        selectSearchWord_.clear();
    } else if (!result.nearbyPlaces.empty()) {
        keyword = result.nearbyPlaces.front().name;
    }
    // Without a keyword no nearby search starts, and the list keeps its rows.
    if (keyword.empty()) return;
    searchNearyLocation({localLatitude_, localLongitude_}, keyword);
}

void GoLocationViewController::completePick(const services::ReverseGeocodeResult& result) {
    hasAntiEncoding_ = false;
    // The confirmation is disarmed whether or not a place was chosen, but without address_ nothing
    // is returned.
    if (!address_) return;
    // Setting kOpenGPS makes later pickers install the cancel item in setupNav.
    platform::defaults().setFlag(foundation::kOpenGPS, true);
    GoLocationResult pick;
    // Province, city and district come from the confirmation geocode. The detail line and the
    // coordinates come from the chosen list place.
    pick.address.province = result.addressDetail.province;
    pick.address.city = result.addressDetail.city;
    pick.address.area = result.addressDetail.district;
    pick.address.detailAddress = address_->name;
    pick.localLatitude = go_location::formatDegrees(address_->coordinate.latitude);
    pick.localLongitude = go_location::formatDegrees(address_->coordinate.longitude);
    auto keepAlive = sharedAs<GoLocationViewController>();  // the callback may let go of the picker
    if (addressOption_) addressOption_(pick);
    dismiss(true);
}

// ---- Nearby search -------------------------------------------------------------------------------

void GoLocationViewController::showLocationImageAnimation() {
    auto pin = locationImageView_.lock();
    if (!pin) return;
    std::weak_ptr<ui::ImageView> weakPin = pin;
    // The pin rises 20 points in 0.3 s and drops back in 0.2 s. The second step holds the pin
    // weakly and skips the return if the pin has been freed.
    ui::animate(
        0.3, [pin] { pin->setTransform(platform::AffineTransform::translation(0, -20)); },
        [weakPin](bool) {
            auto p = weakPin.lock();
            if (!p) return;
            ui::animate(0.2, [p] { p->setTransform(platform::AffineTransform::identity()); });
        });
}

void GoLocationViewController::searchNearyLocation(const Coordinate& coordinate, const std::string& name) {
    showLocationImageAnimation();
    PTSProgressHUD::setBgColor(platform::Color::white());
    // The shared gif view gets its 100 × 100 size constraints only once. The associated key marks
    // a view that already has them, so repeated searches do not stack duplicate constraints.
    if (auto gif = PTSProgressHUD::shareView()->gifImageView(); gif && !gif->hasAssociated(kGifSizeKey)) {
        using A = ui::LayoutAttribute;
        auto width = ui::LayoutConstraint::equal(gif, A::Width, nullptr, A::NotAnAttribute, 100);
        auto height = ui::LayoutConstraint::equal(gif, A::Height, nullptr, A::NotAnAttribute, 100);
        gif->addConstraint(width);
        gif->addConstraint(height);
        gif->setAssociated(kGifSizeKey, width);
    }
    PTSProgressHUD::showToView(fakeShowView_.lock());
    // Confirm stays disabled while a search is pending. Either a failed send below or
    // placeSearchDidAnswer enables it again.
    if (ensureBarButton_) ensureBarButton_->setEnabled(false);

    services::NearbySearchOption option;
    // Asks for the first page only, sorted nearest first, within kNearbyRadius of the given
    // centre.
    option.pageIndex = 0;
    option.pageCapacity = go_location::kNearbyPageCapacity;
    option.center = coordinate;
    option.keyword = name;
    option.radius = go_location::kNearbyRadius;
    option.sortByDistance = true;
    bool sent = poiSearch_ && poiSearch_->nearby(option);
    platform::logLine(sent ? "周边检索发送成功" : "周边检索发送失败");
    if (!sent) {
        hideGifHUD();
        if (ensureBarButton_) ensureBarButton_->setEnabled(true);
    }
}

void GoLocationViewController::placeSearchDidAnswer(services::PlaceSearch&, const services::PlaceSearchResult& result,
                                                    services::MapError error) {
    hideGifHUD();
    if (error != services::MapError::None) {
        if (ensureBarButton_) ensureBarButton_->setEnabled(true);
        return;
    }
    // Rebuilds the list, preselecting the first place and making it address_, so confirming works
    // without a tap. If there are no places, the list empties while address_ keeps its previous
    // value.
    std::vector<std::shared_ptr<GoLocationFrame>> rows;
    for (std::size_t i = 0; i < result.places.size(); ++i) {
        auto model = std::make_shared<GoLocationModel>(GoLocationModel::fromPlace(result.places[i]));
        model->hasSelected = i == 0;
        if (i == 0) address_ = model;
        auto frame = std::make_shared<GoLocationFrame>();
        frame->setMember(model);
        rows.push_back(std::move(frame));
    }
    locationArray_ = std::move(rows);
    if (auto table = tableView_.lock()) table->reloadData();
    if (ensureBarButton_) ensureBarButton_->setEnabled(true);
}

// ---- List ----------------------------------------------------------------------------------------

int GoLocationViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(locationArray_.size()); }

std::shared_ptr<ui::TableViewCell> GoLocationViewController::cellForRow(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoLocationCell>(tableView.dequeue(GoLocationCell::kReuseIdentifier, indexPath));
    // A row index past the end of the list leaves the dequeued cell unconfigured.
    if (cell && indexPath.row < static_cast<int>(locationArray_.size())) cell->setGoFrame(locationArray_[indexPath.row]);
    return cell;
}

std::optional<double> GoLocationViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    // Returns no height for a row outside the list.
    if (indexPath.row >= static_cast<int>(locationArray_.size())) return std::nullopt;
    return locationArray_[indexPath.row]->cellHeight;
}

void GoLocationViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    if (indexPath.row >= static_cast<int>(locationArray_.size())) return;
    // Selection is exclusive: after this loop, only the tapped row's model has hasSelected set.
    for (std::size_t i = 0; i < locationArray_.size(); ++i) {
        locationArray_[i]->member()->hasSelected = static_cast<int>(i) == indexPath.row;
    }
    tableView.reloadData();
    // Suppresses the geocode that the coming region change would start, so the list with the
    // tapped row is not replaced by a new nearby search.
    firstLocation_ = false;
    address_ = locationArray_[indexPath.row]->member();
    didClickMapWithCoordinate(address_->coordinate);
}

// ---- Buttons -------------------------------------------------------------------------------------

void GoLocationViewController::didClickCancleBtn() { dismiss(true); }

void GoLocationViewController::didClickConfirmBtn() {
    // With no place yet, the message depends on isPush_, which presentPicker sets.
    if (!address_) {
        auto alert = ui::Alert::make(std::nullopt, std::string(isPush_ ? go_location::kManualAddressMessage
                                                                       : go_location::kNoAddressMessage),
                                     {}, go_location::kConfirm);
        alert->show();
        return;
    }
    // The chosen place's coordinate becomes the current one, and antiEncodingLocation geocodes
    // that coordinate.
    localLatitude_ = address_->coordinate.latitude;
    localLongitude_ = address_->coordinate.longitude;
    antiEncodingLocation();
}

// ---- Search --------------------------------------------------------------------------------------

void GoLocationViewController::goLocationSearchViewDidClickSearchBtn(GoLocationSearchView&, ui::Button&) {
    auto search = ui::make<GoLocationSearchViewController>();
    std::weak_ptr<GoLocationViewController> weakSelf = sharedAs<GoLocationViewController>();
    // The callback holds the picker weakly. It marks a search pick for searchNearby, disarms any
    // pending confirmation, and stores the name for handleMapCentreAnswer to use as the next
    // keyword.
    search->setLocationOption([weakSelf](const std::string& name, double latitude, double longitude) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->selfObjectExist_ = true;
        self->hasAntiEncoding_ = false;
        self->didClickMapWithCoordinate({latitude, longitude});
        self->selectSearchWord_ = name;
    });
    // The search screen gets the picker's own manager, so both screens share one transition
    // manager.
    search->setSearchTransitionManage(searchTransitionManage_);
    if (auto navigation = navigationController()) navigation->pushViewController(search, true);
}

std::shared_ptr<ui::Button> GoLocationViewController::returnSearchBtn() {
    // Returns null once the search view is gone.
    auto search = searchView_.lock();
    return search ? search->btn() : nullptr;
}

void go_location::presentPicker(ui::ViewController& from, GoLocationViewController::AddressOption chosen) {
    auto picker = ui::make<GoLocationViewController>();
    // setIsPush(true) selects the manual-address message when confirm is pressed without a place.
    // The picker is then presented inside its own navigation controller.
    picker->setIsPush(true);
    picker->setAddressOption(std::move(chosen));
    from.present(ui::make<PTSBaseNavigationController>(picker), true);
}
