#include "operations/home_view_controller.h"

#include "foundation/helpers/string_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/font.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;

namespace operations {

void registerScreens() {
    auto& registry = foundation::screenRegistry();
    registry.add(foundation::kHomeScreen, [] { return ui::make<HomeViewController>(); });
    registry.add(foundation::kStatisticsScreen, [] { return ui::make<StatisticsViewController>(); });
    registry.add(foundation::kManageScreen, [] { return ui::make<ManageViewController>(); });
}

}  // namespace operations

void HomeViewController::init() {
    ShopBaseViewController::init();
    // The home screen draws its own header, so the offline strip sits below the status and bar area.
    setPrefersNavigationBarHidden(true);
    observe<HomeViewController>(operations::kOrderStatusChange,
                                std::function<void(HomeViewController&, const platform::Notification&)>(
                                    [](HomeViewController& self, const platform::Notification&) { self.loadData(); }));
    observe<HomeViewController>(foundation::kLogoutNotification,
                                std::function<void(HomeViewController&, const platform::Notification&)>(
                                    [](HomeViewController& self, const platform::Notification&) {
                                        self.showShopName(operations::kSignedOutShopName);
                                    }));
}

void HomeViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    double width = ui::Screen::main().bounds().width();
    shopNameLabel_ = ui::make<ui::Label>();
    shopNameLabel_->setFrame(platform::Rect(15, 120, width - 30, 30));
    shopNameLabel_->setFont(platform::Font::boldSystem(18));
    shopNameLabel_->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(shopNameLabel_);
}

void HomeViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    loadData();
}

void HomeViewController::loadData() {
    ++loadDataCount_;
    auto user = UserTool::user();
    if (!user || !user->token) {
        showShopName(operations::kSignedOutShopName);
        return;
    }
    std::string phone = NSStringHelpers::nullWithStr(user->phone);
    showShopName(phone.empty() ? std::string(operations::kSignedOutShopName) : phone);
}

void HomeViewController::showShopName(const std::string& name) {
    if (shopNameLabel_) shopNameLabel_->setText(name);
}

void StatisticsViewController::init() {
    ShopBaseViewController::init();
    setTitle("统计");
}

void ManageViewController::init() {
    ShopBaseViewController::init();
    setTitle("管理");
}
