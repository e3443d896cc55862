/*
 * Runs a table-driven application form. Row models live in groups in bussinessArray_, and each
 * cell delegate callback writes both the row's inputText and, where a request key exists,
 * paramDict_, which submit checks read later. Region, location, SMS-code and salesman lookups
 * answer asynchronously through weak captures, so a reply that arrives after the form is gone does
 * nothing. A review state loaded from an earlier application locks or unlocks the rows and the
 * footer's buttons. Load failures choose an answer from the descriptor's rule table, and
 * returnCode_ then steers what leaving the form does.
 */
#include "onboarding_kit/application_form/application_form.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "account/login_view_controller.h"
#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/application_form/agreement_footer.h"
#include "onboarding_kit/application_form/photo_flow.h"
#include "onboarding_kit/form_cells/cell_types.h"
#include "onboarding_kit/location/go_location_view_controller.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"

namespace ui = platform::ui;
namespace kit = onboarding_kit;
using nlohmann::ordered_json;
using NSStringHelpers::nullWithStr;

namespace onboarding_kit {

// The longer minimum applies only to this one message. The usual minimum is restored right after,
// so later HUD messages are not held as long.
void showLingeringInfo(const std::string& text) {
    ui::hud().setMinimumDismissTime(kLingeringInfoSeconds);
    ui::hud().showInfo(text);
    ui::hud().setMinimumDismissTime(kUsualHudMinimum);
}

void showOptionPop(const std::vector<BussinessShopSort>& options, const std::string& title, int tag,
                   std::weak_ptr<SendPopViewDelegate> delegate) {
    // Each option is converted to a SendPopElement. The tag lets a delegate that serves several
    // pops tell which one answered.
    auto pop = SendPopView::initWithTitleArray(std::vector<SendPopElement>(options.begin(), options.end()));
    pop->setTag(tag);
    pop->setDelegate(std::move(delegate));
    pop->setTitleString(title);
    pop->addPopView();
    pop->startAnimation();
}

void showFetchingOptions() {
    // The clear mask is set before the status is shown, so touches are blocked while the options
    // load.
    ui::hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    ui::hud().showStatus(kFetchingStatus);
}

// Only transport failures show their message. For any other failure the HUD is simply dismissed
// and nothing is shown.
void answerOptionListFailure(const foundation::ServiceFailure& failure) {
    if (failure.isTransport()) {
        ui::hud().showError(failure.message);
    } else {
        ui::hud().dismiss();
    }
}

}  // namespace onboarding_kit

ApplicationFormViewController::ApplicationFormViewController(const kit::ApplicationFormDescriptor& descriptor)
    : formDescriptor_(descriptor), paramDict_(std::make_shared<ordered_json>(ordered_json::object())) {}

ApplicationFormViewController::~ApplicationFormViewController() = default;

// An existing key is overwritten. Every writer, including the async reply handlers, must call this
// on the main thread, or the assertion fires.
void ApplicationFormViewController::setParam(const std::string& key, const std::string& value) {
    platform::assertMainThread("application form paramDict");
    (*paramDict_)[key] = value;
}

void ApplicationFormViewController::removeParam(const std::string& key) {
    platform::assertMainThread("application form paramDict");
    // Erasing a key that is absent does nothing.
    paramDict_->erase(key);
}

// Any negative or out-of-range path, or a null group, gives null instead of failing. For example,
// with two groups, section 2 gives null, so callers test the result rather than checking ranges
// first.
std::shared_ptr<BussinessBaseModel> ApplicationFormViewController::rowAt(const IndexPath& path) const {
    if (path.section < 0 || path.row < 0 || path.section >= static_cast<int>(bussinessArray_.size())) return nullptr;
    const auto& group = bussinessArray_[static_cast<std::size_t>(path.section)];
    if (!group || path.row >= static_cast<int>(group->items.size())) return nullptr;
    return group->items[static_cast<std::size_t>(path.row)];
}

int ApplicationFormViewController::sectionRowCount(int section) const {
    if (section < 0 || section >= static_cast<int>(bussinessArray_.size())) return 0;
    const auto& group = bussinessArray_[static_cast<std::size_t>(section)];
    return group ? static_cast<int>(group->items.size()) : 0;
}

