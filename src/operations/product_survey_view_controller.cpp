/*
 * Runs the product survey list: a header with a banner and a category button, one section per
 * product with five stars and three satisfaction switches, and a bar that submits every answer at
 * once. viewDidLoad resets paging, builds the table and fetches the modules, and the first
 * module's id then drives the first page request. Each pull-down or module choice bumps
 * generation_, and a page reply that carries an older generation is dropped, so it never
 * overwrites a newer list. Cells write star and switch changes straight into the shared
 * ProductInfoModel records. The detail screen's RatingBlock updates those same records, and
 * surveyEntry later turns each of them into the submit body.
 */
#include "operations/product_survey_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/login_view_controller.h"
#include "foundation/controls/gif_loading.h"
#include "foundation/controls/labeled_switch.h"
#include "foundation/helpers/image_address.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "operations/product_detail_info_view_controller.h"
#include "operations/reply_values.h"
#include "operations/screen_parts.h"
#include "platform/base/font.h"
#include "platform/data/fields.h"
#include "platform/data/json.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "service_api/app_config.h"
#include "service_api/operations_endpoints.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;
using operations::parts::hex;
using operations::parts::screenHeight;
using operations::parts::screenWidth;

// ---- ProductInfoModel ---------------------------------------------------------------------------

const platform::Fields<ProductInfoModel>& ProductInfoModel::fields() {
    // Built once on first use and reused; it adds img to the SurveyProduct fields.
    static const auto table =
        platform::Fields<ProductInfoModel>("ProductInfoModel").base(SurveyProduct::fields()).lenient("img", &ProductInfoModel::img);
    return table;
}

ProductInfoModel ProductInfoModel::fromReply(const ordered_json& object) { return fields().fromJson(object); }

// One answer for the bulk submit. The survey key is written only when present. Stars go as a
// decimal string (3 becomes "3"), unlike the single-product commit, which sends a number. Each
// switch is written as "1" or "0".
ordered_json ProductInfoModel::surveyEntry() const {
    ordered_json entry = ordered_json::object();
    if (survey) entry["survey"] = *survey;
    entry["commentLevel"] = std::to_string(stars);
    entry["orderSatisfaction"] = planSatify ? "1" : "0";
    entry["retailSatisfaction"] = retailSatify ? "1" : "0";
    entry["rebateSatisfaction"] = returnSatify ? "1" : "0";
    return entry;
}

void ProductInfoModel::getProductListsWithPage(std::uint64_t page, const std::string& moduleId, ListBlock block) {
    // Both values go as strings, so page 2 is sent as "2".
    ordered_json params{{"page", std::to_string(page)}, {"moduleId", moduleId}};
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kSurveyProductListPath, true,
        MVManageTool::tranformParameter(params),
        [block](const ordered_json& reply) {
            std::vector<std::shared_ptr<ProductInfoModel>> list;
            // Products are read from the reply's "categories" array. Each record is moved into its
            // own shared_ptr, so the cell, the list and the detail callback all edit one object.
            for (auto& record : fields().listFromJson(platform::json::array(reply, "categories"))) {
                list.push_back(std::make_shared<ProductInfoModel>(std::move(record)));
            }
            // On success the block gets a list, which may be empty; on failure it gets nullopt.
            // handleProducts treats these two cases differently.
            if (block) block(list);
        },
        [block](const foundation::ServiceFailure& failure) {
            ui::hud().showError(failure.message);
            if (block) block(std::nullopt);
        });
}

void ProductInfoModel::sendAllCommitWithArray(const ordered_json& entries, std::function<void(bool)> block) {
    auto user = UserTool::user();
    // With no user or no id, userId is an empty string. alertClicked sends a signed-out user to
    // log in before this is reached.
    ordered_json params{{"userId", user && user->userId ? *user->userId : std::string()}, {"array", entries}};
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + operations::kSubmitCommentPath, true, MVManageTool::tranformParameter(params),
        [block](const ordered_json&) {
            if (block) block(true);
        },
        [block](const foundation::ServiceFailure& failure) {
            // Here the block runs before the error HUD, the reverse of the list request's failure
            // order.
            if (block) block(false);
            ui::hud().showError(failure.message);
        });
}

