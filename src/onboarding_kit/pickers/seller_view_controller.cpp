/*
 * Builds the salesman picker screen and its row cell, searching the shared SellerTool store as the
 * text changes and paging by kPageSize rows. viewDidLoad lays out the field, hairline and table,
 * starts a network fill when the store has no rows, and wires field changes to editTextField and
 * the table's refresh footer to loadNextPage. Both paths end in setupDataWithText, which replaces
 * sellerArray_ for page 1 and appends otherwise, then advances page_ and reloads. Selecting a row
 * pops the screen and then reports a copy of the model to the weak delegate.
 */
#include "onboarding_kit/pickers/seller_view_controller.h"

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "onboarding_kit/pickers/seller_tool.h"
#include "platform/base/environment.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/base/queues.h"
#include "platform/ui/image_view.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"

namespace ui = platform::ui;

// ---- Cell ----------------------------------------------------------------------------------------

void SellerCell::init() {
    TableViewCell::init();
    // The labels split the screen width in half, name left and code right-aligned, each inset 15
    // from its outer edge. The hairline at y 49.5 ends the 50-high row.
    double width = ui::Screen::main().bounds().width();
    auto name = ui::make<ui::Label>();
    name->setFrame(platform::Rect(15, 0, width / 2 - 15, 49.5));
    name->setFont(platform::Font::system(15));
    contentView()->addSubview(name);
    // Held weakly, so each label lives only as long as the view hierarchy holds it.
    name_ = name;
    auto code = ui::make<ui::Label>();
    code->setFrame(platform::Rect(width / 2, 0, width / 2 - 15, 49.5));
    code->setFont(platform::Font::system(15));
    code->setTextAlignment(ui::TextAlignment::Right);
    contentView()->addSubview(code);
    code_ = code;
    lineHeight_ = 0.5;
    auto line = ui::make<ui::View>(platform::Rect(0, 49.5, width, lineHeight_));
    line->setBackgroundColor(UIColorMy::colorFormHexRGB("e1e1e1"));
    contentView()->addSubview(line);
}

void SellerCell::setModel(const SellerModel& model) {
    model_ = model;
    // A missing name or code goes through nullWithStr before display. A label already released is
    // skipped.
    if (auto name = name_.lock()) name->setText(NSStringHelpers::nullWithStr(model.salesmanName));
    if (auto code = code_.lock()) code->setText(NSStringHelpers::nullWithStr(model.salesmanCode));
}

// ---- Screen --------------------------------------------------------------------------------------

std::shared_ptr<SellerViewController> SellerViewController::make() { return ui::make<SellerViewController>(); }

void SellerViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    // self is handed on only as weak delegates below, so the screen never owns itself through its
    // field or table.
    auto self = sharedAs<SellerViewController>();
    double width = ui::Screen::main().bounds().width();

    // The interface file's views: the field, the hairline under it, and the list.
    auto field = ui::make<ui::TextField>(platform::Rect(10, 10, width - 20, 35));
    view()->addSubview(field);
    textField_ = field;
    auto line = ui::make<ui::View>(platform::Rect(0, 55, width, 1));
    line->setBackgroundColor(UIColorMy::colorFormHexRGB("d6d7dc"));
    view()->addSubview(line);
    line_ = line;
    // The table fills the height below the hairline at 56 and stretches with the view.
    auto table = ui::make<ui::TableView>(platform::Rect(0, 56, width, view()->frame().height() - 56));
    table->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    view()->addSubview(table);
    tableView_ = table;

    // Only a store with zero rows starts the network fill. The list itself stays empty until the
    // user types or pulls the footer.
    if (SellerTool::shareInstance()->getAllDataCount() == 0) setupSeller();

    field->layer()->setBorderColor(UIColorMy::colorFormHexRGB("d6d7dc"));
    field->layer()->setBorderWidth(0.5);
    field->layer()->setCornerRadius(4);
    field->setClipsToBounds(true);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    platform::env().get<ui::KeyboardAvoidance>().registerView(field);
    auto magnifier = ui::make<ui::ImageView>(ui::imageNamed("sousuo"));
    magnifier->setFrame(platform::Rect(0, 0, 35, 35));
    magnifier->setContentMode(ui::ContentMode::Center);
    field->setLeftView(magnifier);
    field->setLeftViewMode(ui::TextFieldViewMode::Always);

    setEdgesForExtendedLayout(ui::RectEdge::None);
    setTitle(kTitle);
    // The hairline constraint.
    line->setFrame(platform::Rect(line->frame().x(), line->frame().y(), line->frame().width(), 0.5));

    // Only this field's changes are observed, and each change restarts the search at page 1.
    observe<SellerViewController>(
        ui::kTextFieldTextDidChange,
        std::function<void(SellerViewController&, const platform::Notification&)>(
            [](SellerViewController& screen, const platform::Notification&) { screen.editTextField(); }),
        field.get());

    std::weak_ptr<SellerViewController> weakSelf = self;
    // The footer holds just a weak pointer, so a pull after the screen is gone does nothing.
    table->setRefreshFooter(ui::RefreshBackFooter::withAction(
        [weakSelf] {
            if (auto s = weakSelf.lock()) s->loadNextPage();
        },
        weakSelf));
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    // The factory makes a SellerCell whenever the table has none to reuse under this identifier.
    table->registerCell(SellerCell::kReuseIdentifier, [] { return ui::make<SellerCell>(); });
}

