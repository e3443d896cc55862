// The wholesaler form's behaviour: input, pickers, the re-choice of market and modules, the licence
// photos, the earlier application with its review state, the back button, the agreement row and the
// submit. Everything here runs on the main thread; the re-choice notification may arrive on any
// thread and is handed to the main queue.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/progress_web_view_controller.h"
#include "onboarding_kit/location/go_location_view_controller.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/text_field.h"
#include "service_api/app_config.h"
#include "service_api/wholesaler_onboarding_endpoints.h"
#include "shop_onboarding/photo_flow.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"
#include "wholesaler_onboarding/wholesalers_view_controller.h"

namespace ui = platform::ui;
namespace wo = wholesaler_onboarding;
using nlohmann::ordered_json;
using NSStringHelpers::nullWithStr;
using UIColorMy::colorFormHexRGB;

namespace wholesaler_onboarding {

using R = SubmitCheck::Rule;
// Checked from top to bottom by checkApplication, which stops at the first row that fails, so the
// order of the rows decides which message the user sees first. The rules that normalise a value
// write it back even when a later row then fails. A fourth number names an index into photoFlags_;
// together with hasShowImage_, that flag decides whether the row counts as shown.
const std::vector<SubmitCheck> kSubmitChecks = {
    {"moduleIds", R::Required, "模块ID不能为空!"},
    {"shopName", R::Required, "请输入厂商名称!"},
    {"chiefName", R::Required, "请输入法人姓名!"},
    {"idcardNo", R::Required, "请输入法人身份证!"},
    {"principal", R::Required, "请输入负责人姓名!"},
    {"shopMode", R::Required, "请选择类型!"},
    {"businesslicenseno", R::LicenceNumber, "请输入营业执照号!"},
    {"businesslicensecomname", R::Required, "请输入营业执照公司名!"},
    {"plazaId", R::Required, "请选择入驻商城!"},
    {"saller", R::Required, "请输入推荐人(商)编号!"},
    {"province", R::Required, "请选择发货区域!"},
    {"city", R::BlankWhenEmpty, ""},
    {"area", R::BlankWhenEmpty, ""},
    {"address", R::Address, "请选择发货地址!"},
    {"longitude", R::Required, "经度不能为空!"},
    {"latitude", R::Required, "纬度不能为空!"},
    {"settlementType", R::Required, "请选择结算周期!"},
    {"trademarkingno", R::Brand, "请输入商标注册证号或受理通知书号码!"},
    {"businessLicenseImage", R::Required, "营业执照不能为空!"},
    {"frontdoorPath", R::Required, "前台照片不能为空!"},
    // Three rows share "shopDisplayPath": the first of them shown speaks for the empty value.
    {"shopDisplayPath", R::ShownRequired, "生产车间照片不能为空!", 2},
    {"shopDisplayPath", R::ShownRequired, "展厅／仓库照片不能为空!", 3},
    {"shopDisplayPath", R::ShownRequired, "门店照片不能为空!", 4},
    {"productionLicenseImage", R::Optional, "", 5},
    {"proxyAuthorizationImage", R::Optional, "", 6},
    {"trademarkRegistrationImage", R::ShownRequiredElseBlank, "商标注册证或受理通知书图片不能为空!", 7},
    // Two rows share "foodProductionPath".
    {"foodProductionPath", R::ShownRequired, "食品生产许可证不能为空!", 8},
    {"foodProductionPath", R::ShownRequiredOrBlank, "食品流通许可证不能为空!", 9},
    {"cosmeticsProductionPath", R::ShownRequiredElseBlank, "化妆品生产(经营)许可证不能为空!", 10},
    {"healthProductionPath", R::ShownRequiredElseBlank, "保健品生产(经营)许可证不能为空!", 11},
    {"wineProductionPath", R::ShownRequiredElseBlank, "生产许可证(酒水)不能为空!", 12},
    {"grainProductionPath", R::ShownRequiredElseBlank, "生产许可证(粮油)不能为空!", 13},
    {"phone", R::Required, "请输入负责人号码!"},
    {"code", R::Required, "请输入验证码!"},
};

}  // namespace wholesaler_onboarding

