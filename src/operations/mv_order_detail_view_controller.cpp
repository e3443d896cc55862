/*
 * Shows one order. It posts the order id to the service, parses the reply into MVOrderDetailModel
 * with its product lines, and reloads a grouped table from that record. Section 0 is the receiver
 * and address row. Section 1 has one row per product plus a footer with postage and the amount
 * paid. Any other section is the row of order numbers and times. The screen keeps one shared
 * record in model_ and hands it, or a line inside it, to every cell and to the footer through
 * setModel. serialNumberLine and moneyText turn raw reply texts into the shown lines, and a
 * transport failure offers a retry that repeats the request.
 */
#include "operations/mv_order_detail_view_controller.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/image_address.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "operations/screen_parts.h"
#include "operations/reply_values.h"
#include "platform/base/font.h"
#include "platform/data/fields.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"
#include "service_api/decimal.h"
#include "service_api/operations_endpoints.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

namespace {

using operations::parts::imageViewAt;
using operations::parts::screenWidth;
using operations::parts::screenHeight;
using operations::parts::hex;

// Every label on these rows is built here from a frame, a system font size, a colour and an
// optional starting text.
std::shared_ptr<ui::Label> makeLabel(platform::Rect frame, double size, platform::Color color, const std::string& text = {}) {
    auto label = ui::make<ui::Label>(frame);
    label->setFont(platform::Font::system(size));
    label->setTextColor(color);
    label->setText(text);
    return label;
}

// Every optional reply text shown on this screen goes through this one helper.
std::string guarded(const std::optional<std::string>& text) { return NSStringHelpers::nullWithStr(text); }

}  // namespace

const platform::Fields<MVOrderDetailCellModel>& MVOrderDetailCellModel::fields() {
    using M = MVOrderDetailCellModel;
    // The table is built once, on the first call, and the order table reuses it for each entry of
    // the products list.
    static const auto table = platform::Fields<M>("MVOrderDetailCellModel")
                                  .lenient("qty", &M::qty)
                                  .lenient("productName", &M::productName)
                                  .lenient("price", &M::price)
                                  .lenient("productId", &M::productId)
                                  .lenient("thumbImage", &M::thumbImage);
    return table;
}

MVOrderDetailCellModel MVOrderDetailCellModel::fromReply(const ordered_json& line) { return fields().fromJson(line); }

const platform::Fields<MVOrderDetailModel>& MVOrderDetailModel::fields() {
    using M = MVOrderDetailModel;
    // The three times tell absence apart from "": only "" hides a time's line.
    static const auto table = platform::Fields<M>("MVOrderDetailModel")
                                  .lenient("orderId", &M::orderId)
                                  .lenient("amount", &M::amount)
                                  .lenient("orderStatus", &M::orderStatus)
                                  .lenient("postage", &M::postage)
                                  .lenient("serialNum", &M::serialNum)
                                  .lenient("createTime", &M::createTime)
                                  .lenientOrAbsent("payTime", &M::payTime)
                                  .lenientOrAbsent("deliveryTime", &M::deliveryTime)
                                  .lenientOrAbsent("finishTime", &M::finishTime)
                                  .lenient("payMethod", &M::payMethod)
                                  .lenient("receiver", &M::receiver)
                                  .lenient("address", &M::address)
                                  .lenient("phone", &M::phone)
                                  .records("products", &M::products, MVOrderDetailCellModel::fields());
    return table;
}

// Products are parsed with the line table, in reply order, so row i of section 1 is products[i].
MVOrderDetailModel MVOrderDetailModel::fromReply(const ordered_json& reply) { return fields().fromJson(reply); }

// The short row needs both times present and empty: payTime "" with deliveryTime "" gives 80. An
// absent time, or any non-empty time, gives 140. finishTime plays no part here.
double MVOrderDetailModel::numbersRowHeight() const {
    return payTime && payTime->empty() && deliveryTime && deliveryTime->empty() ? 80 : 140;
}

