/*
 * Builds and drives the market chooser screen: a fake navigation bar, a header with a warning and
 * a region button, and a grouped table of market sections. On each appearance the controller makes
 * a fresh location service and reverse geocoder, starts locating and checks authorization. A fix
 * is reverse-geocoded, its province and city go into the header, and getDataWithCity loads the
 * market groups into bussinessArray_, which the table callbacks read, bounds-checked by group().
 * The region button opens a picker once getProvinceArray has filled provinceArray_, and the
 * picker's done action fetches again for the picked city. A tapped row either pushes the module
 * chooser or reports the market to the delegate, depending on isReelect_.
 */
#include "wholesaler_onboarding/choose_shop_view_controller.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "service_api/service_failure.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/services/device_info.h"
#include "platform/ui/application.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

namespace ui = platform::ui;
namespace services = platform::services;
namespace wo = wholesaler_onboarding;
using NSStringHelpers::nullWithStr;
using UIColorMy::colorFormHexRGB;

namespace {

// Sized from the main screen rather than from any view's bounds, so every frame built from these
// assumes a full-screen width.
double screenWidth() { return ui::Screen::main().bounds().width(); }
double screenHeight() { return ui::Screen::main().bounds().height(); }

// Callers pass an empty frame and set the real one in their layoutSubviews.
std::shared_ptr<ui::View> hairline(platform::Rect frame) {
    auto line = ui::make<ui::View>(frame);
    line->setBackgroundColor(colorFormHexRGB("e1e1e1"));
    return line;
}

// The warning's size in the 12-pt system font within W − 39.
platform::Size warningSize() {
    // Subtracting 39 leaves room for the label's 27-pt left inset plus 12 on the right. The height
    // is unbounded, so the text wraps to as many lines as it needs. The header's height, the
    // header's layout and the table's position are all derived from this one size, so they stay in
    // step.
    return NSStringMV::calculatorLableRectWithSize(wo::kMarketWarning,
                                                   platform::Size(screenWidth() - 39, std::numeric_limits<double>::max()), 12)
        .size;
}

}  // namespace

namespace wholesaler_onboarding {

std::string marketRegionText(const WholesalersBussinessListModel& market) {
    const std::string province = nullWithStr(market.province);
    const std::string city = nullWithStr(market.city);
    const std::string area = nullWithStr(market.area);
    // Example: province "Shanghai", city "Shanghai" and area "Pudong" give "Shanghai" here,
    // because the province holds the city, and then "ShanghaiPudong" on the next line.
    std::string text = NSStringMV::myContainsString(province, city) ? province : province + city;
    // The area is checked against the city alone, not against the text built so far. An area that
    // repeats only the province is therefore still appended.
    if (!NSStringMV::myContainsString(city, area)) text += area;
    return text;
}

}  // namespace wholesaler_onboarding

// ---- ChooseShopBtn --------------------------------------------------------------------------------

void ChooseShopBtn::init() {
    Button::init();
    setBackgroundColor(platform::Color::white());
    auto top = hairline({});
    auto bottom = hairline({});
    addSubview(top);
    addSubview(bottom);
    // Subviews are held only through weak pointers, while the view hierarchy keeps them alive
    // after addSubview. The accessors can therefore return null once a subview is removed.
    topLine_ = top;
    bottomLine_ = bottom;

    auto title = ui::make<ui::Label>();
    title->setText(wo::kRegionTitle);
    title->setFont(platform::Font::system(16));
    title->setTextColor(colorFormHexRGB("333333"));
    addSubview(title);
    warnTitle_ = title;

    auto arrow = ui::make<ui::ImageView>();
    arrow->setImageNamed("rightArrow_gray");
    arrow->setUserInteractionEnabled(false);
    addSubview(arrow);
    rightArrow_ = arrow;

    auto address = ui::make<ui::Label>();
    address->setTextAlignment(ui::TextAlignment::Right);
    // Zero lines lets a long region wrap inside the 50-pt row instead of staying on one line.
    address->setNumberOfLines(0);
    address->setFont(platform::Font::system(15));
    address->setTextColor(colorFormHexRGB("999999"));
    address->setText(wo::kRegionPrompt);
    addSubview(address);
    address_ = address;
}