namespace {

// Section indexes of the groups that never move. loadSucceeded inserts the brand group at 4 and
// the photo group at 5, after these, so indexes 0 to 3 stay valid. The phone section moves with
// those insertions, so it is always asked for through phoneSectionIndex() and never kept as a
// constant.
constexpr int kModulesSection = 0;
constexpr int kShopModeSection = 1;
constexpr int kMarketSection = 2;
constexpr int kRegionSection = 3;
// The size of bussinessArray_ before any brand or photo group has been inserted; updataData only
// loads the earlier application into a form of exactly this size.
constexpr int kFiveSections = 5;

// One shared HUD from the environment. Each caller sets its own mask and minimum time before
// showing, because the settings of an earlier caller stay on it.
ui::ProgressHUD& hud() { return platform::env().get<ui::ProgressHUD>(); }

// The user-facing text of a failure, read from the error's userInfo under the shared error-string
// key; every error branch in this file shows it through this helper.
std::string errorText(const platform::Error& error) { return nullWithStr(error.userInfo(), onboarding_kit::kErrorStrKey); }

// ASCII whitespace only. The cast to unsigned char keeps bytes of multibyte UTF-8 characters (0x80
// and up) from turning negative, and none of those bytes match, so non-ASCII text is never cut
// apart.
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Drops blanks at both ends only; for example "Main Rd 12 " becomes "Main Rd 12". It returns an
// empty string when the text is all blanks, because begin then meets end.
std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// Removes every blank, inner ones too; for example "9131 0000 AB" becomes "91310000AB". The
// licence-number check uses it.
std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!isBlank(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

// Hands the form's alerts to the form, held weakly.
class FormAlertForwarder : public ui::AlertDelegate {
public:
    // Holds the form weakly, so a shown alert does not keep a closed form alive. A tap that
    // arrives after the form is gone is dropped.
    explicit FormAlertForwarder(std::weak_ptr<WholesalersViewController> form) : form_(std::move(form)) {}
    void alertClicked(ui::Alert& alert, int buttonIndex) override {
        if (auto form = form_.lock()) form->alertViewClickedButtonAtIndex(alert, buttonIndex);
    }

private:
    std::weak_ptr<WholesalersViewController> form_;
};

}  // namespace

// Forces the keyboard away, so that the text field's end-of-edit callbacks run before a picker, a
// pop-up or a request reads the row models.
void WholesalersViewController::endEditing() {
    if (auto root = view()) root->endEditing(true);
}

// Returns a path only when the cell is in the table and the form has a row model there. Callers
// rely on this and dereference rowAt for the returned path without a further check.
std::optional<ui::IndexPath> WholesalersViewController::positionOf(const ui::TableViewCell& cell) const {
    auto table = tableView();
    if (!table) return std::nullopt;
    auto path = table->indexPathForCell(cell);
    if (!path || !rowAt(path->section, path->row)) return std::nullopt;
    return path;
}

// ---- Text input ----------------------------------------------------------------------------------------

void WholesalersViewController::mvBussinessCellDidEditText(MVBussinessCell& cell, const std::string& text) {
    // Runs on each keystroke. The text always goes into the row model, and into the request
    // parameters only for the paths listed below; other rows keep it in their model alone.
    auto path = positionOf(cell);
    if (!path) return;
    rowAt(path->section, path->row)->inputText = text;
    // The phone section is computed on each call, because it shifts when the brand or photo
    // section is inserted or removed.
    const std::pair<ui::IndexPath, const char*> keys[] = {
        {{0, 1}, "shopName"},
        {{0, 2}, "chiefName"},
        {{0, 3}, "idcardNo"},
        {{0, 4}, "principal"},
        {{kShopModeSection, 1}, "businesslicenseno"},
        {{kShopModeSection, 2}, "businesslicensecomname"},
        {{kMarketSection, 1}, "saller"},
        {{phoneSectionIndex(), 0}, "phone"},
    };
    for (const auto& [at, key] : keys) {
        if (at == *path) setParam(key, text);
    }
}

void WholesalersViewController::mvBussinessTopTitleCellDidEditText(MVBussinessTopTitleCell& cell, const std::string& text) {
    auto path = positionOf(cell);
    if (!path) return;
    rowAt(path->section, path->row)->inputText = text;
    // The brand row sits at section 4 only while the brand group is shown; otherwise section 4
    // holds another group, so its text must not become the trademark number.
    if (hasShowBrandNum_ && *path == ui::IndexPath{4, 0}) setParam("trademarkingno", text);
}

void WholesalersViewController::mvBussinessCodeCellDidEditText(MVBussinessCodeCell& cell, const std::string& text) {
    auto path = positionOf(cell);
    if (!path) return;
    rowAt(path->section, path->row)->inputText = text;
    // The code row is the second row of the phone section, wherever that section currently is.
    if (*path == ui::IndexPath{phoneSectionIndex(), 1}) setParam("code", text);
}

void WholesalersViewController::mvBussinessCellDidEndText(MVBussinessCell& cell, const std::string& text,
                                                          ui::TextField& field) {
    auto path = positionOf(cell);
    if (!path) return;
    // Field tag 10 starts a referrer lookup for the finished text, at whatever path the cell
    // holds; the text itself reaches the parameters through the keystroke handler.
    if (field.tag() == 10) {
        setupSellerWithCode(text, *path);
        return;
    }
    // Tag 11 at the third region row is the house number; every other finished field needs nothing
    // more here.
    if (field.tag() != 11 || *path != ui::IndexPath{kRegionSection, 2}) return;
    rowAt(path->section, path->row)->inputText = text;
    auto located = rowAt(kRegionSection, 1);
    // Until a location is picked, this row is empty or shows kLocatePrompt, so the address stays
    // unset; applyLocation later joins the house number stored in the row model.
    const std::string place = located ? nullWithStr(located->inputText) : std::string();
    // The house number is applied afresh each time; a cleared one leaves a trailing space the submit trims.
    if (!place.empty() && place != wo::kLocatePrompt) setParam("address", place + " " + text);
}

// ---- Picker rows -----------------------------------------------------------------------------------------

void WholesalersViewController::mvBussinessSelectedCellDidClickSelectedBtn(MVBussinessSelectedCell& cell, ui::Button&) {
    // The row's tag string picks the picker: "111" shop mode, "112" market, "114" modules, "115"
    // region. Any other tag, an empty one included, opens the settlement options.
    endEditing();
    const auto& row = cell.model();
    const std::string tag = row ? nullWithStr(row->tag) : std::string();
    if (tag == "111") {
        getCategory();
    } else if (tag == "112") {
        getShop();
    } else if (tag == "114") {
        gobackToChoose();
    } else if (tag == "115") {
        chooseRegion();
    } else {
        getAccounts();
    }
}

void WholesalersViewController::getShop() {
    endEditing();
    auto nav = navigationController();
    if (!nav) return;
    auto chooser = ui::make<ChooseShopViewController>();
    // Re-election mode tells the market chooser that it is changing the choice of an existing
    // form.
    chooser->setIsReelect(true);
    nav->pushViewController(chooser, true);
}

void WholesalersViewController::gobackToChoose() {
    auto nav = navigationController();
    if (!nav) return;
    auto chooser = ui::make<WholesalersChooseViewController>();
    // The chooser gets the current market's id, or an empty id when no market is set yet, and a
    // list built from the form's current choice of modules.
    chooser->setPlazaId(bussinessModel_ ? nullWithStr(bussinessModel_->ID) : std::string());
    chooser->setIsReelect(true);
    chooser->setBussinessModel(bussinessModel_);
    chooser->setSelectedArray(WholesalersChooseList(selectedArray_));
    nav->pushViewController(chooser, true);
}

// ---- Option pop-ups --------------------------------------------------------------------------------------

void WholesalersViewController::getCategory() {
    endEditing();
    // The first tap finds no options and fetches them; the fetch reply calls this method again,
    // and the pop-up then opens.
    if (!sortArray_ || sortArray_->empty()) {
        getSortDataWithType(wo::kShopModeOptions);
        return;
    }
    auto pop = SendPopView::initWithTitleArray(std::vector<SendPopElement>(sortArray_->begin(), sortArray_->end()));
    // Tag 0 tells sendPopViewDidClickCellWithMember that the choice is a shop mode; tag 1 marks
    // settlement.
    pop->setTag(0);
    pop->setDelegate(weakAs<WholesalersViewController>());
    pop->setTitleString(wo::kOptionPopTitle);
    pop->addPopView();
    pop->startAnimation();
}

void WholesalersViewController::getAccounts() {
    endEditing();
    if (!accountArray_ || accountArray_->empty()) {
        getSortDataWithType(wo::kSettlementOptions);
        return;
    }
    auto pop = SendPopView::initWithTitleArray(std::vector<SendPopElement>(accountArray_->begin(), accountArray_->end()));
    pop->setTag(1);
    pop->setDelegate(weakAs<WholesalersViewController>());
    pop->setTitleString(wo::kOptionPopTitle);
    pop->addPopView();
    pop->startAnimation();
}

void WholesalersViewController::getSortDataWithType(const std::string& type) {
    // The clear mask blocks touches until the reply dismisses the HUD, so the list is fetched only
    // once per tap.
    hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    hud().showStatus(wo::kFetchingStatus);
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    // The success branch stores the list by type and reopens the matching pop-up. The failure
    // branch hides the loading animation and shows the error text only for code 10000; for any
    // other code it just dismisses the HUD.
    WholesalersViewModel::getSortArrayWithType(type, [weak, type](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weak, type](const std::shared_ptr<WholesalersModel>& result) {
                hud().dismiss();
                auto self = weak.lock();
                // An empty list opens nothing and stays unset, so the next tap asks again.
                if (!self || !result || !result->sortArray || result->sortArray->empty()) return;
                if (type == wo::kShopModeOptions) {
                    self->sortArray_ = *result->sortArray;
                    self->getCategory();
                } else {
                    self->accountArray_ = *result->sortArray;
                    self->getAccounts();
                }
            },
            [weak](const platform::Error& error) {
                if (auto self = weak.lock()) UIViewGifLoading::hideGif(self->view());
                if (error.code() == 10000) {
                    hud().showError(errorText(error));
                } else {
                    hud().dismiss();
                }
            });
    });
}

