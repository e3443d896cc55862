/*
 * Declares an order list screen in which each order is one table section: a header view shows the
 * order number and time, cells show product lines, and a footer view shows the total and action
 * buttons. The controller is the table's data source and delegate, and also the delegate for
 * alerts, footers and headers, so every callback lands in one object. A footer press goes back to
 * the controller with an index and the order. For ship or refund, the controller records the
 * chosen order and action and then raises a confirmation, whose answer comes back through
 * alertClicked. Paging state (currentPage_, maxCount_, loadGeneration_) lets replies to stale
 * first-page loads be told apart.
 */
#pragma once
// The merchant's orders of one state, 12 a page: each order a section with its number and time, its
// product lines and a footer with the total and the actions (ship, agree to a refund, detail).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/shop_base_view_controller.h"
#include "operations/mv_order_handler.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace operations {
inline constexpr const char* kShipAction = "确认发货";
inline constexpr const char* kRefundAction = "同意退款";
inline constexpr const char* kShippedMessage = "发货成功";
inline constexpr const char* kRefundedMessage = "同意退款成功";
// Number of orders asked for per page request; the page counter starts at 1.
inline constexpr int kOrderPageSize = 12;
// "yyyyMMddHHmmss" as "yyyy年MM月dd日HH:mm:ss"; any other text unchanged, nothing as "".
std::string orderTimeText(const std::optional<std::string>& payTime);
}  // namespace operations

// A line button that always draws its title at (0, 5, screen width − 20, 20).
class MVShopInfo : public platform::ui::Button {
public:
    // Built as a Custom-type button, so the title-rect override below decides where the title is
    // drawn.
    MVShopInfo() : Button(platform::ui::ButtonType::Custom) {}
    std::string className() const override { return "MVShopInfo"; }
    platform::Rect titleRectForContentRect(platform::Rect contentRect) const override;
};

// Every method has an empty default body, so a delegate overrides only what it needs.
class UITableViewHeaderFooterViewDelegate {
public:
    virtual ~UITableViewHeaderFooterViewDelegate() = default;
    // Default does nothing, so a header whose delegate doesn't override this ignores taps.
    virtual void popToOrderDetail(const std::string& /*orderId*/) {}
};

class MVOrderHeaderView : public platform::ui::TableViewHeaderFooterView {
public:
    using TableViewHeaderFooterView::TableViewHeaderFooterView;
    void init() override;
    std::string className() const override { return "MVOrderHeaderView"; }

    void setShowOrderId(const std::string& orderId);
    void setOrderTime(const std::optional<std::string>& payTime);
    const std::string& showOrderId() const { return showOrderId_; }
    // Held weakly: the header never keeps its delegate alive, and any call through it must lock
    // first and do nothing if the delegate is gone.
    void setDelegate(std::weak_ptr<UITableViewHeaderFooterViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void shopInfoLabelDidClicked();
    std::shared_ptr<MVShopInfo> shopInfoLabel() const { return shopInfoLabel_; }
    std::shared_ptr<MVShopInfo> orderTimeLabel() const { return orderTimeLabel_; }

private:
    // Order number kept as text; read back through showOrderId().
    std::string showOrderId_;
    // Time text as set by setOrderTime.
    std::string orderTime_;
    std::weak_ptr<UITableViewHeaderFooterViewDelegate> delegate_;
    std::shared_ptr<MVShopInfo> shopInfoLabel_;
    std::shared_ptr<MVShopInfo> orderTimeLabel_;
};

class MVOrderFooterView;

class MVOrderFooterViewDelegate {
public:
    virtual ~MVOrderFooterViewDelegate() = default;
    // Default is a no-op. The order passes as a shared_ptr, so the receiver can keep it past the
    // footer's life.
    virtual void orderFooterViewDidClicked(MVOrderFooterView& /*footer*/, int /*index*/,
                                           const std::shared_ptr<MVOrderModel>& /*order*/) {}
};

class MVOrderFooterView : public platform::ui::View {
public:
    // The list type as decimal text.
    explicit MVOrderFooterView(std::string type) : type_(std::move(type)) {}
    // Factory taking the same decimal list-type text as the constructor.
    static std::shared_ptr<MVOrderFooterView> initWithFooterType(const std::string& type);
    void init() override;
    std::string className() const override { return "MVOrderFooterView"; }

