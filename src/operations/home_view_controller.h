#pragma once
// The home tab: the shop name under a greeting with the "个人中心" button, the money panel, four
// order-state badges that open the order lists, and six business figures, all from one request.
// It reloads on every appearance, on a tap on its tab, on a pull, after an order status change, and
// empties itself on log-out. The statistics and management screens have headers of their own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "operations/manage_view_controller.h"
#include "operations/mv_business_data_view_model.h"
#include "operations/order_status_change.h"
#include "operations/statistics_view_controller.h"
#include "platform/base/color.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class Label;
class ScrollView;
}  // namespace platform::ui

namespace platform::services {
class LocationService;
}

namespace operations {
inline constexpr const char* kSignedOutShopName = "请登录";
inline constexpr const char* kFirstLoadStatus = "正在获取商家信息";
inline constexpr const char* kMyCenterScreen = "MyCenterViewController";

// Registers the home, statistics and management screens.
void registerScreens();
}  // namespace operations

class HomeTitleView;

// Taps on the home title bar.
class HomeTitleViewDelegate {
public:
    virtual ~HomeTitleViewDelegate() = default;
    // The "个人中心" button.
    virtual void HomeTitleViewButtonDidClick(HomeTitleView& /*titleView*/) {}
    // A tap anywhere else on the bar.
    virtual void loginClick(HomeTitleView& /*titleView*/) {}
};

// The white bar across the top of the home screen: "欢迎您，", the shop name, the "个人中心" button.
class HomeTitleView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "HomeTitleView"; }

    std::shared_ptr<platform::ui::Label> shopName() const { return shopName_; }
    std::shared_ptr<HomeTitleViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<HomeTitleViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::ui::Button> myMessageButton() const { return myMessageButton_; }
    void myMessageDidClick();
    void loginClick();

private:
    std::shared_ptr<platform::ui::Label> shopName_;
    std::shared_ptr<platform::ui::Button> myMessageButton_;
    std::weak_ptr<HomeTitleViewDelegate> delegate_;
};

// The money panel: current and settled account money.
class HomePageDetailView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "HomePageDetailView"; }
    std::shared_ptr<platform::ui::Label> money() const { return money_; }
    std::shared_ptr<platform::ui::Label> money2() const { return money2_; }

private:
    std::shared_ptr<platform::ui::Label> money_, money2_;
};

class BadgeButtonViewClickDelegate {
public:
    virtual ~BadgeButtonViewClickDelegate() = default;
    virtual void BadgeButtonViewClickDelegateButtonDidClick(platform::ui::Button& /*button*/) {}
};

// A row of icon buttons with a count badge on each.
class BadgeButtonView : public platform::ui::View {
public:
    BadgeButtonView(int count, std::vector<std::string> icons, std::vector<std::string> titles, float iconWidth)
        : count_(count), icons_(std::move(icons)), titles_(std::move(titles)), iconWidth_(iconWidth) {}
    static std::shared_ptr<BadgeButtonView> initWithButtonCount(int count, std::vector<std::string> icons,
                                                                std::vector<std::string> titles, float iconWidth);
    void init() override;
    std::string className() const override { return "BadgeButtonView"; }
    // Counts in button order: below 1 hides the badge, otherwise the decimal count, no upper limit.
    void updateBadgeViewText(const std::vector<std::int64_t>& counts);
    void setDelegate(std::weak_ptr<BadgeButtonViewClickDelegate> delegate) { delegate_ = std::move(delegate); }
    void buttonDidClick(platform::ui::Button& button);
    const std::vector<std::shared_ptr<platform::ui::Button>>& buttons() const { return buttons_; }

private:
    int count_;
    std::vector<std::string> icons_, titles_;
    float iconWidth_;
    std::vector<std::shared_ptr<platform::ui::Button>> buttons_;
    std::weak_ptr<BadgeButtonViewClickDelegate> delegate_;
};

// Six figure cells under a "数据分析" header.
class HomeSecView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "HomeSecView"; }
    void setLabelTitle(const std::vector<double>& values, const std::vector<std::string>& units,
                       const std::vector<platform::Color>& colors);
    const std::vector<std::shared_ptr<platform::ui::Label>>& valueLabels() const { return valueLabels_; }
    const std::vector<std::shared_ptr<platform::ui::Label>>& unitLabels() const { return unitLabels_; }

private:
    std::vector<std::shared_ptr<platform::ui::Label>> titleLabels_, valueLabels_, unitLabels_;
};

class HomeViewController : public ShopBaseViewController,
                           public foundation::HomeDataLoading,
                           public HomeTitleViewDelegate,
                           public BadgeButtonViewClickDelegate {
public:
    // The location service goes with the screen.
    ~HomeViewController() override;
    void init() override;
    std::string className() const override { return "HomeViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loadData() override;
    void updateViewContent();
    void cleanData();
    void setHasLoad(bool hasLoad);
    void loadRegionData();

    int loadDataCount() const { return loadDataCount_; }
    std::shared_ptr<platform::ui::Label> shopNameLabel() const { return titleView_ ? titleView_->shopName() : nullptr; }
    std::shared_ptr<HomeTitleView> titleView() const { return titleView_; }
    std::shared_ptr<HomePageDetailView> detailView() const { return detailView_; }
    std::shared_ptr<BadgeButtonView> orderView() const { return orderView_; }
    std::shared_ptr<HomeSecView> secView() const { return secView_; }
    std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<MVBusinessDataViewModel> businessDataVm() const { return businessDataVm_; }
    std::shared_ptr<platform::services::LocationService> locationService() const { return locationService_; }

    void HomeTitleViewButtonDidClick(HomeTitleView& titleView) override;
    void loginClick(HomeTitleView& titleView) override;
    void BadgeButtonViewClickDelegateButtonDidClick(platform::ui::Button& button) override;

private:
    void setupNav();
    void setupView();
    void openAccountScreen();
    void showFigures(const std::vector<double>& values);
    void endPull();

    int loadDataCount_ = 0;
    std::shared_ptr<MVBusinessDataViewModel> businessDataVm_ = std::make_shared<MVBusinessDataViewModel>();
    std::vector<platform::Color> colorArray_;
    std::shared_ptr<platform::services::LocationService> locationService_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<HomeTitleView> titleView_;
    std::shared_ptr<HomePageDetailView> detailView_;
    std::shared_ptr<BadgeButtonView> orderView_;
    std::shared_ptr<HomeSecView> secView_;
    // The first-load status this screen put up, the only showing of the shared HUD it takes down.
    std::optional<platform::ui::ProgressHUD::Handle> firstLoadStatus_;
};
