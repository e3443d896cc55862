/*
 * Shows one product of a survey for rating. The screen has an image banner above a one-row table
 * whose card takes a star count and remark, with a fixed submit bar below. viewDidLoad builds the
 * views, then fetches the record through ProductDetailInfoModel, which posts the survey id and
 * reads the reply's categories object. The same record object is shared by the controller and the
 * card: the card writes starNum and remark into it, and sendSurvey reads them back when posting.
 * Pulling up past the table scrolls the outer scroll view to a web view holding the HTML
 * description, and pulling down there scrolls back.
 */
#include "operations/product_detail_info_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/login_view_controller.h"
#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/image_address.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "operations/reply_values.h"
#include "operations/screen_parts.h"
#include "platform/base/font.h"
#include "platform/data/fields.h"
#include "platform/data/json.h"
#include "platform/services/web_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_view.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;
using operations::parts::hex;
using operations::parts::screenHeight;
using operations::parts::screenWidth;

// ---- ProductDetailInfoModel ---------------------------------------------------------------------

const platform::Fields<ProductDetailInfoModel>& ProductDetailInfoModel::fields() {
    using M = ProductDetailInfoModel;
    // Built once on first call, as a function-local static: the SurveyProduct fields first, then
    // the HTML description and the list of image paths.
    static const auto table = platform::Fields<M>("ProductDetailInfoModel")
                                  .base(SurveyProduct::fields())
                                  .lenient("productDetails", &M::productDetails)
                                  .texts("imgArray", &M::imgArray);
    return table;
}

ProductDetailInfoModel ProductDetailInfoModel::fromReply(const ordered_json& object) { return fields().fromJson(object); }

void ProductDetailInfoModel::getProductDetailInfoWithSurvey(const std::string& survey, std::uint64_t starNum,
                                                            DetailBlock block) {
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kProductDetailsPath, true,
        MVManageTool::tranformParameter(ordered_json{{"survey", survey}}),
        [block, starNum](const ordered_json& reply) {
            // The record comes from the reply's categories object. The caller's star count is then
            // copied onto it and the remark cleared, so the card opens with that rating and an
            // empty remark.
            auto record = std::make_shared<ProductDetailInfoModel>(fromReply(platform::json::object(reply, "categories")));
            record->starNum = starNum;
            record->remark = "";
            // The block may be empty. On success, no failure is passed.
            if (block) block(record, true, "成功", std::nullopt);
        },
        [block](const foundation::ServiceFailure& failure) {
            // The HUD error shows before the block runs; the block then gets a null record plus
            // the failure, so callers can check whether it was a transport failure.
            ui::hud().showError(failure.message);
            if (block) block(nullptr, false, failure.message, failure);
        });
}

void ProductDetailInfoModel::sendCommitWithSurvey(const std::string& survey, const std::string& commit,
                                                  std::uint64_t stars, std::function<void(bool)> block) {
    auto user = UserTool::user();
    // With no user, or a user without an id, userId is sent as an empty string.
    ordered_json params{{"userId", user && user->userId ? *user->userId : std::string()},
                        {"survey", survey},
                        {"commentContent", commit},
                        {"commentLevel", stars}};
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kSubmitSingleCommentPath, true,
        MVManageTool::tranformParameter(params), [block](const ordered_json&) {
            // The reply body is ignored; reaching this path is what counts as success.
            if (block) block(true);
        },
        [block](const foundation::ServiceFailure& failure) {
            ui::hud().showError(failure.message);
            if (block) block(false);
        });
}

// ---- GoodDetailInfoTableViewCell ----------------------------------------------------------------