namespace operations {

// "1" picks the first special caption and "2" the second. Any other method, or none at all, keeps
// the default caption.
std::string serialNumberLine(const std::optional<std::string>& payMethod, const std::optional<std::string>& serialNum) {
    const char* caption = "余额交易号：";
    if (payMethod == "1") caption = "支付宝交易号：";
    if (payMethod == "2") caption = "微信交易号：";
    return caption + guarded(serialNum);
}

std::string moneyText(const std::optional<std::string>& text) {
    using foundation::Decimal;
    // A missing or unparsable text counts as zero.
    Decimal value = Decimal::parse(text.value_or("")).value_or(*Decimal::parse("0"));
    std::string plain = value.text();
    const bool negative = !plain.empty() && plain.front() == '-';
    // Half away from zero at the third place, then cut: "%.2f" of the exact value.
    auto dot = plain.find('.');
    // Rounding works on more than two decimals. For "12.345", adding 0.005 gives 12.350, which is
    // cut to "12.35". For "-1.234", adding -0.005 gives -1.239, which is cut to "-1.23".
    if (dot != std::string::npos && plain.size() - dot - 1 > 2) {
        Decimal half = *Decimal::parse(negative ? "-0.005" : "0.005");
        plain = (value + half).text();
        dot = plain.find('.');
        if (dot != std::string::npos && plain.size() - dot - 1 > 2) plain.resize(dot + 3);
    }
    // Short texts are padded: "5" becomes "5.00" and "1.5" becomes "1.50".
    dot = plain.find('.');
    if (dot == std::string::npos) {
        plain += ".00";
    } else {
        while (plain.size() - dot - 1 < 2) plain += '0';
    }
    // A small negative such as "-0.001" becomes -0.006 and is cut to "-0.00", so it is shown as
    // "0.00".
    if (plain == "-0.00") plain = "0.00";
    return plain;
}

}  // namespace operations

// ---- Rows ---------------------------------------------------------------------------------------

void MVOrderDetailFirstCell::init() {
    TableViewCell::init();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    double width = screenWidth();
    // The pin is centred in a 44-point band: (44 - 12) / 2 = 16.
    auto pin = imageViewAt(platform::Rect(15, (44 - 12) / 2.0, 12, 19));
    pin->setImage(ui::imageNamed("Pin"));
    contentView()->addSubview(pin);
    pickerLabel_ = makeLabel(platform::Rect(40, 11, width - 53, 20), 16, hex("333333"));
    addressLabel_ = makeLabel(platform::Rect(40, 36, width - 53, 20), 14, hex("333333"));
    contentView()->addSubview(pickerLabel_);
    contentView()->addSubview(addressLabel_);
}

void MVOrderDetailFirstCell::setModel(const std::shared_ptr<MVOrderDetailModel>& model) {
    model_ = model;
    // A null model passes nullopt for every field, so the labels get the guard helper's text for a
    // missing value.
    pickerLabel_->setText(guarded(model ? model->receiver : std::nullopt) + " " + guarded(model ? model->phone : std::nullopt));
    addressLabel_->setText(guarded(model ? model->address : std::nullopt));
}

void MVOrderDetailSecCell::init() {
    TableViewCell::init();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    double width = screenWidth();
    iconView_ = imageViewAt(platform::Rect(10, 10, 80, 80));
    contentView()->addSubview(iconView_);
    titleLabel_ = makeLabel(platform::Rect(95, 15, width - 140, 30), 15, platform::Color::black(), "1");
    titleLabel_->setNumberOfLines(2);
    priceLabel_ = makeLabel(platform::Rect(95, 60, width - 80, 30), 18, hex("ff5252"));
    qulityLabel_ = makeLabel(platform::Rect(width - 90, 15, 70, 30), 16, platform::Color::black());
    qulityLabel_->setTextAlignment(ui::TextAlignment::Right);
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(priceLabel_);
    contentView()->addSubview(qulityLabel_);
}

void MVOrderDetailSecCell::setModel(const std::shared_ptr<MVOrderDetailCellModel>& model) {
    model_ = model;
    // A null model leaves whatever the reused cell showed before.
    if (!model) return;
    titleLabel_->setText(guarded(model->productName));
    // The price text is wrapped as a JSON string and read as a number. Text that yields no number
    // shows as 0.00.
    double price = operations::numberValue(ordered_json(guarded(model->price))).value_or(0);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "￥ %.2f", price);
    priceLabel_->setText(buffer);
    qulityLabel_->setText("x " + guarded(model->qty));
    // The old image is cleared first, so a reused cell does not keep the previous product's
    // picture when no new one loads.
    iconView_->setImage(nullptr);
    if (auto address = foundation::imageAddressForPath(model->thumbImage)) iconView_->setImageURL(*address);
}

