/*
 * Builds the home tab from four views stacked in a scroll view under a fixed title bar, and fills
 * them from one business-data request. HomeViewController owns those views and the view model. The
 * title bar and the badge row report taps back through weak delegates, and the controller answers
 * by pushing the account, log-in or order-list screen. loadData runs on each appearance, on a
 * pull, on an order status change and on a failure retry, and its completion calls
 * updateViewContent to write the model into every view. A first-login flag in the defaults decides
 * whether a status HUD shows during a load, and cleanData resets both the model and that flag.
 */
#include "operations/home_view_controller.h"

#include <algorithm>
#include <utility>

#include "account/login_view_controller.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/label_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "operations/screen_parts.h"
#include "operations/mv_order_view_controller.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/data/defaults.h"
#include "platform/services/location_service.h"
#include "platform/ui/application.h"
#include "platform/ui/badge_view.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"

namespace ui = platform::ui;

namespace {

using operations::parts::imageViewAt;
using operations::parts::screenWidth;
using operations::parts::screenHeight;
using operations::parts::hex;
using operations::parts::hairline;

// The badge row: icon, title, and the list it opens.
struct BadgeEntry {
    const char* icon;
    const char* title;
    // Handed to MVOrderViewController::initWithType as the list type. The values are not in tag
    // order.
    std::uint64_t listType;
};
// Order matters: a button's tag is its index here, and updateViewContent passes the badge counts
// in this same order.
constexpr BadgeEntry kBadges[] = {
    {"waitSend", "待发货", 1},
    {"waitTake", "待收货", 2},
    {"tuihuo", "待退款", 5},
    {"orderCenter", "已完成", 3},
};

// Titles of the six figure cells, in the order showFigures receives values. Indexes 3 and 5 are
// the amounts that can switch to ten-thousand units.
constexpr const char* kFigureTitles[] = {"今日订单", "日营业额", "当月订单", "月营业额", "已完成订单", "总营业额"};
// Units parallel to the titles. setLabelTitle builds each cell's bracketed unit label from these.
const std::vector<std::string> kFigureUnits = {"单", "RMB", "单", "RMB", "单", "RMB"};
// Index argument for the two money labels' titleWithPrice calls. It lies outside the 0–5 range the
// figure cells pass.
constexpr int kMoneyIndex = 15;

}  // namespace

namespace operations {

void registerScreens() {
    auto& registry = foundation::screenRegistry();
    // Each factory makes a new controller on every call.
    registry.add(foundation::kHomeScreen, [] { return ui::make<HomeViewController>(); });
    registry.add(foundation::kStatisticsScreen, [] { return ui::make<StatisticsViewController>(); });
    registry.add(foundation::kManageScreen, [] { return ui::make<ManageViewController>(); });
}

}  // namespace operations

// ---- HomeTitleView ------------------------------------------------------------------------------

void HomeTitleView::init() {
    View::init();
    setBackgroundColor(platform::Color::white());
    double width = screenWidth();
    // Centers a 30-high label in the 64-high bar, then shifts it 12 down: (64 − 30) / 2 + 12 = 29.
    double labelY = (64 - 30) / 2.0 + 12;

    auto greeting = ui::make<ui::Label>(platform::Rect(10, labelY, 75, 30));
    greeting->setText("欢迎您，");
    greeting->setFont(platform::Font::system(17));
    addSubview(greeting);

    // Starts where the greeting ends (x 85) and stops 70 short of the right edge, leaving room for
    // the 44-wide button at width − 55.
    shopName_ = ui::make<ui::Label>(platform::Rect(greeting->frame().maxX(), labelY, width - 85 - 70, 30));
    shopName_->setFont(platform::Font::system(18));
    shopName_->setTextColor(hex("028ecb"));
    addSubview(shopName_);
    // The texts take the touch themselves, so a tap on them is a tap on the bar like anywhere else.
    greeting->setUserInteractionEnabled(true);
    shopName_->setUserInteractionEnabled(true);

    // The button action and the tap gesture capture the view weakly, so they do not keep it alive.
    std::weak_ptr<HomeTitleView> weakSelf = sharedAs<HomeTitleView>();
    // A custom button that carries its icon and its "个人中心" caption as subviews.
    myMessageButton_ = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(width - 55, 10, 44, 44));
    auto icon = imageViewAt(platform::Rect(12, 12, 20, 20));
    icon->setImage(ui::imageNamed("touxiang"));
    myMessageButton_->addSubview(icon);
    auto caption = ui::make<ui::Label>(platform::Rect(0, 32, 44, 20));
    caption->setText("个人中心");
    caption->setFont(platform::Font::system(9));
    caption->setTextAlignment(ui::TextAlignment::Center);
    myMessageButton_->addSubview(caption);
    myMessageButton_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->myMessageDidClick();
    }, weakSelf);
    addSubview(myMessageButton_);

    // A half-point line lying from 63.5 to 64 on the bar's bottom edge.
    addSubview(hairline(platform::Rect(0, 63.5, width, 0.5)));

    // The whole bar is the tap target; the delegate's loginClick decides what to open.
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->init();
    tap->addTarget(
        [weakSelf](ui::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->loginClick();
        },
        weakSelf);
    addGestureRecognizer(tap);
}