// ---- ProductSurveyTableViewCell -----------------------------------------------------------------

void ProductSurveyTableViewCell::init() {
    // Every subview is built once here; setModel only fills them for each product.
    TableViewCell::init();
    const double width = screenWidth();
    contentView()->setBackgroundColor(platform::Color::white());
    proImageView_ = operations::parts::imageViewAt(platform::Rect(10, 10, 80, 80));
    proImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    proImageView_->setClipsToBounds(true);
    contentView()->addSubview(proImageView_);
    productNameLabel_ = ui::make<ui::Label>(platform::Rect(100, 10, width - 110, 40));
    productNameLabel_->setFont(platform::Font::system(15));
    productNameLabel_->setNumberOfLines(2);
    contentView()->addSubview(productNameLabel_);

    // Actions capture the cell weakly so its own buttons do not keep it alive.
    std::weak_ptr<ProductSurveyTableViewCell> weakSelf = sharedAs<ProductSurveyTableViewCell>();
    for (int i = 0; i < 5; ++i) {
        auto star = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(100 + 30 * i, 60, 24, 24));
        // Tags run 1 to 5 and equal the star count a tap sets. A tap on the third star sets stars
        // to 3, and judgeStars then selects buttons 0 to 2.
        star->setTag(i + 1);
        star->setImageNamed("star_gray", ui::ControlStates::Normal);
        star->setImageNamed("star_red", ui::ControlStates::Selected);
        star->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            if (auto self = weakSelf.lock()) self->starBtnClick(static_cast<ui::Button&>(control));
        }, weakSelf);
        contentView()->addSubview(star);
        starBtns_.push_back(star);
    }

    const char* captions[] = {"订货价", "零售价", "返点"};
    std::shared_ptr<ui::Label>* values[] = {&planLabel_, &retailLabel_, &returnLabel_};
    for (int i = 0; i < 3; ++i) {
        // Caption rows sit at y 100, 144 and 188.
        const double y = 100 + 44 * i;
        auto caption = ui::make<ui::Label>(platform::Rect(10, y, 60, 30));
        caption->setText(captions[i]);
        caption->setFont(platform::Font::system(14));
        caption->setTextColor(hex("666666"));
        contentView()->addSubview(caption);
        auto value = ui::make<ui::Label>(platform::Rect(70, y, width - 170, 30));
        value->setFont(platform::Font::system(14));
        value->setTextColor(hex("f75b47"));
        contentView()->addSubview(value);
        *values[i] = value;
    }

    // The switches stand 44 points apart at the right edge, the first centred on the order price.
    std::shared_ptr<LabeledSwitch>* switches[] = {&planSwitch_, &retailSwitch_, &returnSwitch_};
    // With the order price label at y 100 and 30 high, planCentre is 115. The switches, 32 high,
    // then start at y 99, 143 and 187, each centred on its own price row.
    const double planCentre = planLabel_->frame().minY() + planLabel_->frame().height() / 2;
    for (int i = 0; i < 3; ++i) {
        auto control = ui::make<LabeledSwitch>(platform::Rect(width - 92, planCentre - 16 + 44 * i, 77, 32));
        // Tags 0, 1 and 2 pick the order, retail and rebate flags in satifyWithCilck.
        control->setTag(i);
        control->setOn(true);
        control->setOnTintColor(hex("4bd562"));
        control->setTintColor(hex("eaeaea"));
        control->addAction(ui::ControlEvent::ValueChanged, [weakSelf](ui::Control& sender) {
            if (auto self = weakSelf.lock()) self->satifyWithCilck(static_cast<LabeledSwitch&>(sender));
        }, weakSelf);
        contentView()->addSubview(control);
        *switches[i] = control;
    }
}