void MVOrderDetailThirCell::init() {
    TableViewCell::init();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    double width = screenWidth();
    // The placeholder texts show until setModel writes the real lines. Label i sits at y = 10 + 20
    // * i, so the six labels span y = 10 to 130.
    const char* placeholders[] = {"订单编号", "余额交易号：", "创建时间", "付款时间", "发货时间", "完货时间"};
    std::shared_ptr<ui::Label>* labels[] = {&orderLabel_,   &payOrderLabel_, &creatTimerLabel_,
                                            &payTimeLabel_, &sendTimeLabel_, &finishTimeLabel_};
    for (int i = 0; i < 6; ++i) {
        *labels[i] = makeLabel(platform::Rect(10, 10 + 20 * i, width - 10, 20), 13, hex("999999"), placeholders[i]);
        contentView()->addSubview(*labels[i]);
    }
}

void MVOrderDetailThirCell::setModel(const std::shared_ptr<MVOrderDetailModel>& model) {
    model_ = model;
    if (!model) return;
    orderLabel_->setText("订单编号：" + guarded(model->orderId));
    creatTimerLabel_->setText("创建时间：" + guarded(model->createTime));
    auto timeLine = [](ui::Label& label, const std::optional<std::string>& time, const char* caption) {
        // Only the empty text hides the line; a missing time keeps it with an empty value.
        label.setHidden(time && time->empty());
        label.setText(caption + guarded(time));
    };
    timeLine(*payTimeLabel_, model->payTime, "付款时间：");
    timeLine(*sendTimeLabel_, model->deliveryTime, "发货时间：");
    timeLine(*finishTimeLabel_, model->finishTime, "完成时间：");
    payOrderLabel_->setText(operations::serialNumberLine(model->payMethod, model->serialNum));
}

void MVOrderDetailFooterView::init() {
    View::init();
    double width = screenWidth();
    setBackgroundColor(platform::Color::white());
    // A half-point rule at the top separates the footer from the product rows above it.
    auto line = ui::make<ui::View>(platform::Rect(0, 0, width, 0.5));
    line->setBackgroundColor(hex("f3f4f6"));
    addSubview(line);
    addSubview(makeLabel(platform::Rect(10, 10, 100, 20), 16, platform::Color::black(), "运费"));
    addSubview(makeLabel(platform::Rect(10, 33, 100, 20), 16, platform::Color::black(), "实付款"));
    // Both amounts read zero until setModel supplies the order.
    poseMoney_ = makeLabel(platform::Rect(width - 210, 10, 200, 20), 18, hex("666666"), "+ ￥ 0.00");
    poseMoney_->setTextAlignment(ui::TextAlignment::Right);
    payPriceLabel_ = makeLabel(platform::Rect(width - 210, 33, 200, 20), 18, hex("ff5252"), "￥ 0.00");
    payPriceLabel_->setTextAlignment(ui::TextAlignment::Right);
    addSubview(poseMoney_);
    addSubview(payPriceLabel_);
}

void MVOrderDetailFooterView::setModel(const std::shared_ptr<MVOrderDetailModel>& model) {
    model_ = model;
    if (!model) return;
    // Postage and total go through moneyText, so "8" shows as "8.00".
    poseMoney_->setText("+ ￥ " + operations::moneyText(model->postage));
    payPriceLabel_->setText("￥ " + operations::moneyText(model->amount));
}

// ---- Screen -------------------------------------------------------------------------------------

void MVOrderDetailViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    // The table exists before getOrderDatas starts, so the reply can reload it.
    setupNav();
    setupView();
    getOrderDatas();
}

void MVOrderDetailViewController::setupNav() { setTitle("订单详情"); }

void MVOrderDetailViewController::setupView() {
    // The table sits below the top 64 points and fills the rest of the screen.
    auto table = ui::make<ui::TableView>(platform::Rect(0, 64, screenWidth(), screenHeight() - 64), ui::TableViewStyle::Grouped);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setBackgroundColor(hex("f3f4f6"));
    // Each identifier registered here is the one cellForRow dequeues and casts for its section.
    table->registerCell("MVOrderDetailFirstCell", [] {
        return ui::make<MVOrderDetailFirstCell>(ui::TableViewCellStyle::Default, "MVOrderDetailFirstCell");
    });
    table->registerCell("MVOrderDetailSecCell", [] {
        return ui::make<MVOrderDetailSecCell>(ui::TableViewCellStyle::Default, "MVOrderDetailSecCell");
    });
    table->registerCell("MVOrderDetailThirCell", [] {
        return ui::make<MVOrderDetailThirCell>(ui::TableViewCellStyle::Default, "MVOrderDetailThirCell");
    });
    // The data source and delegate are held weakly, so the table does not keep the screen alive.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<MVOrderDetailViewController>()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<MVOrderDetailViewController>()));
    view()->addSubview(table);
    tableView_ = table;
}