// Only BussinessShopSort members are handled. The pop-up's tag picks the target row: (3,3) for
// settlement, (1,0) for shop mode. The row always shows the option's value, but the parameters
// change only when the option has a non-empty key.
void WholesalersViewController::sendPopViewDidClickCellWithMember(SendPopView& pop, const SendPopElement& member) {
    const auto* option = std::get_if<BussinessShopSort>(&member);
    if (!option) return;
    const bool settlement = pop.tag() == 1;
    const ui::IndexPath path = settlement ? ui::IndexPath{kRegionSection, 3} : ui::IndexPath{kShopModeSection, 0};
    if (auto row = rowAt(path.section, path.row)) row->inputText = option->value;
    if (!nullWithStr(option->key).empty()) {
        if (settlement) {
            setParam("settlementType", nullWithStr(option->key));
        } else {
            changeShopModeWithOption(*option);
        }
    }
    // The row is reloaded and changeImageWrite runs after every pick, settlement ones included.
    reloadRows({path});
    changeImageWrite();
}

// ---- Region ------------------------------------------------------------------------------------------------

void WholesalersViewController::chooseRegion() {
    // The region tree is loaded on demand; getProvinceArray stores it and calls back here to open
    // the picker.
    if (!provinceArray_ || provinceArray_->empty()) {
        getProvinceArray();
        return;
    }
    auto picker = ui::make<CityChangePicker>(view()->bounds());
    // Three columns: province, city and area.
    picker->setComponent(3);
    picker->setDelegate(weakAs<WholesalersViewController>());
    // The picker gets its own vector built from the stored tree.
    picker->setModelArrays(std::make_shared<std::vector<RegionMember>>(*provinceArray_));
    picker->addToView(view());
    picker->startAnimation();
}

void WholesalersViewController::getProvinceArray() {
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    WholesalersViewModel::withRegionTree([weak](std::vector<RegionMember> tree) {
        auto self = weak.lock();
        if (!self) return;
        self->provinceArray_ = std::move(tree);
        self->chooseRegion();
    });
}