void HomeTitleView::myMessageDidClick() {
    // Does nothing once the delegate is gone; the same holds for loginClick below.
    if (auto d = delegate_.lock()) d->HomeTitleViewButtonDidClick(*this);
}

void HomeTitleView::loginClick() {
    if (auto d = delegate_.lock()) d->loginClick(*this);
}

// ---- HomePageDetailView -------------------------------------------------------------------------

void HomePageDetailView::init() {
    View::init();
    double width = screenWidth();
    // The background image spans the 100-high panel, and the captions and amounts sit on it in
    // white.
    auto background = imageViewAt(platform::Rect(0, 0, width, 100));
    background->setImage(ui::imageNamed("homePageBJ"));
    addSubview(background);
    // Captures by reference and is used only inside init.
    auto caption = [&](platform::Rect frame, const char* text) {
        auto label = ui::make<ui::Label>(frame);
        label->setText(text);
        label->setFont(platform::Font::system(16));
        label->setTextColor(hex("ffffff"));
        addSubview(label);
    };
    caption(platform::Rect(35, 25, 75, 30), "当前账款");
    // The second column starts at half the width, as does money2_ below.
    caption(platform::Rect(width / 2, 25, 75, 30), "已结账款");
    money_ = ui::make<ui::Label>(platform::Rect(35, 55, 150, 35));
    money_->setTextColor(platform::Color::white());
    money2_ = ui::make<ui::Label>(platform::Rect(width / 2, 55, 150, 35));
    money2_->setTextColor(platform::Color::white());
    addSubview(money_);
    addSubview(money2_);
}

// ---- BadgeButtonView ----------------------------------------------------------------------------

std::shared_ptr<BadgeButtonView> BadgeButtonView::initWithButtonCount(int count, std::vector<std::string> icons,
                                                                      std::vector<std::string> titles, float iconWidth) {
    // Stores the counts, names and icon size; the buttons themselves are created in init.
    return ui::make<BadgeButtonView>(count, std::move(icons), std::move(titles), iconWidth);
}

void BadgeButtonView::init() {
    View::init();
    setBackgroundColor(platform::Color::white());
    double width = screenWidth();
    // max keeps a zero count from dividing by zero. Four buttons on a 375-wide screen give cells
    // 93.75 wide.
    double cell = width / std::max(count_, 1);
    std::weak_ptr<BadgeButtonView> weakSelf = sharedAs<BadgeButtonView>();
    for (int i = 0; i < count_; ++i) {
        double x = cell * i;
        // Centers the icon square in its cell. With a cell 93.75 wide and an icon 45 wide, the
        // offset is 24.375.
        auto button = ui::make<ui::Button>(ui::ButtonType::Custom,
                                           platform::Rect(x + (cell - iconWidth_) / 2, 15, iconWidth_, iconWidth_));
        // The tag is the index the delegate uses to pick the kBadges entry.
        button->setTag(i);
        // Missing icons or titles leave that button or label empty instead of reading past the
        // vector.
        if (static_cast<std::size_t>(i) < icons_.size()) {
            button->setImage(ui::imageNamed(icons_[static_cast<std::size_t>(i)]));
        }
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            if (auto self = weakSelf.lock()) self->buttonDidClick(static_cast<ui::Button&>(control));
        }, weakSelf);
        addSubview(button);
        // The badge starts hidden, and updateBadgeViewText shows it only for counts of 1 or more.
        auto badge = ui::BadgeView::attach(button);
        badge->setStrokeWidth(1);
        badge->setHidden(true);
        // buttons_ keeps creation order, which is the order counts are matched in.
        buttons_.push_back(button);
        // Fixed at y 60, the icon's bottom when the icon is 45 wide as on the home screen.
        auto title = ui::make<ui::Label>(platform::Rect(x, 45 + 15, cell, 30));
        if (static_cast<std::size_t>(i) < titles_.size()) title->setText(titles_[static_cast<std::size_t>(i)]);
        title->setTextColor(platform::Color::gray(0.5));
        title->setTextAlignment(ui::TextAlignment::Center);
        addSubview(title);
    }
    addSubview(hairline(platform::Rect(0, 99.5, width, 0.5)));
}

