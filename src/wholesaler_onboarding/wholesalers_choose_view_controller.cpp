/*
 * Runs the module chooser: a table of a market's modules, where a tap selects a module or unfolds
 * its options, and a confirm button that hands the chosen modules to the wholesaler form. The
 * controller loads modules through its view model's data command with plazaId_ and selectedArray_.
 * Each WholesalersChooseCell lays out its views from a precomputed WholesalersChooseFrame. Cells
 * change the shared module and option records directly, then report through the delegate, and the
 * controller keeps selectedArray_ in step via updateChosen and reloads that row. Option index 0 is
 * treated as the all-option throughout.
 */
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "service_api/service_failure.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "platform/base/notifications.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "wholesaler_onboarding/wholesalers_view_controller.h"

namespace ui = platform::ui;
using NSStringHelpers::nullWithStr;
using UIColorMy::colorFormHexRGB;

namespace {

// Whether every option after "全部" is on.
bool everyOptionOn(const WholesalersChooseModel& module) {
    // Index 0 is skipped as the all-option; with no real option the answer is false, so a lone
    // all-option never shows as on.
    if (module.selectData.size() < 2) return false;
    for (std::size_t i = 1; i < module.selectData.size(); ++i) {
        if (!module.selectData[i]->hasSelected) return false;
    }
    return true;
}

bool anyOptionOn(const WholesalersChooseModel& module) {
    // Also skips index 0; an empty or one-entry list gives false.
    for (std::size_t i = 1; i < module.selectData.size(); ++i) {
        if (module.selectData[i]->hasSelected) return true;
    }
    return false;
}

// The shared look of both option buttons; only the corner radius differs, 13 for the all-option
// and 15 for the others.
void styleOption(ui::Button& button, double radius) {
    button.layer()->setCornerRadius(radius);
    button.layer()->setMasksToBounds(true);
    button.layer()->setBorderWidth(0.5);
    button.titleLabel()->setFont(platform::Font::system(12));
    button.setTitleColor(colorFormHexRGB("666666"), ui::ControlStates::Normal);
}

}  // namespace

// ---- Option buttons -------------------------------------------------------------------------------

void WholesalersChooseAllBtn::init() {
    Button::init();
    styleOption(*this, 13);
    setTitleColor(platform::Color::white(), ui::ControlStates::Selected);
    // Applies the unselected colours from the overriding setSelected right away.
    setSelected(false);
}

// Border and background follow the state: selected, the all-option is filled and its title turns
// white.
void WholesalersChooseAllBtn::setSelected(bool selected) {
    Button::setSelected(selected);
    layer()->setBorderColor(colorFormHexRGB(selected ? "F75B47" : "C4C6CD"));
    setBackgroundColor(colorFormHexRGB(selected ? "F75B47" : "EFEFEF"));
}

void WholesalersChooseNormalBtn::init() {
    Button::init();
    styleOption(*this, 15);
    setTitleColor(colorFormHexRGB("F75B47"), ui::ControlStates::Selected);
    setSelected(false);
}

void WholesalersChooseNormalBtn::setSelected(bool selected) {
    Button::setSelected(selected);
    layer()->setBorderColor(colorFormHexRGB(selected ? "F75B47" : "C4C6CD"));
    // A selected normal option keeps a white background with a coloured border and title, unlike
    // the filled all-option.
    setBackgroundColor(selected ? platform::Color::white() : colorFormHexRGB("EFEFEF"));
}

// ---- WholesalersChooseCell ------------------------------------------------------------------------

