/*
 * Declares the market chooser: the delegate and input interfaces its opener uses, the screen's
 * text and alert-tag constants, the region-text helper, and the views the screen builds. These
 * views are the region button, the header holding the warning and that button, the section title
 * view and the market cell. Each view keeps its subviews in weak pointers and exposes them through
 * accessors that lock them. The controller is the table's data source and delegate, and also the
 * delegate of the picker, alerts, fake bar, location service and reverse geocoder, so all of their
 * callbacks land in one object and share its state.
 */
#pragma once
// "选择商城": the wholesale markets of the device's province and city, or of a region picked by hand.
// It locates on every appearance, reverse-geocodes the fix and asks for the markets of that province
// and city. A tapped market goes to the opener's delegate (a first application) or opens the module
// chooser (a re-choice from the form).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/fake_nav_view.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/regions/address_tool.h"
#include "platform/services/location_service.h"
#include "platform/services/map_kit.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

namespace wholesaler_onboarding {

inline constexpr const char* kMarketChooserTitle = "选择商城";
// The header measures this string, so its length sets the header's height and the table's top.
inline constexpr const char* kMarketWarning = "请选择所在地区，若无适合的批发商城，请选择综合批发商城";

// Hears which wholesale market the market chooser's user picked.
class ChooseShopViewControllerDeleagate {
public:
    virtual ~ChooseShopViewControllerDeleagate() = default;
    // The default does nothing, so a delegate that does not override it ignores the choice.
    virtual void chooseShopViewController(ShopBaseViewController& /*chooser*/,
                                          std::shared_ptr<WholesalersBussinessListModel> /*market*/) {}
};

// The market chooser's input: who hears the chosen market (held weakly).
class MarketChooserInput {
public:
    virtual ~MarketChooserInput() = default;
    // The default does nothing. ChooseShopViewController overrides it to store the delegate.
    virtual void setDelegate(std::weak_ptr<ChooseShopViewControllerDeleagate> /*delegate*/) {}
};
inline constexpr const char* kRegionTitle = "所在地区";
inline constexpr const char* kRegionPrompt = "请选择";
inline constexpr const char* kLocationFailed = "定位失败!";
inline constexpr const char* kGeocodeFailed = "定位失败";
inline constexpr const char* kLocationOffTitle = "定位服务未开启";
inline constexpr const char* kLocationOffMessage = "请在系统设置中开启定位服务";
inline constexpr const char* kLocationOffOldMessage = "请到系统设置中开启定位服务，设置->隐私->定位服务->Morven商家";
inline constexpr const char* kLocationOffNotNow = "暂不";
inline constexpr const char* kLocationOffSettings = "去设置";
inline constexpr const char* kLocationOffUnderstood = "我知道了";
// The two tags tell the alerts apart in alertClicked. Only this one can lead to the settings page.
inline constexpr int kLocationOffAlertTag = 10001;
inline constexpr int kLocationOffOldAlertTag = 10002;
// One reuse identifier shared by registration, dequeue and the cell's constructor.
inline constexpr const char* kChooseShopCellID = "kChooseShopCellID";
// The title and subtitle end at 50, which leaves 10 below them in a row of this height.
inline constexpr double kChooseShopRowHeight = 60;

// The market's region as its row shows it: the province, then the city unless the province holds
// it, then the district unless the city holds it.
std::string marketRegionText(const WholesalersBussinessListModel& market);

}  // namespace wholesaler_onboarding

// The region button: "所在地区" on the left, the chosen region on the right.
class ChooseShopBtn : public platform::ui::Button {
public:
    ChooseShopBtn() : Button(platform::ui::ButtonType::Custom) {}
    void init() override;
    std::string className() const override { return "ChooseShopBtn"; }
    void layoutSubviews() override;

