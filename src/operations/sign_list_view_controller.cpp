/*
 * Shows signed shops page by page with a counter bar. SignListViewController::setupData sets the
 * view model's page and createdTime cursor, then executes its command with the rows already shown.
 * SignListViewModel::run posts one request and decides from the page and the total whether the
 * reply replaces the list, extends it or is not taken. handleResult then ends the refresh
 * controls, reports failures, updates the bar's count and replaces the rows with whatever list the
 * result carries. Each row builds its logo, name, composed address and module tag from one
 * SignListModel.
 */
#include "operations/sign_list_view_controller.h"

#include <nlohmann/json.hpp>

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/helpers/image_address.h"
#include "foundation/service_client/manage_tool.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "operations/reply_values.h"
#include "operations/screen_parts.h"
#include "platform/base/font.h"
#include "platform/data/fields.h"
#include "platform/data/json.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/text_types.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"
#include "service_api/service_failure.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;
using operations::parts::hex;
using operations::parts::screenHeight;
using operations::parts::screenWidth;

namespace {

// The row's hairline is placed at the bottom of this height.
constexpr double kSignRowHeight = 80;
constexpr const char* kCounterPrefix = "已签约";
constexpr const char* kCounterSuffix = "个商家";
constexpr std::size_t kCounterDigitsAt = 3;  // after "已签约", in UTF-16 units

// An empty part never counts as held, so an empty province or city is appended and adds nothing.
bool holds(const std::string& text, const std::string& part) { return !part.empty() && text.find(part) != std::string::npos; }

}  // namespace

namespace operations {

// Example with p = "X", c = "X", a = "Y", d = "Z": p is added, c equals p and is skipped, a
// differs from c and is added, giving "XYZ". The district is compared with the city, not the
// province.
std::string fullShopAddress(const std::string& p, const std::string& c, const std::string& a, const std::string& d) {
    std::string address;
    if (!holds(d, p)) address += p;
    if (!holds(d, c) && c != p) address += c;
    if (!holds(d, a) && a != c) address += a;
    return address + d;
}

}  // namespace operations

// ---- SignListModel ------------------------------------------------------------------------------

const platform::Fields<SignListModel>& SignListModel::fields() {
    using M = SignListModel;
    // Built once on the first call and shared by every later fromReply and by SignListPage's
    // "list".
    static const auto table = platform::Fields<M>("SignListModel")
                                  .lenient("shopId", &M::shopId)
                                  .lenient("city", &M::city)
                                  .lenient("shopDoorLogo", &M::shopDoorLogo)
                                  .lenient("area", &M::area)
                                  .lenient("moduleName", &M::moduleName)
                                  .lenient("shopName", &M::shopName)
                                  .lenient("shopLogo", &M::shopLogo)
                                  .lenient("detailAddress", &M::detailAddress)
                                  .lenient("createdTime", &M::createdTime)
                                  .lenient("province", &M::province);
    return table;
}

SignListModel SignListModel::fromReply(const ordered_json& object) { return fields().fromJson(object); }

const platform::Fields<SignListPage>& SignListPage::fields() {
    // "total" is kept as raw JSON text so that integerValueOfJsonText later accepts both a number
    // and a numeric string.
    static const auto table = platform::Fields<SignListPage>("SignListPage")
                                  .records("list", &SignListPage::list, SignListModel::fields())
                                  .jsonText("total", &SignListPage::total);
    return table;
}

// ---- SignListViewModel --------------------------------------------------------------------------

SignListViewModel::DataCommand& SignListViewModel::getDataCommand() {
    // Created once, lazily. The closure holds only a weak reference, so the command stored in the
    // view model does not own it. If the model is gone, or was never owned by a shared_ptr
    // (weak_from_this is then empty), a run yields an empty signal and no result.
    if (!command_) {
        std::weak_ptr<SignListViewModel> weakSelf = weak_from_this();
        command_.emplace([weakSelf](const std::vector<SignListModel>& shown) {
            auto self = weakSelf.lock();
            if (!self) return platform::Signal<std::shared_ptr<SignListSuccessModel>>::empty();
            return self->run(shown);
        });
    }
    return *command_;
}