void MVOrderDetailViewController::getOrderDatas() {
    // A loading animation covers the view until either callback hides it.
    UIViewGifLoading::addGifToViewWithGifSize(view(), platform::Size{0, 0});
    ordered_json params = ordered_json::object();
    auto user = UserTool::user();
    if (user && user->userId) params["sellerId"] = *user->userId;
    // orderId_ is sent as it stands. The seller id is added only for a stored user that has an id.
    params["orderId"] = orderId_;
    std::weak_ptr<MVOrderDetailViewController> weakSelf = sharedAs<MVOrderDetailViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kOrderInfoPath, false, MVManageTool::tranformParameter(params),
        [weakSelf](const ordered_json& reply) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->setHasHideErrorView(true);
            // Each success replaces the shared record, and the reload hands the new one to every
            // visible cell and footer.
            self->model_ = std::make_shared<MVOrderDetailModel>(MVOrderDetailModel::fromReply(reply));
            if (auto table = self->tableView()) table->reloadData();
            UIViewGifLoading::hideGif(self->view());
        },
        [weakSelf](const foundation::ServiceFailure& failure) {
            auto self = weakSelf.lock();
            if (!self) return;
            UIViewGifLoading::hideGif(self->view());
            ui::hud().showError(failure.message);
            // The transport failure, the one the client shows as "网络请求失败，请检查您的网络设置".
            if (failure.isTransport()) {
                std::weak_ptr<MVOrderDetailViewController> weakAgain = self;
                self->startRefreshViewOpenWithView(self->view(), [weakAgain] {
                    if (auto screen = weakAgain.lock()) screen->getOrderDatas();
                });
            }
        });
}

int MVOrderDetailViewController::numberOfRows(ui::TableView&, int section) {
    // Before the reply there is no record, so the product section is empty and every other section
    // shows one row filled from a null model.
    if (section == 1) return model_ ? static_cast<int>(model_->products.size()) : 0;
    return 1;
}

std::shared_ptr<ui::TableViewCell> MVOrderDetailViewController::cellForRow(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<MVOrderDetailFirstCell>(tableView.dequeue("MVOrderDetailFirstCell", indexPath));
        if (cell) cell->setModel(model_);
        return cell;
    }
    if (indexPath.section == 1) {
        auto cell = std::dynamic_pointer_cast<MVOrderDetailSecCell>(tableView.dequeue("MVOrderDetailSecCell", indexPath));
        if (cell && model_ && static_cast<std::size_t>(indexPath.row) < model_->products.size()) {
            // The row's line lives as long as the record that holds it.
            cell->setModel(std::shared_ptr<MVOrderDetailCellModel>(model_, &model_->products[static_cast<std::size_t>(indexPath.row)]));
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MVOrderDetailThirCell>(tableView.dequeue("MVOrderDetailThirCell", indexPath));
    if (cell) cell->setModel(model_);
    return cell;
}

std::optional<double> MVOrderDetailViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) return 65;
    if (indexPath.section == 1) return 100;
    // Before the reply, the numbers row gets the full 140 points.
    return model_ ? model_->numbersRowHeight() : 140;
}

std::optional<double> MVOrderDetailViewController::heightForFooter(ui::TableView&, int section) {
    if (section == 0) return 0.5;
    // 60 matches the height of the footer view built for section 1.
    if (section == 1) return 60;
    return 1;
}

std::shared_ptr<ui::View> MVOrderDetailViewController::viewForFooter(ui::TableView&, int section) {
    if (section != 1) return nullptr;
    // A new footer is made each time the table asks, filled from the current record.
    auto footer = ui::make<MVOrderDetailFooterView>(platform::Rect(0, 0, screenWidth(), 60));
    footer->setModel(model_);
    return footer;
}

void MVOrderDetailViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Rows only show data, so a tap is undone at once, with animation.
    tableView.deselectRow(indexPath, true);
}