void WholesalersViewController::cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker&, RegionChoice dict) {
    // A key missing from the picker's result gives an empty name.
    auto name = [&dict](const char* key) {
        auto found = dict.find(key);
        return found == dict.end() ? std::string() : nullWithStr(std::optional<std::string>(found->second));
    };
    const std::string province = name("province"), city = name("city"), area = name("area");
    setParam("province", province);
    setParam("city", city);
    setParam("area", area);
    // All three names always go into the parameters. The label skips a name that myContainsString
    // finds inside the one before it; for example, a city name that is reported as contained in
    // the province name is shown only once, and the area is then appended.
    std::string text = province;
    if (!NSStringMV::myContainsString(province, city)) text += city;
    if (!NSStringMV::myContainsString(city, area)) text += area;
    if (auto row = rowAt(kRegionSection, 0)) {
        row->inputText = text;
        reloadRows({{kRegionSection, 0}});
    }
}

// ---- Location ----------------------------------------------------------------------------------------------

void WholesalersViewController::mapLocationBtnClick() {
    auto picker = ui::make<GoLocationViewController>();
    picker->setIsPush(true);
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    // The callback holds the form weakly, so a location picked after the form has closed changes
    // nothing.
    picker->setAddressOption([weak](const GoLocationResult& result) {
        if (auto self = weak.lock()) self->applyLocation(result);
    });
    present(ui::make<PTSBaseNavigationController>(picker), true);
}

// Coordinates and the place text come from the picker. The address joins the place with the house
// number already typed, for example "Main Rd" and "12" give "Main Rd 12"; with no number it is the
// place alone. Only the located-place row is reloaded.
void WholesalersViewController::applyLocation(const GoLocationResult& result) {
    setParam("longitude", result.localLongitude);
    setParam("latitude", result.localLatitude);
    const std::string place = nullWithStr(result.address.detailAddress);
    if (auto located = rowAt(kRegionSection, 1)) located->inputText = place;
    auto house = rowAt(kRegionSection, 2);
    const std::string number = house ? nullWithStr(house->inputText) : std::string();
    setParam("address", number.empty() ? place : place + " " + number);
    reloadRows({{kRegionSection, 1}});
}

// ---- SMS code ------------------------------------------------------------------------------------------------

void WholesalersViewController::mvBussinessCodeCellDidClickCodeBtn(MVBussinessCodeCell& cell, ui::Button&) {
    // The countdown later runs on the cell's own code button.
    didClickCodeBtn(cell.codeBtn());
}

void WholesalersViewController::didClickCodeBtn(const std::shared_ptr<ui::Button>& button) {
    endEditing();
    // Touches stay blocked while the code is asked for, so a second tap cannot send it twice.
    hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    hud().showStatus(wo::kSendingCodeStatus);
    // The HUD is already showing when the phone is checked; a missing phone replaces the status
    // with an error, and no request is sent.
    auto phoneRow = rowAt(phoneSectionIndex(), 0);
    const std::string phone = phoneRow ? nullWithStr(phoneRow->inputText) : std::string();
    if (phone.empty()) {
        hud().showError(wo::kPhoneMissing);
        return;
    }
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    std::weak_ptr<ui::Button> weakButton = button;
    // On success the reply's message is shown first. The countdown then starts only while both the
    // form and the button still exist, and it runs on the code cell the form holds at that moment.
    WholesalersViewModel::sendCodeMessageWithPhone(phone, [weak, weakButton](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weak, weakButton](const std::shared_ptr<WholesalersModel>& result) {
                hud().showSuccess(result ? result->message : std::string());
                auto self = weak.lock();
                auto shown = weakButton.lock();
                if (!self || !shown) return;
                if (auto cell = self->codeCell()) cell->setupCountDownWithCodeBtn(shown);
            },
            [](const platform::Error& error) { hud().showError(errorText(error)); });
    });
}

// ---- Referrer --------------------------------------------------------------------------------------------------

void WholesalersViewController::setupSellerWithCode(const std::string& code, const ui::IndexPath& indexPath) {
    // Looks up the referrer for a finished code. On success the row shows the reply's text in
    // place of the code, and the code itself is kept as "saller". Failures are ignored: the row
    // and the parameters stay as they were typed.
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    WholesalersViewModel::getSellerMessageWithCode(code, [weak, code, indexPath](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weak, code, indexPath](const std::shared_ptr<WholesalersModel>& result) {
                auto self = weak.lock();
                if (!self || !result) return;
                auto row = self->rowAt(indexPath.section, indexPath.row);
                // A reply for a code typed over since would credit the wrong referrer.
                if (!row || nullWithStr(row->inputText) != code) return;
                row->inputText = result->inputText;
                self->setParam("saller", code);
                self->reloadRows({indexPath});
            },
            [](const platform::Error&) {});
    });
}

// ---- Re-choice ----------------------------------------------------------------------------------------------------

void WholesalersViewController::handleReChoice(const wo::SendBussinessAndSaller& object) {
    // The work captures the notification's data by value, because it runs later on the main queue.
    // Status "2" is the approved state, the same value applyReviewState uses.
    auto work = [weak = weakAs<WholesalersViewController>(), object] {
        auto self = weak.lock();
        // An approved application cannot change; its chooser returns to the form as it was.
        if (!self || self->loadedStatus_ == "2") return;
        // Read before bussinessModel_ is replaced, so that applyReChoice can tell whether the
        // market changed.
        const std::string previousId = self->bussinessModel_ ? nullWithStr(self->bussinessModel_->ID) : std::string();
        self->selectedArray_ = object.selectedArray;
        self->bussinessModel_ = object.bussinessModel;
        self->applyReChoice(previousId);
    };
    // The form model and the table change on the main thread only, one re-choice after the other.
    platform::postToMain(std::move(work));
}