void ChooseShopBtn::layoutSubviews() {
    Button::layoutSubviews();
    // Frames are placed on the first pass only. Later passes leave them as they are, so a size
    // change after the first layout is not applied.
    if (hasLayout_) return;
    hasLayout_ = true;
    const double w = screenWidth();
    if (auto v = topLine_.lock()) v->setFrame({0, 0, w, 0.5});
    if (auto v = bottomLine_.lock()) v->setFrame({0, 49.5, w, 0.5});
    if (auto v = warnTitle_.lock()) v->setFrame({12, 0, 100, 50});
    if (auto v = rightArrow_.lock()) v->setFrame({w - 20, 17, 8, 16});
    // The address runs from x 136 to 32 short of the right edge, clear of the arrow at W − 20. For
    // example, W 375 gives a width of 207, ending at 343, before the arrow at 355.
    if (auto v = address_.lock()) v->setFrame({136, 0, w - 168, 50});
}

// ---- ChooseShopHeaderView ---------------------------------------------------------------------------

void ChooseShopHeaderView::init() {
    View::init();
    setBackgroundColor(colorFormHexRGB("f3f3f3"));
    auto icon = ui::make<ui::ImageView>();
    icon->setImageNamed("warning");
    addSubview(icon);
    iconView_ = icon;

    auto label = ui::make<ui::Label>();
    label->setFont(platform::Font::system(12));
    label->setTextColor(colorFormHexRGB("666666"));
    label->setNumberOfLines(0);
    addSubview(label);
    warningLabel_ = label;

    // The button's tap action is not added here; the controller adds it through chooseBtn().
    auto button = ui::make<ChooseShopBtn>();
    addSubview(button);
    chooseBtn_ = button;
}

void ChooseShopHeaderView::setWarnTitle(const std::string& text) {
    // The text is kept apart from the label. Layout sizes the label from kMarketWarning, not from
    // this text.
    warnTitle_ = text;
    if (auto label = warningLabel_.lock()) label->setText(text);
}

void ChooseShopHeaderView::setupAddressWithName(const std::optional<std::string>& name) {
    const std::string text = nullWithStr(name);
    if (auto button = chooseBtn_.lock()) {
        // An empty result shows the prompt instead. Nothing happens if the button or its label has
        // already been released.
        if (auto address = button->address()) address->setText(text.empty() ? wo::kRegionPrompt : text);
    }
}

void ChooseShopHeaderView::layoutSubviews() {
    View::layoutSubviews();
    // Placed once, like ChooseShopBtn, from the measured warning size.
    if (hasLayout_) return;
    hasLayout_ = true;
    const auto size = warningSize();
    // The icon's center, (h + 8) / 2 + 6, equals the label's center, 10 + h / 2, so the icon sits
    // midway down the wrapped text. For h 30, both centers are at 25.
    if (auto icon = iconView_.lock()) icon->setFrame({12, (size.height + 8) / 2, 12, 12});
    if (auto label = warningLabel_.lock()) label->setFrame({27, 10, size.width, size.height});
    // The button starts 10 below the label's bottom, at 10 + h + 10. Since the header is h + 75
    // tall, this leaves 5 under the 50-pt button.
    if (auto button = chooseBtn_.lock()) button->setFrame({0, size.height + 20, screenWidth(), 50});
}

// ---- ChooseShopHeaderSectionView --------------------------------------------------------------------