// Paths are filtered against what the table reports now, not against bussinessArray_. A path kept
// by an async reply after the table shrank is therefore dropped, and when no path is left, no
// reload happens.
void ApplicationFormViewController::reloadRows(const std::vector<IndexPath>& rows) {
    auto table = tableView();
    if (!table) return;
    std::vector<IndexPath> present;
    for (const auto& path : rows) {
        if (path.section < table->numberOfSections() && path.row < table->numberOfRows(path.section)) present.push_back(path);
    }
    if (!present.empty()) table->reloadRows(present);
}

void ApplicationFormViewController::endEditing() {
    if (auto root = view()) root->endEditing(true);
}

// Gives nothing when the cell is not in the table or the model has no row at its position. The
// text and photo handlers rely on this before they dereference rowAt(*path).
std::optional<platform::ui::IndexPath> ApplicationFormViewController::positionOf(const ui::TableViewCell& cell) const {
    auto table = tableView();
    if (!table) return std::nullopt;
    auto path = table->indexPathForCell(cell);
    if (!path || !rowAt(*path)) return std::nullopt;
    return path;
}

// ---- Set-up ------------------------------------------------------------------------------------------

void ApplicationFormViewController::viewDidLoad() {
    LeaveGuardedViewController::viewDidLoad();
    std::weak_ptr<ApplicationFormViewController> weak = weakAs<ApplicationFormViewController>();
    // An empty photo is passed on as no JPEG and a null image, which didPickPhoto answers with the
    // upload failure message.
    photoFlow_ = kit::PhotoFlow::create(weak, [weak](int tag, std::optional<kit::PreparedPhoto> photo) {
        auto self = weak.lock();
        if (!self) return;
        if (!photo) {
            self->didPickPhoto(tag, std::nullopt, nullptr);
            return;
        }
        self->didPickPhoto(tag, photo->jpeg, photo->scaled);
    });
}

void ApplicationFormViewController::setupTableView() {
    const auto screen = ui::Screen::main().bounds();
    const double width = screen.width();
    auto self = weakAs<ApplicationFormViewController>();

    // The table is 64 points shorter than the screen.
    auto table = ui::make<ui::TableView>(platform::Rect{0, 0, width, screen.height() - 64}, ui::TableViewStyle::Grouped);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setBounces(false);
    table->setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    kit::registerRowCells(*table, formDescriptor_.rowTypes);
    table->setDataSource(self);
    table->setDelegate(self);
    // Inserting at index 0 puts the table under every other subview, so they draw over it.
    if (formDescriptor_.tableBehindOtherViews) {
        view()->insertSubview(table, 0);
    } else {
        view()->addSubview(table);
    }
    tableView_ = table;
    platform::env().get<ui::KeyboardAvoidance>().registerView(table);
    if (auto header = makeTableHeader()) table->setTableHeaderView(header);

    // The form itself serves as the row's delegate and as the owner of the confirm action. The tap
    // goes through the weak pointer, so it does nothing once the form is released.
    auto footer = kit::makeAgreementFooter(
        width, formDescriptor_.agreementName, kit::kConfirmTitle, self,
        [self] {
            if (auto form = self.lock()) form->didClickConfrimBtn();
        },
        self);
    // The tick and the confirm button are kept so that followTick and applyReviewState can reach
    // them later.
    protocolBtn_ = footer.row->confrimBtn();
    confirmBtn_ = footer.confirm;
    table->setTableFooterView(footer.view);

    auto bar = kit::makeReviewBar(
        width,
        [self] {
            if (auto form = self.lock()) form->didClickStatus();
        },
        self);
    view()->addSubview(bar);
    statusLabel_ = bar;
    // The table's position is matched to the bar's starting visibility.
    setupStatusHidden(bar->isHidden());
}

void ApplicationFormViewController::setupStatusHidden(bool hidden) { kit::moveTableForReviewBar(tableView(), hidden); }

// ---- Table -------------------------------------------------------------------------------------------

int ApplicationFormViewController::numberOfSections(ui::TableView&) { return static_cast<int>(bussinessArray_.size()); }

int ApplicationFormViewController::numberOfRows(ui::TableView&, int section) { return sectionRowCount(section); }