void GoodDetailInfoTableViewCell::init() {
    TableViewCell::init();
    // Screen width at init time; every frame below is built from it.
    const double width = screenWidth();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(platform::Color::white());
    // Helper that makes a label, styles it and adds it to the content view in one step.
    auto label = [&](platform::Rect frame, double size, const char* color) {
        auto made = ui::make<ui::Label>(frame);
        made->setFont(platform::Font::system(size));
        made->setTextColor(hex(color));
        contentView()->addSubview(made);
        return made;
    };
    productName_ = label(platform::Rect(15, 10, width - 30, 22), 16, "333333");
    orderLabel_ = label(platform::Rect(15, 40, (width - 30) / 2, 20), 14, "f75b47");
    // Two half-width columns: with width 375, each is 172.5 wide, and the retail price starts at
    // 187.5.
    retailLabel_ = label(platform::Rect(15 + (width - 30) / 2, 40, (width - 30) / 2, 20), 14, "666666");
    returnLabel_ = label(platform::Rect(15, 66, width - 30, 20), 14, "666666");
    // Weak so that the star actions, owned by buttons the cell owns, don't keep the cell alive.
    std::weak_ptr<GoodDetailInfoTableViewCell> weakSelf = sharedAs<GoodDetailInfoTableViewCell>();
    // Five stars at x = 15, 45, 75, 105 and 135. Each tag is i + 1, so a tag equals the star count
    // it selects, 1 to 5.
    for (int i = 0; i < 5; ++i) {
        auto star = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(15 + 30 * i, 94, 24, 24));
        star->setTag(i + 1);
        star->setImageNamed("star_gray", ui::ControlStates::Normal);
        star->setImageNamed("star_red", ui::ControlStates::Selected);
        star->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            if (auto self = weakSelf.lock()) self->changeStarImage(static_cast<ui::Button&>(control));
        }, weakSelf);
        contentView()->addSubview(star);
        stars_.push_back(star);
    }
    textfield_ = ui::make<ui::TextField>(platform::Rect(15, 126, width - 30, 36));
    textfield_->setPlaceholder(operations::kRemarkPlaceholder);
    textfield_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    textfield_->setFont(platform::Font::system(14));
    // The cell is its own text-field delegate: return closes the keyboard and the end of editing
    // stores the remark.
    textfield_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(sharedAs<GoodDetailInfoTableViewCell>()));
    contentView()->addSubview(textfield_);
}

void GoodDetailInfoTableViewCell::setModel(const std::shared_ptr<ProductDetailInfoModel>& model) {
    model_ = model;
    // A null record only clears model_, which makes star taps and remark storing do nothing.
    if (!model) return;
    productName_->setText(operations::guardedText(model->productName));
    orderLabel_->setText(operations::priceText("订货价：￥", operations::guardedText(model->orderprice)));
    retailLabel_->setText(operations::priceText("零售价：￥", operations::guardedText(model->retailprice)));
    returnLabel_->setText("返点数：" + operations::guardedText(model->rebateRatio));
    // A reused card shows only this record's stars and remark.
    showStars(model->starNum);
    textfield_->setText(model->remark);
}

void GoodDetailInfoTableViewCell::showStars(std::uint64_t count) {
    // Selects the first count stars: 3 lights stars 0 to 2, 0 lights none, and anything from 5 up
    // lights all five.
    for (std::size_t i = 0; i < stars_.size(); ++i) stars_[i]->setSelected(i < count);
}

void GoodDetailInfoTableViewCell::changeStarImage(ui::Button& sender) {
    if (!model_) return;
    // The tag becomes the rating, so tapping the third star stores 3. A tap can never set 0.
    model_->starNum = static_cast<std::uint64_t>(sender.tag());
    showStars(model_->starNum);
}

void GoodDetailInfoTableViewCell::touchesBegan(const ui::Touches& touches) {
    // A touch anywhere in the card closes the keyboard first, then passes on to the base cell.
    textfield_->resignFirstResponder();
    TableViewCell::touchesBegan(touches);
}

std::optional<bool> GoodDetailInfoTableViewCell::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void GoodDetailInfoTableViewCell::textFieldDidEndEditing(ui::TextField& field) {
    // Stored also when emptied: clearing the field takes the remark back.
    if (model_) model_->remark = operations::guardedText(field.text());
}

// ---- ProductDetailInfoViewController ------------------------------------------------------------

void ProductDetailInfoViewController::init() {
    ShopBaseViewController::init();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    setHidesBottomBarWhenPushed(true);
}

void ProductDetailInfoViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setupView();
    getData();
}

// The page is the screen height less 64 and less the 75-high submit bar: a 667 screen gives 528.
double ProductDetailInfoViewController::pageHeight() const { return screenHeight() - 64 - 75; }