void ChooseShopHeaderSectionView::init() {
    View::init();
    // The frame is fixed at creation with a 12-pt inset on each side. Its 30-pt height matches
    // heightForHeader for titled sections.
    auto label = ui::make<ui::Label>(platform::Rect(12, 0, screenWidth() - 24, 30));
    label->setFont(platform::Font::system(12));
    label->setTextColor(colorFormHexRGB("818181"));
    addSubview(label);
    titleLabel_ = label;
}

void ChooseShopHeaderSectionView::setGroup(const WholesalersBussinessListGroup& group) {
    // Wrapping subTitle in an optional lets nullWithStr handle it the same way as the other text.
    if (auto label = titleLabel_.lock()) label->setText(nullWithStr(std::optional<std::string>(group.subTitle)));
}

// ---- ChooseShopCell -----------------------------------------------------------------------------------

void ChooseShopCell::init() {
    TableViewCell::init();
    auto content = contentView();
    auto title = ui::make<ui::Label>();
    title->setFont(platform::Font::system(15));
    title->setTextColor(colorFormHexRGB("333333"));
    content->addSubview(title);
    title_ = title;
    auto sub = ui::make<ui::Label>();
    sub->setFont(platform::Font::system(12));
    sub->setTextColor(colorFormHexRGB("999999"));
    content->addSubview(sub);
    subTitle_ = sub;
    auto top = hairline({});
    auto bottom = hairline({});
    content->addSubview(top);
    content->addSubview(bottom);
    topLine_ = top;
    bottomLine_ = bottom;
}

void ChooseShopCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // Unlike the header views, the cell lays out on every pass and uses its own bounds, so it
    // follows the row height it is given.
    const double w = bounds().width();
    const double h = bounds().height();
    // The title spans 10 to 30 and the subtitle 34 to 50, inside the 60-pt row.
    if (auto v = title_.lock()) v->setFrame({12, 10, w - 24, 20});
    if (auto v = subTitle_.lock()) v->setFrame({12, 34, w - 24, 16});
    if (auto v = topLine_.lock()) v->setFrame({0, 0, w, 0.5});
    // The bottom hairline sits on the row's last half point, whatever height the table gives the
    // row.
    if (auto v = bottomLine_.lock()) v->setFrame({0, h - 0.5, w, 0.5});
}

void ChooseShopCell::setModel(const WholesalersBussinessListModel& market) {
    if (auto v = title_.lock()) v->setText(nullWithStr(market.name));
    if (auto v = subTitle_.lock()) v->setText(wo::marketRegionText(market));
}

// ---- ChooseShopViewController ---------------------------------------------------------------------------

void ChooseShopViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    view()->setBackgroundColor(colorFormHexRGB("f3f3f3"));
    setPrefersNavigationBarHidden(true);
    // The subview order is nav, header, table, loading area, then indicator. This keeps the
    // loading area over the header and table and the indicator on top; the retry path's re-insert
    // below the indicator relies on that order.
    setupNav();
    setupSubViews();
    setupLoadingView();
    auto indicator = ui::make<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    indicator->setCenter({screenWidth() / 2, 300});
    indicator->setHidesWhenStopped(true);
    // It starts stopped, and so hidden. setupTableLoadingView shows it while a picked region's
    // markets load.
    indicator->stopAnimating();
    view()->addSubview(indicator);
    indicatorView_ = indicator;
}

void ChooseShopViewController::setupNav() {
    // Drawn 64 tall in place of the hidden system bar. The header and loading area start at y 64,
    // just below it.
    auto nav = ui::make<FakeNavView>(platform::Rect(0, 0, view()->bounds().width(), 64));
    nav->setTitleName(wo::kMarketChooserTitle);
    nav->setBottomLineColor(colorFormHexRGB("e1e1e1"));
    nav->setNavColor(colorFormHexRGB("333333"));
    nav->setBackgroundColor(colorFormHexRGB("fafafa"));
    nav->setDelegate(std::weak_ptr<FakeNavViewDelegate>(sharedAs<ChooseShopViewController>()));
    view()->addSubview(nav);
    navView_ = nav;
}