// The referrer is cleared and made editable again when the new market has a proxy code, is the
// comprehensive market, or has a different id from before. With no market set, the referrer is
// left as it is. Then the photo rows, the market-dependent state and the modules row are
// refreshed, in that order.
void WholesalersViewController::applyReChoice(const std::string& previousMarketId) {
    platform::assertMainThread("WholesalersViewController form model");
    if (bussinessModel_) {
        const auto& market = *bussinessModel_;
        const bool clears = !nullWithStr(market.proxyCode).empty() || nullWithStr(market.name) == wo::kComprehensiveMarket ||
                            nullWithStr(market.ID) != previousMarketId;
        if (clears) {
            // Another market's agent code must not stay locked in the referrer row.
            setParam("saller", "");
            if (auto referrer = rowAt(kMarketSection, 1)) {
                referrer->inputText = "";
                referrer->enable = true;
            }
        }
    }
    changeImageWrite();
    changeBussinessStatus();
    changeModuleIdStatus();
}

// ---- Photos -----------------------------------------------------------------------------------------------------

void WholesalersViewController::mvBussinessImageCellDidClickImageWithTag(MVBussinessImageCell& cell, int tag) {
    endEditing();
    auto path = positionOf(cell);
    if (!path) return;
    auto row = rowAt(path->section, path->row);
    // Rows disabled by an approved application ignore taps.
    if (!row || !row->enable) return;
    // The path and tag are remembered for didPickPhoto, which has no cell of its own to go by.
    saveImageIndexPath_ = *path;
    imageTag_ = tag;
    photoFlow_->showSheet(tag);
}

void WholesalersViewController::didPickPhoto(const std::optional<std::vector<std::uint8_t>>& jpeg,
                                             const platform::ImagePtr& scaled) {
    // A missing image, a missing encoding, or no remembered row all end the same way as a failed
    // upload.
    if (!jpeg || !scaled || !saveImageIndexPath_) {
        // Nothing usable to send: the same answer as a failed upload, and nothing stored.
        hud().showError(onboarding_kit::kUploadFailureText);
        return;
    }
    hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    hud().showStatus(wo::kUploadingStatus);
    // The path is copied now, so that a later tap on another photo does not redirect this reply.
    const ui::IndexPath path = *saveImageIndexPath_;
    auto row = rowAt(path.section, path.row);
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    // The upload sends a copy of the sections, the tapped image tag and the JPEG bytes.
    WholesalersViewModel::uploadImageWithIndexPath(
        path, BussinessSections(bussinessArray_), imageTag_, *jpeg,
        [weak, path, row, scaled](WholesalersViewModel::ModelSignal signal) {
            signal.subscribe(
                [weak, path, row, scaled](const std::shared_ptr<WholesalersModel>& result) {
                    // A reply without a stored path counts as a failure, even when the request
                    // itself succeeded.
                    const std::string stored = result ? nullWithStr(result->path) : std::string();
                    if (stored.empty()) {
                        hud().showError(onboarding_kit::kUploadFailureText);
                        return;
                    }
                    hud().showSuccess(result->message);
                    auto self = weak.lock();
                    if (!self || !row) return;
                    // The new image goes onto the cell only if that row is on screen now; a cell
                    // scrolled away shows the row model's path when it is next drawn.
                    if (auto table = self->tableView()) {
                        if (auto cell = std::dynamic_pointer_cast<MVBussinessImageCell>(table->cellForRow(path))) {
                            cell->image1Btn()->setBackgroundImage(scaled);
                        }
                    }
                    row->image1Path = stored;
                    // Only photo types that map to a parameter key are sent with the application;
                    // for the others the path is kept in the row model alone.
                    if (auto key = wo::uploadedPhotoKey(nullWithStr(row->imageType), nullWithStr(row->title))) {
                        self->setParam(*key, stored);
                    }
                },
                [](const platform::Error& error) { hud().showError(errorText(error)); });
        });
}

// ---- Earlier application ----------------------------------------------------------------------------------------

void WholesalersViewController::updataData() {
    // The load fills rows by the five-section layout; a form already grown keeps what it has.
    if (bussinessArray_.size() != static_cast<std::size_t>(kFiveSections)) {
        UIViewGifLoading::hideGif(view());
        hasShowLoading_ = false;
        return;
    }
    // Sends the current sections and a copy of the parameters; the reply is handled by
    // loadSucceeded or loadFailed, and only while the form still exists.
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    WholesalersViewModel::updateApplyStatusWithArray(
        BussinessSections(bussinessArray_), std::nullopt, std::make_shared<ordered_json>(*paramDict_),
        [weak](WholesalersViewModel::ModelSignal signal) {
            signal.subscribe(
                [weak](const std::shared_ptr<WholesalersModel>& result) {
                    if (auto self = weak.lock(); self && result) self->loadSucceeded(result);
                },
                [weak](const platform::Error& error) {
                    if (auto self = weak.lock()) self->loadFailed(error.code(), errorText(error));
                });
        });
}

