/*
 * Builds the statistics tab: a grouped table with one section per analysis and one row per
 * section, each row drawn by a StatisticsCell, and a tap that pushes a web page for that analysis.
 * The controller is both the table's data source and its delegate, handed over as weak pointers so
 * the table does not keep the controller alive. The section count and the cell contents come from
 * iconArray and titleArray, while taps index kAnalyses, so the three lists must keep the same
 * order. shopPageAddress builds each page's address from the configured H5 host, the page path and
 * the signed-in shop's id.
 */
#include "operations/statistics_view_controller.h"

#include "foundation/user_store/user_tool.h"
#include "foundation/web/loading_web_view_controller.h"
#include "operations/screen_parts.h"
#include "platform/base/font.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"

namespace ui = platform::ui;
using operations::parts::hex;
using operations::parts::screenHeight;
using operations::parts::screenWidth;

namespace operations {

std::string shopPageAddress(const std::string& path) {
    std::string address = foundation::config().h5Host() + path;
    auto user = UserTool::user();
    // All three checks must pass before the id is added; for example a path "/order" with user id
    // "42" gives the host followed by "/order?shopId=42", and an empty id gives the host and
    // "/order" alone. The id is appended as stored.
    if (user && user->userId && !user->userId->empty()) address += "?shopId=" + *user->userId;
    return address;
}

}  // namespace operations

namespace {

// One tappable analysis: the page path handed to shopPageAddress and the title shown on the pushed
// web page. Its index in kAnalyses is the table section that opens it.
struct Analysis {
    const char* page;
    const char* pageTitle;
};
// By section; the third row's page is titled apart from its row.
constexpr Analysis kAnalyses[] = {
    {operations::kOrderAnalysisPage, "订单分析"},
    {operations::kTurnoverAnalysisPage, "营业额分析"},
    {operations::kProductAnalysisPage, "热销商品分析"},
};

}  // namespace

// ---- StatisticsCell -----------------------------------------------------------------------------

void StatisticsCell::init() {
    TableViewCell::init();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    iconView_ = ui::make<ui::ImageView>();
    contentView()->addSubview(iconView_);
    subTitle_ = ui::make<ui::Label>();
    subTitle_->setFont(platform::Font::system(15));
    subTitle_->setTextColor(hex("333333"));
    contentView()->addSubview(subTitle_);
    arrowIcon_ = ui::make<ui::ImageView>();
    // The arrow is the same on every row; the icon and title are filled per row by cellForRow.
    arrowIcon_->setImage(ui::imageNamed("Statistics_arrow"));
    contentView()->addSubview(arrowIcon_);
}

void StatisticsCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double h = bounds().height();
    const double w = bounds().width();
    // With the fixed 100-point row height from heightForRow, the 45-point icon sits at y 27.5, and
    // the 16-point arrow below sits at y 42.
    iconView_->setFrame(platform::Rect(15, (h - 45) / 2, 45, 45));
    // The title starts at x 75, which is the icon's 15-point inset plus its 45-point width plus a
    // 15-point gap.
    subTitle_->setFrame(platform::Rect(75, (h - 45) / 2, w - 60, 45));
    // The 10-point arrow sits 20 points from the right edge, which leaves a 10-point margin.
    arrowIcon_->setFrame(platform::Rect(w - 20, (h - 16) / 2, 10, 16));
}

// ---- StatisticsViewController -------------------------------------------------------------------

void StatisticsViewController::init() {
    ShopBaseViewController::init();
    setTitle("统计");
}

void StatisticsViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setupNav();
    setupView();
}

void StatisticsViewController::viewDidAppear(bool animated) {
    ShopBaseViewController::viewDidAppear(animated);
    // The status bar style belongs to the whole application, so it is set again on every
    // appearance rather than once at load.
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void StatisticsViewController::setupNav() {
    setTitle("统计");
    view()->setBackgroundColor(platform::Color::white());
}

void StatisticsViewController::setupView() {
    // The table starts 64 points down and is given the full screen height.
    auto table = ui::make<ui::TableView>(platform::Rect(0, 64, screenWidth(), screenHeight()), ui::TableViewStyle::Grouped);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    // The reuse id here must match the one cellForRow dequeues with; otherwise the cast there
    // yields null and the row stays empty.
    table->registerCell("StatisticsCell",
                        [] { return ui::make<StatisticsCell>(ui::TableViewCellStyle::Default, "StatisticsCell"); });
    // Both pointers are weak, so the table calls back into the controller only while something
    // else keeps the controller alive.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<StatisticsViewController>()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<StatisticsViewController>()));
    view()->addSubview(table);
    // Only a weak reference is kept, so tableView() returns null once nothing else holds the
    // table.
    tableView_ = table;
}

const std::vector<std::string>& StatisticsViewController::iconArray() {
    // Built on first use. Its three entries set numberOfSections, so the table shows three
    // sections of one row each.
    if (!iconArray_) iconArray_ = std::vector<std::string>{"Statistics_00", "Statistics_01", "Statistics_02"};
    return *iconArray_;
}

const std::vector<std::string>& StatisticsViewController::titleArray() {
    // Indexed by the same section as iconArray, so it must have at least as many entries.
    if (!titleArray_) titleArray_ = std::vector<std::string>{"订单分析", "营业额分析", "商品分析"};
    return *titleArray_;
}

int StatisticsViewController::numberOfSections(ui::TableView&) { return static_cast<int>(iconArray().size()); }

std::shared_ptr<ui::TableViewCell> StatisticsViewController::cellForRow(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    // The cast gives null when the dequeued cell is of another type. Such a cell is returned
    // without an icon or title.
    auto cell = std::dynamic_pointer_cast<StatisticsCell>(tableView.dequeue("StatisticsCell", indexPath));
    const auto section = static_cast<std::size_t>(indexPath.section);
    if (cell && section < iconArray().size()) {
        cell->iconView()->setImage(ui::imageNamed(iconArray()[section]));
        cell->subTitle()->setText(titleArray()[section]);
    }
    return cell;
}

void StatisticsViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    // Sections outside kAnalyses are ignored; for example section 3 does nothing, because there
    // are only three analyses.
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(std::size(kAnalyses))) return;
    const auto& analysis = kAnalyses[indexPath.section];
    auto page = ui::make<LoadingWebViewController>();
    page->setSubTitleStr(analysis.pageTitle);
    // shopPageAddress adds the shop id only for a signed-in merchant, so a signed-out user opens
    // the page without one.
    page->setRequestURLstr(operations::shopPageAddress(analysis.page));
    // Without a navigation controller the page is built but never shown.
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
