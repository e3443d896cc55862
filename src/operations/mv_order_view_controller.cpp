/*
 * Builds the seller's order list: one table section per order, a row per product line, a header
 * with the order's id and time, and a footer with the total and up to two buttons chosen by list
 * type. Pull-down and pull-up both go through getOrderListByShop. It counts pages in currentPage_
 * and drops stale replies by comparing loadGeneration_. Footer buttons reach
 * orderFooterViewDidClicked, which either pushes the detail screen or asks for confirmation. A
 * confirmed alert leads to updateOrderStatus, which reloads the first page and posts
 * kOrderStatusChange. Views call back through weak delegates and weak captures, so a callback that
 * comes after its target is gone does nothing.
 */
#include "operations/mv_order_view_controller.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/image_address.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "operations/screen_parts.h"
#include "operations/mv_order_detail_view_controller.h"
#include "operations/order_status_change.h"
#include "operations/reply_values.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"

namespace ui = platform::ui;

namespace {

using operations::parts::imageViewAt;
using operations::parts::screenWidth;
using operations::parts::screenHeight;
using operations::parts::hex;
using operations::parts::hairline;

// snprintf into 64 bytes: longer text is cut off, and the result is always terminated. "￥%.2lf"
// with 12.5 gives "￥12.50".
std::string format2(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// No stored user yields nullopt, and withSeller then leaves "sellerId" out of the request.
std::optional<std::string> sellerId() {
    auto user = UserTool::user();
    return user ? user->userId : std::nullopt;
}

}  // namespace

namespace operations {

// Only exactly 14 digits are reformatted: "12345678901234" becomes "1234年56月78日90:12:34". Other
// text comes back unchanged, and a missing time gives "".
std::string orderTimeText(const std::optional<std::string>& payTime) {
    if (!payTime) return {};
    const std::string& t = *payTime;
    if (t.size() != 14) return t;
    for (char c : t) {
        if (c < '0' || c > '9') return t;
    }
    return t.substr(0, 4) + "年" + t.substr(4, 2) + "月" + t.substr(6, 2) + "日" + t.substr(8, 2) + ":" + t.substr(10, 2) +
           ":" + t.substr(12, 2);
}

}  // namespace operations

// ---- MVShopInfo ---------------------------------------------------------------------------------

platform::Rect MVShopInfo::titleRectForContentRect(platform::Rect) const {
    // Ignores the content rect and always puts the title at a fixed 20-high strip, 5 from the top.
    return platform::Rect(0, 5, screenWidth() - 20, 20);
}

// ---- MVOrderHeaderView --------------------------------------------------------------------------

void MVOrderHeaderView::init() {
    TableViewHeaderFooterView::init();
    double width = screenWidth();
    contentView()->setBackgroundColor(platform::Color::white());
    addSubview(hairline(platform::Rect(0, 0, width, 0.5)));
    // The button actions capture a weak pointer, so the header is not kept alive by its own
    // subviews.
    std::weak_ptr<MVOrderHeaderView> weakSelf = sharedAs<MVOrderHeaderView>();
    auto makeLine = [&](platform::Rect frame) {
        auto line = ui::make<MVShopInfo>();
        line->setFrame(frame);
        line->setTitleColor(platform::Color::black());
        line->titleLabel()->setFont(platform::Font::system(15));
        line->setBackgroundColor(platform::Color::clear());
        line->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->shopInfoLabelDidClicked();
        }, weakSelf);
        addSubview(line);
        return line;
    };
    // Both lines get the same action, so tapping either the id or the time opens the detail.
    shopInfoLabel_ = makeLine(platform::Rect(13, 3, width - 13, 11));
    orderTimeLabel_ = makeLine(platform::Rect(13, 26, width - 13, 15));
    addSubview(hairline(platform::Rect(0, 58, width, 0.5)));
}

void MVOrderHeaderView::setShowOrderId(const std::string& orderId) {
    // Stored for shopInfoLabelDidClicked, which passes this id to the delegate.
    showOrderId_ = orderId;
    shopInfoLabel_->setTitle("订单编号 : " + orderId);
}

void MVOrderHeaderView::setOrderTime(const std::optional<std::string>& payTime) {
    orderTime_ = operations::orderTimeText(payTime);
    orderTimeLabel_->setTitle("订单时间 : " + orderTime_);
}

void MVOrderHeaderView::shopInfoLabelDidClicked() {
    // With no live delegate the tap does nothing.
    if (auto delegate = delegate_.lock()) delegate->popToOrderDetail(showOrderId_);
}