void WholesalersChooseCell::init() {
    TableViewCell::init();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();

    auto inner = ui::make<WholesalersChooseRowButton>();
    inner->setBackgroundColor(platform::Color::white());
    // The action captures a weak pointer so the button does not keep the cell alive; a tap after
    // the cell is gone does nothing.
    std::weak_ptr<WholesalersChooseCell> weakSelf = sharedAs<WholesalersChooseCell>();
    inner->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
        if (auto self = weakSelf.lock()) self->didClickInnerView(static_cast<ui::Button&>(control));
    });
    content->addSubview(inner);
    // The view members are weak references, locked again in setModelFrame.
    innerView_ = inner;

    auto icon = ui::make<ui::ImageView>();
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    icon->setImageNamed("333");
    inner->addSubview(icon);
    iconImage_ = icon;

    auto title = ui::make<ui::Label>();
    title->setFont(platform::Font::system(16));
    title->setTextColor(colorFormHexRGB("333333"));
    inner->addSubview(title);
    titleLabel_ = title;

    auto mark = ui::make<ui::Label>();
    mark->setFont(platform::Font::system(13));
    mark->setTextColor(colorFormHexRGB("F75B47"));
    mark->setText(wholesaler_onboarding::kChosenMark);
    inner->addSubview(mark);
    selectedLabel_ = mark;

    auto arrow = ui::make<ui::ImageView>();
    arrow->setImageNamed("slide");
    inner->addSubview(arrow);
    arrowImage_ = arrow;

    auto centerLine = ui::make<ui::ImageView>();
    centerLine->setImageNamed("lineGray");
    inner->addSubview(centerLine);
    centerLineImage_ = centerLine;

    auto options = ui::make<ui::View>();
    options->setBackgroundColor(colorFormHexRGB("F9F9F9"));
    // Stays hidden until a frame asks for the unfolded state.
    options->setHidden(true);
    content->addSubview(options);
    contractView_ = options;

    auto bottomLine = ui::make<ui::ImageView>();
    bottomLine->setImageNamed("lineGray");
    bottomLine->setHidden(true);
    options->addSubview(bottomLine);
    bottomLineImage_ = bottomLine;
}

void WholesalersChooseCell::setModelFrame(std::shared_ptr<WholesalersChooseFrame> frame) {
    modelFrame_ = std::move(frame);
    // A null frame, or one without a model, leaves the views as they were.
    if (!modelFrame_ || !modelFrame_->model()) return;
    const auto& module = *modelFrame_->model();
    auto inner = innerView_.lock();
    auto icon = iconImage_.lock();
    auto title = titleLabel_.lock();
    auto mark = selectedLabel_.lock();
    auto arrow = arrowImage_.lock();
    auto centerLine = centerLineImage_.lock();
    auto options = contractView_.lock();
    auto bottomLine = bottomLineImage_.lock();

    inner->setFrame(modelFrame_->contentRect);
    icon->setFrame(modelFrame_->iconRect);
    title->setFrame(modelFrame_->titleRect);
    mark->setFrame(modelFrame_->hasSelectedRect);
    arrow->setFrame(modelFrame_->arrowRect);
    centerLine->setFrame(modelFrame_->centerLineRect);

    // The placeholder shows while a remote icon loads, and stays when the image path gives no
    // address.
    auto placeholder = ui::imageNamed("333");
    if (auto address = wholesaler_onboarding::moduleIconAddress(module.moduleImage)) {
        icon->setImageURL(*address, placeholder);
    } else {
        icon->setImage(placeholder);
    }
    title->setText(nullWithStr(module.moduleName));
    mark->setHidden(!module.hasSelected);
    arrow->setHidden(!wholesaler_onboarding::hasOptions(module));
    // hasRotate flips with each unfold toggle in didClickInnerView, so the arrow is turned by π
    // while the module is open.
    arrow->setTransform(module.hasRotate ? platform::AffineTransform::rotation(M_PI) : platform::AffineTransform::identity());

    // Option buttons are rebuilt on every bind, since a reused cell may have shown another
    // module's options.
    for (auto& button : btnArray_) button->removeFromSuperview();
    btnArray_.clear();
    if (modelFrame_->isOpenUnfoldView()) {
        options->setFrame(modelFrame_->collRect);
        options->setHidden(false);
        std::weak_ptr<WholesalersChooseCell> weakSelf = sharedAs<WholesalersChooseCell>();
        // Buttons are made only for options that also have a rect, so the shorter of the two lists
        // wins.
        for (std::size_t i = 0; i < module.selectData.size() && i < modelFrame_->btnRects.size(); ++i) {
            std::shared_ptr<ui::Button> button;
            if (i == 0) {
                button = ui::make<WholesalersChooseAllBtn>();
            } else {
                button = ui::make<WholesalersChooseNormalBtn>();
            }
            button->setTitle(nullWithStr(module.selectData[i]->value));
            // The tag carries the option's index; didClickSortBtn reads it back to find the
            // option.
            button->setTag(static_cast<int>(i));
            button->setSelected(module.selectData[i]->hasSelected);
            button->setFrame(modelFrame_->btnRects[i]);
            // Reacts on TouchDown, so an option toggles as soon as it is pressed.
            button->addAction(ui::ControlEvent::TouchDown, [weakSelf](ui::Control& control) {
                if (auto self = weakSelf.lock()) self->didClickSortBtn(static_cast<ui::Button&>(control));
            });
            options->addSubview(button);
            btnArray_.push_back(button);
        }
        // The all-option's look is recomputed rather than taken from its own flag: it shows on
        // only when every real option is on.
        if (!btnArray_.empty()) btnArray_.front()->setSelected(everyOptionOn(module));
        bottomLine->setFrame(modelFrame_->bottomLineRect);
        bottomLine->setHidden(false);
    } else {
        options->setHidden(true);
        bottomLine->setHidden(true);
    }
}

