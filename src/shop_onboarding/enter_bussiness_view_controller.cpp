/*
 * Completes a log-in for a merchant who has not yet signed the online agreement. registerScreens
 * registers this screen with a handler that copies the shop type, seller id and member from the
 * screen input. It then registers the forms and the chooser. The screen shows one address row.
 * Picking a location writes longitude, latitude and detail address into paramDict, which starts as
 * {"sellerId"}, and rewrites that row's text. The footer's "提交" posts paramDict with the member's
 * token; on success the member is stored, the log-in notification posted and the stack popped to
 * its root.
 */
#include "shop_onboarding/enter_bussiness_view_controller.h"

#include <nlohmann/json.hpp>

#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "onboarding_kit/application_form/agreement_footer.h"
#include "onboarding_kit/form_cells/cell_types.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "onboarding_kit/location/go_location_view_controller.h"
#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"
#include "service_api/reply_envelope.h"
#include "service_api/shop_onboarding_endpoints.h"
#include "shop_onboarding/choose_view_controller.h"
#include "shop_onboarding/shop_form_view_controller.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;
using NSStringHelpers::nullWithStr;

namespace shop_onboarding {

void registerScreens() {
    foundation::screenRegistry().add(
        foundation::kAgreementScreen, [] { return ui::make<EnterBussinessViewController>(); },
        [](ShopBaseViewController& screen, const foundation::ScreenInput& input) {
            using Text = std::optional<std::string>;
            // The factory above makes an EnterBussinessViewController, which implements
            // AgreementScreenInputs; a reference dynamic_cast of any other screen would throw
            // std::bad_cast.
            auto& agreement = dynamic_cast<AgreementScreenInputs&>(screen);
            // Each setter is called only when its input is present; an absent input leaves the
            // field as it was.
            if (auto shopType = foundation::inputValue<Text>(input, foundation::kShopTypeInput)) agreement.setShopType(*shopType);
            if (auto sellerId = foundation::inputValue<Text>(input, foundation::kSellerIdInput)) agreement.setSellerId(*sellerId);
            if (auto member = foundation::inputValue<std::optional<LoginMember>>(input, foundation::kMemberInput)) {
                agreement.setMember(*member);
            }
        });
    registerFormScreens();
    registerChooserScreen();
}

}  // namespace shop_onboarding

namespace {

// Only the exact text "1" counts as auto parts; a missing or any other value chooses the general
// form.
bool autoParts(const std::optional<std::string>& shopType) { return shopType && *shopType == "1"; }

}  // namespace

EnterBussinessViewController::EnterBussinessViewController() = default;
EnterBussinessViewController::~EnterBussinessViewController() = default;

void EnterBussinessViewController::init() {
    LeaveGuardedViewController::init();
    setTitle(shop_onboarding::kAgreementTitle);
    // Only a signed agreement leaves this screen.
    setAllowsBackSwipe(false);
}

std::string EnterBussinessViewController::agreementTitle() const {
    return autoParts(shopType_) ? shop_onboarding::autoPartsFormDescriptor().agreementName
                                : shop_onboarding::generalFormDescriptor().agreementName;
}

ordered_json& EnterBussinessViewController::paramDict() {
    // The seller id is read on the first call only, so setSellerId after that does not change the
    // request. A missing seller id is sent as null.
    if (!paramDict_) {
        paramDict_ = std::make_unique<ordered_json>(ordered_json::object());
        (*paramDict_)["sellerId"] = sellerId_ ? ordered_json(*sellerId_) : ordered_json(nullptr);
    }
    return *paramDict_;
}

const BussinessSections& EnterBussinessViewController::dataArray() {
    // The sections are built once, as one group holding one row. The row's text starts as the
    // prompt and is shown until a location is chosen. The row is enabled, which didSelectRow
    // requires before opening the picker.
    if (dataArray_.empty()) {
        auto row = std::make_shared<BussinessBaseModel>();
        row->title = shop_onboarding::kShopAddressTitle;
        row->placeHolder = shop_onboarding::kChooseAddressPrompt;
        row->inputText = shop_onboarding::kChooseAddressPrompt;
        row->topLineHidden = false;
        row->bottomLineHidden = true;
        row->longBottomLineHidden = false;
        row->hasSelected = false;
        row->enable = true;
        row->hasDisable = true;
        auto group = std::make_shared<BussinessGroup>();
        group->items.push_back(row);
        dataArray_.push_back(group);
    }
    return dataArray_;
}

void EnterBussinessViewController::viewDidLoad() {
    LeaveGuardedViewController::viewDidLoad();
    // The log-in screen's "登录中" is still up.
    ui::hud().dismiss();
    setupPushBack();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    setTitle(shop_onboarding::kAgreementTitle);

    const auto bounds = view()->bounds();
    // The footer's width comes from the main screen's width, not the view's.
    const double width = ui::Screen::main().bounds().width();
    auto self = weakAs<EnterBussinessViewController>();
    auto table = ui::make<ui::TableView>(bounds, ui::TableViewStyle::Grouped);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setBounces(false);
    table->setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    platform::env().get<ui::KeyboardAvoidance>().registerView(table);
    onboarding_kit::registerRowCells(*table, {"2"});
    view()->addSubview(table);
    tableView_ = table;

    // The footer gets the agreement's name, a "提交" button and this screen as delegate. The
    // button's action reaches the screen through a weak pointer, so a tap after the screen is gone
    // does nothing.
    auto footer = onboarding_kit::makeAgreementFooter(
        width, agreementTitle(), "提交", self,
        [self] {
            if (auto screen = self.lock()) screen->didClickConfrimBtn();
        },
        self);
    protocolView_ = footer.row;
    confirmBtn_ = footer.confirm;
    table->setTableFooterView(footer.view);
}