void BadgeButtonView::updateBadgeViewText(const std::vector<std::int64_t>& counts) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // A button without an attached badge is skipped.
        auto badge = ui::BadgeView::of(*buttons_[i]);
        if (!badge) continue;
        // A shorter count list hides the remaining badges, treating them as 0.
        std::int64_t count = i < counts.size() ? counts[i] : 0;
        if (count < 1) {
            badge->setText("");
            badge->setHidden(true);
        } else {
            badge->setText(std::to_string(count));
            badge->setHidden(false);
        }
    }
}

void BadgeButtonView::buttonDidClick(ui::Button& button) {
    if (auto d = delegate_.lock()) d->BadgeButtonViewClickDelegateButtonDidClick(button);
}

// ---- HomeSecView --------------------------------------------------------------------------------

void HomeSecView::init() {
    View::init();
    double width = screenWidth();
    auto header = ui::make<ui::View>(platform::Rect(0, 0, width, 50));
    header->setBackgroundColor(platform::Color::white());
    auto analysis = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(5, 0, 100, 50));
    analysis->setTitle(std::string("数据分析"));
    analysis->setTitleColor(platform::Color::gray(0.5));
    analysis->setImage(ui::imageNamed("dataSouce"));
    analysis->setTitleEdgeInsets(platform::EdgeInsets{0, 10, 0, 0});
    header->addSubview(analysis);
    addSubview(header);
    addSubview(hairline(platform::Rect(0, 50, width, 0.5)));
    // The 380-high view less the 50-high header leaves three rows of 110.
    const double cellHeight = (380 - 50) / 3.0;
    for (int i = 0; i < 6; ++i) {
        // Two columns, with even i on the left and odd i on the right, in row i / 2. The first row
        // begins at 50.5, below the header's hairline.
        auto cell = ui::make<ui::View>(platform::Rect(width / 2 * (i % 2), 50.5 + cellHeight * (i / 2), width / 2, cellHeight));
        cell->setBackgroundColor(platform::Color::white());
        // Each cell draws its own bottom and right hairlines, which form the grid.
        cell->addSubview(hairline(platform::Rect(0, cellHeight - 0.5, width / 2, 0.5)));
        cell->addSubview(hairline(platform::Rect(width / 2 - 0.5, 0, 0.5, cellHeight)));
        // The title sits just above the cell's vertical middle and the value just below it.
        auto title = ui::make<ui::Label>(platform::Rect(20, cellHeight / 2 - 30, width / 2, 30));
        title->setText(kFigureTitles[i]);
        title->setFont(platform::Font::system(15));
        title->setTextColor(platform::Color::gray(0.5));
        cell->addSubview(title);
        auto value = ui::make<ui::Label>(platform::Rect(20, title->frame().maxY(), width, 30));
        cell->addSubview(value);
        titleLabels_.push_back(title);
        valueLabels_.push_back(value);
        addSubview(cell);
    }
}