platform::Signal<std::shared_ptr<SignListSuccessModel>> SignListViewModel::run(const std::vector<SignListModel>& shown) {
    using Result = std::shared_ptr<SignListSuccessModel>;
    // Page and cursor are read now, when the command executes, so the request uses what setupData
    // set just before.
    const std::int64_t page = page_;
    const std::string time = time_;
    std::weak_ptr<SignListViewModel> weakSelf = weak_from_this();
    return platform::Signal<Result>([weakSelf, page, time, shown](const std::shared_ptr<platform::Subscriber<Result>>& subscriber) {
        // The cursor is "" for a reload and otherwise the createdTime of the last shop of the
        // previous page.
        ordered_json params{{"startPage", page}, {"pageSize", operations::kSignListPageSize}, {"createdTime", time}};
        MVManageTool::mv_postWithURL(
            foundation::config().serviceHost() + operations::kSignedShopListPath, true,
            MVManageTool::tranformParameter(params),
            [weakSelf, page, shown, subscriber](const ordered_json& reply) {
                auto result = std::make_shared<SignListSuccessModel>();
                const SignListPage data = SignListPage::fields().fromJson(platform::json::object(reply, "data"));
                const std::vector<SignListModel>& records = data.list;
                const std::optional<std::int64_t> total = operations::integerValueOfJsonText(data.total);
                result->total = total;
                // A missing or unreadable total counts as 0, so only page 1 is ever taken.
                const std::int64_t n = total.value_or(0);
                if (auto self = weakSelf.lock()) {
                    self->total_ = total;
                    // Page 1 replaces the list. A later page is taken while it lies within
                    // ceil(total / 10). With total 25 that is (25 + 9) / 10 = 3, so pages 2 and 3
                    // are appended to the shown rows and page 4 sets no list, leaving the rows and
                    // page_ unchanged.
                    if (page == 1) {
                        result->signArray = records;
                        self->page_ = 2;
                    } else if (page <= (n + 9) / 10) {
                        std::vector<SignListModel> all = shown;
                        all.insert(all.end(), records.begin(), records.end());
                        result->signArray = std::move(all);
                        self->page_ = page + 1;
                    }
                    // The cursor moves to the last record's createdTime whenever the page carried
                    // records.
                    if (!records.empty()) self->time_ = records.back().createdTime;
                }
                // Exactly one value then completion per run, with or without the view model alive.
                subscriber->sendNext(result);
                subscriber->sendCompleted();
            },
            [subscriber](const foundation::ServiceFailure& failure) {
                // A failure result carries only the error: no list and no total, so the rows and
                // the counter stay as they were.
                auto result = std::make_shared<SignListSuccessModel>();
                result->error = onboarding_kit::sellerError(failure);
                subscriber->sendNext(result);
                subscriber->sendCompleted();
            });
    });
}

// ---- SignListBottomView -------------------------------------------------------------------------

void SignListBottomView::init() {
    View::init();
    setBackgroundColor(platform::Color::white());
    topLine_ = ui::make<ui::View>();
    topLine_->setBackgroundColor(hex("D6D7DC"));
    addSubview(topLine_);
    titleLabel_ = ui::make<ui::Label>();
    titleLabel_->setFont(platform::Font::boldSystem(17));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setTextColor(platform::Color::black());
    addSubview(titleLabel_);
    // The bar reads zero until a reply brings a total.
    showCount("0");
}

void SignListBottomView::showCount(const std::string& digits) {
    // With digits "25" the text is "已签约25个商家", and units 3 and 4 get the large red font.
    ui::AttributedText text(std::string(kCounterPrefix) + digits + kCounterSuffix);
    // The digits are ASCII, one UTF-16 unit each.
    text.add(ui::TextRange{kCounterDigitsAt, digits.size()}, hex("F75B47"), platform::Font::boldSystem(23));
    titleLabel_->setAttributedText(text);
}

void SignListBottomView::setTotal(const std::optional<std::int64_t>& total) {
    // A missing total is still stored, but the text keeps its last count.
    total_ = total;
    if (total) showCount(std::to_string(*total));
}

