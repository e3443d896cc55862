/*
 * Shows the management tab as a two-column grid of eight tiles, each an icon over a title taken
 * from two parallel, lazily built lists, and turns a tap into openEntry with the tile's row.
 * openEntry pushes a screen onto the navigation controller: a plain screen, a web page built on
 * the H5 host, or a screen of a later layer looked up by its registered name through
 * registeredScreen. Three entries first go through passesSignInGate, which pushes the log-in
 * screen instead when the stored user has no token. The wholesale entry asks the service for the
 * application status, then opens either the application form or a market chooser, whose pick
 * returns through chooseShopViewController to open the module chooser.
 */
#include "operations/manage_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/login_view_controller.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/loading_web_view_controller.h"
#include "foundation/web/progress_web_view_controller.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "operations/product_survey_view_controller.h"
#include "operations/screen_parts.h"
#include "operations/sign_list_view_controller.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "service_api/service_failure.h"
#include "shop_onboarding/choose_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

namespace ui = platform::ui;
using operations::parts::hex;
using operations::parts::screenHeight;
using operations::parts::screenWidth;

namespace {

// A registered screen of a later layer, or null (logged) when the name is not registered yet or
// the screen lacks the input it is opened with.
template <class Input>
std::shared_ptr<ShopBaseViewController> registeredScreen(const char* name, std::shared_ptr<Input>& input) {
    // Both the name lookup and the cast can fail, and either way the caller gets null and pushes
    // nothing. On success the returned screen and input point to the same object, so the caller
    // configures it through input and pushes the screen.
    auto screen = foundation::screenRegistry().tryMake(name);
    if (!screen) {
        platform::logLine(std::string("screen not registered: ") + name);
        return nullptr;
    }
    input = std::dynamic_pointer_cast<Input>(screen);
    if (!input) {
        platform::logLine(std::string("screen without the expected input: ") + name);
        return nullptr;
    }
    return screen;
}

}  // namespace

// ---- ManageCell ---------------------------------------------------------------------------------

void ManageCell::init() {
    // Subviews are built once per cell, and the flag tells the next layoutSubviews that their
    // frames still need placing.
    CollectionViewCell::init();
    setBackgroundColor(platform::Color::white());
    iconView_ = ui::make<ui::ImageView>();
    iconView_->setContentMode(ui::ContentMode::Center);
    subTitle_ = ui::make<ui::Label>();
    subTitle_->setTextAlignment(ui::TextAlignment::Center);
    subTitle_->setTextColor(hex("666666"));
    subTitle_->setFont(platform::Font::system(16));
    contentView()->addSubview(iconView_);
    contentView()->addSubview(subTitle_);
    hasSubViews_ = true;
}

// For a 187 x 150 cell, the icon lands at x = (187 - 28) / 2 = 79.5 and y = (150 - 29) / 2 - 10 =
// 50.5, and the subtitle starts at y = 50.5 + 29 + 5 = 84.5 and spans the full width.
void ManageCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    if (!hasSubViews_) return;
    const double w = bounds().width();
    const double h = bounds().height();
    iconView_->setFrame(platform::Rect((w - 28) / 2, (h - 29) / 2 - 10, 28, 29));
    subTitle_->setFrame(platform::Rect(0, iconView_->frame().maxY() + 5, w, 30));
    hasSubViews_ = false;
}

// ---- ManageViewController -----------------------------------------------------------------------

void ManageViewController::init() {
    ShopBaseViewController::init();
    setTitle("管理");
}

void ManageViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setupCollectionView();
    setTitle("管理");
    view()->setBackgroundColor(platform::Color::white());
}

void ManageViewController::viewDidAppear(bool animated) {
    ShopBaseViewController::viewDidAppear(animated);
    // This runs on every appearance, so the light status bar style is set again each time the tab
    // comes back into view.
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void ManageViewController::setupCollectionView() {
    // The grid spans from y = 64 down to 49 points above the bottom of the screen.
    auto grid = ui::make<ui::CollectionView>(platform::Rect(0, 64, screenWidth(), screenHeight() - 64 - 49));
    grid->setBackgroundColor(hex("f3f4f6"));
    // The data source and delegate are held weakly, so the grid does not keep the controller
    // alive. sharedAs needs the controller to be owned by a shared pointer already.
    grid->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(sharedAs<ManageViewController>()));
    grid->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(sharedAs<ManageViewController>()));
    // The reuse identifier and cell type match what cellForItem dequeues and casts to.
    grid->registerCell("ManageCell", [] { return ui::make<ManageCell>(); });
    view()->addSubview(grid);
    collectionView_ = grid;
}

const std::vector<std::string>& ManageViewController::iconArray() {
    // The list is built on first use and then kept. Its order must match subTitleArray entry by
    // entry and the case numbers in openEntry.
    if (!iconArray_) {
        iconArray_ = std::vector<std::string>{"wenjuandiaocha", "kucunguanli", "quehuo",    "kehuguanli",
                                              "manage_04",      "signList",    "pifashang", "bangzhuzhongxin"};
    }
    return *iconArray_;
}

const std::vector<std::string>& ManageViewController::subTitleArray() {
    // Each title sits at the same index as its icon in iconArray.
    if (!subTitleArray_) {
        subTitleArray_ = std::vector<std::string>{"热销产品调研", "商品库存管理", "缺货管理",       "客户管理",
                                                  "线下实体店入驻", "已签约实体店", "厂商批发城入驻", "帮助中心"};
    }
    return *subTitleArray_;
}

// The icon list sets the count, and cellForItem indexes the subtitle list with the same row, so
// the two lists must stay the same length.
int ManageViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(iconArray().size()); }