void HomeSecView::setLabelTitle(const std::vector<double>& values, const std::vector<std::string>& units,
                                const std::vector<platform::Color>& colors) {
    // init makes no unit labels, so they are built on the first call. That call's units and colors
    // then stay, apart from the ten-thousand switch below.
    const bool first = unitLabels_.empty();
    double width = screenWidth();
    // Stops at the shorter of the values and the labels, so extra values are ignored.
    for (std::size_t i = 0; i < values.size() && i < valueLabels_.size(); ++i) {
        const platform::Color color = i < colors.size() ? colors[i] : platform::Color::black();
        const std::string unit = i < units.size() ? units[i] : std::string();
        UILabelPrice::titleWithPrice(*valueLabels_[i], values[i], color, unit, color, static_cast<std::int64_t>(i));
        if (first) {
            const auto& title = titleLabels_[i];
            // The fifth title, "已完成订单", is one character longer, so its unit starts further right.
            double x = i == 4 ? 90 : 75;
            auto label = ui::make<ui::Label>(platform::Rect(x, title->frame().y(), width / 2 - 1 - x, title->frame().height()));
            label->setFont(platform::Font::system(15));
            label->setTextColor(color);
            label->setText("（" + unit + "）");
            // Added to the cell that holds the title, so it sits in the same grid square.
            title->superview()->addSubview(label);
            unitLabels_.push_back(label);
        }
        // The amounts of 10000 and more are shown in ten thousands: their unit says so.
        if ((i == 3 || i == 5) && i < unitLabels_.size()) {
            unitLabels_[i]->setText(values[i] >= 10000 ? "（万" + unit + "）" : "（" + unit + "）");
        }
    }
}

// ---- HomeViewController -------------------------------------------------------------------------

HomeViewController::~HomeViewController() {
    // Stops updates before the service is released along with the screen.
    if (locationService_) locationService_->stop();
}

void HomeViewController::init() {
    ShopBaseViewController::init();
    // The home screen draws its own header, so the offline strip sits below the status and bar area.
    setPrefersNavigationBarHidden(true);
}

void HomeViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    // Six colors, one per figure cell, in kFigureTitles order. They also color each unit label.
    colorArray_ = {hex("f75a47"), hex("9dc02e"), hex("608ee6"), hex("ffc808"), hex("e460e6"), hex("60c8e6")};
    setupNav();
    setupView();
    // Requests the region data once per view load and discards the result here.
    loadRegionData();
    // A fresh model replaces the one made at construction.
    businessDataVm_ = std::make_shared<MVBusinessDataViewModel>();
    // Kept in a member so it lives as long as the screen and can be stopped in the destructor.
    locationService_ = platform::services::LocationService::make();
    locationService_->setDesiredAccuracy(10);
    locationService_->setDistanceFilter(10);
    locationService_->start();
    // An order status change reloads, and log-out empties the screen through cleanData.
    observe<HomeViewController>(operations::kOrderStatusChange,
                                std::function<void(HomeViewController&, const platform::Notification&)>(
                                    [](HomeViewController& self, const platform::Notification&) { self.loadData(); }));
    observe<HomeViewController>(foundation::kLogoutNotification,
                                std::function<void(HomeViewController&, const platform::Notification&)>(
                                    [](HomeViewController& self, const platform::Notification&) { self.cleanData(); }));
}

void HomeViewController::setupNav() { setPrefersNavigationBarHidden(true); }

void HomeViewController::setupView() {
    double width = screenWidth();
    view()->setBackgroundColor(hex("eeeeee"));
    titleView_ = ui::make<HomeTitleView>(platform::Rect(0, 0, width, 64));
    titleView_->setDelegate(std::weak_ptr<HomeTitleViewDelegate>(sharedAs<HomeViewController>()));
    view()->addSubview(titleView_);

    // Fills the space below the 64-high title bar and leaves 49 at the bottom of the screen.
    scrollView_ = ui::make<ui::ScrollView>(platform::Rect(0, 64, width, screenHeight() - 49 - 64));
    std::weak_ptr<HomeViewController> weakSelf = sharedAs<HomeViewController>();
    // A pull reloads. Every path through loadData ends the pull with endPull.
    scrollView_->setRefreshHeader(ui::RefreshHeader::withAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->loadData();
    }, weakSelf));
    view()->addSubview(scrollView_);

    detailView_ = ui::make<HomePageDetailView>(platform::Rect(0, 0, width, 100));
    scrollView_->addSubview(detailView_);

    std::vector<std::string> icons, titles;
    for (const auto& badge : kBadges) {
        icons.emplace_back(badge.icon);
        titles.emplace_back(badge.title);
    }
    // Four buttons built from kBadges, with icons 45 wide. The count must match kBadges, because
    // the click handler indexes it by tag.
    orderView_ = BadgeButtonView::initWithButtonCount(4, icons, titles, 45);
    orderView_->setFrame(platform::Rect(0, 100, width, 100));
    orderView_->setDelegate(std::weak_ptr<BadgeButtonViewClickDelegate>(sharedAs<HomeViewController>()));
    scrollView_->addSubview(orderView_);

    // Starts at 210, leaving a 10-point gap below the badge row, which ends at 100 + 100.
    secView_ = ui::make<HomeSecView>(platform::Rect(0, 210, width, 380));
    scrollView_->addSubview(secView_);
    // The content ends at the figures' bottom: 210 + 380 = 590.
    scrollView_->setContentSize(platform::Size{width, secView_->frame().maxY()});
    // Showing zeros first makes the unit labels exist before any data arrives.
    showFigures({0, 0, 0, 0, 0, 0});

    // No figures yet: the stored phone, as loadData shows it.
    auto user = UserTool::user();
    std::string phone = user ? NSStringHelpers::nullWithStr(user->phone) : std::string();
    // A user without a token leaves the label untouched until loadData sets the sign-in text.
    if (user && user->token) shopNameLabel()->setText(phone.empty() ? std::string(operations::kSignedOutShopName) : phone);
}