// Collects the name and the three value texts in that order, skipping empty ones; captions, image
// and stars are not included.
std::vector<std::string> ProductSurveyTableViewCell::shownTexts() const {
    std::vector<std::string> texts;
    for (const auto& label : {productNameLabel_, planLabel_, retailLabel_, returnLabel_}) {
        if (label && !label->text().empty()) texts.push_back(label->text());
    }
    return texts;
}

void ProductSurveyTableViewCell::setModel(const std::shared_ptr<ProductInfoModel>& model) {
    // The record first: a switch that changes while it is rebound writes the new record's own value.
    model_ = model;
    if (!model) return;
    // The placeholder is set first, so a reused cell does not keep the previous product's image
    // when there is no address or the download is still pending.
    proImageView_->setImage(ui::imageNamed("333"));
    if (auto address = foundation::imageAddressForPath(model->img)) proImageView_->setImageURL(*address, ui::imageNamed("333"));
    productNameLabel_->setText(operations::guardedText(model->productName));
    planLabel_->setText(operations::priceText("￥", operations::guardedText(model->orderprice)));
    retailLabel_->setText(operations::priceText("￥", operations::guardedText(model->retailprice)));
    // The rebate is shown without the currency prefix the two prices get.
    returnLabel_->setText(operations::guardedText(model->rebateRatio));
    planSwitch_->setOn(model->planSatify);
    retailSwitch_->setOn(model->retailSatify);
    returnSwitch_->setOn(model->returnSatify);
    // A reused cell's stars follow the new record, or show none for a record with no rating.
    judgeStars();
}

void ProductSurveyTableViewCell::satifyWithCilck(LabeledSwitch& sender) {
    if (!model_) return;
    // Switches with any other tag change nothing.
    switch (sender.tag()) {
        case 0: model_->planSatify = sender.isOn(); break;
        case 1: model_->retailSatify = sender.isOn(); break;
        case 2: model_->returnSatify = sender.isOn(); break;
        default: break;
    }
}

void ProductSurveyTableViewCell::starBtnClick(ui::Button& sender) {
    if (!model_) return;
    model_->stars = static_cast<std::uint64_t>(sender.tag());
    judgeStars();
}

void ProductSurveyTableViewCell::judgeStars() {
    const std::uint64_t stars = model_ ? model_->stars : 0;
    // Buttons below the star count are selected: 0 selects none, and any count of 5 or more
    // selects all five.
    for (std::size_t i = 0; i < starBtns_.size(); ++i) starBtns_[i]->setSelected(i < stars);
}

// ---- ProductSurveyViewController ----------------------------------------------------------------

void ProductSurveyViewController::init() {
    ShopBaseViewController::init();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    setHidesBottomBarWhenPushed(true);
}

void ProductSurveyViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    // The order matters. page_ must be reset before getModuleList uses it, and the category button
    // built by setupView must exist before the module reply sets its title.
    setupData();
    setupView();
    getModuleList();
    setupNav();
}

void ProductSurveyViewController::setupData() {
    page_ = 0;
    dataArray_.clear();
}

void ProductSurveyViewController::setupNav() { setTitle(operations::kSurveyTitle); }