void SignListBottomView::layoutSubviews() {
    View::layoutSubviews();
    // Frames are set on the first layout only, and later layouts keep them.
    if (hasLayout_) return;
    hasLayout_ = true;
    const double width = bounds().width();
    topLine_->setFrame(platform::Rect(0, 0, width, 0.5));
    titleLabel_->setFrame(platform::Rect(0, 0.5, width, bounds().height() - 0.5));
}

// ---- SignListCell -------------------------------------------------------------------------------

void SignListCell::init() {
    TableViewCell::init();
    // Frames are fixed from the screen width when the cell is created.
    const double width = screenWidth();
    contentView()->setBackgroundColor(platform::Color::white());
    logo_ = operations::parts::imageViewAt(platform::Rect(10, 10, 60, 60));
    logo_->setContentMode(ui::ContentMode::ScaleAspectFill);
    logo_->setClipsToBounds(true);
    logo_->setImage(ui::imageNamed("333"));
    contentView()->addSubview(logo_);
    name_ = ui::make<ui::Label>(platform::Rect(80, 10, width - 90, 20));
    name_->setFont(platform::Font::system(15));
    name_->setTextColor(hex("333333"));
    contentView()->addSubview(name_);
    address_ = ui::make<ui::Label>(platform::Rect(80, 32, width - 90, 18));
    address_->setFont(platform::Font::system(13));
    address_->setTextColor(hex("666666"));
    contentView()->addSubview(address_);
    typeButton_ = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(80, 52, 70, 20));
    typeButton_->layer()->setCornerRadius(4);
    typeButton_->layer()->setBorderColor(hex("F75B47"));
    typeButton_->layer()->setBorderWidth(1);
    typeButton_->setClipsToBounds(true);
    // The tag is decoration only, so taps pass through to the row.
    typeButton_->setUserInteractionEnabled(false);
    contentView()->addSubview(typeButton_);
    type_ = ui::make<ui::Label>(platform::Rect(0, 0, 70, 20));
    type_->setFont(platform::Font::system(12));
    type_->setTextColor(hex("F75B47"));
    type_->setTextAlignment(ui::TextAlignment::Center);
    typeButton_->addSubview(type_);
    line_ = ui::make<ui::View>(platform::Rect(0, kSignRowHeight - 0.5, width, 0.5));
    line_->setBackgroundColor(hex("e1e1e1"));
    contentView()->addSubview(line_);
}

void SignListCell::setModel(const SignListModel& model) {
    model_ = model;
    const std::string shopLogo = operations::guardedText(model.shopLogo);
    const std::string doorLogo = operations::guardedText(model.shopDoorLogo);
    // shopLogo is used when it is non-empty after the null guard, otherwise shopDoorLogo.
    const std::string& path = !shopLogo.empty() ? shopLogo : doorLogo;
    // A reused row shows the placeholder until this shop's logo arrives; a path that is not a plain
    // path on the image host requests nothing.
    logo_->setImage(ui::imageNamed("333"));
    if (auto address = foundation::imageAddressForPath(path)) logo_->setImageURL(*address, ui::imageNamed("333"));
    name_->setText(operations::guardedText(model.shopName));
    address_->setText(operations::fullShopAddress(operations::guardedText(model.province), operations::guardedText(model.city),
                                                  operations::guardedText(model.area), operations::guardedText(model.detailAddress)));
    type_->setText(operations::guardedText(model.moduleName));
}

// ---- SignListViewController ---------------------------------------------------------------------

void SignListViewController::init() {
    ShopBaseViewController::init();
    // With no extended edges the table's origin is below the navigation bar.
    setEdgesForExtendedLayout(ui::RectEdge::None);
    setHidesBottomBarWhenPushed(true);
}

void SignListViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setTitle(operations::kSignListTitle);
    setupTableView();
    setupBottomView();
    std::weak_ptr<SignListViewController> weakSelf = sharedAs<SignListViewController>();
    // The subscription is made before the first execute so its result reaches handleResult.
    // results_ holds it, and the weak capture keeps the controller from being owned by it.
    results_ = viewModel_->getDataCommand().results().subscribe([weakSelf](const std::shared_ptr<SignListSuccessModel>& result) {
        if (auto self = weakSelf.lock()) self->handleResult(result);
    });
    setupData(true);
}

