/*
 * Builds the personal-centre screen, its row cell and the about screen. MyCenterViewController is
 * data source and delegate of a grouped table whose sections and rows come straight from the fixed
 * listArray_. Tapping a row pushes a screen chosen by the row's position. Log-out goes through a
 * confirm alert whose delegate, LogOutAlert, passes the pressed index back through a weak pointer
 * to answerLogOut. AboutUsViewController builds its labels and image in loadView and fills in the
 * version text and the stored QR image in viewDidLoad, so loadView must run first.
 */
#include "account/my_center_view_controller.h"

#include "account/account_helpers.h"
#include "account/personal_message_view_controller.h"
#include "account/stand_in.h"
#include "account/user_safe_view_controller.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/base/font.h"
#include "platform/data/defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"

namespace ui = platform::ui;

// ---- Cell ----------------------------------------------------------------------------------------

void MyCenterCell::init() {
    TableViewCell::init();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto title = ui::make<ui::Label>();
    title->setFont(platform::Font::system(16));
    title->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    addSubview(title);
    titleLabel_ = title;
    auto line = ui::make<ui::View>();
    line->setBackgroundColor(UIColorMy::colorFormHexRGB("e1e1e1"));
    addSubview(line);
    lineView_ = line;
    auto arrow = ui::make<ui::ImageView>(ui::imageNamed("Statistics_arrow"));
    addSubview(arrow);
    arrowImageView_ = arrow;
    // layoutSubviews sets no frames until this flag is set at the end of init.
    hasSubViews_ = true;
}

void MyCenterCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!hasSubViews_) return;
    const double w = bounds().width(), h = bounds().height();
    // Title and arrow are centred vertically, and the line is a half-point rule on the bottom
    // edge. For a 44-point row 375 wide, the title sits at y 12 and is 187.5 wide, the arrow is at
    // x 353, y 14, and the line is at y 43.5.
    if (auto title = titleLabel_.lock()) title->setFrame(platform::Rect(12, (h - 20) / 2, w / 2, 20));
    if (auto line = lineView_.lock()) line->setFrame(platform::Rect(0, h - 0.5, w, 0.5));
    if (auto arrow = arrowImageView_.lock()) arrow->setFrame(platform::Rect(w - 22, (h - 16) / 2, 10, 16));
}

// ---- My centre -----------------------------------------------------------------------------------

class MyCenterViewController::LogOutAlert : public ui::AlertDelegate {
public:
    // Holds the screen weakly, so the delegate kept in logOutAlert_ does not keep the screen
    // alive. A click that arrives after the screen is gone is dropped.
    explicit LogOutAlert(std::weak_ptr<MyCenterViewController> screen) : screen_(std::move(screen)) {}
    void alertClicked(ui::Alert&, int buttonIndex) override {
        if (auto screen = screen_.lock()) screen->answerLogOut(buttonIndex);
    }

private:
    std::weak_ptr<MyCenterViewController> screen_;
};

void MyCenterViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    account::paintBar(*this);
    setTitle("个人中心");
    // Created once here and handed to every log-out alert shown later.
    logOutAlert_ = std::make_shared<LogOutAlert>(weakAs<MyCenterViewController>());

    view()->setBackgroundColor(platform::Color::white());
    const auto screen = ui::Screen::main().bounds();
    const double width = screen.width();
    auto self = sharedAs<MyCenterViewController>();
    // The table starts 64 points down and is 64 points shorter than the screen, so its bottom
    // meets the screen's bottom.
    auto table = ui::make<ui::TableView>(platform::Rect(0, 64, width, screen.height() - 64), ui::TableViewStyle::Grouped);
    // Data source and delegate are passed as weak pointers, so the table that the screen owns does
    // not keep the screen alive.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    auto footer = ui::make<ui::View>(platform::Rect(0, 0, width, 70));
    std::weak_ptr<MyCenterViewController> weakSelf = self;
    // The footer's log-out callback reaches the screen through a weak pointer, so a tap after the
    // screen is released does nothing.
    account::stand_in::button(
        *footer, "退出登录", platform::Rect(15, 20, width - 30, 44),
        [weakSelf](const std::shared_ptr<ui::Button>&) {
            if (auto s = weakSelf.lock()) s->logoutButtondidClick();
        },
        weakSelf);
    table->setTableFooterView(footer);
    // Registered before any dequeue, so cellForRow can get a MyCenterCell for every row.
    table->registerCell(MyCenterCell::kReuseIdentifier, [] { return ui::make<MyCenterCell>(); });
    view()->addSubview(table);
    tableView_ = table;

    setHasHideErrorView(true);
    setupBackView();
}