// Fetches the salesmen list and appends it to the store on a global queue. The visible list is not
// reloaded, so new rows appear on the next search. An absent or empty list is ignored.
void SellerViewController::setupSeller() {
    std::weak_ptr<SellerViewController> weakSelf = sharedAs<SellerViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + onboarding_kit::kSalesmenPath, false, std::nullopt,
        [](const nlohmann::ordered_json& reply) {
            auto list = reply.find("salesmen");
            if (list == reply.end() || !list->is_array() || list->empty()) return;
            std::vector<SellerModel> sellers;
            for (const auto& element : *list) sellers.push_back(SellerModel::fromReply(element));
            auto store = SellerTool::shareInstance();
            platform::globalQueue()->async([store, sellers] { store->inserToDataBaseWithArray(sellers); });
        },
        [weakSelf](const foundation::ServiceFailure& failure) {
            // Only a weak pointer reaches the failure path, so a closed screen just skips hiding
            // the loading indicator.
            if (auto self = weakSelf.lock()) UIViewGifLoading::hideGif(self->view());
            platform::logLine(failure.message + ", " + failure.code);
        });
}

void SellerViewController::loadNextPage() {
    std::int64_t count = SellerTool::shareInstance()->getAllDataCount();
    auto table = tableView_.lock();
    // For example, 25 stored rows give (25 + 9) / 10 + 1 = 4, so values of page_ below 4 load a
    // page and 4 only ends the footer. The literal 10 matches kPageSize only while that stays 10.
    // Before any typing page_ is 0, which getDataWithText answers with an empty page.
    if (page_ < (count + 9) / 10 + 1) {
        auto field = textField_.lock();
        setupDataWithText(field ? field->text() : std::string(), kPageSize, page_);
    } else if (table && table->refreshFooter()) {
        table->refreshFooter()->endRefreshing();
    }
}

void SellerViewController::editTextField() {
    // Reset first so the next footer pull continues this search and not an earlier one.
    page_ = 1;
    auto field = textField_.lock();
    std::string text = field ? field->text() : std::string();
    if (!text.empty()) {
        setupDataWithText(text, kPageSize, 1);
        return;
    }
    // An empty field clears the list instead of querying. A later footer pull still loads page 1
    // with the pattern "%%", which lists every row.
    sellerArray_.clear();
    if (auto table = tableView_.lock()) table->reloadData();
}

void SellerViewController::setupDataWithText(const std::string& text, std::int64_t num, std::int64_t page) {
    auto rows = SellerTool::shareInstance()->getDataWithText(text, num, page);
    // Page 1 or below replaces the list, and later pages append.
    if (page <= 1) {
        sellerArray_ = std::move(rows);
    } else {
        sellerArray_.insert(sellerArray_.end(), rows.begin(), rows.end());
    }
    // page_ becomes its old value plus one, not page plus one. After editTextField sets 1 and
    // loads page 1, it is 2, the next page to fetch.
    page_ = page_ + 1;
    auto table = tableView_.lock();
    if (!table) return;
    // Ending the footer before the reload lets a further pull start.
    if (table->refreshFooter()) table->refreshFooter()->endRefreshing();
    table->reloadData();
}

int SellerViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(sellerArray_.size()); }

std::shared_ptr<ui::TableViewCell> SellerViewController::cellForRow(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SellerCell>(tableView.dequeue(SellerCell::kReuseIdentifier, indexPath));
    // The bounds check stops an index beyond the array from reading past it. That cell is returned
    // without a new model.
    if (cell && indexPath.row < static_cast<int>(sellerArray_.size())) cell->setModel(sellerArray_[indexPath.row]);
    return cell;
}

std::optional<double> SellerViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath&) {
    // Height comes from a template cell of the registered identifier, not from the row's data.
    return tableView.heightWithTemplate(SellerCell::kReuseIdentifier);
}

void SellerViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    if (indexPath.row >= static_cast<int>(sellerArray_.size())) return;
    // The model is copied and the screen kept alive before popping, since popping may release the
    // screen and its array before the delegate call.
    SellerModel model = sellerArray_[indexPath.row];
    auto keepAlive = sharedAs<SellerViewController>();
    if (auto navigation = navigationController()) navigation->popViewController(true);
    if (auto d = delegate_.lock()) d->sellerViewControllerDidSelectedWithModel(*this, model);
}

void SellerViewController::scrollViewDidScroll(ui::ScrollView&) {
    // Any scroll of the list dismisses the keyboard.
    if (auto field = textField_.lock()) field->resignFirstResponder();
}

std::optional<bool> SellerViewController::textFieldShouldReturn(ui::TextField& field) {
    // Return only closes the keyboard; searching already follows every text change.
    field.resignFirstResponder();
    return true;
}