std::shared_ptr<ui::TableViewCell> ApplicationFormViewController::cellForRow(ui::TableView& tableView,
                                                                             const IndexPath& indexPath) {
    auto row = rowAt(indexPath);
    // Rows of a type the descriptor does not show get a bare placeholder cell. heightForRow gives
    // those rows 0, so they take no space.
    if (!row || !formDescriptor_.showsRowType(row->type)) {
        return ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, kit::kOtherRowCellID);
    }
    auto cell = kit::cellForRow(tableView, indexPath, *row);
    auto self = weakAs<ApplicationFormViewController>();
    if (auto text = std::dynamic_pointer_cast<MVBussinessCell>(cell)) text->setDelegate(self);
    if (auto top = std::dynamic_pointer_cast<MVBussinessTopTitleCell>(cell)) top->setDelegate(self);
    // The code cell is remembered so that the countdown can start on it after an SMS send
    // succeeds. If several code cells were built, it is the last one.
    if (auto code = std::dynamic_pointer_cast<MVBussinessCodeCell>(cell)) {
        code->setDelegate(self);
        codeCell_ = code;
    }
    if (auto picker = std::dynamic_pointer_cast<MVBussinessSelectedCell>(cell)) picker->setDelegate(self);
    if (auto choice = std::dynamic_pointer_cast<MVBussinessSortMoreCell>(cell)) choice->setDelegate(self);
    if (auto photo = std::dynamic_pointer_cast<MVBussinessImageCell>(cell)) photo->setDelegate(self);
    // Only the located-address row highlights when tapped.
    if (!std::dynamic_pointer_cast<MVBussinessLocationCell>(cell)) {
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    // Binding comes last, after the delegates and the selection style are set, so a reused cell
    // shows this row's current values.
    kit::bindRowCell(*cell, row);
    return cell;
}

std::optional<double> ApplicationFormViewController::heightForRow(ui::TableView& tableView, const IndexPath& indexPath) {
    auto row = rowAt(indexPath);
    if (!row || !formDescriptor_.showsRowType(row->type)) return 0.0;
    return kit::heightForRow(tableView, row);
}

std::optional<double> ApplicationFormViewController::heightForHeader(ui::TableView&, int) { return 0.01; }
std::optional<double> ApplicationFormViewController::heightForFooter(ui::TableView&, int) { return 10.0; }

void ApplicationFormViewController::didSelectRow(ui::TableView& tableView, const IndexPath& indexPath) {
    // Deselecting comes first, so the highlight clears even on rows that then do nothing.
    tableView.deselectRow(indexPath, true);
    if (indexPath != formRoles().located) return;
    auto row = rowAt(indexPath);
    // A disabled located row opens no map.
    if (row && row->enable) mapLocationBtnClick();
}

void ApplicationFormViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    if (auto table = tableView()) table->endEditing(true);
}

// ---- Text input ----------------------------------------------------------------------------------------

void ApplicationFormViewController::textEdited(RowKind kind, const ui::TableViewCell& cell, const std::string& text) {
    // The text is kept in the row model so that a cell rebound after scrolling shows it again. It
    // is also sent to paramDict_, but only when requestKey gives a key for this kind and position.
    auto path = positionOf(cell);
    if (!path) return;
    rowAt(*path)->inputText = text;
    if (auto key = requestKey(kind, *path)) setParam(*key, text);
}

void ApplicationFormViewController::mvBussinessCellDidEditText(MVBussinessCell& cell, const std::string& text) {
    textEdited(RowKind::Text, cell, text);
}

void ApplicationFormViewController::mvBussinessTopTitleCellDidEditText(MVBussinessTopTitleCell& cell,
                                                                       const std::string& text) {
    textEdited(RowKind::TopTitle, cell, text);
}

void ApplicationFormViewController::mvBussinessCodeCellDidEditText(MVBussinessCodeCell& cell, const std::string& text) {
    textEdited(RowKind::Code, cell, text);
}

void ApplicationFormViewController::mvBussinessCellDidEndText(MVBussinessCell& cell, const std::string& text,
                                                              ui::TextField& field) {
    auto path = positionOf(cell);
    if (!path) return;
    // The agent code field only starts the salesman lookup. Its text reaches the row only when
    // that lookup's reply matches it.
    if (field.tag() == formDescriptor_.agentCodeFieldTag) {
        setupSellerWithCode(text, *path);
        return;
    }
    const auto roles = formRoles();
    // Both the tag and the position must match the house number row. Other fields that end editing
    // are ignored here.
    if (field.tag() != kit::kHouseNumberFieldTag || *path != roles.houseNumber) return;
    rowAt(*path)->inputText = text;
    auto located = rowAt(roles.located);
    const std::string place = located ? nullWithStr(located->inputText) : std::string();
    // The located row holds the bare place, so the house number is applied afresh each time.
    if (!place.empty() && place != kit::kLocatePrompt) setParam(formDescriptor_.addressKey, place + " " + text);
}