void ChooseShopViewController::setupSubViews() {
    const double w = screenWidth(), h = screenHeight();
    const auto size = warningSize();
    auto header = ui::make<ChooseShopHeaderView>(platform::Rect(0, 64, w, size.height + 75));
    header->setWarnTitle(wo::kMarketWarning);
    // Captured weakly so the button's action does not keep the controller alive.
    std::weak_ptr<ChooseShopViewController> weakSelf = sharedAs<ChooseShopViewController>();
    header->chooseBtn()->addAction(ui::ControlEvent::TouchDown, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->regionButtonAction();
    });
    view()->addSubview(header);
    headerView_ = header;

    // The table starts where the header ends, at 64 + h + 75 = h + 139, and fills the rest of the
    // screen. For example, h 30 on a 667-pt screen gives y 169 and height 498.
    auto table = ui::make<ui::TableView>(platform::Rect(0, size.height + 139, w, h - size.height - 139),
                                         ui::TableViewStyle::Grouped);
    table->setBackgroundColor(colorFormHexRGB("f3f3f3"));
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    // Cells come from this factory under kChooseShopCellID, which cellForRow dequeues and casts
    // back to ChooseShopCell.
    table->registerCell(wo::kChooseShopCellID, [] { return ui::make<ChooseShopCell>(); });
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<ChooseShopViewController>()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<ChooseShopViewController>()));
    view()->addSubview(table);
    tableView_ = table;
}

void ChooseShopViewController::setupLoadingView() {
    auto area = ui::make<ui::View>(platform::Rect(0, 64, screenWidth(), screenHeight() - 64));
    area->setBackgroundColor(platform::Color::clear());
    // The area ignores touches, so the header and list beneath stay usable while the gif plays.
    area->setUserInteractionEnabled(false);
    view()->addSubview(area);
    fakeLoadingView_ = area;
    UIViewGifLoading::addGifToViewWithGifSize(area, platform::Size(0, 0));
}

void ChooseShopViewController::setupTableLoadingView() {
    if (auto indicator = indicatorView()) indicator->startAnimating();
}

void ChooseShopViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::Default);
}

void ChooseShopViewController::viewDidAppear(bool animated) {
    ShopBaseViewController::viewDidAppear(animated);
    // The fresh location objects exist before checkAuthorization acts on locService_. The region
    // tree download runs alongside them.
    initLocationManager();
    getProvinceArray();
    checkAuthorization();
}

void ChooseShopViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    // Clearing the delegates drops answers that arrive after the screen has gone. The next
    // viewDidAppear builds new objects anyway.
    if (locService_) locService_->setDelegate({});
    if (search_) search_->setDelegate({});
}

void ChooseShopViewController::initLocationManager() {
    // The old objects are detached before being replaced, so a late answer from them cannot reach
    // this screen.
    if (locService_) locService_->setDelegate({});
    if (search_) search_->setDelegate({});
    locService_ = services::LocationService::make();
    locService_->setDesiredAccuracy(10);
    locService_->setDistanceFilter(10);
    search_ = services::ReverseGeocoder::make();
    // The retry runs this alone, so the new objects report here at once.
    auto self = sharedAs<ChooseShopViewController>();
    locService_->setDelegate(std::weak_ptr<services::LocationServiceDelegate>(self));
    search_->setDelegate(std::weak_ptr<services::ReverseGeocoderDelegate>(self));
    locService_->start();
}