void ProductDetailInfoViewController::setupView() {
    setTitle("商品详情");
    const double width = screenWidth();
    const double height = pageHeight();
    // Outer scroller: the table sits at y 0, and the web view is later added at y = page height.
    // The detail pages switch by scrolling this view's offset.
    mainScrollView_ = ui::make<ui::ScrollView>(platform::Rect(0, 0, width, height));
    mainScrollView_->setBackgroundColor(hex("ecedf1"));
    view()->addSubview(mainScrollView_);

    // Banner height is 0.888 of the width: 375 gives 333. The cover image is added after the
    // banner, so it is drawn above it.
    auto header = ui::make<ui::View>(platform::Rect(0, 0, width, width * 0.888));
    adverScrollView_ = ui::make<ui::BannerView>(platform::Rect(0, 0, width, width * 0.888));
    adverScrollView_->setDelegate(std::weak_ptr<ui::BannerViewDelegate>(sharedAs<ProductDetailInfoViewController>()));
    adverScrollView_->setPlaceholderImage(nullptr);
    adverScrollView_->setImageContentMode(ui::ContentMode::ScaleAspectFill);
    adverScrollView_->setPageControlStyle(ui::BannerPageControlStyle::Classic);
    adverScrollView_->setPageDotColor(platform::Color::white());
    adverScrollView_->setCurrentPageDotColor(hex("f75b47"));
    adverScrollView_->setAutoScrollInterval(3);
    adverScrollView_->setAutoScroll(true);
    header->addSubview(adverScrollView_);
    auto cover = operations::parts::imageViewAt(platform::Rect(0, 0, width, width * 0.888));
    cover->setImage(ui::imageNamed("adverbackground"));
    header->addSubview(cover);

    tableView_ = ui::make<ui::TableView>(platform::Rect(0, 0, width, height));
    tableView_->setBackgroundColor(hex("ecedf1"));
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(true);
    tableView_->registerCell("pcell", [] {
        return ui::make<GoodDetailInfoTableViewCell>(ui::TableViewCellStyle::Default, "pcell");
    });
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<ProductDetailInfoViewController>()));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<ProductDetailInfoViewController>()));
    tableView_->setTableHeaderView(header);
    // Registers the table so the remark field can stay visible while the keyboard is up.
    platform::env().get<ui::KeyboardAvoidance>().registerView(tableView_);
    std::weak_ptr<ProductDetailInfoViewController> weakSelf = sharedAs<ProductDetailInfoViewController>();
    // Pulling up past the end of the table opens the web description.
    auto footer = ui::RefreshBackFooter::withAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->LoadWebView();
    }, weakSelf);
    footer->setBackgroundColor(hex("ecedf1"));
    footer->setArrowHidden(true);
    footer->setTitle("继续拖动，查看详情", ui::RefreshState::Idle);
    footer->setTitle("释放查看详情", ui::RefreshState::Pulling);
    footer->setTitle("正在加载详情", ui::RefreshState::Refreshing);
    footer->setTitleFont(platform::Font::system(13));
    footer->setTitleColor(hex("999999"));
    tableView_->setRefreshFooter(footer);
    mainScrollView_->addSubview(tableView_);

    // Placed at y = page height, outside the scroll view, so the submit bar stays fixed while the
    // page scrolls.
    auto bottom = ui::make<ui::View>(platform::Rect(0, height, width, 75));
    bottom->setBackgroundColor(platform::Color::white());
    view()->addSubview(bottom);
    sendButton_ = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(15, 15, width - 30, 44));
    sendButton_->setBackgroundColor(hex("f75b47"));
    sendButton_->setTitle(std::string("提交"));
    sendButton_->setTitleColor(platform::Color::white());
    sendButton_->titleLabel()->setFont(platform::Font::system(16));
    sendButton_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->sendSurvey();
    }, weakSelf);
    bottom->addSubview(sendButton_);
}

void ProductDetailInfoViewController::getData() {
    // Shown until the reply arrives; it is hidden in every branch while the screen still exists.
    UIViewGifLoading::addGifToViewWithGifSize(view(), platform::Size(0, 0));
    std::weak_ptr<ProductDetailInfoViewController> weakSelf = sharedAs<ProductDetailInfoViewController>();
    // An unset survey is sent as an empty string. starNum_ becomes the record's starting rating.
    ProductDetailInfoModel::getProductDetailInfoWithSurvey(
        survey_.value_or(""), starNum_,
        [weakSelf](const std::shared_ptr<ProductDetailInfoModel>& record, bool success, const std::string&,
                   const std::optional<foundation::ServiceFailure>& failure) {
            auto self = weakSelf.lock();
            if (!self) return;
            UIViewGifLoading::hideGif(self->view());
            if (success && record) {
                self->model_ = record;
                // A single record, so the table has exactly one row.
                self->dataArray_ = {record};
                std::vector<std::string> addresses;
                // Paths without an image address are skipped rather than shown as empty slides.
                for (const auto& path : record->imgArray) {
                    if (auto address = foundation::imageAddressForPath(path)) addresses.push_back(*address);
                }
                self->adverScrollView_->setImageURLs(addresses);
                self->tableView_->reloadData();
            } else if (failure && failure->isTransport()) {
                // The transport failure, the one the client shows as "网络请求失败，请检查您的网络设置".
                std::weak_ptr<ProductDetailInfoViewController> weakAgain = self;
                // Only transport failures get a retry view, which calls getData again. Any other
                // failure leaves an empty table after the HUD error.
                self->startRefreshViewOpenWithView(self->view(), [weakAgain] {
                    if (auto screen = weakAgain.lock()) screen->getData();
                });
            }
        });
}