    void setModel(const std::shared_ptr<MVOrderModel>& model);
    void updateActionBtnState();
    void actionBtnClick(platform::ui::Button& button);
    void setDelegate(std::weak_ptr<MVOrderFooterViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::ui::Label> totalPriceLabel() const { return totalPriceLabel_; }
    std::shared_ptr<platform::ui::Button> actionSecondBtn() const { return actionSecondBtn_; }
    std::shared_ptr<platform::ui::Button> actionThirdBtn() const { return actionThirdBtn_; }

private:
    std::string type_;
    // Weak, so the footer never owns the order it shows; the controller's orderArr_ holds the
    // owning pointers.
    std::weak_ptr<MVOrderModel> model_;
    // Weak for the same reason as the header's delegate.
    std::weak_ptr<MVOrderFooterViewDelegate> delegate_;
    std::shared_ptr<platform::ui::Label> totalPriceLabel_;
    std::shared_ptr<platform::ui::Button> actionSecondBtn_;
    std::shared_ptr<platform::ui::Button> actionThirdBtn_;
};

class MVOrderCell : public platform::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void init() override;
    std::string className() const override { return "MVOrderCell"; }
    // Stores a copy of the line in line_, as the field is held by value.
    void setShowOrderProductListListModel(const MVshowOrderProductListListModel& line);
    std::shared_ptr<platform::ui::ImageView> shopImage() const { return shopImage_; }

private:
    // Held by value, so the cell keeps its own copy of the product line.
    MVshowOrderProductListListModel line_;
    std::shared_ptr<platform::ui::ImageView> shopImage_;
    std::shared_ptr<platform::ui::Label> descLabel_;
    std::shared_ptr<platform::ui::Label> numLabel_;
    std::shared_ptr<platform::ui::Label> moneyLabel_;
};

// Five roles in one object: table data source and delegate, alert delegate, footer delegate and
// header delegate.
class MVOrderViewController : public ShopBaseViewController,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate,
                              public platform::ui::AlertDelegate,
                              public MVOrderFooterViewDelegate,
                              public UITableViewHeaderFooterViewDelegate {
public:
    // The list type is numeric here but reaches the footer as decimal text.
    static std::shared_ptr<MVOrderViewController> initWithType(std::uint64_t type, const std::string& title);
    std::string className() const override { return "MVOrderViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // isReloadData tells a fresh load from one that adds a further page.
    void getOrderListByShop(std::uint64_t type, bool isReloadData);
    void headerReload();
    // Name as it stands; paired with headerReload for the table's two refresh directions.
    void fooerReload();
    void gotoOrderDetailViewByOrderId(const std::string& orderId);
    // Overrides the header-delegate hook, so a tap in a section header reaches the detail screen
    // through this controller.
    void popToOrderDetail(const std::string& orderId) override;
    // What the selected order's confirmation asks for.
    enum class OrderAction { Ship, Refund };
    // Records the action in pendingAction_ before the alert shows, because alertClicked gets only
    // the alert and a button index.
    void setupAlertView(OrderAction action);
    void alertClicked(platform::ui::Alert& alert, int buttonIndex) override;
    void updateOrderStatus(OrderAction action);
    void orderFooterViewDidClicked(MVOrderFooterView& footer, int index,
                                   const std::shared_ptr<MVOrderModel>& order) override;

    // Table.
    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    // Fixed heights: 100 for every product row, 58 for each order header and 100 for each order
    // footer.
    std::optional<double> heightForRow(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 100; }
    std::optional<double> heightForHeader(platform::ui::TableView&, int) override { return 58; }
    std::optional<double> heightForFooter(platform::ui::TableView&, int) override { return 100; }
    std::shared_ptr<platform::ui::View> viewForHeader(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::View> viewForFooter(platform::ui::TableView& tableView, int section) override;

    // Name as it stands; returns tpye_.
    std::uint64_t tpye() const { return tpye_; }
    const std::vector<std::shared_ptr<MVOrderModel>>& orderArr() const { return orderArr_; }
    std::int32_t currentPage() const { return currentPage_; }
    std::int64_t maxCount() const { return maxCount_; }
    bool hasErrorReload() const { return hasErrorReload_; }
    std::shared_ptr<MVOrderModel> selectedOrder() const { return selectedOrder_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }

private:
    // List type given to initWithType.
    std::uint64_t tpye_ = 0;
    // One entry per table section, in display order; these are the owning references that footers
    // point to weakly.
    std::vector<std::shared_ptr<MVOrderModel>> orderArr_;
    // Pages count from 1.
    std::int32_t currentPage_ = 1;
    // Total count used to tell whether more pages remain.
    std::int64_t maxCount_ = 0;
    // Created with the controller, so each screen has its own handler.
    std::shared_ptr<MVOrderHandler> orderHandler_ = std::make_shared<MVOrderHandler>();
    // A shared_ptr, so the chosen order stays valid while its alert is up, even if orderArr_ is
    // replaced.
    std::shared_ptr<MVOrderModel> selectedOrder_;
    // The confirmation up now and what it asks for: its answer is told by the alert, not by its text.
    std::weak_ptr<platform::ui::Alert> pendingAlert_;
    // Meaningful only while pendingAlert_ is live; Ship is just the initial value.
    OrderAction pendingAction_ = OrderAction::Ship;
    bool hasErrorReload_ = false;
    // Every first-page load starts a new generation; replies of an older one change nothing.
    std::uint64_t loadGeneration_ = 0;
    // Weak, so the view hierarchy, not the controller, owns the table; tableView() returns null
    // once it's gone.
    std::weak_ptr<platform::ui::TableView> tableView_;
};