void WholesalersChooseCell::didClickInnerView(ui::Button& button) {
    if (!modelFrame_ || !modelFrame_->model()) return;
    auto& module = *modelFrame_->model();
    if (wholesaler_onboarding::hasOptions(module)) {
        // A module with options only folds or unfolds here and flips its arrow; its selection
        // changes through the option buttons.
        modelFrame_->setOpenUnfoldView(!modelFrame_->isOpenUnfoldView());
        module.hasRotate = !module.hasRotate;
    } else {
        modelFrame_->setOpenUnfoldView(false);
        module.hasRotate = false;
        // A module without options is chosen or unchosen by this tap and stays folded.
        module.hasSelected = !module.hasSelected;
    }
    if (auto delegate = delegate_.lock()) delegate->wholesalersChooseCellDidClickBtnExpend(*this, button);
}

void WholesalersChooseCell::didClickSortBtn(ui::Button& button) {
    if (!modelFrame_ || !modelFrame_->model()) return;
    auto& module = *modelFrame_->model();
    const auto index = static_cast<std::size_t>(button.tag());
    // A tag beyond the options is ignored.
    if (index >= module.selectData.size()) return;
    auto& tapped = *module.selectData[index];
    tapped.hasSelected = !tapped.hasSelected;
    // Tapping the all-option sets every option, itself included, and the module to the
    // all-option's new state.
    if (index == 0) {
        const bool on = tapped.hasSelected;
        module.hasSelected = on;
        for (auto& option : module.selectData) option->hasSelected = on;
    } else {
        // Example with options all, a (on) and b (off): tapping b turns b on, the all-option on
        // and keeps the module chosen; tapping a then turns the all-option off while b keeps the
        // module chosen.
        module.selectData[0]->hasSelected = everyOptionOn(module);
        module.hasSelected = anyOptionOn(module);
    }
    if (auto delegate = delegate_.lock()) delegate->wholesalersChooseCellDidClickSortBtn(*this, button);
}

// ---- WholesalersChooseViewController -------------------------------------------------------------

void WholesalersChooseViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setTitle(wholesaler_onboarding::kModuleChooserTitle);
    setupTableView();
    setupNavBar();
    setupData();
}

void WholesalersChooseViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    // The reply of a load still running finds no screen to take the HUD down.
    if (viewModel_ && viewModel_->dataCommand().isExecuting()) PTSProgressHUD::hide();
}

void WholesalersChooseViewController::setupTableView() {
    auto root = view();
    const auto bounds = root->bounds();
    auto table = ui::make<ui::TableView>(platform::Rect(0, 64, bounds.size.width, bounds.size.height - 64),
                                         ui::TableViewStyle::Plain);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    table->registerCell(wholesaler_onboarding::kWholesalersChooseCellID, [] { return ui::make<WholesalersChooseCell>(); });
    // Data source and delegate are weak, so the table does not keep the controller alive.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(sharedAs<WholesalersChooseViewController>()));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(sharedAs<WholesalersChooseViewController>()));
    root->addSubview(table);
    tableView_ = table;
}