// Takes over the reply's sections and parameters, then rebuilds the market from the "plazaId"
// parameter and the reply's market name.
void WholesalersViewController::loadSucceeded(const std::shared_ptr<WholesalersModel>& result) {
    platform::assertMainThread("WholesalersViewController form model");
    successModel_ = result;
    setHasHideErrorView(true);
    if (result->plistArray) bussinessArray_ = *result->plistArray;
    if (result->paramDict) paramDict_ = std::make_shared<ordered_json>(*result->paramDict);
    // Appended, not replaced: each load adds its message to the reason shown by didClickStatus.
    resonText_ += result->message;
    auto market = std::make_shared<WholesalersBussinessListModel>();
    market->ID = nullWithStr(*paramDict_, "plazaId");
    market->name = nullWithStr(result->plazaName);
    bussinessModel_ = market;

    auto table = tableView();
    const std::string trademark = result->model ? nullWithStr(result->model->trademarkingno) : std::string();
    // The trademark goes into the first brand row even while the brand group is hidden, so that
    // the group shows it once it is inserted.
    if (!trademark.empty() && brandGroup_ && !brandGroup_->items.empty()) {
        brandGroup_->items.front()->inputText = trademark;
        setParam("trademarkingno", trademark);
    }
    // The brand group goes in first at 4, so the photo group at 5 follows it. Each insertion into
    // the array is matched by one into the table, so the two stay aligned.
    constexpr int kBrandAt = 4, kPhotosAt = 5;
    if (brandGroup_ && !hasShowBrandNum_) {
        bussinessArray_.insert(bussinessArray_.begin() + kBrandAt, brandGroup_);
        if (table) table->insertSections({kBrandAt});
        hasShowBrandNum_ = true;
    }
    if (imageGroup_ && std::find(bussinessArray_.begin(), bussinessArray_.end(), imageGroup_) == bussinessArray_.end()) {
        bussinessArray_.insert(bussinessArray_.begin() + kPhotosAt, imageGroup_);
        if (table) table->insertSections({kPhotosAt});
        hasShowImage_ = true;
        // Every photo row is marked as shown, which makes the ShownRequired rows of the submit
        // check required.
        photoFlags_.fill(true);
    }
    // Rebuilds the module choice from the certified modules, each chosen, with one chosen option
    // per comma-separated scope entry. For example, "A,B" yields "A", then the search from 2 finds
    // no comma, is capped at the size 3, and yields "B"; start then becomes 4 and the loop ends.
    // An empty scope gives a module with no options.
    if (result->certModuleList && !result->certModuleList->empty()) {
        WholesalersChooseList rebuilt;
        for (const auto& certified : *result->certModuleList) {
            auto module = std::make_shared<WholesalersChooseModel>();
            module->moduleName = certified.moduleName;
            module->moduleId = certified.moduleId;
            module->hasSelected = true;
            const std::string scope = nullWithStr(certified.businessScope);
            std::size_t start = 0;
            while (!scope.empty() && start <= scope.size()) {
                const std::size_t comma = std::min(scope.find(',', start), scope.size());
                auto option = std::make_shared<WholesalersChooseSortModel>();
                option->value = scope.substr(start, comma - start);
                option->hasSelected = true;
                module->selectData.push_back(std::move(option));
                start = comma + 1;
            }
            rebuilt.push_back(std::move(module));
        }
        selectedArray_ = std::move(rebuilt);
    }
    loadedStatus_ = nullWithStr(result->status);
    applyReviewState(loadedStatus_);

    auto modeRow = rowAt(kShopModeSection, 0);
    const std::string mode = modeRow ? nullWithStr(modeRow->inputText) : std::string();
    // The trader and producer modes have no trademark. The brand group is taken out again, kept in
    // brandGroup_ so it can be inserted later, and its parameter is cleared.
    if ((mode == wo::kTraderMode || mode == wo::kProducerMode) && hasShowBrandNum_) {
        hasShowBrandNum_ = false;
        brandGroup_ = bussinessArray_[kBrandAt];
        bussinessArray_.erase(bussinessArray_.begin() + kBrandAt);
        if (table) table->deleteSections({kBrandAt});
        setParam("trademarkingno", "");
    }
    hasShowLoading_ = false;
    if (table) table->reloadData();
    UIViewGifLoading::hideGif(view());
    // applyReviewState sets this code for any non-empty status, so the refreshes run only when an
    // earlier application was found.
    if (returnCode_ == wo::kHasApplicationCode) {
        changeModuleIdStatus();
        changeBussinessStatus();
        hasUpdate_ = true;
        changeImageWrite();
    }
}

