/*
 * Runs the place search screen: a 64-point bar with a text field and a cancel button, above a
 * table of suggestions. Every text change sends a suggestion search. Each answer replaces the
 * table's rows, and choosing a row pops the screen and passes the name and coordinate to
 * locationOption_. Cancel marks the first picker screen in the navigation stack, then pops. The
 * suggestion delegate is set when the screen appears and cleared when it disappears, so answers
 * that arrive after the screen leaves are not delivered to it.
 */
#include "onboarding_kit/location/go_location_search_view_controller.h"

#include "foundation/helpers/color_helpers.h"
#include "onboarding_kit/location/go_location_view_controller.h"
#include "platform/base/environment.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
namespace services = platform::services;

// ---- Search-field bar ----------------------------------------------------------------------------

void GoLocationSearchTextView::init() {
    // The base init must run before the subviews are added.
    View::init();
    setBackgroundColor(UIColorMy::colorFormHexRGB("efeff4"));
    setupSubViews();
}

void GoLocationSearchTextView::setupSubViews() {
    auto field = ui::make<ui::TextField>();
    field->setTintColor(platform::Color::black());
    // The field is registered with the environment's keyboard avoidance.
    platform::env().get<ui::KeyboardAvoidance>().registerView(field);
    field->setFont(platform::Font::system(15));
    field->layer()->setCornerRadius(6);
    field->layer()->setBorderWidth(0.5);
    field->layer()->setBorderColor(UIColorMy::colorFormHexRGB("dadbdf"));
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setClipsToBounds(true);
    field->setReturnKeyType(ui::ReturnKeyType::Go);
    // The field's delegate is this bar, held weakly, so textFieldShouldReturn below handles the
    // return key.
    field->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(sharedAs<GoLocationSearchTextView>()));
    field->setBackgroundColor(platform::Color::white());
    auto left = ui::make<ui::ImageView>(ui::imageNamed("littleSearch"));
    left->setContentMode(ui::ContentMode::Center);
    field->setLeftView(left);
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    addSubview(field);
    textField_ = field;
    leftImage_ = left;

    auto cancel = ui::make<ui::Button>();
    cancel->setTitle(std::string(kCancelTitle));
    cancel->titleLabel()->setFont(platform::Font::system(16));
    cancel->setTitleColor(UIColorMy::colorFormHexRGB("f75b47"));
    // The cancel action captures a weak pointer, so the button does not keep the bar alive.
    std::weak_ptr<GoLocationSearchTextView> weakSelf = sharedAs<GoLocationSearchTextView>();
    cancel->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control& sender) {
            if (auto self = weakSelf.lock()) self->didClickCancelBtn(static_cast<ui::Button&>(sender));
        },
        weakSelf);
    addSubview(cancel);
    btn_ = cancel;
}

void GoLocationSearchTextView::layoutSubviews() {
    View::layoutSubviews();
    // Frames are set only on the first layout.
    if (hasSubViews_) return;
    hasSubViews_ = true;
    // Widths come from the main screen, not from the bar's own bounds.
    double width = ui::Screen::main().bounds().width();
    double height = bounds().height();
    auto field = textField_.lock();
    // With the 64-point bar this gives a field height of 27.5 at y 28. The cancel button takes the
    // last 50 points.
    if (field) field->setFrame(platform::Rect(8, 28, width - 58, height - 36.5));
    if (auto cancel = btn_.lock()) cancel->setFrame(platform::Rect(width - 50, 20, 50, 44));
    // The search icon is a square as tall as the field, so this must run after the field is
    // framed.
    if (auto left = leftImage_.lock(); left && field) {
        double side = field->frame().height();
        left->setFrame(platform::Rect(0, 0, side, side));
    }
}

std::optional<bool> GoLocationSearchTextView::textFieldShouldReturn(ui::TextField& field) {
    // Return only dismisses the keyboard; searches are sent from text changes, not here.
    field.resignFirstResponder();
    return true;
}

void GoLocationSearchTextView::didClickCancelBtn(ui::Button& button) {
    // The button is passed on so the screen can check its selected state.
    if (auto d = delegate_.lock()) d->goLocationSearchTextViewDidClickCancelBtn(*this, button);
}

// ---- Screen --------------------------------------------------------------------------------------

void GoLocationSearchViewController::viewDidLoad() {
    // setupSubViews registers the text-change observer before suggestion_ exists.
    // textFieldDidChange allows for that by treating a missing suggestion_ as a send that failed.
    ShopBaseViewController::viewDidLoad();
    setPrefersNavigationBarHidden(true);
    setupSubViews();
    setupTableView();
    suggestion_ = services::SuggestionSearch::make();
    suggestion_->setDelegate(std::weak_ptr<services::SuggestionSearchDelegate>(sharedAs<GoLocationSearchViewController>()));
}

