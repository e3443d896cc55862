#include "operations/home_view_controller.h"

#include "account/login_view_controller.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/font.h"
#include "platform/ui/gesture.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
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

void HomeTitleView::init() {
    View::init();
    setBackgroundColor(platform::Color::white());
    double width = ui::Screen::main().bounds().width();
    double labelY = (64 - 30) / 2.0 + 12;

    auto greeting = ui::make<ui::Label>(platform::Rect(10, labelY, 75, 30));
    greeting->setText("欢迎您，");
    greeting->setFont(platform::Font::system(17));
    addSubview(greeting);

    shopName_ = ui::make<ui::Label>(platform::Rect(greeting->frame().maxX(), labelY, width - 85 - 70, 30));
    shopName_->setFont(platform::Font::system(18));
    shopName_->setTextColor(UIColorMy::colorFormHexRGB("028ecb"));
    addSubview(shopName_);
    // The texts take the touch themselves, so a tap on them is a tap on the bar like anywhere else.
    greeting->setUserInteractionEnabled(true);
    shopName_->setUserInteractionEnabled(true);

    auto line = ui::make<ui::View>(platform::Rect(0, 63.5, width, 0.5));
    line->setBackgroundColor(UIColorMy::colorFormHexRGB("e1e1e1"));
    addSubview(line);

    std::weak_ptr<HomeTitleView> weakSelf = sharedAs<HomeTitleView>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->init();
    tap->addTarget(
        [weakSelf](ui::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->loginClick();
        },
        weakSelf);
    addGestureRecognizer(tap);
}

void HomeTitleView::loginClick() {
    if (auto d = delegate_.lock()) d->loginClick(*this);
}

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
    titleView_ = ui::make<HomeTitleView>(platform::Rect(0, 0, width, 64));
    titleView_->setDelegate(std::weak_ptr<HomeTitleViewDelegate>(sharedAs<HomeViewController>()));
    view()->addSubview(titleView_);
}

void HomeViewController::loginClick(HomeTitleView&) {
    guardedTap([this] {
        auto user = UserTool::user();
        if (user && user->token) return;  // the personal centre comes with the full home screen
        if (auto navigation = navigationController()) navigation->pushViewController(ui::make<LoginViewController>(), true);
    });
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
    if (auto label = shopNameLabel()) label->setText(name);
}

void StatisticsViewController::init() {
    ShopBaseViewController::init();
    setTitle("统计");
}

void ManageViewController::init() {
    ShopBaseViewController::init();
    setTitle("管理");
}