// ---- MVOrderFooterView --------------------------------------------------------------------------

std::shared_ptr<MVOrderFooterView> MVOrderFooterView::initWithFooterType(const std::string& type) {
    // The type text goes to the constructor, and updateActionBtnState chooses the button titles
    // from it.
    return ui::make<MVOrderFooterView>(type);
}

void MVOrderFooterView::init() {
    View::init();
    double width = screenWidth();
    setBackgroundColor(hex("e1e1e1"));
    addSubview(hairline(platform::Rect(0, 0, width, 0.5)));
    auto fristView = ui::make<ui::View>(platform::Rect(0, 0.5, width, 38));
    fristView->setBackgroundColor(platform::Color::white());
    addSubview(fristView);
    totalPriceLabel_ = ui::make<ui::Label>(platform::Rect(60, 5, width - 70, 30));
    totalPriceLabel_->setFont(platform::Font::system(15));
    totalPriceLabel_->setTextColor(platform::Color::black());
    totalPriceLabel_->setTextAlignment(ui::TextAlignment::Right);
    fristView->addSubview(totalPriceLabel_);
    addSubview(hairline(platform::Rect(0, 38.5, width, 0.5)));
    auto secondView = ui::make<ui::View>(platform::Rect(0, 39, width, 50));
    secondView->setBackgroundColor(platform::Color::white());
    addSubview(secondView);

    std::weak_ptr<MVOrderFooterView> weakSelf = sharedAs<MVOrderFooterView>();
    auto makeButton = [&](platform::Rect frame, int tag) {
        auto button = ui::make<ui::Button>(ui::ButtonType::Custom, frame);
        button->setTag(tag);
        button->titleLabel()->setFont(platform::Font::system(14));
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            if (auto self = weakSelf.lock()) self->actionBtnClick(static_cast<ui::Button&>(control));
        }, weakSelf);
        secondView->addSubview(button);
        return button;
    };
    // The tags 3 and 2 are what actionBtnClick hands the delegate as the index.
    actionThirdBtn_ = makeButton(platform::Rect(width - 91, 10, 76, 30), 3);
    actionThirdBtn_->setBackgroundColor(hex("ff5252"));
    actionThirdBtn_->layer()->setCornerRadius(3);
    actionThirdBtn_->setTitleColor(platform::Color::white());
    actionSecondBtn_ = makeButton(platform::Rect(width - 177, 10, 76, 30), 2);
    actionSecondBtn_->setBackgroundColor(platform::Color::white());
    actionSecondBtn_->layer()->setBorderWidth(0.5);
    actionSecondBtn_->layer()->setBorderColor(hex("ff5252"));
    actionSecondBtn_->layer()->setCornerRadius(4);
    actionSecondBtn_->setTitleColor(hex("ff5252"));
    // Called once here so the buttons are set even before any model arrives.
    updateActionBtnState();
}

void MVOrderFooterView::setModel(const std::shared_ptr<MVOrderModel>& model) {
    model_ = model;
    // Without a model the total reads "合计：￥0.00".
    totalPriceLabel_->setText(format2("合计：￥%.2lf", model ? model->total() : 0.0));
    updateActionBtnState();
}

// Type "1" shows "订单详情" on the left and "确定发货" on the right. Types "2" and "3" show only "订单详情" on
// the right. Type "5" shows "同意退款" on the left and "订单详情" on the right. Any other type hides both.
// Left is the tag-2 button and right is the tag-3 button.
void MVOrderFooterView::updateActionBtnState() {
    const char* left = nullptr;
    const char* right = nullptr;
    if (type_ == "1") {
        left = "订单详情";
        right = "确定发货";
    } else if (type_ == "2" || type_ == "3") {
        right = "订单详情";
    } else if (type_ == "5") {
        left = "同意退款";
        right = "订单详情";
    }
    actionSecondBtn_->setHidden(left == nullptr);
    if (left) actionSecondBtn_->setTitle(std::string(left));
    actionThirdBtn_->setHidden(right == nullptr);
    if (right) actionThirdBtn_->setTitle(std::string(right));
}

void MVOrderFooterView::actionBtnClick(ui::Button& button) {
    // Passes the tag and the model, which arrives as null if the order has been released since.
    if (auto delegate = delegate_.lock()) delegate->orderFooterViewDidClicked(*this, button.tag(), model_.lock());
}

// ---- MVOrderCell --------------------------------------------------------------------------------