// On systems 8.0 and newer there are three outcomes: authorized with services on starts locating,
// restricted with services on does nothing, and anything else shows the two-button alert. Older
// systems show a one-button alert only when access is denied.
void ChooseShopViewController::checkAuthorization() {
    auto& kit = platform::env().get<services::MapKit>();
    const auto status = kit.authorizationStatus();
    const bool enabled = kit.locationServicesEnabled();
    const double version = platform::env().get<services::DeviceInfo>().systemVersionNumber();
    std::weak_ptr<ui::AlertDelegate> weakSelf = std::weak_ptr<ui::AlertDelegate>(sharedAs<ChooseShopViewController>());
    if (version >= 8.0) {
        if (services::isAuthorized(status) && enabled) {
            if (locService_) locService_->start();
        } else if (status == services::AuthorizationStatus::Restricted && enabled) {
            // Nothing more: the system decides.
        } else {
            auto alert = ui::Alert::make(wo::kLocationOffTitle, wo::kLocationOffMessage, weakSelf, wo::kLocationOffNotNow,
                                         {wo::kLocationOffSettings});
            alert->setTag(wo::kLocationOffAlertTag);
            alert->show();
        }
    } else if (status == services::AuthorizationStatus::Denied) {
        auto alert = ui::Alert::make(wo::kLocationOffTitle, wo::kLocationOffOldMessage, weakSelf, wo::kLocationOffUnderstood);
        alert->setTag(wo::kLocationOffOldAlertTag);
        alert->show();
    }
}

void ChooseShopViewController::alertClicked(ui::Alert& alert, int buttonIndex) {
    // Acts only for the newer alert's tag and button index 1. The older alert uses a different
    // tag, so it always returns here.
    if (alert.tag() != wo::kLocationOffAlertTag || buttonIndex != 1) return;
    auto& application = platform::env().get<ui::Application>();
    if (application.canOpenURL(ui::Application::kOpenSettingsURL)) application.openURL(ui::Application::kOpenSettingsURL);
}

void ChooseShopViewController::fakeNavViewDidClickBackBtn(FakeNavView&, ui::Button&) {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void ChooseShopViewController::locationServiceWillStart(services::LocationService&) {
    platform::log().line("开始定位");
}

void ChooseShopViewController::locationServiceDidUpdate(services::LocationService& service,
                                                        const services::UserLocation& location) {
    // The coordinates are kept, the geocoder is asked for the address, and the service is stopped
    // so locating ends with this fix.
    localLatitude_ = location.coordinate.latitude;
    localLongitude_ = location.coordinate.longitude;
    if (search_) search_->reverseGeocode(services::ReverseGeocodeOption{location.coordinate});
    service.stop();
}

void ChooseShopViewController::locationFailed(const char* message) {
    // The loading area is taken out of the view, but fakeLoadingView_ still holds it, so a later
    // transport failure can put it back.
    if (fakeLoadingView_) {
        UIViewGifLoading::hideGif(fakeLoadingView_);
        fakeLoadingView_->removeFromSuperview();
    }
    ui::hud().showError(message);
}

void ChooseShopViewController::locationServiceDidFail(services::LocationService&, services::MapError) {
    locationFailed(wo::kLocationFailed);
}

void ChooseShopViewController::reverseGeocoderDidAnswer(services::ReverseGeocoder&, const services::ReverseGeocodeResult& result,
                                                        services::MapError error) {
    // Any geocoder error ends here without a fetch, and the header keeps its previous text.
    if (error != services::MapError::None) {
        locationFailed(wo::kGeocodeFailed);
        return;
    }
    const auto& detail = result.addressDetail;
    // The header shows the province followed by the city, and the same pair is sent to the market
    // request.
    if (auto header = headerView()) header->setupAddressWithName(detail.province + detail.city);
    getDataWithCity(detail.city, detail.province);
}

void ChooseShopViewController::getDataWithCity(const std::string& city, const std::string& province) {
    std::weak_ptr<ChooseShopViewController> weakSelf = sharedAs<ChooseShopViewController>();
    // The view model hands back a signal, and its subscription receives either a model or a
    // failure. Both handlers hold the screen weakly and do nothing once it is gone.
    WholesalersViewModel::getDataWithCity(city, province, [weakSelf](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weakSelf](const std::shared_ptr<WholesalersModel>& model) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (auto indicator = self->indicatorView()) indicator->stopAnimating();
                if (self->fakeLoadingView_) {
                    UIViewGifLoading::hideGif(self->fakeLoadingView_);
                    // A retry view made it take touches; the clear area must not cover the list.
                    self->fakeLoadingView_->setUserInteractionEnabled(false);
                }
                // A missing model or missing list becomes an empty list, so the table drops the
                // previous sections instead of keeping them.
                self->bussinessArray_ = model && model->bussinessArray ? *model->bussinessArray
                                                                       : std::vector<WholesalersBussinessListGroup>{};
                if (auto table = self->tableView()) table->reloadData();
            },
            [weakSelf](const foundation::FailureRecord& error) {
                auto self = weakSelf.lock();
                if (!self) return;
                // On failure the list is emptied first, so the table never shows markets of an
                // earlier region.
                self->bussinessArray_ = std::vector<WholesalersBussinessListGroup>{};
                if (auto table = self->tableView()) table->reloadData();
                if (auto indicator = self->indicatorView()) indicator->stopAnimating();
                if (self->fakeLoadingView_) UIViewGifLoading::hideGif(self->fakeLoadingView_);
                ui::hud().showError(foundation::errorStrOf(error));
                // A retry is offered only for transport failures, and only while the loading area
                // object still exists.
                if (!error.failure().isTransport() || !self->fakeLoadingView_) return;
                // A location failure took the loading area away; the retry view needs it back where it
                // was, under the bar and over the list.
                if (!self->fakeLoadingView_->superview()) {
                    if (auto indicator = self->indicatorView()) {
                        // Inserting below the indicator keeps it on top, matching the order
                        // viewDidLoad set up.
                        self->view()->insertSubviewBelow(self->fakeLoadingView_, indicator);
                    } else {
                        self->view()->addSubview(self->fakeLoadingView_);
                    }
                }
                // The retry rebuilds the location objects and locates again, which leads to a new
                // geocode and a new fetch.
                self->startRefreshViewOpenWithView(self->fakeLoadingView_, [weakSelf] {
                    if (auto s = weakSelf.lock()) s->initLocationManager();
                });
            });
    });
}