void GoLocationSearchViewController::setupSubViews() {
    double width = ui::Screen::main().bounds().width();
    auto self = sharedAs<GoLocationSearchViewController>();
    // The bar takes the top 64 points, and the table starts below it.
    auto bar = ui::make<GoLocationSearchTextView>(platform::Rect(0, 0, width, 64));
    bar->setDelegate(std::weak_ptr<GoLocationSearchTextViewDelegate>(self));
    view()->addSubview(bar);
    searchText_ = bar;
    // Forces the bar's one-time layout now, so the field and cancel frames exist before the screen
    // first draws.
    bar->layoutIfNeeded();

    // The observer is limited to this bar's field, so changes in other text fields do not trigger
    // a search.
    observe<GoLocationSearchViewController>(
        ui::kTextFieldTextDidChange,
        std::function<void(GoLocationSearchViewController&, const platform::Notification&)>(
            [](GoLocationSearchViewController& screen, const platform::Notification&) { screen.textFieldDidChange(); }),
        bar->textField().get());

    // Only when searchTransitionManage_ was set beforehand does it become the pop delegate and the
    // navigation controller's delegate.
    if (searchTransitionManage_) {
        searchTransitionManage_->setPopDelegate(std::weak_ptr<SearchTransitionManagerDelegate>(self));
        if (auto navigation = navigationController()) navigation->setDelegate(searchTransitionManage_);
    }
}

void GoLocationSearchViewController::setupTableView() {
    double width = ui::Screen::main().bounds().width();
    double height = ui::Screen::main().bounds().height();
    auto self = sharedAs<GoLocationSearchViewController>();
    auto table = ui::make<ui::TableView>(platform::Rect(0, 64, width, height - 64));
    // The table stays hidden until there is text, and textFieldDidChange switches it.
    table->setHidden(true);
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    // Rows are plain default-style cells that use only textLabel.
    table->registerCell(kCellID, [] { return ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellID); });
    view()->addSubview(table);
    tableView_ = table;
}

void GoLocationSearchViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    if (suggestion_) {
        // Set again on each appearance, because viewWillDisappear clears it.
        suggestion_->setDelegate(std::weak_ptr<services::SuggestionSearchDelegate>(sharedAs<GoLocationSearchViewController>()));
    }
}

void GoLocationSearchViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    // Cleared so that a suggestion answer arriving after the screen has gone is not delivered to
    // it.
    if (suggestion_) suggestion_->setDelegate({});
}

void GoLocationSearchViewController::viewDidAppear(bool animated) {
    ShopBaseViewController::viewDidAppear(animated);
    // The status bar is switched to the default style each time the screen appears.
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::Default);
}

void GoLocationSearchViewController::textFieldDidChange() {
    auto bar = searchText_.lock();
    auto field = bar ? bar->textField() : nullptr;
    if (!field) return;
    std::string text = field->text();
    // An empty field hides the table. The empty keyword is still sent as a suggestion request
    // below.
    if (auto table = tableView_.lock()) table->setHidden(text.empty());
    services::SuggestionOption option;
    option.keyword = text;
    bool sent = suggestion_ && suggestion_->suggest(option);
    // One of two log lines is written, depending on whether the request was sent.
    platform::logLine(sent ? "建议检索发送成功" : "建议检索发送失败");
}

void GoLocationSearchViewController::suggestionSearchDidAnswer(services::SuggestionSearch&,
                                                               const services::SuggestionResult& result,
                                                               services::MapError) {
    std::vector<MapMember> members;
    // Each answer replaces the whole list with just a name and coordinate per entry. The error
    // argument is not read.
    for (const auto& entry : result.entries) members.push_back({entry.name, entry.coordinate});
    searchArray_ = std::move(members);
    if (auto table = tableView_.lock()) table->reloadData();
}

int GoLocationSearchViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(searchArray_.size()); }

std::shared_ptr<ui::TableViewCell> GoLocationSearchViewController::cellForRow(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeue(kCellID, indexPath);
    // A row past the end of the list is returned with whatever text the reused cell already had.
    if (indexPath.row < static_cast<int>(searchArray_.size())) cell->textLabel()->setText(searchArray_[indexPath.row].keyName);
    return cell;
}

void GoLocationSearchViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    if (indexPath.row >= static_cast<int>(searchArray_.size())) return;
    // The member is copied, so it stays valid if the list changes during the pop.
    MapMember member = searchArray_[indexPath.row];
    localLatitude_ = member.coordinate.latitude;
    localLongitude_ = member.coordinate.longitude;
    // Holds this screen alive across the pop, so the members and locationOption_ are still valid
    // for the callback that follows.
    auto keepAlive = sharedAs<GoLocationSearchViewController>();
    if (auto navigation = navigationController()) navigation->popViewController(true);
    // The callback runs after the pop has started, with the name and the coordinate just stored.
    if (locationOption_) locationOption_(member.keyName, localLatitude_, localLongitude_);
}

void GoLocationSearchViewController::goLocationSearchTextViewDidClickCancelBtn(GoLocationSearchTextView&,
                                                                             ui::Button& button) {
    // A selected cancel button does nothing at all.
    if (button.isSelected()) return;
    auto navigation = navigationController();
    if (!navigation) return;
    for (const auto& screen : navigation->viewControllers()) {
        // Only the first picker screen in the stack is marked.
        if (auto picker = std::dynamic_pointer_cast<GoLocationViewController>(screen)) {
            picker->setSelfObjectExist(true);
            break;
        }
    }
    // Pops even when no picker screen was found in the stack.
    navigation->popViewController(true);
}

std::shared_ptr<ui::TextField> GoLocationSearchViewController::returnTextField() {
    auto bar = searchText_.lock();
    // Both accessors return null once the bar has been freed.
    return bar ? bar->textField() : nullptr;
}

std::shared_ptr<ui::Button> GoLocationSearchViewController::returnConfirmBtn() {
    auto bar = searchText_.lock();
    return bar ? bar->btn() : nullptr;
}