// An empty status changes nothing. "2" means approved: every row is disabled and the picker rows
// turn off. "1" means under review. Any other value is treated as rejected.
void WholesalersViewController::applyReviewState(const std::string& status) {
    if (status.empty()) return;
    const bool approved = status == "2";
    const bool underReview = status == "1";
    const int phoneSection = phoneSectionIndex();
    for (std::size_t s = 0; s < bussinessArray_.size(); ++s) {
        if (!bussinessArray_[s]) continue;
        for (std::size_t r = 0; r < bussinessArray_[s]->items.size(); ++r) {
            auto& row = bussinessArray_[s]->items[r];
            if (!row) continue;
            row->enable = !approved;
            // Picker rows take their taps by this flag: an approved application has nothing to pick.
            if (nullWithStr(row->type) == "5") row->hasSelected = !approved;
            // For an approved application, the located-place row and the code row get hasDisable
            // cleared.
            if (approved && ((static_cast<int>(s) == kRegionSection && r == 1) ||
                             (static_cast<int>(s) == phoneSection && r == 1))) {
                row->hasDisable = false;
            }
        }
    }
    // The modules row stays enabled and selectable in every state; handleReChoice is what ignores
    // a new choice after approval.
    if (auto modules = rowAt(kModulesSection, 0)) {
        modules->enable = true;
        modules->hasSelected = true;
    }
    // The phone is locked only while it holds one: an empty locked phone would block every submit.
    if (!approved) {
        if (auto phone = rowAt(phoneSection, 0); phone && !nullWithStr(phone->inputText).empty()) phone->enable = false;
    }
    // The submit button and the agreement tick are greyed out and disabled only for an approved
    // application.
    if (auto confirm = confirmBtn()) {
        confirm->setBackgroundColor(colorFormHexRGB(approved ? "e1e1e1" : "f75b47"));
        confirm->setEnabled(!approved);
    }
    if (protocolBtn_) protocolBtn_->setEnabled(!approved);

    // A submit that follows then skips the first-submit reveal of the status area, because it is
    // shown here.
    firstCommit_ = true;
    returnCode_ = wo::kHasApplicationCode;
    if (auto bar = statusLabel()) {
        bar->setTitle(approved ? wo::kApprovedText : underReview ? wo::kUnderReviewText : wo::kRejectedText);
        // Only a rejected application has a tappable status bar, which opens the reason through
        // didClickStatus.
        bar->setEnabled(!approved && !underReview);
        bar->setHidden(false);
    }
    setupStatusHidden(false);
    if (!approved && !underReview) {
        // The retail hint gets a longer minimum time on screen, and the default is restored right
        // after, for later HUD messages.
        hud().setMinimumDismissTime(wo::kRetailHintSeconds);
        hud().showInfo(wo::kRetailHint);
        hud().setMinimumDismissTime(wo::kDefaultHudMinimum);
    }
}

void WholesalersViewController::loadFailed(long code, const std::string& message) {
    UIViewGifLoading::hideGif(view());
    hasShowLoading_ = false;
    // Kept as text; popToHome and the submit compare it to decide where the back button goes.
    returnCode_ = std::to_string(code);
    // Codes 11, 10 and 111 show an alert whose first button closes the form. Code 12 uses tag 0,
    // which leaves the tap to the base class. Code 6 and the no-data code mean no earlier
    // application, so only the hint is shown. Code 10000 offers a retry that runs getData. Any
    // other code only hides the animation.
    if (code == 11 || code == 10 || code == 111) {
        showAlert(wo::kAlertTitle, message, wo::kClosingAlertTag);
    } else if (code == 12) {
        showAlert(wo::kAlertTitle, message, 0);
    } else if (code == 6 || code == onboarding_kit::kNoDataCode) {
        hud().setMinimumDismissTime(wo::kRetailHintSeconds);
        hud().showInfo(wo::kRetailHint);
        hud().setMinimumDismissTime(wo::kDefaultHudMinimum);
    } else if (code == 10000) {
        hud().showError(message);
        std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
        startRefreshViewOpenWithView(view(), [weak] {
            if (auto self = weak.lock()) self->getData();
        });
    }
}

void WholesalersViewController::showAlert(const std::string& title, const std::string& message, int tag,
                                          std::vector<std::string> others) {
    // One forwarder is made on first use and shared by every alert of the form.
    if (!alertForwarder_) alertForwarder_ = std::make_shared<FormAlertForwarder>(weakAs<WholesalersViewController>());
    // The leave alert gets "取消" as its cancel title; other alerts get the "understood" text.
    const bool leave = tag == wo::kLeaveAlertTag;
    auto alert = ui::Alert::make(title, message, alertForwarder_, std::string(leave ? "取消" : wo::kAlertUnderstood),
                                 std::move(others));
    alert->setTag(tag);
    alert->show();
}

void WholesalersViewController::didClickStatus() {
    // Without any collected reason, a tap on the status does nothing.
    if (resonText_.empty()) return;
    ui::Alert::make(std::string(wo::kRejectReasonTitle), resonText_, {}, std::string("取消"))->show();
}

// ---- Back ------------------------------------------------------------------------------------------------------------

void WholesalersViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    // The flag is true only while the form is on screen, so a back tap then goes through
    // popToHome.
    backGoesHome_ = true;
}

void WholesalersViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    backGoesHome_ = false;
    // Ends any HUD activity, so a blocking status does not outlive the form.
    hud().endActivity();
}

void WholesalersViewController::didClickPushBackBtn() {
    if (backGoesHome_) {
        popToHome();
    } else {
        ShopBaseViewController::didClickPushBackBtn();
    }
}

// With an existing application, back returns to the root. With none (code 6 or no-data), it asks
// first through the leave alert. Otherwise it pops one screen.
void WholesalersViewController::popToHome() {
    auto nav = navigationController();
    if (!nav) return;
    if (returnCode_ == wo::kHasApplicationCode) {
        nav->popToRootViewController(true);
    } else if (returnCode_ == "6" || returnCode_ == std::to_string(onboarding_kit::kNoDataCode)) {
        showAlert(wo::kAlertTitle, wo::kLeaveQuestion, wo::kLeaveAlertTag, {"确定"});
    } else {
        nav->popViewController(true);
    }
}

