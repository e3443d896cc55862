/*
 * Lists the business modules a shop may apply for and opens the matching application form.
 * viewDidLoad builds the table, with the controller as its data source and delegate, and then
 * calls setupData. setupData posts the client type to the module path and turns the reply's
 * "modules" array into modulesArray_. numberOfRows, cellForRow and didSelectRow all read that
 * array by row index. A transport failure puts up a retry overlay whose action calls setupData
 * again. ChooseCell builds its icon, title and hairline once in init, and setModel only refills
 * them.
 */
#include "shop_onboarding/choose_view_controller.h"

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/image_address.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_hud.h"
#include "service_api/app_config.h"
#include "service_api/shop_onboarding_endpoints.h"
#include "shop_onboarding/shop_form_view_controller.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;
using NSStringHelpers::nullWithStr;

namespace shop_onboarding {

void registerChooserScreen() {
    foundation::screenRegistry().add(foundation::kShopModuleChooserScreen, [] { return ui::make<ChooseViewController>(); });
}

}  // namespace shop_onboarding

// ---- ChooseCell ----------------------------------------------------------------------------------------

void ChooseCell::init() {
    TableViewCell::init();
    auto content = contentView();
    auto icon = ui::make<ui::ImageView>();
    icon->setFrame({15, 15, 30, 30});
    content->addSubview(icon);
    icon_ = icon;
    auto title = ui::make<ui::Label>();
    title->setFrame({60, 15, 240, 30});
    title->setFont(platform::Font::system(15));
    title->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    content->addSubview(title);
    title_ = title;
    auto line = ui::make<ui::View>();
    line->setBackgroundColor(UIColorMy::colorFormHexRGB("e1e1e1"));
    content->addSubview(line);
    line_ = line;
    // The hairline is half a point, set once as the cell wakes.
    lineHeight_ = 0.5;
    // With kChooseCellHeight 60 and a 0.5 hairline, the line sits at y 59.5, so its bottom lies on
    // the cell's bottom edge; its width is a fixed 375 points.
    line->setFrame({0, shop_onboarding::kChooseCellHeight - lineHeight_, 375, lineHeight_});
}

void ChooseCell::setModel(std::shared_ptr<const ModuleModel> model) {
    model_ = std::move(model);
    auto icon = icon_.lock();
    auto title = title_.lock();
    // The views are held weakly: if they are gone, the model is still kept but nothing is drawn.
    if (!icon || !title) return;
    auto placeholder = ui::imageNamed("333");
    // Only a plain path on the image host is asked for; anything else keeps the placeholder.
    if (auto address = foundation::imageAddressForPath(model_ ? model_->moduleImage : std::nullopt)) {
        icon->setImageURL(*address, placeholder);
    } else {
        icon->setImage(placeholder);
    }
    // A cell given no model shows an empty title, which clears any name left by an earlier row.
    title->setText(model_ ? nullWithStr(model_->moduleName) : std::string());
}

// ---- ChooseViewController -------------------------------------------------------------------------------

void ChooseViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setTitle(shop_onboarding::kChooserTitle);
    setEdgesForExtendedLayout(ui::RectEdge::None);
    view()->setBackgroundColor(platform::Color::white());
    setupTableView();
    setupData();
}

void ChooseViewController::setupTableView() {
    auto root = view();
    const auto bounds = root->bounds();
    // The table is the view's height less 64 points; for a 667-point view that is 603.
    auto table = ui::make<ui::TableView>(platform::Rect(0, 0, bounds.size.width, bounds.size.height - 64),
                                         ui::TableViewStyle::Plain);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setBackgroundColor(UIColorMy::colorFormHexRGB("ecedf1"));
    table->registerCell(shop_onboarding::kChooseCellID, [] { return ui::make<ChooseCell>(); });
    // Both roles are handed over as weak pointers, so the table does not keep the controller
    // alive.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<ChooseViewController>()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<ChooseViewController>()));
    root->addSubview(table);
    tableView_ = table;
}