void WholesalersChooseViewController::setupNavBar() {
    std::weak_ptr<WholesalersChooseViewController> weakSelf = sharedAs<WholesalersChooseViewController>();
    navigationItem()->setRightBarButtonItem(ui::BarItem::withTitle(
        wholesaler_onboarding::kModuleChooserConfirm, ui::BarItem::Style::Done,
        [weakSelf](ui::BarItem&) {
            if (auto self = weakSelf.lock()) self->didClickConfirmBtn();
        },
        weakSelf));
}

WholesalersChooseViewModel& WholesalersChooseViewController::viewModel() {
    // Created lazily; numberOfRows reads viewModel_ directly and shows no rows before then instead
    // of creating it.
    if (!viewModel_) viewModel_ = std::make_unique<WholesalersChooseViewModel>();
    return *viewModel_;
}

void WholesalersChooseViewController::setupData() {
    // The HUD shows on the first load and on a retry after a transport failure, which clears
    // firstShow_.
    if (!firstShow_) {
        PTSProgressHUD::showToView(view());
        firstShow_ = true;
    }
    auto& command = viewModel().dataCommand();
    // Subscribes only once, so loads repeated by the retry do not add subscriptions and deliver
    // results more than once.
    if (!subscribed_) {
        subscribed_ = true;
        std::weak_ptr<WholesalersChooseViewController> weakSelf = sharedAs<WholesalersChooseViewController>();
        resultSubscription_ = command.results().subscribe([weakSelf](const WholesalersChooseViewModel::Result& result) {
            if (auto self = weakSelf.lock()) self->handleResult(result);
        });
    }
    // Every call runs the command again with the market id and the current selection.
    command.execute({plazaId_, selectedArray_});
}

void WholesalersChooseViewController::handleResult(const WholesalersChooseViewModel::Result& result) {
    // The HUD comes down for every result, a null one included, which is otherwise ignored.
    PTSProgressHUD::hide();
    if (!result) return;
    if (result->error) {
        ui::hud().showError(foundation::errorStrOf(*result->error));
        // Only transport failures get a refresh view that calls setupData again; other errors just
        // show their message.
        if (result->error->failure().isTransport()) {
            firstShow_ = false;
            std::weak_ptr<WholesalersChooseViewController> weakSelf = sharedAs<WholesalersChooseViewController>();
            startRefreshViewOpenWithView(view(), [weakSelf] {
                if (auto self = weakSelf.lock()) self->setupData();
            });
        }
        return;
    }
    // A result without a list changes nothing; an empty list still reloads the table before the
    // alert.
    if (!result->WholesalersChooseArray) return;
    if (auto table = tableView()) table->reloadData();
    if (result->WholesalersChooseArray->empty()) {
        auto alert = ui::Alert::make(wholesaler_onboarding::kNoModulesAlertTitle, wholesaler_onboarding::kNoModulesAlertMessage,
                                     std::weak_ptr<ui::AlertDelegate>(sharedAs<WholesalersChooseViewController>()),
                                     wholesaler_onboarding::kNoModulesAlertButton);
        alert->show();
    }
}

void WholesalersChooseViewController::alertClicked(ui::Alert&, int buttonIndex) {
    // Button 0, the alert's only listed button, leaves the chooser.
    if (buttonIndex != 0) return;
    if (auto nav = navigationController()) nav->popViewController(true);
}

int WholesalersChooseViewController::numberOfRows(ui::TableView&, int) {
    return viewModel_ ? static_cast<int>(viewModel_->WholesalersChooseArray().size()) : 0;
}