void ProductSurveyViewController::setupView() {
    const double width = screenWidth();
    const double height = screenHeight();
    // The table stops 64 + 49 points short of the screen, leaving room for the send bar placed at
    // the same offset below.
    tableView_ = ui::make<ui::TableView>(platform::Rect(0, 0, width, height - 64 - 49));
    tableView_->setBackgroundColor(hex("dedede"));
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->registerCell("cell", [] {
        return ui::make<ProductSurveyTableViewCell>(ui::TableViewCellStyle::Default, "cell");
    });
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<ProductSurveyViewController>()));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<ProductSurveyViewController>()));
    std::weak_ptr<ProductSurveyViewController> weakSelf = sharedAs<ProductSurveyViewController>();
    tableView_->setRefreshHeader(ui::RefreshHeader::withAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->pullDown();
    }, weakSelf));
    tableView_->setRefreshFooter(ui::RefreshAutoFooter::withAction([weakSelf] {
        if (auto self = weakSelf.lock()) self->loadMore();
    }, weakSelf));

    // The banner keeps a 375:100 ratio, so a 375-point screen gives 100 and a 414-point screen
    // about 110.4. The header adds 54 points: 44 for the category row and 10 below it.
    const double bannerHeight = width * 100 / 375;
    auto header = ui::make<ui::View>(platform::Rect(0, 0, width, bannerHeight + 54));
    header->setBackgroundColor(hex("dedede"));
    auto banner = operations::parts::imageViewAt(platform::Rect(0, 0, width, bannerHeight));
    banner->setImage(ui::imageNamed("survey"));
    header->addSubview(banner);
    auto kind = ui::make<ui::Label>(platform::Rect(0, bannerHeight, 90, 44));
    kind->setText("类别");
    kind->setTextAlignment(ui::TextAlignment::Center);
    kind->setFont(platform::Font::system(16));
    kind->setTextColor(platform::Color::black());
    kind->setBackgroundColor(platform::Color::white());
    header->addSubview(kind);
    // Starting at 90.5 leaves a half-point gap between the caption and the button.
    auto kindBtn = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(90.5, bannerHeight, width - 90.5, 44));
    kindBtn->setBackgroundColor(platform::Color::white());
    kindBtn->setTitleColor(platform::Color::black());
    kindBtn->titleLabel()->setFont(platform::Font::system(16));
    kindBtn->setTitle(std::string());
    kindBtn->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    kindBtn->setContentEdgeInsets(platform::EdgeInsets{0, 15, 0, 0});
    kindBtn->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->chooseModule();
    }, weakSelf);
    header->addSubview(kindBtn);
    kindBtn_ = kindBtn;
    tableView_->setTableHeaderView(header);
    view()->addSubview(tableView_);

    auto send = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(0, height - 49 - 64, width, 49));
    send->setBackgroundColor(hex("f75b47"));
    send->setTitle(std::string("提交"));
    send->setTitleColor(platform::Color::white());
    send->titleLabel()->setFont(platform::Font::system(16));
    send->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->sendSurvey();
    }, weakSelf);
    view()->addSubview(send);
    sendBtn_ = send;
}

void ProductSurveyViewController::getModuleList() {
    UIViewGifLoading::addGifToViewWithGifSize(view(), platform::Size(0, 0));
    // Held weakly: a screen closed meanwhile has nothing to show.
    std::weak_ptr<ProductSurveyViewController> weakSelf = sharedAs<ProductSurveyViewController>();
    ModuleModel::getAllModuleIDThenBlock([weakSelf](const std::optional<std::vector<ModuleModel>>& modules,
                                                    const std::string&,
                                                    const std::optional<foundation::ServiceFailure>& failure) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (modules && !modules->empty()) {
            self->moduleArray_ = *modules;
            const ModuleModel& first = self->moduleArray_.front();
            // A module without an id becomes "". currentModeleId_ is then still set, so pull-down
            // and load-more go ahead with that empty id.
            self->currentModeleId_ = first.moduleId.value_or("");
            if (auto button = self->kindBtn()) {
                button->setTitle(NSStringHelpers::nullWithStr(first.moduleName) + "（点击更换类别）");
            }
            // The first request also bumps the generation, so a reply to any earlier request is
            // ignored.
            ++self->generation_;
            self->getProductListWithPage(self->page_, *self->currentModeleId_, true, Origin::First);
            return;
        }
        // No module to list: the overlay goes and nothing is asked for.
        if (modules) self->moduleArray_.clear();
        UIViewGifLoading::hideGif(self->view());
        // The transport failure, the one the client shows as "网络请求失败，请检查您的网络设置".
        if (failure && failure->isTransport()) {
            std::weak_ptr<ProductSurveyViewController> weakAgain = self;
            self->startRefreshViewOpenWithView(self->view(), [weakAgain] {
                if (auto screen = weakAgain.lock()) screen->getModuleList();
            });
        }
    });
}