// The back button never leaves: it only shows the notice, with no action.
void EnterBussinessViewController::popToHome() { onboarding_kit::showNotice(shop_onboarding::kMustSignMessage, {}); }

// ---- Table ---------------------------------------------------------------------------------------------

int EnterBussinessViewController::numberOfSections(ui::TableView&) { return static_cast<int>(dataArray().size()); }

int EnterBussinessViewController::numberOfRows(ui::TableView&, int section) {
    const auto& sections = dataArray();
    // Asking for a section the data does not have yields no rows rather than an out-of-range read.
    if (section < 0 || section >= static_cast<int>(sections.size())) return 0;
    return static_cast<int>(sections[static_cast<std::size_t>(section)]->items.size());
}

std::shared_ptr<ui::TableViewCell> EnterBussinessViewController::cellForRow(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeue(kBussinessCellLocationID, indexPath);
    // A cell that is not a location cell is returned without a model.
    if (auto located = std::dynamic_pointer_cast<MVBussinessLocationCell>(cell)) {
        located->setModel(dataArray()[static_cast<std::size_t>(indexPath.section)]->items[static_cast<std::size_t>(indexPath.row)]);
    }
    return cell;
}

std::optional<double> EnterBussinessViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto row = dataArray()[static_cast<std::size_t>(indexPath.section)]->items[static_cast<std::size_t>(indexPath.row)];
    // The template is filled with this row's model, so the height follows the address text.
    return tableView.heightWithTemplate(kBussinessCellLocationID, [row](ui::TableViewCell& cell) {
        if (auto located = dynamic_cast<MVBussinessLocationCell*>(&cell)) located->setModel(row);
    });
}

// Each section gets a 10-point gap above and below.
std::optional<double> EnterBussinessViewController::heightForHeader(ui::TableView&, int) { return 10.0; }
std::optional<double> EnterBussinessViewController::heightForFooter(ui::TableView&, int) { return 10.0; }

void EnterBussinessViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    auto row = dataArray()[static_cast<std::size_t>(indexPath.section)]->items[static_cast<std::size_t>(indexPath.row)];
    // A disabled row only loses its selection.
    if (row->enable) mapLocationBtnClick();
}

// ---- Location ------------------------------------------------------------------------------------------

void EnterBussinessViewController::mapLocationBtnClick() {
    std::weak_ptr<EnterBussinessViewController> weak = weakAs<EnterBussinessViewController>();
    // The picker's result reaches the screen through a weak pointer and is dropped if the screen
    // is gone.
    go_location::presentPicker(*this, [weak](const GoLocationResult& result) {
        if (auto self = weak.lock()) self->applyLocation(result);
    });
}

void EnterBussinessViewController::applyLocation(const GoLocationResult& result) {
    auto& params = paramDict();
    // A missing or empty value removes its key. A second location without a latitude therefore
    // sends none, rather than the first location's.
    auto put = [&params](const char* key, const std::optional<std::string>& value) {
        if (value && !value->empty()) {
            params[key] = *value;
        } else {
            params.erase(key);
        }
    };
    put("longitude", result.localLongitude);
    put("latitude", result.localLatitude);
    put("detailAddress", result.address.detailAddress);
    const auto& address = result.address;
    const std::string province = nullWithStr(address.province);
    const std::string city = nullWithStr(address.city);
    std::string text = province;
    // A city named like its province is written once. For province "P", city "P", area "A" and
    // detail "D", the text is "PAD"; with city "C" it is "PCAD".
    if (city != province) text += city;
    text += nullWithStr(address.area) + nullWithStr(address.detailAddress);
    // Only the single address row is rewritten and reloaded.
    dataArray()[0]->items[0]->inputText = text;
    if (auto table = tableView()) table->reloadRows({{0, 0}});
}

// ---- Agreement row -------------------------------------------------------------------------------------

void EnterBussinessViewController::protocolViewDidClickConfirmBtn(ProtocolView&, ui::Button& button) {
    if (auto confirm = confirmBtn()) onboarding_kit::followTick(*confirm, button);
}

void EnterBussinessViewController::protocolViewDidClickProtocolBtn(ProtocolView&, ui::Button&) {
    // The agreement of the shop form the merchant's shop type belongs to.
    const auto& form = autoParts(shopType_) ? shop_onboarding::autoPartsFormDescriptor()
                                            : shop_onboarding::generalFormDescriptor();
    onboarding_kit::openAgreementPage(*this, form.agreementPageTitle, form.agreementPage);
}

// ---- Sign request --------------------------------------------------------------------------------------

void EnterBussinessViewController::didClickConfrimBtn() {
    // The clear mask blocks taps while the request runs; the success or error message replaces
    // this status.
    ui::hud().showStatus(onboarding_kit::kSubmittingStatus, ui::ProgressHUD::Mask::Clear);
    // The request speaks for the merchant being signed in, whoever else may be stored.
    const std::string token = member_ && member_->token ? *member_->token : std::string();
    // The callback holds the screen strongly, so it stays alive until the reply arrives.
    auto self = sharedAs<EnterBussinessViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + shop_onboarding::kSignInfoPath, false,
        MVManageTool::tranformParameter(paramDict()),
        [self](const ordered_json& reply) {
            // The log-in is complete once the signed merchant is stored. The service has taken the signature,
            // so a record the disk cannot take is held for the session and written with a later save.
            UserTool::addUser(self->member_);
            ui::hud().showSuccess(foundation::replyDesc(reply, shop_onboarding::kSignedDefault));
            // The notification is posted with this screen as its object, before the stack is
            // popped.
            platform::notifications().post(foundation::kLoginNotification, self);
            if (auto navigation = self->navigationController()) navigation->popToRootViewController(true);
        },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); }, token);
}