void ProductDetailInfoViewController::LoadWebView() {
    auto footer = tableView_->refreshFooter();
    // Without a record there is no description to show yet; the pull just ends.
    if (!model_) {
        if (footer) footer->endRefreshing();
        return;
    }
    const double height = pageHeight();
    // Scrolls the outer view down by one page height, to where the web view sits.
    mainScrollView_->setContentOffset(platform::Point{0, height}, true);
    // The web view is created once; later pulls only scroll to it.
    if (!webView_.lock()) {
        auto web = ui::make<platform::services::WebView>(platform::Rect(0, height, screenWidth(), height));
        // The description HTML is loaded with the image host as its base, so its relative image
        // paths resolve against that host.
        web->loadHTML(model_->productDetails, foundation::config().imageHost());
        std::weak_ptr<ProductDetailInfoViewController> weakSelf = sharedAs<ProductDetailInfoViewController>();
        // Pulling down in the web view scrolls back to the product page.
        auto header = ui::RefreshHeader::withAction([weakSelf] {
            if (auto self = weakSelf.lock()) self->headerViewRefreshing();
        }, weakSelf);
        header->setBackgroundColor(hex("ecedf1"));
        header->setArrowHidden(true);
        header->setLastUpdatedTimeHidden(true);
        header->setTitle("下拉回到商品详情", ui::RefreshState::Idle);
        header->setTitle("释放回到商品详情", ui::RefreshState::Pulling);
        header->setTitle("释放回到商品详情", ui::RefreshState::Refreshing);
        web->scrollView()->setRefreshHeader(header);
        mainScrollView_->addSubview(web);
        webView_ = web;
    }
    if (footer) footer->endRefreshing();
}

void ProductDetailInfoViewController::headerViewRefreshing() {
    // Scrolls back to the top page, then ends the web view's pull.
    mainScrollView_->setContentOffset(platform::Point{0, 0}, true);
    if (auto web = webView_.lock()) {
        if (auto header = web->scrollView()->refreshHeader()) header->endRefreshing();
    }
}

void ProductDetailInfoViewController::sendSurvey() {
    // Nothing to rate until the record is there (it carries the survey id).
    if (!model_) return;
    // A remark still being typed is taken first.
    view()->endEditing(true);
    // With no user, the login screen is pushed; the rating and remark stay on the record for a
    // later submit.
    if (!UserTool::user()) {
        if (auto navigation = navigationController()) navigation->pushViewController(ui::make<LoginViewController>(), true);
        return;
    }
    // Captured strongly, so the controller stays alive until the reply comes back.
    auto self = sharedAs<ProductDetailInfoViewController>();
    auto record = model_;
    ProductDetailInfoModel::sendCommitWithSurvey(
        record->survey.value_or(""), record->remark, record->starNum, [self, record](bool success) {
            // A failure keeps the screen with its rating and remark; the HUD has shown why.
            if (!success) return;
            if (auto navigation = self->navigationController()) navigation->popViewController(true);
            // Runs after the pop and hands back the row and the final star count.
            if (self->block_) self->block_(self->indexPath_, record->starNum);
        });
}

// 0 rows before the record arrives, then 1.
int ProductDetailInfoViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(dataArray_.size()); }

std::shared_ptr<ui::TableViewCell> ProductDetailInfoViewController::cellForRow(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    // A dequeued cell of another type casts to null and is returned as is. Every row shows model_,
    // the one record.
    auto cell = std::dynamic_pointer_cast<GoodDetailInfoTableViewCell>(tableView.dequeue("pcell", indexPath));
    if (cell) cell->setModel(model_);
    return cell;
}