int MyCenterViewController::numberOfSections(ui::TableView&) { return static_cast<int>(listArray_.size()); }

int MyCenterViewController::numberOfRows(ui::TableView&, int section) {
    // A section outside listArray_ gets zero rows instead of indexing past the end.
    if (section < 0 || section >= static_cast<int>(listArray_.size())) return 0;
    return static_cast<int>(listArray_[section].size());
}

std::shared_ptr<ui::TableViewCell> MyCenterViewController::cellForRow(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
    // If the dequeued cell is not a MyCenterCell, the cast yields null and that null is returned
    // as is.
    auto cell = std::dynamic_pointer_cast<MyCenterCell>(tableView.dequeue(MyCenterCell::kReuseIdentifier, indexPath));
    if (cell && cell->titleLabel()) cell->titleLabel()->setText(listArray_[indexPath.section][indexPath.row]);
    return cell;
}

void MyCenterViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    auto navigation = navigationController();
    if (!navigation) return;
    std::shared_ptr<ui::ViewController> next;
    // Positions follow the listArray_ order: merchant information, account security, the feedback
    // page, then about. Any other position pushes nothing.
    if (indexPath.section == 0 && indexPath.row == 0) {
        next = ui::make<PersonalMessageViewController>();
    } else if (indexPath.section == 0 && indexPath.row == 1) {
        next = ui::make<UserSafeViewController>();
    } else if (indexPath.section == 1 && indexPath.row == 0) {
        auto web = ui::make<LoadingWebViewController>();
        web->setSubTitleStr(account::kFeedbackTitle);
        web->setIsHadSecClass(false);
        // The feedback address is the configured H5 host followed by kFeedbackPagePath.
        web->setRequestURLstr(foundation::config().h5Host() + account::kFeedbackPagePath);
        next = web;
    } else if (indexPath.section == 1 && indexPath.row == 1) {
        next = ui::make<AboutUsViewController>();
    }
    if (next) navigation->pushViewController(next, true);
}

void MyCenterViewController::logoutButtondidClick() {
    // Cancel is passed as the cancel title and confirm as the only other title, so answerLogOut
    // sees confirm as index 1.
    ui::Alert::make(std::string(account::kLogOutTitle), std::string(account::kLogOutQuestion), logOutAlert_,
                    std::string("取消"), {std::string("确定")})
        ->show();
}

void MyCenterViewController::answerLogOut(int buttonIndex) {
    // Any index other than 1, or a user store that refuses log-out, stops here before any HUD is
    // shown.
    if (buttonIndex != 1 || !UserTool::canLogOut()) return;
    ui::hud().showStatus(account::kLoggingOut, ui::ProgressHUD::Mask::Gradient);
    std::weak_ptr<MyCenterViewController> weakSelf = weakAs<MyCenterViewController>();
    // The screen is popped only when log-out succeeds, and only through the weak pointer, so the
    // callback never keeps a closed screen alive.
    UserTool::logOut([weakSelf](bool ok) {
        if (ok) account::popIfTop(weakSelf.lock());
    });
}

// ---- About ---------------------------------------------------------------------------------------

void AboutUsViewController::loadView() {
    ShopBaseViewController::loadView();
    auto& root = *view();
    root.setBackgroundColor(platform::Color::white());
    const double width = root.bounds().width();
    auto name = account::stand_in::label(root, "Morven商家", platform::Rect(0, 90, width, 24));
    name->setTextAlignment(ui::TextAlignment::Center);
    auto version = account::stand_in::label(root, "", platform::Rect(0, 120, width, 20));
    version->setTextAlignment(ui::TextAlignment::Center);
    // Kept weak because the root view owns the label; viewDidLoad fills it in later.
    vertionNum_ = version;
    auto code = ui::make<ui::ImageView>();
    // The 200-point code image is centred horizontally; on a 375-wide root its x is 87.5.
    code->setFrame(platform::Rect((width - 200) / 2, 160, 200, 200));
    root.addSubview(code);
    qCodeImage_ = code;
    auto hint = account::stand_in::label(root, "扫描二维码下载", platform::Rect(0, 370, width, 20));
    hint->setTextAlignment(ui::TextAlignment::Center);
}

void AboutUsViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    account::paintBar(*this);
    setupBackView();
    setTitle("关于我们");
    if (auto version = vertionNum_.lock()) version->setText("MorvenV" + foundation::config().appVersion());
    auto stored = platform::defaults().bytes(foundation::kQcode);
    // The image is set only when stored bytes exist and are not empty; otherwise the image view
    // stays blank.
    if (auto code = qCodeImage_.lock(); code && stored && !stored->empty()) code->setImageData(*stored);
}