void MVOrderCell::init() {
    TableViewCell::init();
    double width = screenWidth();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(platform::Color::white());
    shopImage_ = imageViewAt(platform::Rect(10, 10, 80, 80));
    shopImage_->layer()->setCornerRadius(5);
    shopImage_->setClipsToBounds(true);
    contentView()->addSubview(shopImage_);
    descLabel_ = ui::make<ui::Label>(platform::Rect(100, 5, width - 150, 40));
    descLabel_->setFont(platform::Font::system(15));
    descLabel_->setNumberOfLines(2);
    contentView()->addSubview(descLabel_);
    numLabel_ = ui::make<ui::Label>(platform::Rect(width - 50, 6, 35, 35));
    numLabel_->setFont(platform::Font::system(16));
    numLabel_->setTextAlignment(ui::TextAlignment::Center);
    contentView()->addSubview(numLabel_);
    moneyLabel_ = ui::make<ui::Label>(platform::Rect(100, 60, width - 120, 30));
    moneyLabel_->setFont(platform::Font::system(18));
    moneyLabel_->setTextColor(hex("ff0000"));
    contentView()->addSubview(moneyLabel_);
}

void MVOrderCell::setShowOrderProductListListModel(const MVshowOrderProductListListModel& line) {
    line_ = line;
    // A pooled row shows nothing of its last product while this one's image is asked for.
    shopImage_->setImage(nullptr);
    if (auto address = foundation::imageAddressForPath(line.thumbImage)) shopImage_->setImageURL(*address);
    descLabel_->setText(line.productName);
    // Quantity 3 shows as "x3".
    numLabel_->setText("x" + std::to_string(line.qty));
    moneyLabel_->setText(format2("￥%.2lf", line.price));
}

// ---- MVOrderViewController ----------------------------------------------------------------------

std::shared_ptr<MVOrderViewController> MVOrderViewController::initWithType(std::uint64_t type, const std::string& title) {
    // The type is stored before viewDidLoad, so the first load asks for this list type.
    auto screen = ui::make<MVOrderViewController>();
    screen->tpye_ = type;
    screen->setupNavTitle(title, hex("ff0000"));
    return screen;
}

void MVOrderViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    // Starts 64 below the top and fills the rest of the screen.
    auto table = ui::make<ui::TableView>(platform::Rect(0, 64, screenWidth(), screenHeight() - 64), ui::TableViewStyle::Grouped);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setShowsVerticalScrollIndicator(false);
    auto clearHeader = ui::make<ui::View>(platform::Rect(0, 0, screenWidth(), 0.00001));
    clearHeader->setBackgroundColor(platform::Color::clear());
    table->setTableHeaderView(clearHeader);
    table->registerCell("MVOrderCell", [] { return ui::make<MVOrderCell>(ui::TableViewCellStyle::Default, "MVOrderCell"); });
    std::weak_ptr<MVOrderViewController> weakSelf = sharedAs<MVOrderViewController>();
    // The controller is both data source and delegate, handed over only as weak pointers.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<MVOrderViewController>()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<MVOrderViewController>()));
    table->setRefreshHeader(ui::RefreshHeader::withAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->headerReload();
    }, weakSelf));
    table->setRefreshFooter(ui::RefreshBackFooter::withAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->fooerReload();
    }, weakSelf));
    view()->addSubview(table);
    tableView_ = table;
    // True only for the first load and retries, so only those show the loading gif; a pull-down
    // clears it.
    hasErrorReload_ = true;
    view()->setBackgroundColor(hex("f2f2f2"));
    getOrderListByShop(tpye_, true);
    setHidesBottomBarWhenPushed(true);
    setupBackView();
}