void HomeViewController::loadRegionData() {
    // Starts the region download; this screen does not use the result.
    WholesalersViewModel::getRegionDataWithSignalBlock([](auto) {});
}

void HomeViewController::showFigures(const std::vector<double>& values) {
    secView_->setLabelTitle(values, kFigureUnits, colorArray_);
}

void HomeViewController::endPull() {
    // Checks both the scroll view and its header, so it works before setupView has run.
    if (scrollView_ && scrollView_->refreshHeader()) scrollView_->refreshHeader()->endRefreshing();
}

void HomeViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::Default);
    // Each appearance reloads.
    loadData();
}

void HomeViewController::loadData() {
    // Counts every call, including those made before the view exists.
    ++loadDataCount_;
    if (!titleView_) return;  // not loaded yet: the first appearance loads
    auto user = UserTool::user();
    // Without a token every figure, badge and amount goes to zero, and no request is sent.
    if (!user || !user->token) {
        shopNameLabel()->setText(operations::kSignedOutShopName);
        showFigures({0, 0, 0, 0, 0, 0});
        orderView_->updateBadgeViewText({0, 0, 0, 0});
        UILabelPrice::titleWithPrice(*detailView_->money(), 0, platform::Color::white(), "元", platform::Color::white(), kMoneyIndex);
        UILabelPrice::titleWithPrice(*detailView_->money2(), 0, platform::Color::white(), "元", platform::Color::white(), kMoneyIndex);
        endPull();
        return;
    }
    // A nickname from an earlier load takes priority over the phone.
    if (businessDataVm_->nickName) {
        shopNameLabel()->setText(*businessDataVm_->nickName);
    } else {
        std::string phone = NSStringHelpers::nullWithStr(user->phone);
        shopNameLabel()->setText(phone.empty() ? std::string(operations::kSignedOutShopName) : phone);
    }
    // setHasLoad(false) clears this flag on log-out and on a retry, so the status HUD can show
    // again. The flag is set here, before the request completes.
    if (!platform::defaults().flag(foundation::kFirstLogin)) {
        // A result another screen is showing right now (the log-in's "登录成功") is left to be read.
        const auto& current = ui::hud().current();
        const bool showsResult = current && (current->kind == ui::ProgressHUD::Kind::Success ||
                                             current->kind == ui::ProgressHUD::Kind::Error ||
                                             current->kind == ui::ProgressHUD::Kind::Info);
        if (!showsResult)
            firstLoadStatus_ = ui::hud().showStatus(operations::kFirstLoadStatus, ui::ProgressHUD::Mask::Clear);
        platform::defaults().setFlag(foundation::kFirstLogin, true);
        (void)platform::defaults().synchronize();  // a failed write is logged and retried with the next change
    }
    std::weak_ptr<HomeViewController> weakSelf = sharedAs<HomeViewController>();
    // The completion captures the screen weakly and is skipped if the screen is gone.
    businessDataVm_->getBussinessDataOnComplete([weakSelf](bool success, const std::string& message,
                                                           const std::optional<foundation::ServiceFailure>& failure) {
        auto self = weakSelf.lock();
        if (!self) return;
        // The views update even on failure, from whatever the model holds.
        self->updateViewContent();
        self->endPull();
        // Only the first-load status is this screen's own; a message another screen shows meanwhile stays.
        auto dismissOwn = [&self] {
            // exchange empties the handle before dismissing, so a second call does nothing.
            if (self->firstLoadStatus_) ui::hud().dismiss(*std::exchange(self->firstLoadStatus_, std::nullopt));
        };
        if (success) {
            self->setHasHideErrorView(true);
            dismissOwn();
        } else if (failure && failure->isTransport()) {
            // The transport failure, the one the client shows as "网络请求失败，请检查您的网络设置".
            ui::hud().showError(message);
            std::weak_ptr<HomeViewController> weakAgain = self;
            // The retry clears the first-login flag so the status shows again, then reloads.
            self->startRefreshViewOpenWithView(self->view(), [weakAgain] {
                if (auto screen = weakAgain.lock()) {
                    screen->setHasLoad(false);
                    screen->loadData();
                }
            });
        } else {
            // Any failure that is not a transport failure takes down the status but shows no
            // message here.
            dismissOwn();
        }
    });
}

