/*
 * Declares the order detail screen: two records filled from the detail reply, two text helpers,
 * three cell kinds and a footer view, and the controller that serves them as a three-section
 * table. The controller keeps the parsed detail in a shared_ptr. The cells and the footer hold it
 * only through weak_ptr, so they never keep it alive. setOrderId only stores the id. The
 * controller is its own table data source and delegate and holds the table weakly.
 */
#pragma once
// One order read from the service by its id: receiver, product lines with postage and amount, and
// the order's numbers and times. It offers no actions.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/shell/shop_base_view_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
// Forward declarations are enough here because the cells hold image views and labels only through
// shared_ptr.
class ImageView;
class Label;
}  // namespace platform::ui

namespace platform {
// Forward-declared because the records only return a reference to their field table.
template <class T>
class Fields;
}

// One product line of the detail; every field is text.
struct MVOrderDetailCellModel {
    // All five are optional text, unlike the list screen's product line, whose qty and price are
    // numbers.
    std::optional<std::string> qty, productName, price, productId, thumbImage;
    static const platform::Fields<MVOrderDetailCellModel>& fields();
    static MVOrderDetailCellModel fromReply(const nlohmann::ordered_json& line);
};

// The detail reply's top level. A missing key is kept apart from the empty text: only "" hides a time.
struct MVOrderDetailModel {
    // Every scalar is optional text, so a key left out of the reply stays distinguishable from one
    // sent empty.
    std::optional<std::string> orderId, amount, orderStatus, postage, serialNum, createTime;
    std::optional<std::string> payTime, deliveryTime, finishTime;
    std::optional<std::string> payMethod, receiver, address, phone;
    // One element per product line of the reply, filled in through MVOrderDetailCellModel's field
    // table.
    std::vector<MVOrderDetailCellModel> products;
    static const platform::Fields<MVOrderDetailModel>& fields();
    static MVOrderDetailModel fromReply(const nlohmann::ordered_json& reply);
    // 80 when payTime and deliveryTime are both exactly "", else 140.
    double numbersRowHeight() const;
};

namespace operations {
// The serial-number line: "支付宝交易号：", "微信交易号：" or "余额交易号：" by payMethod, then the number.
std::string serialNumberLine(const std::optional<std::string>& payMethod, const std::optional<std::string>& serialNum);
// An amount text as an exact decimal with two places; empty or not a number reads 0.
std::string moneyText(const std::optional<std::string>& text);
}  // namespace operations

// Takes the whole detail model rather than a product line; its two labels are exposed for reading.
class MVOrderDetailFirstCell : public platform::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void init() override;
    std::string className() const override { return "MVOrderDetailFirstCell"; }
    void setModel(const std::shared_ptr<MVOrderDetailModel>& model);
    std::shared_ptr<platform::ui::Label> pickerLabel() const { return pickerLabel_; }
    std::shared_ptr<platform::ui::Label> addressLabel() const { return addressLabel_; }

private:
    // Weak, so the cell never extends the life of the controller's model_.
    std::weak_ptr<MVOrderDetailModel> model_;
    std::shared_ptr<platform::ui::Label> pickerLabel_, addressLabel_;
};

// The only cell kind that takes a single product line, as a shared_ptr of its own.
class MVOrderDetailSecCell : public platform::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void init() override;
    std::string className() const override { return "MVOrderDetailSecCell"; }
    void setModel(const std::shared_ptr<MVOrderDetailCellModel>& model);
    std::shared_ptr<platform::ui::ImageView> iconView() const { return iconView_; }

private:
    std::weak_ptr<MVOrderDetailCellModel> model_;
    std::shared_ptr<platform::ui::ImageView> iconView_;
    std::shared_ptr<platform::ui::Label> titleLabel_, priceLabel_, qulityLabel_;
};

// Takes the whole detail model, like the first cell, and exposes four of its six labels.
class MVOrderDetailThirCell : public platform::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void init() override;
    std::string className() const override { return "MVOrderDetailThirCell"; }
    void setModel(const std::shared_ptr<MVOrderDetailModel>& model);
    std::shared_ptr<platform::ui::Label> payTimeLabel() const { return payTimeLabel_; }
    std::shared_ptr<platform::ui::Label> sendTimeLabel() const { return sendTimeLabel_; }
    std::shared_ptr<platform::ui::Label> finishTimeLabel() const { return finishTimeLabel_; }
    std::shared_ptr<platform::ui::Label> payOrderLabel() const { return payOrderLabel_; }

private:
    std::weak_ptr<MVOrderDetailModel> model_;
    std::shared_ptr<platform::ui::Label> orderLabel_, payOrderLabel_, creatTimerLabel_, payTimeLabel_, sendTimeLabel_,
        finishTimeLabel_;
};

// A plain View rather than a cell, so it is handed to the table through viewForFooter.
class MVOrderDetailFooterView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "MVOrderDetailFooterView"; }
    void setModel(const std::shared_ptr<MVOrderDetailModel>& model);
    std::shared_ptr<platform::ui::Label> poseMoney() const { return poseMoney_; }
    std::shared_ptr<platform::ui::Label> payPriceLabel() const { return payPriceLabel_; }

private:
    std::weak_ptr<MVOrderDetailModel> model_;
    std::shared_ptr<platform::ui::Label> poseMoney_, payPriceLabel_;
};

// Acts as its own table data source and delegate, so the table calls back into the methods below.
class MVOrderDetailViewController : public ShopBaseViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
public:
    std::string className() const override { return "MVOrderDetailViewController"; }
    void viewDidLoad() override;
    // Only stores the id; nothing is requested here.
    void setOrderId(const std::string& orderId) { orderId_ = orderId; }
    const std::string& orderId() const { return orderId_; }
    void setupNav();
    void setupView();
    void getOrderDatas();
    std::shared_ptr<MVOrderDetailModel> model() const { return model_; }
    // The table is held weakly, so this returns null once nothing else owns the table.
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }

    // The count is fixed at three, whether or not a detail has been loaded.
    int numberOfSections(platform::ui::TableView&) override { return 3; }
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    // Every section header is 10 high, whatever the section.
    std::optional<double> heightForHeader(platform::ui::TableView&, int) override { return 10; }
    std::optional<double> heightForFooter(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::View> viewForFooter(platform::ui::TableView& tableView, int section) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    std::string orderId_;
    // The one owning pointer to the detail; cells and the footer see it only weakly.
    std::shared_ptr<MVOrderDetailModel> model_;
    std::weak_ptr<platform::ui::TableView> tableView_;
};