void ProductSurveyViewController::chooseModule() {
    // Each ModuleModel becomes one pop element; the chosen one comes back through
    // sendPopViewDidClickCellWithMember.
    std::vector<SendPopElement> elements(moduleArray_.begin(), moduleArray_.end());
    auto pop = SendPopView::initWithTitleArray(std::move(elements));
    pop->setDelegate(std::weak_ptr<SendPopViewDelegate>(sharedAs<ProductSurveyViewController>()));
    pop->setTitleString(operations::kModulePopTitle);
    pop->addPopView();
    pop->startAnimation();
}

void ProductSurveyViewController::sendPopViewDidClickCellWithMember(SendPopView&, const SendPopElement& member) {
    // An element that is not a ModuleModel is ignored.
    const auto* module = std::get_if<ModuleModel>(&member);
    if (!module) return;
    if (auto button = kindBtn()) button->setTitle(NSStringHelpers::nullWithStr(module->moduleName));
    page_ = 0;
    currentModeleId_ = module->moduleId.value_or("");
    // Resetting the page and bumping the generation drops any reply still pending for the previous
    // module.
    ++generation_;
    getProductListWithPage(0, *currentModeleId_, true, Origin::ModuleChoice);
}

void ProductSurveyViewController::pullDown() {
    // Before any module is known there is nothing to request, so only the spinner stops.
    if (!currentModeleId_) {
        endHeader();
        return;
    }
    page_ = 0;
    ++generation_;
    getProductListWithPage(0, *currentModeleId_, true, Origin::PullDown);
}

void ProductSurveyViewController::loadMore() {
    if (!currentModeleId_) {
        endFooter();
        return;
    }
    // The page advances before the reply comes; handleProducts steps it back if the page fails or
    // comes back empty. A load-more leaves the generation as it is, so a later pull-down or module
    // choice still drops its reply.
    page_ += 1;
    getProductListWithPage(page_, *currentModeleId_, false, Origin::LoadMore);
}

void ProductSurveyViewController::endHeader() {
    if (auto header = tableView_->refreshHeader()) header->endRefreshing();
}

void ProductSurveyViewController::endFooter() {
    if (auto footer = tableView_->refreshFooter()) footer->endRefreshing();
}

void ProductSurveyViewController::getProductListWithPage(std::uint64_t page, const std::string& moduleId, bool isHeader,
                                                         Origin origin) {
    // Captured now and compared when the reply comes back.
    const std::uint64_t generation = generation_;
    std::weak_ptr<ProductSurveyViewController> weakSelf = sharedAs<ProductSurveyViewController>();
    ProductInfoModel::getProductListsWithPage(
        page, moduleId,
        [weakSelf, page, isHeader, origin, generation](const std::optional<std::vector<std::shared_ptr<ProductInfoModel>>>& list) {
            auto self = weakSelf.lock();
            if (!self) return;
            // Overtaken by a newer pull-down or module choice.
            if (generation != self->generation_) return;
            self->handleProducts(page, isHeader, origin, list);
        });
}

void ProductSurveyViewController::handleProducts(std::uint64_t page, bool isHeader, Origin origin,
                                                 const std::optional<std::vector<std::shared_ptr<ProductInfoModel>>>& list) {
    // If the footer is not a RefreshFooter, this is null and the footer steps below are skipped.
    auto footer = std::dynamic_pointer_cast<ui::RefreshFooter>(tableView_->refreshFooter());
    UIViewGifLoading::hideGif(view());
    if (!list) {
        if (page == 0) {
            // A failed pull-down keeps the list and every answer in it.
            if (origin != Origin::PullDown) dataArray_.clear();
        } else {
            // The failed page is asked for again by the next load-more.
            page_ = page - 1;
        }
        endHeader();
        if (footer) footer->endRefreshing();
        tableView_->reloadData();
        return;
    }
    // A fresh first page also stops any footer spinner still running.
    if (page == 0 && footer) footer->endRefreshing();
    if (isHeader) {
        endHeader();
    } else if (footer) {
        // An empty page marks the end of the list, so the footer stops offering more.
        if (list->empty())
            footer->endRefreshingWithNoMoreData();
        else
            footer->endRefreshing();
    }
    if (page == 0) {
        // Page 0 replaces the list, and answers held only in the old records are lost; later pages
        // are appended.
        dataArray_ = *list;
    } else {
        dataArray_.insert(dataArray_.end(), list->begin(), list->end());
    }
    // An empty page takes the step back (from 0 this wraps, so the next load-more asks for 0 again).
    if (list->empty()) page_ = page - 1;
    tableView_->reloadData();
}