    std::shared_ptr<platform::ui::Label> warnTitle() const { return warnTitle_.lock(); }
    std::shared_ptr<platform::ui::Label> address() const { return address_.lock(); }

private:
    std::weak_ptr<platform::ui::Label> warnTitle_;
    std::weak_ptr<platform::ui::Label> address_;
    std::weak_ptr<platform::ui::ImageView> rightArrow_;
    std::weak_ptr<platform::ui::View> topLine_;
    std::weak_ptr<platform::ui::View> bottomLine_;
    // Set by the first layout pass, after which the frames are never placed again.
    bool hasLayout_ = false;
};

// The warning and the region button above the list.
class ChooseShopHeaderView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "ChooseShopHeaderView"; }
    void layoutSubviews() override;

    void setWarnTitle(const std::string& text);
    const std::string& warnTitle() const { return warnTitle_; }
    // An empty, missing or "(null)" region shows "请选择".
    void setupAddressWithName(const std::optional<std::string>& name);

    std::shared_ptr<platform::ui::Label> warningLabel() const { return warningLabel_.lock(); }
    std::shared_ptr<platform::ui::ImageView> iconView() const { return iconView_.lock(); }
    std::shared_ptr<ChooseShopBtn> chooseBtn() const { return chooseBtn_.lock(); }

private:
    // A copy of the last text given to setWarnTitle, returned by warnTitle() even if the label is
    // gone.
    std::string warnTitle_;
    std::weak_ptr<platform::ui::Label> warningLabel_;
    std::weak_ptr<platform::ui::ImageView> iconView_;
    std::weak_ptr<ChooseShopBtn> chooseBtn_;
    bool hasLayout_ = false;
};

// A section's title ("专业批发商城").
class ChooseShopHeaderSectionView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "ChooseShopHeaderSectionView"; }
    void setGroup(const WholesalersBussinessListGroup& group);
    std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }

private:
    std::weak_ptr<platform::ui::Label> titleLabel_;
};

// One market: its name and its region, with hairlines of 0.5.
class ChooseShopCell : public platform::ui::TableViewCell {
public:
    ChooseShopCell() : TableViewCell(platform::ui::TableViewCellStyle::Default, wholesaler_onboarding::kChooseShopCellID) {}
    void init() override;
    std::string className() const override { return "ChooseShopCell"; }
    void layoutSubviews() override;
    // A fixed height, whatever the market's text.
    double fittingHeight() const override { return wholesaler_onboarding::kChooseShopRowHeight; }

    void setModel(const WholesalersBussinessListModel& market);
    std::shared_ptr<platform::ui::Label> title() const { return title_.lock(); }
    std::shared_ptr<platform::ui::Label> subTitle() const { return subTitle_.lock(); }
    std::shared_ptr<platform::ui::View> topLine() const { return topLine_.lock(); }

private:
    std::weak_ptr<platform::ui::Label> title_;
    std::weak_ptr<platform::ui::Label> subTitle_;
    std::weak_ptr<platform::ui::View> topLine_;
    std::weak_ptr<platform::ui::View> bottomLine_;
};