void MVOrderViewController::viewDidAppear(bool animated) {
    ShopBaseViewController::viewDidAppear(animated);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

// The type argument is ignored; the request always uses tpye_.
void MVOrderViewController::getOrderListByShop(std::uint64_t, bool isReloadData) {
    if (hasErrorReload_) UIViewGifLoading::addGifToViewWithGifSize(view(), platform::Size{0, 0});
    if (isReloadData) {
        currentPage_ = 1;
        // Only a first-page load starts a new generation. A next-page reply that arrives after a
        // reload carries the old number and is dropped.
        ++loadGeneration_;
    }
    const std::uint64_t generation = loadGeneration_;
    std::weak_ptr<MVOrderViewController> weakSelf = sharedAs<MVOrderViewController>();
    orderHandler_->queryOrderListBySellerId(
        sellerId(), static_cast<std::int64_t>(tpye_), currentPage_, operations::kOrderPageSize,
        [weakSelf, isReloadData, generation](bool success, const MVOrderListResult& result, const std::string& message,
                                             const std::optional<foundation::ServiceFailure>& failure) {
            auto self = weakSelf.lock();
            if (!self) return;
            auto table = self->tableView();
            auto header = table ? table->refreshHeader() : nullptr;
            auto footer = table ? std::dynamic_pointer_cast<ui::RefreshFooter>(table->refreshFooter()) : nullptr;
            // Ends only the control that started this load: the header for a reload, and the
            // footer for a next page.
            auto endOwnControl = [&] {
                if (isReloadData && header) header->endRefreshing();
                if (!isReloadData && footer && footer->isRefreshing()) footer->endRefreshing();
            };
            if (generation != self->loadGeneration_) {
                // Overtaken by a newer first page: appending or replacing now would mix two lists.
                endOwnControl();
                return;
            }
            UIViewGifLoading::hideGif(self->view());
            if (success) {
                self->setHasHideErrorView(true);
                // The page advances only on success, so a failed next page asks for the same page
                // again. A reload sets it to 1, and success makes it 2 for the next pull-up.
                ++self->currentPage_;
                // Replaced on every success, so the last reply's "totalCount" is what stops
                // paging.
                self->maxCount_ = pageCountOf(result);
                if (isReloadData) {
                    self->orderArr_ = result.orderSellerList;
                    // A fresh first page may be followed by more pages again.
                    if (footer) footer->resetNoMoreData();
                } else {
                    self->orderArr_.insert(self->orderArr_.end(), result.orderSellerList.begin(),
                                           result.orderSellerList.end());
                }
            } else if (isReloadData && failure && failure->isTransport()) {
                // The transport failure, the one the client shows as "网络请求失败，请检查您的网络设置".
                ui::hud().showError(message);
                // The retry closure holds the screen weakly, so it is not kept alive by its own
                // retry view.
                std::weak_ptr<MVOrderViewController> weakAgain = self;
                self->startRefreshViewOpenWithView(self->view(), [weakAgain] {
                    if (auto screen = weakAgain.lock()) {
                        // The retry shows the gif again, like the first load.
                        screen->hasErrorReload_ = true;
                        screen->getOrderListByShop(screen->tpye_, true);
                    }
                });
            }
            endOwnControl();
            // The table is redrawn after every current reply, failed or not.
            if (table) table->reloadData();
        });
}

void MVOrderViewController::headerReload() {
    // A pull-down shows no gif, since the refresh header already shows progress.
    hasErrorReload_ = false;
    getOrderListByShop(tpye_, true);
}

void MVOrderViewController::fooerReload() {
    auto table = tableView();
    auto footer = table ? std::dynamic_pointer_cast<ui::RefreshFooter>(table->refreshFooter()) : nullptr;
    // With maxCount_ 3, the fourth pull-up finds currentPage_ 4 and stops with no more data. A
    // count of 0 stops right after the first page, because currentPage_ is then 2.
    if (maxCount_ < currentPage_) {
        if (footer) footer->endRefreshingWithNoMoreData();
        platform::logLine("到底了");
        return;
    }
    getOrderListByShop(tpye_, false);
}

void MVOrderViewController::gotoOrderDetailViewByOrderId(const std::string& orderId) {
    auto detail = ui::make<MVOrderDetailViewController>();
    detail->setOrderId(orderId);
    // Without a navigation controller nothing is pushed.
    if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}

void MVOrderViewController::popToOrderDetail(const std::string& orderId) { gotoOrderDetailViewByOrderId(orderId); }

void MVOrderViewController::orderFooterViewDidClicked(MVOrderFooterView&, int index,
                                                      const std::shared_ptr<MVOrderModel>& order) {
    // Kept before the checks because updateOrderStatus later acts on this order once the alert is
    // confirmed.
    selectedOrder_ = order;
    if (!order || (index != 2 && index != 3)) return;
    // The status text is read as an integer, with unreadable text counting as 0. Status 1 makes
    // button 2 open the detail and button 3 ask to ship. Any other status makes button 3 open the
    // detail and button 2 ask for a refund.
    const bool waitingToShip = operations::integerValue(nlohmann::ordered_json(order->orderStatus)).value_or(0) == 1;
    const bool opensDetail = waitingToShip ? index == 2 : index == 3;
    if (opensDetail) {
        gotoOrderDetailViewByOrderId(order->orderId);
    } else {
        setupAlertView(waitingToShip ? OrderAction::Ship : OrderAction::Refund);
    }
}

void MVOrderViewController::setupAlertView(OrderAction action) {
    // A confirm alert with "取消" and a single "确定" button.
    const char* message = action == OrderAction::Ship ? operations::kShipAction : operations::kRefundAction;
    auto alert = ui::Alert::make(std::nullopt, std::string(message),
                                 std::weak_ptr<ui::AlertDelegate>(sharedAs<MVOrderViewController>()), "取消", {"确定"});
    // Kept so alertClicked can ignore other alerts, and so it knows which action was asked for.
    pendingAlert_ = alert;
    pendingAction_ = action;
    alert->show();
}

void MVOrderViewController::alertClicked(ui::Alert& alert, int buttonIndex) {
    // A click from any other alert is ignored, and clearing pendingAlert_ makes a second click on
    // this one do nothing.
    if (&alert != pendingAlert_.lock().get()) return;
    pendingAlert_.reset();
    // Button index 1 is taken as "确定".
    if (buttonIndex == 1) updateOrderStatus(pendingAction_);
}

void MVOrderViewController::updateOrderStatus(OrderAction action) {
    if (!selectedOrder_) return;
    ui::hud().show();
    const bool shipping = action == OrderAction::Ship;
    // Shipping sends state 2 and a refund sends state 4.
    const std::int64_t state = shipping ? 2 : 4;
    std::weak_ptr<MVOrderViewController> weakSelf = sharedAs<MVOrderViewController>();
    orderHandler_->updateOrderStateBySellerId(
        sellerId(), selectedOrder_->orderId, state, [weakSelf, shipping](bool success, const std::string& reply) {
            // On failure the reply's message is shown, and neither a reload nor the notification
            // follows.
            if (!success) {
                ui::hud().showError(reply);
                return;
            }
            // The reload happens only while the screen lives, but the notification and the success
            // message go out regardless.
            if (auto self = weakSelf.lock()) self->getOrderListByShop(self->tpye_, true);
            platform::notifications().post(operations::kOrderStatusChange);
            ui::hud().showSuccess(shipping ? operations::kShippedMessage : operations::kRefundedMessage);
        });
}

// One section per loaded order, so an empty list shows no sections.
int MVOrderViewController::numberOfSections(ui::TableView&) { return static_cast<int>(orderArr_.size()); }

int MVOrderViewController::numberOfRows(ui::TableView&, int section) {
    // A section outside the list counts as having no rows.
    if (section < 0 || static_cast<std::size_t>(section) >= orderArr_.size()) return 0;
    return static_cast<int>(orderArr_[static_cast<std::size_t>(section)]->products.size());
}

std::shared_ptr<ui::TableViewCell> MVOrderViewController::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVOrderCell>(tableView.dequeue("MVOrderCell", indexPath));
    // at() throws on an index outside the list instead of reading past it.
    const auto& order = orderArr_.at(static_cast<std::size_t>(indexPath.section));
    if (cell) cell->setShowOrderProductListListModel(order->products.at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

std::shared_ptr<ui::View> MVOrderViewController::viewForHeader(ui::TableView&, int section) {
    if (section < 0 || static_cast<std::size_t>(section) >= orderArr_.size()) return nullptr;
    const auto& order = orderArr_[static_cast<std::size_t>(section)];
    // A new header is built on each call; none is reused.
    auto header = ui::make<MVOrderHeaderView>("");
    header->setShowOrderId(order->orderId);
    header->setOrderTime(order->payTime);
    header->setDelegate(std::weak_ptr<UITableViewHeaderFooterViewDelegate>(sharedAs<MVOrderViewController>()));
    return header;
}

std::shared_ptr<ui::View> MVOrderViewController::viewForFooter(ui::TableView&, int section) {
    if (section < 0 || static_cast<std::size_t>(section) >= orderArr_.size()) return nullptr;
    // tpye_ in decimal (e.g. 1 gives "1") selects the footer's buttons in updateActionBtnState.
    auto footer = MVOrderFooterView::initWithFooterType(std::to_string(tpye_));
    footer->setDelegate(std::weak_ptr<MVOrderFooterViewDelegate>(sharedAs<MVOrderViewController>()));
    footer->setModel(orderArr_[static_cast<std::size_t>(section)]);
    return footer;
}