void ChooseViewController::setupData() {
    // The loading animation is hidden again in both the reply and the failure callback.
    UIViewGifLoading::addGifToViewWithGifSize(view(), {0, 0});
    ordered_json params;
    // With no shop type set, "clientType" is still sent, as null.
    params["clientType"] = shopType_ ? ordered_json(*shopType_) : ordered_json(nullptr);
    std::weak_ptr<ChooseViewController> weak = sharedAs<ChooseViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + shop_onboarding::kGetModulePath, false,
        MVManageTool::tranformParameter(params),
        [weak](const ordered_json& reply) {
            auto self = weak.lock();
            if (!self) return;
            UIViewGifLoading::hideGif(self->view());
            // The error view is marked hidden before the reply is checked. A missing, non-array or
            // empty "modules" value leaves the previous list and does not reload the table.
            self->setHasHideErrorView(true);
            auto modules = reply.find("modules");
            if (modules == reply.end() || !modules->is_array() || modules->empty()) return;
            std::vector<std::shared_ptr<const ModuleModel>> list;
            for (const auto& element : *modules) {
                // Elements that are not objects are skipped, so row indexes follow only the kept
                // modules.
                if (element.is_object()) list.push_back(std::make_shared<const ModuleModel>(ModuleModel::fromReply(element)));
            }
            self->modulesArray_ = std::move(list);
            if (auto table = self->tableView()) table->reloadData();
        },
        [weak](const foundation::ServiceFailure& failure) {
            platform::logLine(failure.message + ", " + failure.code);
            auto self = weak.lock();
            if (!self) return;
            UIViewGifLoading::hideGif(self->view());
            // The client's transport text ("网络请求失败，请检查您的网络设置") is a transport failure's.
            if (failure.isTransport()) {
                self->startRefreshViewOpenWithView(self->view(), [weak] {
                    if (auto again = weak.lock()) again->setupData();
                });
            }
            ui::hud().showError(failure.message);
        });
}

int ChooseViewController::numberOfSections(ui::TableView&) { return 1; }

int ChooseViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(modulesArray_.size()); }

std::shared_ptr<ui::TableViewCell> ChooseViewController::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // If the dequeued cell is not a ChooseCell, a plain empty cell of the same identifier is
    // returned instead.
    auto cell = std::dynamic_pointer_cast<ChooseCell>(tableView.dequeue(shop_onboarding::kChooseCellID, indexPath));
    if (!cell) return ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Default, shop_onboarding::kChooseCellID);
    // A row outside the list leaves the reused cell showing its previous model.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(modulesArray_.size())) {
        cell->setModel(modulesArray_[static_cast<std::size_t>(indexPath.row)]);
    }
    return cell;
}

std::optional<double> ChooseViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath&) {
    // One unconfigured template: every row is as high as the cell's own layout.
    return tableView.heightWithTemplate(shop_onboarding::kChooseCellID);
}

void ChooseViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    // A tap on a row the list no longer has does nothing.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(modulesArray_.size())) return;
    const auto& module = *modulesArray_[static_cast<std::size_t>(indexPath.row)];
    std::shared_ptr<ShopFormViewController> form;
    // Only an id equal to kAutoPartsModuleId opens the auto-parts form; a missing id or any other
    // id opens the general one.
    if (module.moduleId && *module.moduleId == shop_onboarding::kAutoPartsModuleId) {
        form = ui::make<ShopBussinessViewController>();
    } else {
        form = ui::make<MVNewBussinessInsideViewController>();
    }
    form->setModuleId(module.moduleId);
    form->setModuleName(module.moduleName);
    // The pushed form's back button shows no title.
    navigationItem()->setBackBarButtonItem(ui::BarItem::withTitle("", ui::BarItem::Style::Done, nullptr));
    if (auto navigation = navigationController()) navigation->pushViewController(form, true);
}