std::shared_ptr<ui::TableViewCell> WholesalersChooseViewController::cellForRow(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<WholesalersChooseCell>(
        tableView.dequeue(wholesaler_onboarding::kWholesalersChooseCellID, indexPath));
    cell->setDelegate(std::weak_ptr<WholesalersChooseCellDelegate>(sharedAs<WholesalersChooseViewController>()));
    // at() throws for a row beyond the list, so the row count and the list must agree.
    cell->setModelFrame(viewModel().WholesalersChooseArray().at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

std::optional<double> WholesalersChooseViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    return viewModel().WholesalersChooseArray().at(static_cast<std::size_t>(indexPath.row))->cellHeight;
}

void WholesalersChooseViewController::wholesalersChooseCellDidClickBtnExpend(WholesalersChooseCell& cell, ui::Button&) {
    // Only a module without options changes selection on this tap, so only then is selectedArray_
    // updated; the row reloads either way to show the fold state.
    if (cell.modelFrame() && cell.modelFrame()->model() && !wholesaler_onboarding::hasOptions(*cell.modelFrame()->model())) {
        updateChosen(cell.modelFrame()->model());
    }
    reloadCell(cell);
}

void WholesalersChooseViewController::wholesalersChooseCellDidClickSortBtn(WholesalersChooseCell& cell, ui::Button&) {
    // Any option tap may change the module's selection, so selectedArray_ is brought in step each
    // time.
    if (cell.modelFrame() && cell.modelFrame()->model()) updateChosen(cell.modelFrame()->model());
    reloadCell(cell);
}

void WholesalersChooseViewController::reloadCell(WholesalersChooseCell& cell) {
    auto table = tableView();
    if (!table) return;
    // When the table finds no index path for the cell, nothing is reloaded.
    if (auto path = table->indexPathForCell(cell)) table->reloadRows({*path});
}

void WholesalersChooseViewController::updateChosen(const std::shared_ptr<WholesalersChooseModel>& module) {
    // Entries match by module name, an absent name counting as empty text, so unnamed modules
    // match one another.
    const std::string name = nullWithStr(module->moduleName);
    auto sameName = [&](const std::shared_ptr<WholesalersChooseModel>& entry) {
        return entry && nullWithStr(entry->moduleName) == name;
    };
    // A chosen module replaces every same-name entry with this very record; if none exists it is
    // appended.
    if (module->hasSelected) {
        bool replaced = false;
        for (auto& entry : selectedArray_) {
            if (sameName(entry)) {
                entry = module;
                replaced = true;
            }
        }
        // One record per module name once touched: later duplicates of the replaced entry go.
        if (replaced) {
            bool seen = false;
            // The first entry that is this record stays (seen turns true and false is returned);
            // later ones are erased, leaving one entry for this name.
            std::erase_if(selectedArray_, [&](const std::shared_ptr<WholesalersChooseModel>& entry) {
                if (entry != module) return false;
                if (!seen) return !(seen = true);
                return true;
            });
        } else {
            selectedArray_.push_back(module);
        }
    } else {
        // An unchosen module removes every entry with its name.
        std::erase_if(selectedArray_, sameName);
    }
}

void WholesalersChooseViewController::didClickConfirmBtn() {
    auto& hud = ui::hud();
    // At least one module must be chosen before confirming.
    if (selectedArray_.empty()) {
        hud.showError(wholesaler_onboarding::kChooseOneModule);
        return;
    }
    auto nav = navigationController();
    if (!nav) return;
    if (!isReelect_) {
        auto form = ui::make<WholesalersViewController>();
        // On a first choice a new form gets a copy of the list, whose module records stay shared,
        // plus the market.
        form->setSelectedArray(WholesalersChooseList(selectedArray_));
        form->setBussinessModel(bussinessModel_);
        nav->pushViewController(form, true);
        return;
    }
    // Keep this screen alive while it pops itself away.
    auto self = sharedAs<WholesalersChooseViewController>();
    // The stack is copied before popping, so the loop walks the screens present at confirm time.
    const auto stack = nav->viewControllers();
    for (const auto& screen : stack) {
        // For each wholesaler form found in the stack, navigation pops back to it and a
        // notification carrying the selection and the market is posted, once per form.
        if (!std::dynamic_pointer_cast<WholesalersViewController>(screen)) continue;
        nav->popToViewController(screen, true);
        auto object = std::make_shared<wholesaler_onboarding::SendBussinessAndSaller>();
        object->selectedArray = selectedArray_;
        object->bussinessModel = bussinessModel_;
        platform::notifications().post(wholesaler_onboarding::kSendBussinessAndSaller, object);
    }
}