void ApplicationFormViewController::mvBussinessSelectedCellDidClickSelectedBtn(MVBussinessSelectedCell& cell,
                                                                              ui::Button&) {
    // A locked row (an approved application) opens no picker.
    if (!cell.model() || !cell.model()->enable) return;
    pickerTapped(*cell.model());
}

// ---- Region ------------------------------------------------------------------------------------------

void ApplicationFormViewController::chooseRegion() {
    // The first call fetches the region tree, and that fetch calls back into chooseRegion. Later
    // calls reuse the stored tree.
    if (provinceArray_.empty()) {
        getProvinceArray();
        return;
    }
    auto picker = ui::make<CityChangePicker>(view()->bounds());
    picker->setComponent(3);
    picker->setDelegate(weakAs<ApplicationFormViewController>());
    // The picker gets its own copy of the provinces.
    picker->setModelArrays(std::make_shared<std::vector<RegionMember>>(provinceArray_));
    picker->addToView(view());
    picker->startAnimation();
}

void ApplicationFormViewController::getProvinceArray() {
    std::weak_ptr<ApplicationFormViewController> weak = weakAs<ApplicationFormViewController>();
    WholesalersViewModel::withRegionTree([weak](std::vector<RegionMember> tree) {
        auto self = weak.lock();
        if (!self) return;
        self->provinceArray_ = std::move(tree);
        self->chooseRegion();
    });
}

void ApplicationFormViewController::cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker&, RegionChoice dict) {
    auto name = [&dict](const char* key) {
        auto found = dict.find(key);
        // A missing key becomes an empty string, so all three parameters are always set.
        return found == dict.end() ? std::string() : nullWithStr(std::optional<std::string>(found->second));
    };
    const std::string province = name("province"), city = name("city"), area = name("area");
    setParam("province", province);
    setParam("city", city);
    setParam("area", area);
    std::string text = province;
    // The shown text starts from the province, and the city and the area are appended only when
    // the containment checks fail, so a name already present is not repeated.
    if (!NSStringMV::myContainsString(province, city)) text += city;
    if (!NSStringMV::myContainsString(city, area)) text += area;
    const auto region = formRoles().region;
    // The row text changes and the row reloads only when the form has a region row.
    if (auto row = rowAt(region)) {
        row->inputText = text;
        reloadRows({region});
    }
}

// ---- Location ----------------------------------------------------------------------------------------

void ApplicationFormViewController::mapLocationBtnClick() {
    std::weak_ptr<ApplicationFormViewController> weak = weakAs<ApplicationFormViewController>();
    go_location::presentPicker(*this, [weak](const GoLocationResult& result) {
        if (auto self = weak.lock()) self->applyLocation(result);
    });
}

void ApplicationFormViewController::applyLocation(const GoLocationResult& result) {
    // The coordinates are always stored, even when the place text is empty.
    setParam("longitude", result.localLongitude);
    setParam("latitude", result.localLatitude);
    const auto roles = formRoles();
    const std::string place = nullWithStr(result.address.detailAddress);
    if (auto located = rowAt(roles.located)) located->inputText = place;
    auto house = rowAt(roles.houseNumber);
    const std::string number = house ? nullWithStr(house->inputText) : std::string();
    // For example, place "P" with house number "12" gives "P 12", and with no house number just
    // "P". Only the located row reloads, because the house number row's text is unchanged.
    setParam(formDescriptor_.addressKey, number.empty() ? place : place + " " + number);
    reloadRows({roles.located});
}

// ---- SMS code and salesman -----------------------------------------------------------------------------

void ApplicationFormViewController::mvBussinessCodeCellDidClickCodeBtn(MVBussinessCodeCell& cell, ui::Button&) {
    didClickCodeBtn(cell.codeBtn());
}