void ProductSurveyViewController::sendSurvey() {
    // alertClicked acts only on button index 1, the confirm button that follows cancel.
    ui::Alert::make(std::string(), std::string(operations::kSurveyConfirmMessage),
                    std::weak_ptr<ui::AlertDelegate>(sharedAs<ProductSurveyViewController>()), "取消", {"确定"})
        ->show();
}

void ProductSurveyViewController::alertClicked(ui::Alert&, int buttonIndex) {
    if (buttonIndex != 1) return;
    // The body needs the merchant's id; signed out, the log-in comes first and the answers stay.
    if (!UserTool::user()) {
        if (auto navigation = navigationController()) navigation->pushViewController(ui::make<LoginViewController>(), true);
        return;
    }
    ordered_json entries = ordered_json::array();
    // Every listed product is sent, including products left at zero stars.
    for (const auto& record : dataArray_) entries.push_back(record->surveyEntry());
    std::weak_ptr<ProductSurveyViewController> weakSelf = sharedAs<ProductSurveyViewController>();
    ProductInfoModel::sendAllCommitWithArray(entries, [weakSelf](bool success) {
        // On failure sendAllCommitWithArray has already shown the error, and the screen stays with
        // its answers.
        if (!success) return;
        // The thanks HUD shows even if the screen has already closed; only the pop depends on it.
        ui::hud().showSuccess(operations::kSurveyThanks);
        if (auto self = weakSelf.lock()) {
            if (auto navigation = self->navigationController()) navigation->popViewController(true);
        }
    });
}

// One section per product, so the section number is the index into dataArray_.
int ProductSurveyViewController::numberOfSections(ui::TableView&) { return static_cast<int>(dataArray_.size()); }

std::shared_ptr<ui::TableViewCell> ProductSurveyViewController::cellForRow(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ProductSurveyTableViewCell>(tableView.dequeue("cell", indexPath));
    const auto section = static_cast<std::size_t>(indexPath.section);
    // A section past the end of the list leaves the cell with its previous record.
    if (cell && section < dataArray_.size()) cell->setModel(dataArray_[section]);
    return cell;
}

std::shared_ptr<ui::View> ProductSurveyViewController::viewForFooter(ui::TableView&, int) {
    // A clear 10-point footer leaves a gap of table background between product cards.
    auto footer = ui::make<ui::View>(platform::Rect(0, 0, screenWidth(), 10));
    footer->setBackgroundColor(platform::Color::clear());
    return footer;
}

void ProductSurveyViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    const auto section = static_cast<std::size_t>(indexPath.section);
    if (section >= dataArray_.size()) return;
    auto record = dataArray_[section];
    auto detail = ui::make<ProductDetailInfoViewController>();
    detail->setSurvey(record->survey);
    detail->setIndexPath(indexPath);
    // The detail screen starts from the rating already given in the list.
    detail->setStarNum(record->stars);
    std::weak_ptr<ProductSurveyViewController> weakSelf = sharedAs<ProductSurveyViewController>();
    // The record is captured strongly, so the rating is written to it even after the list has been
    // reloaded or closed.
    detail->setBlock([record, weakSelf](const ui::IndexPath& rated, std::uint64_t stars) {
        record->stars = stars;
        auto self = weakSelf.lock();
        if (!self) return;
        const auto at = static_cast<std::size_t>(rated.section);
        // Only while that row still shows the rated product (a reload may have replaced the list).
        if (at < self->dataArray_.size() && self->dataArray_[at] == record) self->tableView_->reloadRows({rated});
    });
    if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}