void ChooseShopViewController::getProvinceArray() {
    std::weak_ptr<ChooseShopViewController> weakSelf = sharedAs<ChooseShopViewController>();
    WholesalersViewModel::withRegionTree([weakSelf](std::vector<RegionMember> tree) {
        // Whatever the callback gives replaces the tree, even an empty one. regionButtonAction
        // treats an empty tree as missing and downloads again.
        if (auto self = weakSelf.lock()) self->provinceArray_ = std::move(tree);
    });
}

void ChooseShopViewController::regionButtonAction() {
    // With no tree yet, a tap only starts the download; the picker appears on a later tap after
    // the tree arrives.
    if (!provinceArray_ || provinceArray_->empty()) {
        getProvinceArray();
        return;
    }
    auto picker = ui::make<CityChangePicker>(view()->bounds());
    picker->setComponent(2);
    picker->setDelegate(std::weak_ptr<CityChangePickerDelegate>(sharedAs<ChooseShopViewController>()));
    // The picker gets its own copy of the tree.
    picker->setModelArrays(std::make_shared<std::vector<RegionMember>>(*provinceArray_));
    picker->addToView(view());
    picker->startAnimation();
}

void ChooseShopViewController::cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker&, RegionChoice dict) {
    // Previews the region while the picker moves. Nothing is fetched until done.
    if (auto header = headerView()) header->setupAddressWithName(nullWithStr(std::optional<std::string>(dict["province"])) +
                                                                 nullWithStr(std::optional<std::string>(dict["city"])));
}

void ChooseShopViewController::cityChangePickerDidDoneWithDict(CityChangePicker&, RegionChoice dict) {
    // The indicator spins until the fetch's success or failure handler stops it.
    setupTableLoadingView();
    getDataWithCity(dict["city"], dict["province"]);
}