class ChooseShopViewController : public ShopBaseViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate,
                                 public CityChangePickerDelegate,
                                 public platform::ui::AlertDelegate,
                                 public FakeNavViewDelegate,
                                 public platform::services::LocationServiceDelegate,
                                 public platform::services::ReverseGeocoderDelegate,
                                 public wholesaler_onboarding::MarketChooserInput {
public:
    std::string className() const override { return "ChooseShopViewController"; }

    // ---- Set by the opener ----------------------------------------------------------------------
    void setIsReelect(bool reelect) { isReelect_ = reelect; }
    // Read by the row-tap handler when the tap runs, not when the screen is built.
    bool isReelect() const { return isReelect_; }
    // Held weakly; told of a tapped market when isReelect is NO.
    void setDelegate(std::weak_ptr<wholesaler_onboarding::ChooseShopViewControllerDeleagate> delegate) override {
        delegate_ = std::move(delegate);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Locates again, every time.
    void viewDidAppear(bool animated) override;
    // The map kit's objects lose their delegate, so a late answer is dropped.
    void viewWillDisappear(bool animated) override;

    void setupNav();
    void setupSubViews();
    void setupLoadingView();
    void setupTableLoadingView();
    // A new location service and reverse geocoder, this screen their delegate, and the service started.
    void initLocationManager();
    // Downloads the region tree into provinceArray_ for the picker.
    void getProvinceArray();
    // Fetches the market groups for the province and city into bussinessArray_ and reloads the
    // table. Transport failures put up a retry view.
    void getDataWithCity(const std::string& city, const std::string& province);
    // The region button: the picker once the region tree is known, else its download.
    void regionButtonAction();

    // ---- State --------------------------------------------------------------------------------------
    const std::optional<std::vector<WholesalersBussinessListGroup>>& bussinessArray() const { return bussinessArray_; }
    const std::optional<std::vector<RegionMember>>& provinceArray() const { return provinceArray_; }
    double localLatitude() const { return localLatitude_; }
    double localLongitude() const { return localLongitude_; }
    std::shared_ptr<FakeNavView> navView() const { return navView_.lock(); }
    std::shared_ptr<ChooseShopHeaderView> headerView() const { return headerView_.lock(); }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    // Held strongly, unlike the other views, so it survives removal from the view and can be put
    // back for a retry.
    const std::shared_ptr<platform::ui::View>& fakeLoadingView() const { return fakeLoadingView_; }
    std::shared_ptr<platform::ui::ActivityIndicator> indicatorView() const { return indicatorView_.lock(); }
    const std::shared_ptr<platform::services::LocationService>& locService() const { return locService_; }
    const std::shared_ptr<platform::services::ReverseGeocoder>& search() const { return search_; }

    // ---- Table ----------------------------------------------------------------------------------------
    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView,
                                       const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::View> viewForHeader(platform::ui::TableView& tableView, int section) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

    // ---- Callbacks ----------------------------------------------------------------------------------
    void cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker& picker, RegionChoice dict) override;
    void cityChangePickerDidDoneWithDict(CityChangePicker& picker, RegionChoice dict) override;
    void cityChangePickerDidCancelWithDict(CityChangePicker& picker, RegionChoice dict) override;
    void alertClicked(platform::ui::Alert& alert, int buttonIndex) override;
    void fakeNavViewDidClickBackBtn(FakeNavView& view, platform::ui::Button& button) override;
    void locationServiceWillStart(platform::services::LocationService& service) override;
    void locationServiceDidUpdate(platform::services::LocationService& service,
                                  const platform::services::UserLocation& location) override;
    void locationServiceDidFail(platform::services::LocationService& service, platform::services::MapError error) override;
    void reverseGeocoderDidAnswer(platform::services::ReverseGeocoder& geocoder,
                                  const platform::services::ReverseGeocodeResult& result,
                                  platform::services::MapError error) override;

private:
    void checkAuthorization();
    void locationFailed(const char* message);
    const WholesalersBussinessListGroup* group(int section) const;

    // Decides what a tapped row does: push the module chooser when true, or tell delegate_ when
    // false.
    bool isReelect_ = false;
    std::weak_ptr<wholesaler_onboarding::ChooseShopViewControllerDeleagate> delegate_;
    // Both are owned here and replaced on each initLocationManager call.
    std::shared_ptr<platform::services::LocationService> locService_;
    std::shared_ptr<platform::services::ReverseGeocoder> search_;
    // Coordinates of the last fix; both stay 0 until the first update.
    double localLatitude_ = 0;
    double localLongitude_ = 0;
    // Unset until the first answer, and an empty vector after a failure or an empty model.
    std::optional<std::vector<WholesalersBussinessListGroup>> bussinessArray_;
    // Unset until the region tree arrives.
    std::optional<std::vector<RegionMember>> provinceArray_;
    std::weak_ptr<FakeNavView> navView_;
    std::weak_ptr<ChooseShopHeaderView> headerView_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::View> fakeLoadingView_;
    std::weak_ptr<platform::ui::ActivityIndicator> indicatorView_;
};