void ApplicationFormViewController::didClickCodeBtn(const std::shared_ptr<ui::Button>& button) {
    endEditing();
    ui::hud().setDefaultMask(formDescriptor_.smsMask);
    // The status is shown before the phone is checked, so a missing phone replaces it with the
    // error.
    ui::hud().showStatus(kit::kSendingCodeStatus);
    // The phone is read from the row model, not from paramDict_.
    auto phoneRow = rowAt(formRoles().phone);
    const std::string phone = phoneRow ? nullWithStr(phoneRow->inputText) : std::string();
    if (phone.empty()) {
        ui::hud().showError(kit::kPhoneMissing);
        return;
    }
    requestCodeMessage(button, phone);
}

void ApplicationFormViewController::requestCodeMessage(const std::shared_ptr<ui::Button>& button,
                                                       const std::string& phone) {
    std::weak_ptr<ApplicationFormViewController> weak = weakAs<ApplicationFormViewController>();
    std::weak_ptr<ui::Button> weakButton = button;
    WholesalersViewModel::sendCodeMessageWithPhone(phone, [weak, weakButton](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weak, weakButton](const std::shared_ptr<WholesalersModel>& result) {
                // The success message shows even when the form is gone. The countdown starts only
                // when both the form and the button are still alive.
                ui::hud().showSuccess(result ? result->message : std::string());
                auto self = weak.lock();
                auto shown = weakButton.lock();
                if (!self || !shown) return;
                if (auto cell = self->codeCell()) cell->setupCountDownWithCodeBtn(shown);
            },
            [](const platform::Error& error) { ui::hud().showError(foundation::errorStrOf(error)); });
    });
}

void ApplicationFormViewController::setupSellerWithCode(const std::string& code, const IndexPath& indexPath) {
    std::weak_ptr<ApplicationFormViewController> weak = weakAs<ApplicationFormViewController>();
    WholesalersViewModel::getSellerMessageWithCode(code, [weak, code, indexPath](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weak, code, indexPath](const std::shared_ptr<WholesalersModel>& result) {
                auto self = weak.lock();
                if (!self || !result) return;
                auto row = self->rowAt(indexPath);
                // A reply for a code typed over since would credit the wrong salesman.
                if (!row || nullWithStr(row->inputText) != code) return;
                // On success the row shows the reply's text, while the parameter stores the code
                // that was typed.
                row->inputText = result->inputText;
                self->setParam(self->formDescriptor_.agentCodeKey, code);
                self->reloadRows({indexPath});
            },
            [weak](const platform::Error& error) {
                platform::logLine("salesman: " + foundation::errorStrOf(error) + ", " + std::to_string(error.code()));
                auto self = weak.lock();
                // After a failure the loading animation is hidden only when the descriptor asks
                // for it. Otherwise the error is only logged.
                if (self && self->formDescriptor_.lookupFailureHidesLoading) UIViewGifLoading::hideGif(self->view());
            });
    });
}

// ---- Photos ------------------------------------------------------------------------------------------

void ApplicationFormViewController::mvBussinessImageCellDidClickImageWithTag(MVBussinessImageCell& cell, int tag) {
    endEditing();
    auto path = positionOf(cell);
    if (!path) return;
    // A locked row (an approved application) takes no photo, even when its cell reports.
    if (!rowAt(*path)->enable) return;
    // The position and the tag are kept for didPickPhoto, which runs after the sheet and the
    // picker.
    saveImageIndexPath_ = *path;
    imageTag_ = tag;
    photoFlow_->showSheet(path->section + path->row + 5);
}

void ApplicationFormViewController::didPickPhoto(int sheetTag, const std::optional<std::vector<std::uint8_t>>& jpeg,
                                                 const platform::ImagePtr& scaled) {
    const bool avatar = sheetTag == kit::kAvatarSheetTag;
    // A photo that is not the avatar needs a position from an earlier image tap. Without one, or
    // without usable data, nothing is uploaded.
    if (!jpeg || !scaled || (!avatar && !saveImageIndexPath_)) {
        // Nothing usable to send: the same answer as a failed upload, and nothing stored.
        ui::hud().showError(kit::kUploadFailureText);
        return;
    }
    if (avatar) {
        // The avatar is uploaded with no position, no row and tag 0.
        uploadImageWithImageData(*jpeg, scaled, std::nullopt, nullptr, 0);
        return;
    }
    uploadImageWithImageData(*jpeg, scaled, saveImageIndexPath_, rowAt(*saveImageIndexPath_), imageTag_);
}