std::shared_ptr<ui::CollectionViewCell> ManageViewController::cellForItem(ui::CollectionView& collectionView,
                                                                          const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ManageCell>(collectionView.dequeue("ManageCell", indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row out of range, or a dequeued cell of another type, is returned without content.
    if (cell && row < iconArray().size()) {
        cell->iconView()->setImage(ui::imageNamed(iconArray()[row]));
        cell->subTitle()->setText(subTitleArray()[row]);
    }
    return cell;
}

std::optional<platform::Size> ManageViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Two tiles fill each line. With a 375-point screen, each tile is (375 - 1) * 0.5 = 187 wide,
    // and 0.5 of left inset + 187 + 0.5 of spacing + 187 = 375.
    return platform::Size((screenWidth() - 1) * 0.5, 150);
}

std::optional<platform::EdgeInsets> ManageViewController::insetForSection(ui::CollectionView&, int) {
    return platform::EdgeInsets{0.5, 0, 0, 0.5};
}

void ManageViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) { openEntry(indexPath.row); }

void ManageViewController::push(const std::shared_ptr<ShopBaseViewController>& screen) {
    // Without a navigation controller, the screen is dropped without being shown.
    if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

bool ManageViewController::passesSignInGate() {
    auto user = UserTool::user();
    if (user && user->token) return true;
    // The log-in screen goes on top and the caller stops there. Nothing reruns the entry after
    // log-in, so the user taps it again.
    push(ui::make<LoginViewController>());
    return false;
}

void ManageViewController::openEntry(int entry) {
    // Both lambdas capture the host and push by reference, and they run only inside this call.
    const std::string h5 = foundation::config().h5Host();
    auto loadingPage = [&](const char* path, const char* title) {
        auto page = ui::make<LoadingWebViewController>();
        page->setRequestURLstr(h5 + path);
        page->setSubTitleStr(title);
        push(page);
    };
    auto sharePage = [&](const char* path, const char* title) {
        auto page = ui::make<ShareShowViewController>();
        page->setShare_url(h5 + path);
        page->setShareTitle(title);
        push(page);
    };
    // Entries 0, 4 and 6 pass the sign-in gate first. Numbers outside 0 to 7 do nothing.
    switch (entry) {
        case 0:
            if (passesSignInGate()) push(ui::make<ProductSurveyViewController>());
            break;
        case 1: loadingPage(operations::kStockPage, "商品库存管理"); break;
        case 2: loadingPage(operations::kShortagePage, "缺货管理"); break;
        case 3: sharePage(operations::kCustomerPage, "客户管理"); break;
        case 4: {
            if (!passesSignInGate()) break;
            std::shared_ptr<shop_onboarding::ShopModuleChooserInput> input;
            if (auto chooser = registeredScreen(foundation::kShopModuleChooserScreen, input)) {
                // The shop type is set through the input before the push, on the same object that
                // is pushed.
                input->setShopType("1");
                push(chooser);
            }
            break;
        }
        case 5: push(ui::make<SignListViewController>()); break;
        case 6:
            if (passesSignInGate()) checkApplyStatus();
            break;
        case 7: sharePage(operations::kHelpPage, "帮助中心"); break;
        default: break;
    }
}

void ManageViewController::checkApplyStatus() {
    // A status HUD with a clear mask stays up while the request runs, and each reply path either
    // dismisses it or turns it into an error.
    ui::hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    ui::hud().showStatus(operations::kApplyStatusCheckText);
    std::weak_ptr<ManageViewController> weakSelf = sharedAs<ManageViewController>();
    // The callbacks hold the grid weakly, so a grid closed meanwhile ignores the reply.
    WholesalersViewModel::getApplyStatusWithSignalBlock([weakSelf](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weakSelf](const std::shared_ptr<WholesalersModel>&) {
                auto self = weakSelf.lock();
                if (!self) return;
                // The HUD is dismissed before the form lookup, so an unregistered form leaves only
                // a log line.
                ui::hud().dismiss();
                std::shared_ptr<ShopBaseViewController> input;
                if (auto form = registeredScreen(foundation::kWholesalerFormScreen, input)) self->push(form);
            },
            [weakSelf](const foundation::FailureRecord& error) {
                auto self = weakSelf.lock();
                if (!self) return;
                // No data: the account has no wholesaler application yet.
                if (error.failure().kind == foundation::ServiceFailure::Kind::NoData) {
                    ui::hud().dismiss();
                    std::shared_ptr<wholesaler_onboarding::MarketChooserInput> input;
                    if (auto chooser = registeredScreen(foundation::kMarketChooserScreen, input)) {
                        // The grid becomes the chooser's delegate, held weakly, and the chosen
                        // market comes back through chooseShopViewController.
                        input->setDelegate(std::weak_ptr<wholesaler_onboarding::ChooseShopViewControllerDeleagate>(self));
                        self->push(chooser);
                    }
                    return;
                }
                // Any other failure turns the status HUD into the error text, and no screen is
                // pushed.
                ui::hud().showError(foundation::errorStrOf(error));
            });
    });
}

void ManageViewController::chooseShopViewController(ShopBaseViewController&,
                                                    std::shared_ptr<WholesalersBussinessListModel> market) {
    if (!market) {
        platform::logLine("market chooser answered without a market");
        return;
    }
    std::shared_ptr<wholesaler_onboarding::ModuleChooserInput> input;
    auto chooser = registeredScreen(foundation::kWholesalerModuleChooserScreen, input);
    if (!chooser) return;
    // A market without an ID passes an empty plaza id, and the whole market record goes along as
    // the business model.
    input->setPlazaId(market->ID.value_or(""));
    input->setBussinessModel(market);
    push(chooser);
}