void WholesalersViewController::alertViewClickedButtonAtIndex(ui::Alert& alert, int buttonIndex) {
    // Only the second button of the leave alert and the first button of the closing alert pop the
    // form; every other tap goes to the base class.
    const bool leaves = (alert.tag() == wo::kLeaveAlertTag && buttonIndex == 1) ||
                        (alert.tag() == wo::kClosingAlertTag && buttonIndex == 0);
    if (!leaves) {
        ShopBaseViewController::alertViewClickedButtonAtIndex(alert, buttonIndex);
        return;
    }
    if (auto nav = navigationController()) nav->popViewController(true);
}

// ---- Agreement ---------------------------------------------------------------------------------------------------------

void WholesalersViewController::protocolViewDidClickConfirmBtn(ProtocolView&, ui::Button& button) {
    auto confirm = confirmBtn();
    if (!confirm) return;
    // The agreement tick alone decides whether submitting is possible; for an approved application
    // the tick button is disabled, so this cannot turn submitting back on.
    const bool ticked = button.isSelected();
    confirm->setEnabled(ticked);
    confirm->setSelected(ticked);
    confirm->setBackgroundColor(colorFormHexRGB(ticked ? "f75b47" : "e1e1e1"));
}

void WholesalersViewController::protocolViewDidClickProtocolBtn(ProtocolView&, ui::Button&) {
    auto nav = navigationController();
    if (!nav) return;
    auto page = ui::make<ShareShowViewController>();
    page->setHideNetTitle(true);
    page->setShareTitle(wo::kAgreementPageTitle);
    // The page address is the configured H5 host followed by the agreement path.
    page->setShare_url(foundation::config().h5Host() + wo::kWholesaleAgreementPage);
    nav->pushViewController(page, true);
}

// ---- Submit --------------------------------------------------------------------------------------------------------------

std::optional<std::string> WholesalersViewController::checkApplication() {
    using Rule = wo::SubmitCheck::Rule;
    // Returns the message of the first failing row, or nothing when all rows pass. For the shared
    // key "shopDisplayPath" with flags 2 off and 3 on, an empty value returns the
    // showroom/warehouse message.
    for (const auto& check : wo::kSubmitChecks) {
        const std::string value = nullWithStr(*paramDict_, check.key);
        const bool empty = value.empty();
        // A row counts as shown only when it names a photo row, that row's flag is set, and the
        // photo group is on screen.
        const bool shown = check.photoRow >= 0 && photoFlags_[static_cast<std::size_t>(check.photoRow)] && hasShowImage_;
        switch (check.rule) {
            case Rule::Required:
                if (empty) return check.message;
                break;
            case Rule::LicenceNumber:
                if (empty) return check.message;
                setParam(check.key, withoutBlanks(value));
                break;
            case Rule::Address:
                if (empty) return check.message;
                setParam(check.key, trimmed(value));
                break;
            case Rule::BlankWhenEmpty:
                // An empty value is written back as an explicit empty string.
                if (empty) setParam(check.key, "");
                break;
            case Rule::Brand:
                // A hidden brand section clears any trademark number; a shown one requires it.
                if (!hasShowBrandNum_) {
                    setParam(check.key, "");
                } else if (empty) {
                    return check.message;
                }
                break;
            case Rule::ShownRequired:
                if (shown && empty) return check.message;
                break;
            case Rule::ShownRequiredElseBlank:
                // A hidden row's value is cleared, even a filled one, so a photo uploaded before
                // its row was hidden is not sent.
                if (!shown) {
                    setParam(check.key, "");
                } else if (empty) {
                    return check.message;
                }
                break;
            case Rule::ShownRequiredOrBlank:
                if (shown && empty) return check.message;
                if (empty) setParam(check.key, "");
                break;
            case Rule::Optional:
                // Optional photos are sent only when shown and set; otherwise the key is sent
                // empty.
                if (!shown || empty) setParam(check.key, "");
                break;
        }
    }
    return std::nullopt;
}

void WholesalersViewController::didClickConfrimBtn() {
    auto user = UserTool::user();
    // Without a signed-in user holding a token, the login screen is pushed when the registry can
    // make it, and nothing is sent.
    if (!user || nullWithStr(user->token).empty()) {
        auto nav = navigationController();
        if (auto login = foundation::screenRegistry().tryMake(foundation::kLoginScreen); nav && login) {
            nav->pushViewController(login, true);
        }
        return;
    }
    // Touches stay blocked while the application is checked and sent, so it goes once.
    hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    hud().showStatus(wo::kSubmittingStatus);
    // The HUD is already blocking touches here; a failed check replaces the status with its
    // message, and nothing is sent.
    if (auto failure = checkApplication()) {
        hud().showError(*failure);
        return;
    }
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    // Sends a copy of the parameters, including the values the check has just normalised.
    WholesalersViewModel::sendApplyWithParam(ordered_json(*paramDict_), [weak](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weak](const std::shared_ptr<WholesalersModel>& result) {
                hud().showSuccess(result ? result->message : std::string());
                auto self = weak.lock();
                if (!self) return;
                if (auto bar = self->statusLabel()) {
                    bar->setHidden(false);
                    bar->setEnabled(false);
                    bar->setTitle(wo::kUnderReviewText);
                }
                // Only the first submit reveals the status area; a form loaded with an earlier
                // application already set this flag in applyReviewState.
                if (!self->firstCommit_) {
                    self->setupStatusHidden(false);
                    self->firstCommit_ = true;
                }
                // From now on, back returns to the root instead of asking or popping one screen.
                self->returnCode_ = wo::kHasApplicationCode;
            },
            [](const platform::Error& error) { hud().showError(errorText(error)); });
    });
}