void ApplicationFormViewController::showPictureAtOnce(const IndexPath& path, const platform::ImagePtr& picture) {
    auto table = tableView();
    if (!table) return;
    // Only a cell that is on screen and is an image cell gets the picture. Otherwise nothing
    // changes here.
    if (auto cell = std::dynamic_pointer_cast<MVBussinessImageCell>(table->cellForRow(path))) {
        cell->image1Btn()->setBackgroundImage(picture);
    }
}

// ---- Review state and the earlier application ------------------------------------------------------------

void ApplicationFormViewController::applyReviewState(const std::string& status) {
    const auto state = kit::reviewStateOf(status);
    // A status that maps to no review state leaves the whole form untouched, including
    // firstCommit_.
    if (state == kit::ReviewState::None) return;
    // Setting this stops applicationSubmitted from moving the table a second time.
    firstCommit_ = true;
    status_ = status;
    if (auto bar = statusLabel()) kit::showReviewBar(*bar, state);
    setupStatusHidden(false);
    const bool approved = state == kit::ReviewState::Approved;
    const auto roles = formRoles();
    for (const auto& group : bussinessArray_) {
        if (!group) continue;
        for (const auto& row : group->items) {
            if (!row) continue;
            row->enable = !approved;
            // Picker and choice rows take touches by this flag: an approved application has nothing to pick.
            if (approved && (row->type == "5" || row->type == "7")) row->hasSelected = false;
        }
    }
    if (approved) {
        // After approval the located and code rows get hasDisable cleared, on top of being
        // disabled like every other row.
        for (const auto& path : {roles.located, roles.code}) {
            if (auto row = rowAt(path)) row->hasDisable = false;
        }
    } else if (auto phone = rowAt(roles.phone); phone && !nullWithStr(phone->inputText).empty()) {
        // Only a phone row that holds one is locked: an empty locked phone would block every submit.
        phone->enable = false;
    }
    // The confirm button and the tick are barred exactly when the application is approved.
    if (auto confirm = confirmBtn()) kit::setConfirmUsable(*confirm, !approved);
    if (protocolBtn_) protocolBtn_->setEnabled(!approved);
    // This runs last, after every row and button has taken the new state.
    reviewStateApplied(state);
}

void ApplicationFormViewController::loadFailed(const foundation::ServiceFailure& failure) {
    loadFailed(failure, failure.code);
}

void ApplicationFormViewController::loadFailed(const foundation::FailureRecord& record) {
    // The record's numeric code is turned into a string, so both overloads feed the same rule
    // lookup.
    loadFailed(record.failure(), std::to_string(record.code()));
}

void ApplicationFormViewController::loadFailed(const foundation::ServiceFailure& failure, std::string returnCode) {
    platform::logLine(failure.message + ", " + failure.code);
    const auto& table = formDescriptor_.loadFailures;
    // The return code is stored before the stack check, so the back rule still sees it even when
    // nothing is shown.
    returnCode_ = std::move(returnCode);
    UIViewGifLoading::hideGif(view());
    // A form already left shows nothing over whatever screen is there now.
    if (!isInStack()) return;
    const auto* rule = table.ruleFor(failure.kind, *returnCode_);
    // A failure with no matching rule only hides the loading and logs.
    if (!rule) return;
    std::weak_ptr<ui::AlertDelegate> delegate = weakAs<ApplicationFormViewController>();
    using Answer = kit::LoadFailureRule::Answer;
    switch (rule->answer) {
        case Answer::ClosingAlert:
            kit::showNotice(failure.message, delegate, kit::kClosingAlertTag);
            break;
        case Answer::StayingAlert:
            kit::showNotice(failure.message, delegate);
            break;
        case Answer::Hint:
            kit::showLingeringInfo(table.hint);
            break;
        case Answer::Retry: {
            ui::hud().showError(failure.message);
            std::weak_ptr<ApplicationFormViewController> weak = weakAs<ApplicationFormViewController>();
            // The refresh view's action reloads through the weak pointer, so it does nothing after
            // the form is released.
            startRefreshViewOpenWithView(view(), [weak] {
                if (auto self = weak.lock()) self->getData();
            });
            break;
        }
        case Answer::Nothing:
            break;
    }
}