void ChooseShopViewController::cityChangePickerDidCancelWithDict(CityChangePicker&, RegionChoice) {
    // Cancel returns the header to the prompt, even when a located region was shown before.
    if (auto header = headerView()) header->setupAddressWithName(std::string());
}

// ---- Table ----------------------------------------------------------------------------------------------

const WholesalersBussinessListGroup* ChooseShopViewController::group(int section) const {
    // Returns null for a missing list or an out-of-range section, so callers never index
    // bussinessArray_ themselves.
    if (!bussinessArray_ || section < 0 || static_cast<std::size_t>(section) >= bussinessArray_->size()) return nullptr;
    return &(*bussinessArray_)[static_cast<std::size_t>(section)];
}

int ChooseShopViewController::numberOfSections(ui::TableView&) {
    return bussinessArray_ ? static_cast<int>(bussinessArray_->size()) : 0;
}

int ChooseShopViewController::numberOfRows(ui::TableView&, int section) {
    auto g = group(section);
    return g ? static_cast<int>(g->listArray.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ChooseShopViewController::cellForRow(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ChooseShopCell>(tableView.dequeue(wo::kChooseShopCellID, indexPath));
    // Text is set only for an in-range row; otherwise a reused cell keeps what it showed before.
    if (auto g = group(indexPath.section); g && static_cast<std::size_t>(indexPath.row) < g->listArray.size()) {
        cell->setModel(g->listArray[static_cast<std::size_t>(indexPath.row)]);
    }
    // Only a section's first row shows its top hairline, and every row draws a bottom one, so
    // adjacent rows share a single line.
    if (auto top = cell->topLine()) top->setHidden(indexPath.row != 0);
    return cell;
}

std::optional<double> ChooseShopViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath&) {
    return tableView.heightWithTemplate(wo::kChooseShopCellID);
}

std::optional<double> ChooseShopViewController::heightForHeader(ui::TableView&, int section) {
    auto g = group(section);
    // A titled section gets 30, the section view's height. An untitled one gets a near-zero
    // header, and viewForHeader returns no view for it.
    return g && !g->subTitle.empty() ? 30 : 0.01;
}

std::optional<double> ChooseShopViewController::heightForFooter(ui::TableView&, int) { return 0.01; }

std::shared_ptr<ui::View> ChooseShopViewController::viewForHeader(ui::TableView&, int section) {
    auto g = group(section);
    if (!g || g->subTitle.empty()) return nullptr;
    auto header = ui::make<ChooseShopHeaderSectionView>(platform::Rect(0, 0, screenWidth(), 30));
    header->setBackgroundColor(colorFormHexRGB("f3f3f3"));
    header->setGroup(*g);
    return header;
}

void ChooseShopViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    auto g = group(indexPath.section);
    if (!g || static_cast<std::size_t>(indexPath.row) >= g->listArray.size()) return;
    // The market is copied into a shared pointer, so the deferred block and the next screen hold
    // it after the table's data changes.
    auto market = std::make_shared<WholesalersBussinessListModel>(g->listArray[static_cast<std::size_t>(indexPath.row)]);
    std::weak_ptr<ChooseShopViewController> weakSelf = sharedAs<ChooseShopViewController>();
    guardedTap([weakSelf, market] {
        auto self = weakSelf.lock();
        if (!self) return;
        // On a re-choice the module chooser opens with this market and its ID. Otherwise the
        // opener's delegate receives the market.
        if (self->isReelect_) {
            auto chooser = ui::make<WholesalersChooseViewController>();
            chooser->setIsReelect(true);
            chooser->setPlazaId(nullWithStr(market->ID));
            chooser->setBussinessModel(market);
            if (auto nav = self->navigationController()) nav->pushViewController(chooser, true);
            return;
        }
        if (auto delegate = self->delegate_.lock()) delegate->chooseShopViewController(*self, market);
    });
}