void HomeViewController::updateViewContent() {
    if (!titleView_) return;
    endPull();
    const auto& vm = *businessDataVm_;
    // Name precedence: nickname, then the stored user's phone, then the sign-in text.
    std::string name = NSStringHelpers::nullWithStr(vm.nickName);
    if (name.empty()) {
        auto user = UserTool::user();
        name = user ? NSStringHelpers::nullWithStr(user->phone) : std::string();
    }
    shopNameLabel()->setText(name.empty() ? std::string(operations::kSignedOutShopName) : name);
    UILabelPrice::titleWithPrice(*detailView_->money(), vm.currentMoney, platform::Color::white(), "元",
                                 platform::Color::white(), kMoneyIndex);
    UILabelPrice::titleWithPrice(*detailView_->money2(), vm.completeMoney, platform::Color::white(), "元",
                                 platform::Color::white(), kMoneyIndex);
    // Counts in kBadges order. orderCompleted also feeds the fifth figure below.
    orderView_->updateBadgeViewText({vm.payQuantity, vm.deliveryQuantity, vm.returnGoods, vm.orderCompleted});
    // Values in kFigureTitles order. The counts become doubles to share the same figure path.
    showFigures({static_cast<double>(vm.dayQuantity), vm.dayTotal, static_cast<double>(vm.monthCount), vm.monthAmount,
                 static_cast<double>(vm.orderCompleted), vm.allTotal});
}

void HomeViewController::cleanData() {
    // An empty model, so the update below shows zeros and a name taken from the stored user or the
    // sign-in text.
    businessDataVm_ = std::make_shared<MVBusinessDataViewModel>();
    // Clearing the flag makes the next load show the first-load status again.
    setHasLoad(false);
    updateViewContent();
}

void HomeViewController::setHasLoad(bool hasLoad) {
    platform::defaults().setFlag(foundation::kFirstLogin, hasLoad);
    (void)platform::defaults().synchronize();  // a failed write is logged and retried with the next change
}

void HomeViewController::openAccountScreen() {
    guardedTap([this] {
        auto user = UserTool::user();
        std::shared_ptr<ShopBaseViewController> screen;
        // With a token the account screen comes from the registry; otherwise a log-in screen is
        // pushed.
        if (user && user->token) {
            screen = foundation::screenRegistry().tryMake(operations::kMyCenterScreen);
            if (!screen) {
                // An unregistered account screen is logged and nothing is pushed.
                platform::logLine(std::string("screen not registered: ") + operations::kMyCenterScreen);
                return;
            }
        } else {
            screen = ui::make<LoginViewController>();
        }
        if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
    });
}

void HomeViewController::HomeTitleViewButtonDidClick(HomeTitleView&) { openAccountScreen(); }

void HomeViewController::loginClick(HomeTitleView&) { openAccountScreen(); }

void HomeViewController::BadgeButtonViewClickDelegateButtonDidClick(ui::Button& button) {
    int tag = button.tag();
    // Tags outside 0–3 are ignored, which keeps the kBadges index in range.
    if (tag < 0 || tag >= 4) return;
    const auto& entry = kBadges[tag];
    // The list opens with that entry's list type and uses its title.
    auto list = MVOrderViewController::initWithType(entry.listType, entry.title);
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}