void ApplicationFormViewController::didClickStatus() { kit::showReviewReasons(resonText_); }

// ---- Back rule ---------------------------------------------------------------------------------------

void ApplicationFormViewController::viewWillDisappear(bool animated) {
    LeaveGuardedViewController::viewWillDisappear(animated);
    // Dismissing here keeps a pending status from staying on the next screen.
    ui::hud().dismiss();
}

bool ApplicationFormViewController::isInStack() const {
    auto navigation = navigationController();
    if (!navigation) return false;
    const auto& stack = navigation->viewControllers();
    // The check compares pointers, so only this very instance counts.
    return std::any_of(stack.begin(), stack.end(), [this](const auto& screen) { return screen.get() == this; });
}

void ApplicationFormViewController::popToHome() {
    // The checks run in order: a known application, when the descriptor sends it home, pops to the
    // root first; then the rule table may ask before leaving; otherwise the form pops itself. With
    // no return code stored, the first two checks both fail.
    if (returnCode_ == kit::kApplicationKnownCode && formDescriptor_.knownApplicationGoesHome) {
        if (auto navigation = navigationController()) navigation->popToRootViewController(true);
        return;
    }
    if (returnCode_ && formDescriptor_.loadFailures.asksBeforeLeaving(*returnCode_)) {
        kit::askBeforeLeaving(weakAs<ApplicationFormViewController>());
        return;
    }
    popSelf();
}

void ApplicationFormViewController::popSelf() {
    auto navigation = navigationController();
    // The form pops only when it is the top screen, so an alert answered after another screen was
    // pushed pops nothing.
    if (!navigation || !isInStack() || navigation->topViewController().get() != this) return;
    navigation->popViewController(true);
}

void ApplicationFormViewController::alertClicked(ui::Alert& alert, int buttonIndex) {
    // A leave alert leaves only on button 1, while a closing alert leaves on any button.
    const bool leaves = (alert.tag() == kit::kLeaveAlertTag && buttonIndex == 1) || alert.tag() == kit::kClosingAlertTag;
    if (leaves) popSelf();
}

// ---- Agreement row and submit ------------------------------------------------------------------------

void ApplicationFormViewController::protocolViewDidClickConfirmBtn(ProtocolView&, ui::Button& button) {
    if (auto confirm = confirmBtn()) kit::followTick(*confirm, button);
}

void ApplicationFormViewController::protocolViewDidClickProtocolBtn(ProtocolView&, ui::Button&) {
    kit::openAgreementPage(*this, formDescriptor_.agreementPageTitle, formDescriptor_.agreementPage);
}

// Here every condition holds. runSubmitChecks calls this with each condition number it needs.
bool ApplicationFormViewController::checkConditionHolds(int) const { return true; }

void ApplicationFormViewController::didClickConfrimBtn() {
    auto user = UserTool::user();
    // Without a user or a token the login screen is pushed and nothing is checked or sent.
    if (!user || nullWithStr(user->token).empty()) {
        if (auto navigation = navigationController()) navigation->pushViewController(ui::make<LoginViewController>(), true);
        return;
    }
    // Touches stay blocked while the application is checked and sent, so it goes once.
    ui::hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    ui::hud().showStatus(kit::kSubmittingStatus);
    // The checks read paramDict_, not the row models. A failure message replaces the status, and
    // nothing is sent.
    const auto failed = kit::runSubmitChecks(formDescriptor_.checks, *paramDict_,
                                             [this](int condition) { return checkConditionHolds(condition); });
    if (failed) {
        ui::hud().showError(*failed);
        return;
    }
    sendApplication();
}

void ApplicationFormViewController::applicationSubmitted(const std::string& message) {
    ui::hud().showSuccess(message);
    if (auto bar = statusLabel()) kit::showReviewBar(*bar, kit::ReviewState::UnderReview);
    // The table slides under the bar once: after a loaded review state or the first submit.
    if (!firstCommit_) {
        setupStatusHidden(false);
        firstCommit_ = true;
    }
    // Storing this code makes a later back action go to the root when the descriptor sets
    // knownApplicationGoesHome.
    returnCode_ = kit::kApplicationKnownCode;
}