void SignListViewController::setupTableView() {
    const double width = screenWidth();
    // The table leaves 50 at the bottom for the counter bar, which setupBottomView places at the
    // table's maxY.
    auto table = ui::make<ui::TableView>(platform::Rect(0, 0, width, screenHeight() - 64 - 50), ui::TableViewStyle::Plain);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setBounces(true);
    table->setBackgroundColor(hex("f3f3f3"));
    table->registerCell("kSignListCellID",
                        [] { return ui::make<SignListCell>(ui::TableViewCellStyle::Default, "kSignListCellID"); });
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<SignListViewController>()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<SignListViewController>()));
    std::weak_ptr<SignListViewController> weakSelf = sharedAs<SignListViewController>();
    // Pull-down reloads from page 1; the back footer asks for the next page.
    table->setRefreshHeader(ui::RefreshHeader::withAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->setupData(true);
    }, weakSelf));
    table->setRefreshFooter(ui::RefreshBackFooter::withAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->setupData(false);
    }, weakSelf));
    view()->addSubview(table);
    tableView_ = table;
}

void SignListViewController::setupBottomView() {
    auto table = tableView();
    // If the table is already gone, the bar falls back to the top of the view.
    auto bar = ui::make<SignListBottomView>(platform::Rect(0, table ? table->frame().maxY() : 0, screenWidth(), 50));
    view()->addSubview(bar);
    bottomView_ = bar;
}

void SignListViewController::setupData(bool reload) {
    auto& command = viewModel_->getDataCommand();
    if (command.isExecuting()) {
        // The running page ends both controls; a refused pull-down resets nothing.
        if (reload) {
            if (auto table = tableView(); table && table->refreshHeader()) table->refreshHeader()->endRefreshing();
        }
        return;
    }
    // The progress HUD appears only while firstShow_ is false: on the first load and after a
    // transport failure resets it.
    if (!firstShow_) {
        PTSProgressHUD::showToView(view());
        firstShow_ = true;
    }
    if (reload) {
        // Page 1 with an empty cursor makes the run replace the list instead of appending.
        viewModel_->setPage(1);
        viewModel_->setTime("");
    }
    // The rows shown so far go with the run, so a later page is appended to them.
    command.execute(signArray_);
}

void SignListViewController::handleResult(const std::shared_ptr<SignListSuccessModel>& result) {
    PTSProgressHUD::hide();
    auto table = tableView();
    // Both controls end on every result, whichever of them started the run.
    if (table && table->refreshHeader()) table->refreshHeader()->endRefreshing();
    if (table && table->refreshFooter()) table->refreshFooter()->endRefreshing();
    if (!result) return;
    if (result->error) {
        ui::hud().showError(foundation::errorStrOf(*result->error));
        // Only a transport failure offers the retry view, which reloads from page 1 and shows the
        // HUD again.
        if (result->error->failure().isTransport()) {
            firstShow_ = false;
            std::weak_ptr<SignListViewController> weakSelf = sharedAs<SignListViewController>();
            startRefreshViewOpenWithView(view(), [weakSelf] {
                if (auto self = weakSelf.lock()) self->setupData(true);
            });
        }
    }
    // The count changes only when the reply carried a readable total.
    if (auto bar = bottomView(); bar && result->total) bar->setTotal(result->total);
    if (result->signArray) {
        // The result's list is the whole list to show, not just the new page.
        signArray_ = *result->signArray;
        if (table) table->reloadData();
    }
}

int SignListViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(signArray_.size()); }

std::shared_ptr<ui::TableViewCell> SignListViewController::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SignListCell>(tableView.dequeue("kSignListCellID", indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    // The bounds check leaves a cell unbound rather than reading past the rows.
    if (cell && row < signArray_.size()) cell->setModel(signArray_[row]);
    return cell;
}

std::optional<double> SignListViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath&) {
    // Row height comes from the template of the registered cell, not from kSignRowHeight.
    return tableView.heightWithTemplate("kSignListCellID");
}

void SignListViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Selecting a row only clears the highlight; nothing opens.
    tableView.deselectRow(indexPath, true);
}
