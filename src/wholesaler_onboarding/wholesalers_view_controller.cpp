/*
 * Runs the wholesaler application form: a list of sections (`bussinessArray_`) drives the table,
 * and a JSON parameter object (`paramDict_`) collects the values to submit through `setParam`. The
 * brand and photo sections are held aside in `brandGroup_` and `imageGroup_` and go in or out
 * depending on the shop mode and on whether an earlier application loads. `hasShowBrandNum_` and
 * `hasShowImage_` record which of the two are in the list, and every later section index is
 * computed from them. On first appearance the screen builds the sections (`createPlist`), then
 * loads any earlier application (`updataData`, then `loadSucceeded`). The `change*` methods then
 * recompute rows and parameters from the chosen modules (`selectedArray_`) and the market
 * (`bussinessModel_`), which the chooser can replace through a notification. Form state is changed
 * on the main thread, which `checkMain` asserts.
 */
#include "wholesaler_onboarding/wholesalers_view_controller.h"

#include <algorithm>
#include <any>

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/data/defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "service_api/app_config.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesaler_form_list.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"

namespace ui = platform::ui;
namespace kit = onboarding_kit;
namespace wo = wholesaler_onboarding;
using nlohmann::ordered_json;
using NSStringHelpers::nullWithStr;

namespace {

// These four sections come before the optional brand and photo sections, so their indexes stay the
// same whether or not those two are in the list.
constexpr int kModulesSection = 0;
constexpr int kShopModeSection = 1;
constexpr int kMarketSection = 2;
constexpr int kRegionSection = 3;
// Where the brand and photo sections sit in the list, and where they come back.
constexpr std::size_t kBrandListIndex = 4;
// The brand section goes back in at 4, and photos sit right after it at 5. When only the photo
// section is in, it takes index 4 itself.
constexpr int kBrandAt = 4;
constexpr int kPhotosAt = 5;
// The load fills rows by the layout without the brand and photo sections.
constexpr std::size_t kFiveSections = 5;

// Passes the caller's name to the main-thread assertion, so a failure names the method that ran
// off the main thread.
void checkMain(const char* what) { platform::assertMainThread(what); }

// Joins with commas and no trailing separator: {"a","b"} gives "a,b", and an empty list gives "".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
    return text;
}

// The chosen options' values joined; a chosen "全部" stands for the others, so its text goes.
std::string businessScope(const WholesalersChooseModel& module) {
    // Only options marked as selected count, and null options are skipped.
    std::vector<std::string> chosen;
    for (const auto& option : module.selectData) {
        if (option && option->hasSelected) chosen.push_back(nullWithStr(option->value));
    }
    std::string scope = joined(chosen);
    const std::string allPrefix = std::string(wo::kAllOptionValue) + ",";
    // This is a starts-with test, so the all option is dropped only when it is first. For example
    // "ALL,x,y" becomes "x,y". When the all option is the only choice there is no comma after it,
    // so the text stays as it is.
    if (scope.rfind(allPrefix, 0) == 0) scope = scope.substr(allPrefix.size());
    return scope;
}

// True for the trader and producer modes. In these two modes the brand section is taken out.
bool tradesOnly(const std::string& mode) { return mode == wo::kTraderMode || mode == wo::kProducerMode; }

}  // namespace

// The form's rows come from the wholesaler form descriptor handed to the base class.
WholesalersViewController::WholesalersViewController() : ApplicationFormViewController(wo::wholesalerFormDescriptor()) {}

WholesalersViewController::~WholesalersViewController() = default;

// Only stores the list. Rows and the `moduleIds` parameter change when `changeModuleIdStatus` runs
// next.
void WholesalersViewController::setSelectedArray(WholesalersChooseList list) {
    checkMain("WholesalersViewController::setSelectedArray");
    selectedArray_ = std::move(list);
}

// Only stores the market. The market and referrer rows change when `changeBussinessStatus` runs
// next.
void WholesalersViewController::setBussinessModel(std::shared_ptr<WholesalersBussinessListModel> market) {
    checkMain("WholesalersViewController::setBussinessModel");
    bussinessModel_ = std::move(market);
}

// ---- Screen ------------------------------------------------------------------------------------------

void WholesalersViewController::viewDidLoad() {
    ApplicationFormViewController::viewDidLoad();
    setTitle(wo::kWholesalerFormTitle);
    setupPushBack();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    setAutomaticallyAdjustsScrollViewInsets(true);
    // Cleared so that the messages `loadSucceeded` appends start from empty on this screen.
    resonText_.clear();
    setupTableView();
    // `hasShowLoading_` records that the loading animation is on the view, so `getData` does not
    // add a second one.
    if (!hasShowLoading_) {
        UIViewGifLoading::addGifToViewWithGifSize(view(), platform::Size(0, 0));
        hasShowLoading_ = true;
    }
}

void WholesalersViewController::viewDidAppear(bool animated) {
    ApplicationFormViewController::viewDidAppear(animated);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    // `loadData` and the re-choice subscription happen on the first appearance only. Later
    // appearances change only the status bar.
    if (hasCreateSubViews_) return;
    loadData();
    // The chooser's re-choice, from any sender; the subscription goes with the form.
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    // The observer holds the form weakly, so the subscription does not keep a closed form alive.
    reChoice_ = platform::notifications().addObserver(wo::kSendBussinessAndSaller, [weak](const platform::Notification& note) {
        auto self = weak.lock();
        // A pointer `any_cast` yields null when the payload is of another type, so a notification
        // carrying anything else is ignored.
        const auto* object = std::any_cast<std::shared_ptr<wo::SendBussinessAndSaller>>(&note.object);
        if (self && object && *object) self->handleReChoice(**object);
    });
    hasCreateSubViews_ = true;
}

void WholesalersViewController::getData() {
    if (!hasShowLoading_) UIViewGifLoading::addGifToViewWithGifSize(view(), platform::Size(0, 0));
    // Before an application is known, a form that already has sections only reloads and
    // recomputes. Once `reviewStateApplied` has set the known code, every call rebuilds the
    // sections and parameters through `createPlist`.
    if (returnCode_ != kit::kApplicationKnownCode && !bussinessArray_.empty()) {
        if (auto table = tableView()) table->reloadData();
        changeModuleIdStatus();
        changeBussinessStatus();
        changeImageWrite();
        userStep();
        return;
    }
    createPlist();
}

void WholesalersViewController::createPlist() {
    checkMain("WholesalersViewController::createPlist");
    // A new empty parameter object, so nothing from an earlier build is submitted.
    paramDict_ = std::make_shared<ordered_json>(ordered_json::object());
    bussinessArray_.clear();

    BussinessSections list = wo::getWholesalerArray();
    // In the full list the brand section sits at 4. Removing it moves the photo section into index
    // 4, which is why the same index is read twice.
    if (list.size() > kBrandListIndex) {
        brandGroup_ = list[kBrandListIndex];
        list.erase(list.begin() + kBrandListIndex);
    }
    hasShowBrandNum_ = false;
    if (list.size() > kBrandListIndex) {
        imageGroup_ = list[kBrandListIndex];
        list.erase(list.begin() + kBrandListIndex);
        // The full photo section is archived before any filtering, so `freshImageGroup` can always
        // read back every photo row.
        if (auto written = kit::archiveGroup(wo::kImageGroupFile, *imageGroup_); !written) {
            platform::log().line("imageGroup.data not written");
        }
    }
    // Both flags are false here because neither section is in the list. `phoneSectionIndex` reads
    // these flags just below, so they must be set first.
    hasShowImage_ = false;
    // Every photo row counts as hidden until a shop mode or a load shows the photo section.
    photoFlags_.fill(false);
    bussinessArray_ = list;

    // The signed-in merchant's phone, when one is stored, fills the phone row and locks it.
    if (auto phoneRow = rowAt(phoneSectionIndex(), 0)) {
        const std::string phone = nullWithStr(platform::defaults().text(foundation::kPhoneStr));
        if (!phone.empty()) {
            phoneRow->inputText = phone;
            setParam("phone", phone);
            phoneRow->enable = false;
        }
    }

    if (auto table = tableView()) table->reloadData();
    changeModuleIdStatus();
    changeBussinessStatus();
    changeImageWrite();
    userStep();
}

void WholesalersViewController::userStep() {
    // With no signed-in user there is no earlier application to load, so only the loading
    // animation is taken down.
    if (!UserTool::user()) {
        UIViewGifLoading::hideGif(view());
        hasShowLoading_ = false;
        return;
    }
    updataData();
}

// ---- Recomputations --------------------------------------------------------------------------------

void WholesalersViewController::changeModuleIdStatus() {
    checkMain("WholesalersViewController::changeModuleIdStatus");
    // An empty choice leaves the earlier `moduleIds` parameter and the modules row untouched.
    if (selectedArray_.empty()) return;
    std::vector<std::string> names;
    ordered_json modules = ordered_json::array();
    for (const auto& module : selectedArray_) {
        if (!module) continue;
        names.push_back(nullWithStr(module->moduleName));
        ordered_json object{{"moduleId", nullWithStr(module->moduleId)}};
        if (wo::hasOptions(*module)) object["businessScope"] = businessScope(*module);
        modules.push_back(std::move(object));
    }
    // Stored as a JSON array in text form. For example one module with id 7 and options x, y gives
    // [{"moduleId":"7","businessScope":"x,y"}]. Modules without options get no `businessScope`.
    setParam("moduleIds", modules.dump());
    if (auto row = rowAt(kModulesSection, 0)) {
        row->inputText = joined(names);
        reloadRows({{kModulesSection, 0}});
    }
}

void WholesalersViewController::changeBussinessStatus() {
    checkMain("WholesalersViewController::changeBussinessStatus");
    if (!bussinessModel_) return;
    const auto& market = *bussinessModel_;
    auto marketRow = rowAt(kMarketSection, 0);
    auto referrerRow = rowAt(kMarketSection, 1);
    if (!marketRow || !referrerRow) return;
    marketRow->inputText = nullWithStr(market.name);
    // `plazaId` is written only for a non-empty market id, so an empty id keeps whatever value was
    // already there.
    if (const std::string id = nullWithStr(market.ID); !id.empty()) setParam("plazaId", id);

    // A referrer already set, by the user or by an earlier pass, is kept. Only the market row is
    // refreshed. `applyReChoice` empties `saller` first so that a new market can set it again.
    if (!nullWithStr(*paramDict_, "saller").empty()) {
        reloadRows({{kMarketSection, 0}});
        return;
    }
    const std::string sellerName = nullWithStr(market.sellerName);
    const std::string proxyCode = nullWithStr(market.proxyCode);
    // Neither a seller nor a code: the referrer row opens for typing.
    if (sellerName.empty() && proxyCode.empty()) {
        referrerRow->inputText = "";
        referrerRow->enable = true;
        setParam("saller", "");
    } else if (sellerName.empty()) {
        referrerRow->inputText = proxyCode;
        referrerRow->enable = false;
        setParam("saller", proxyCode);
    } else if (!proxyCode.empty()) {
        referrerRow->inputText = sellerName + "(" + proxyCode + ")";
        referrerRow->enable = false;
        setParam("saller", proxyCode);
    }
    reloadRows({{kMarketSection, 0}, {kMarketSection, 1}});
}

void WholesalersViewController::takeBrandSectionOut() {
    // Expects the brand section at index 4. The section kept in `brandGroup_` keeps whatever
    // trademark was typed into it. The array is changed before the table deletes the section, so
    // the table's counts match.
    hasShowBrandNum_ = false;
    brandGroup_ = bussinessArray_[kBrandAt];
    bussinessArray_.erase(bussinessArray_.begin() + kBrandAt);
    if (auto table = tableView()) table->deleteSections({kBrandAt});
    setParam("trademarkingno", "");
}

void WholesalersViewController::changeShopModeWithOption(const BussinessShopSort& option) {
    checkMain("WholesalersViewController::changeShopModeWithOption");
    const std::string key = nullWithStr(option.key);
    // An option without a key changes nothing.
    if (key.empty()) return;
    auto table = tableView();
    // The first mode choice brings the photo section in at 4. A brand section added below goes in
    // front of it, which moves the photos to 5. All photo rows count as shown until
    // `changeImageWrite` narrows them.
    if (imageGroup_ && std::find(bussinessArray_.begin(), bussinessArray_.end(), imageGroup_) == bussinessArray_.end()) {
        bussinessArray_.insert(bussinessArray_.begin() + kBrandAt, imageGroup_);
        if (table) table->insertSections({kBrandAt});
        hasShowImage_ = true;
        photoFlags_.fill(true);
    }
    setParam("shopMode", key);
    if (tradesOnly(nullWithStr(option.value))) {
        if (hasShowBrandNum_) takeBrandSectionOut();
    } else if (!hasShowBrandNum_ && brandGroup_) {
        hasShowBrandNum_ = true;
        bussinessArray_.insert(bussinessArray_.begin() + kBrandAt, brandGroup_);
        if (table) table->insertSections({kBrandAt});
        const std::string trademark =
            brandGroup_->items.empty() ? std::string() : nullWithStr(brandGroup_->items.front()->inputText);
        // An empty trademark row removes the key instead of sending an empty value.
        if (trademark.empty()) {
            removeParam("trademarkingno");
        } else {
            setParam("trademarkingno", trademark);
        }
    }
}

std::shared_ptr<BussinessGroup> WholesalersViewController::freshImageGroup() const {
    // The archive from `createPlist` holds the whole photo section, so rows that an earlier filter
    // removed come back.
    if (auto archived = kit::unarchiveGroup(wo::kImageGroupFile)) return archived;
    // The archive is ours and written at build; if it cannot be read, the list holds the same rows.
    platform::log().line("imageGroup.data unreadable: the photo section is taken from Wholesalers.plist");
    auto list = wo::getWholesalerArray();
    // Index 5 is where the photo section sits in the full list, before the brand section is taken
    // out.
    if (list.size() > kBrandListIndex + 1) return list[kBrandListIndex + 1];
    return nullptr;
}

void WholesalersViewController::changeImageWrite() {
    checkMain("WholesalersViewController::changeImageWrite");
    // With no module chosen, or with the photo section out of the list, the photos stay as they
    // are.
    if (selectedArray_.empty() || !hasShowImage_) return;
    std::vector<std::string> moduleIds;
    for (const auto& module : selectedArray_) {
        if (module) moduleIds.push_back(nullWithStr(module->moduleId));
    }
    const int s = imageSectionIndex();
    // Guards against a section index past the list, for example while the list is still empty.
    if (s < 0 || static_cast<std::size_t>(s) >= bussinessArray_.size()) return;
    auto fresh = freshImageGroup();
    if (!fresh) return;

    // The photos the rows on screen hold now, by title.
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& row : bussinessArray_[static_cast<std::size_t>(s)]->items) {
        if (row) before.emplace_back(nullWithStr(row->title), nullWithStr(row->image1Path));
    }

    bussinessArray_[static_cast<std::size_t>(s)] = fresh;
    auto shopModeRow = rowAt(kShopModeSection, 0);
    const std::string mode = shopModeRow ? nullWithStr(shopModeRow->inputText) : std::string();
    const auto shown = wo::shownPhotoRows(mode, moduleIds);
    photoFlags_ = shown;
    // Rows whose title has no photo index are always kept. Rows with an index are kept only when
    // the current mode and modules show them.
    std::erase_if(fresh->items, [&](const std::shared_ptr<BussinessBaseModel>& row) {
        auto index = row ? wo::photoRowIndex(nullWithStr(row->title)) : std::nullopt;
        return index && !shown[*index];
    });
    // Stored back so that a later insertion of the photo section uses the filtered rows.
    imageGroup_ = fresh;

    // The first two photos survive every run.
    for (std::size_t i = 0; i < 2 && i < fresh->items.size(); ++i) {
        const std::string path = nullWithStr(*paramDict_, wo::kPhotoKeys[i]);
        // The title check makes sure a parameter lands only on its own row, even if filtering
        // shifted the rows.
        if (!path.empty() && nullWithStr(fresh->items[i]->title) == wo::kPhotoTitles[i]) fresh->items[i]->image1Path = path;
    }
    // A row that stays on screen keeps its photo, in the row and under its key; every other key empties.
    std::vector<std::string> keptKeys;
    for (const auto& row : fresh->items) {
        const std::string title = nullWithStr(row->title);
        auto held = std::find_if(before.begin(), before.end(), [&](const auto& entry) { return entry.first == title; });
        auto index = wo::photoRowIndex(title);
        // A row is skipped when it did not exist before, held no photo, or has no photo key.
        if (held == before.end() || held->second.empty() || !index) continue;
        row->image1Path = held->second;
        setParam(wo::kPhotoKeys[*index], held->second);
        keptKeys.emplace_back(wo::kPhotoKeys[*index]);
    }
    // Emptying the keys of rows that are no longer shown keeps their photos out of the submitted
    // parameters.
    for (const char* key : wo::kResetPhotoKeys) {
        if (std::find(keptKeys.begin(), keptKeys.end(), key) == keptKeys.end()) setParam(key, "");
    }
    // Reloaded once the kept photos are back in the rows, so the rows on screen show them at once.
    if (auto table = tableView()) table->reloadSections({s});

    // `hasUpdate_` is set only by `loadSucceeded`. The first pass after a load then fills the
    // photos from the earlier application, and the flag is cleared so later passes keep what the
    // user picked.
    if (hasUpdate_) {
        hasUpdate_ = false;
        refillPhotos(*fresh);
        if (auto table = tableView()) table->reloadSections({s});
    }
}

void WholesalersViewController::refillPhotos(BussinessGroup& section) {
    if (!successModel_) return;
    // An approved application locks every photo row, even where no stored photo exists.
    const bool approved = kit::reviewStateOf(nullWithStr(successModel_->status)) == kit::ReviewState::Approved;
    const std::string base = foundation::config().imageHost();
    for (const auto& row : section.items) {
        if (!row) continue;
        if (approved) row->enable = false;
        if (!successModel_->model) continue;
        const std::string title = nullWithStr(row->title);
        auto field = wo::certificationPhoto(*successModel_->model, title);
        auto index = wo::photoRowIndex(title);
        const std::string value = nullWithStr(field);
        if (value.empty() || !index) continue;
        // The stored value is turned into a full path with the configured image host before it
        // goes into the row and the parameters.
        const std::string path = wo::storedImagePath(value, base);
        row->image1Path = path;
        setParam(wo::kPhotoKeys[*index], path);
    }
}

// ---- Positions ------------------------------------------------------------------------------------------

int WholesalersViewController::imageSectionIndex() const { return 4 + (hasShowBrandNum_ ? 1 : 0); }

int WholesalersViewController::phoneSectionIndex() const {
    // Each hidden optional section moves the phone section up by one: 4 with both out, 5 with one
    // in, 6 with both in.
    return 6 - (hasShowBrandNum_ ? 0 : 1) - (hasShowImage_ ? 0 : 1);
}

kit::FormRoles WholesalersViewController::formRoles() const {
    // Recomputed on every call because the phone section moves as the optional sections come and
    // go.
    const int phone = phoneSectionIndex();
    return {{kRegionSection, 0}, {kRegionSection, 1}, {kRegionSection, 2}, {kMarketSection, 1}, {phone, 0}, {phone, 1}};
}

std::optional<std::string> WholesalersViewController::requestKey(RowKind kind, const IndexPath& path) const {
    const auto roles = formRoles();
    // A code row maps only to the role's code position. Any other code row sends nothing.
    if (kind == RowKind::Code) return path == roles.code ? std::optional<std::string>("code") : std::nullopt;
    if (kind == RowKind::TopTitle) {
        // The brand row, while the brand section is shown.
        if (hasShowBrandNum_ && path == IndexPath{kBrandAt, 0}) return "trademarkingno";
        return std::nullopt;
    }
    const std::pair<IndexPath, const char*> keys[] = {
        {{0, 1}, "shopName"},
        {{0, 2}, "chiefName"},
        {{0, 3}, "idcardNo"},
        {{0, 4}, "principal"},
        {{kShopModeSection, 1}, "businesslicenseno"},
        {{kShopModeSection, 2}, "businesslicensecomname"},
        {roles.agentCode, "saller"},
        {roles.phone, "phone"},
    };
    // The first matching position gives the key. A row that is not listed gives no key.
    for (const auto& [at, key] : keys) {
        if (at == path) return key;
    }
    return std::nullopt;
}

bool WholesalersViewController::checkConditionHolds(int condition) const {
    // The brand condition follows the brand flag. Every other number is a photo row index, true
    // only while photos are shown and that row's flag is set. Numbers out of range are false.
    if (condition == wo::kBrandShownCondition) return hasShowBrandNum_;
    return hasShowImage_ && condition >= 0 && condition < static_cast<int>(wo::kPhotoRowCount) &&
           photoFlags_[static_cast<std::size_t>(condition)];
}

// ---- Pickers and pop-ups -----------------------------------------------------------------------------------

void WholesalersViewController::pickerTapped(const BussinessBaseModel& row) {
    // Ends editing before any picker opens, so a pending text edit is committed first.
    endEditing();
    const std::string tag = nullWithStr(row.tag);
    if (tag == "111") {
        getCategory();
    } else if (tag == "112") {
        getShop();
    } else if (tag == "114") {
        gobackToChoose();
    } else if (tag == "115") {
        chooseRegion();
    } else {
        // Any tag not listed opens the settlement options.
        getAccounts();
    }
}

void WholesalersViewController::getShop() {
    endEditing();
    auto nav = navigationController();
    if (!nav) return;
    auto chooser = ui::make<ChooseShopViewController>();
    // Opened in reselect mode. Without a navigation controller nothing happens.
    chooser->setIsReelect(true);
    nav->pushViewController(chooser, true);
}

void WholesalersViewController::gobackToChoose() {
    auto nav = navigationController();
    if (!nav) return;
    auto chooser = ui::make<WholesalersChooseViewController>();
    // The chooser gets the current market, its id (empty when no market is set) and a copy of the
    // chosen modules. A re-choice comes back through the `kSendBussinessAndSaller` notification.
    chooser->setPlazaId(bussinessModel_ ? nullWithStr(bussinessModel_->ID) : std::string());
    chooser->setIsReelect(true);
    chooser->setBussinessModel(bussinessModel_);
    chooser->setSelectedArray(WholesalersChooseList(selectedArray_));
    nav->pushViewController(chooser, true);
}

// Pop tag 0 marks shop mode. `sendPopViewDidClickCellWithMember` reads the tag to tell the two
// lists apart.
void WholesalersViewController::getCategory() { openOptions(sortArray_, wo::kShopModeOptions, 0); }

// Pop tag 1 marks the settlement list.
void WholesalersViewController::getAccounts() { openOptions(accountArray_, wo::kSettlementOptions, 1); }

void WholesalersViewController::openOptions(const std::optional<std::vector<BussinessShopSort>>& options,
                                            const std::string& type, int tag) {
    endEditing();
    // A missing or empty cached list is fetched first. The fetch then calls back into
    // `getCategory` or `getAccounts`, which now finds the list and opens the pop.
    if (!options || options->empty()) {
        getSortDataWithType(type);
        return;
    }
    kit::showOptionPop(*options, wo::kOptionPopTitle, tag, weakAs<WholesalersViewController>());
}

void WholesalersViewController::getSortDataWithType(const std::string& type) {
    kit::showFetchingOptions();
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    WholesalersViewModel::getSortArrayWithType(type, [weak, type](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weak, type](const std::shared_ptr<WholesalersModel>& result) {
                ui::hud().dismiss();
                auto self = weak.lock();
                // An empty list opens nothing and stays unset, so the next tap asks again.
                if (!self || !result || !result->sortArray || result->sortArray->empty()) return;
                // The captured type decides which cache the result fills.
                if (type == wo::kShopModeOptions) {
                    self->sortArray_ = *result->sortArray;
                    self->getCategory();
                } else {
                    self->accountArray_ = *result->sortArray;
                    self->getAccounts();
                }
            },
            [weak](const foundation::FailureRecord& error) {
                // On failure the loading animation comes down only if the form still exists, but
                // the failure is reported either way.
                if (auto self = weak.lock()) UIViewGifLoading::hideGif(self->view());
                kit::answerOptionListFailure(error.failure());
            });
    });
}

void WholesalersViewController::sendPopViewDidClickCellWithMember(SendPopView& pop, const SendPopElement& member) {
    // Only shop-sort members are handled; any other member is ignored.
    const auto* option = std::get_if<BussinessShopSort>(&member);
    if (!option) return;
    const bool settlement = pop.tag() == 1;
    const IndexPath path = settlement ? IndexPath{kRegionSection, 3} : IndexPath{kShopModeSection, 0};
    if (auto row = rowAt(path)) row->inputText = option->value;
    // The row always shows the chosen value. The parameters change only when the option has a key.
    if (!nullWithStr(option->key).empty()) {
        if (settlement) {
            setParam("settlementType", nullWithStr(option->key));
        } else {
            changeShopModeWithOption(*option);
        }
    }
    reloadRows({path});
    // Runs after every choice because the shop mode decides which photo rows are shown.
    changeImageWrite();
}

// ---- Re-choice ----------------------------------------------------------------------------------------------------

void WholesalersViewController::handleReChoice(const wo::SendBussinessAndSaller& object) {
    // `previousId` is read inside the posted work, just before the market is replaced, so
    // `applyReChoice` compares against the market in place at that moment.
    auto work = [weak = weakAs<WholesalersViewController>(), object] {
        auto self = weak.lock();
        // An approved application cannot change; its chooser returns to the form as it was.
        if (!self || kit::reviewStateOf(self->status_.value_or("")) == kit::ReviewState::Approved) return;
        const std::string previousId = self->bussinessModel_ ? nullWithStr(self->bussinessModel_->ID) : std::string();
        self->selectedArray_ = object.selectedArray;
        self->bussinessModel_ = object.bussinessModel;
        self->applyReChoice(previousId);
    };
    // The form model and the table change on the main thread only, one re-choice after the other.
    platform::postToMain(std::move(work));
}

void WholesalersViewController::applyReChoice(const std::string& previousMarketId) {
    platform::assertMainThread("WholesalersViewController form model");
    if (bussinessModel_) {
        const auto& market = *bussinessModel_;
        // The referrer is cleared when the new market carries an agent code, is the comprehensive
        // market, or has a different id from the one before.
        const bool clears = !nullWithStr(market.proxyCode).empty() || nullWithStr(market.name) == kComprehensiveMarketName ||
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
    // The order matters. `saller` is emptied above before `changeBussinessStatus` runs, because
    // that method keeps any non-empty referrer. The photos are filtered by the new modules before
    // the `moduleIds` parameter is rebuilt.
    changeImageWrite();
    changeBussinessStatus();
    changeModuleIdStatus();
}

// ---- Photos -----------------------------------------------------------------------------------------------------

void WholesalersViewController::uploadImageWithImageData(const std::vector<std::uint8_t>& data,
                                                         const platform::ImagePtr& image,
                                                         const std::optional<IndexPath>& indexPath,
                                                         const std::shared_ptr<BussinessBaseModel>& model,
                                                         std::int64_t imageTag) {
    // The form has no avatar: a photo belongs to a row.
    if (!indexPath) {
        // Without a row there is no section to upload into, so the upload fails at once.
        ui::hud().showError(kit::kUploadFailureText);
        return;
    }
    ui::hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    ui::hud().showStatus(kit::kUploadingStatus);
    const IndexPath path = *indexPath;
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    // The view model gets a copy of the sections, so later changes to the form do not affect the
    // running upload.
    WholesalersViewModel::uploadImageWithIndexPath(
        path, BussinessSections(bussinessArray_), static_cast<long>(imageTag), data,
        [weak, path, model, image](WholesalersViewModel::ModelSignal signal) {
            signal.subscribe(
                [weak, path, model, image](const std::shared_ptr<WholesalersModel>& result) {
                    const std::string stored = result ? nullWithStr(result->path) : std::string();
                    // A reply with no stored path counts as a failed upload, even when the request
                    // itself succeeded.
                    if (stored.empty()) {
                        ui::hud().showError(kit::kUploadFailureText);
                        return;
                    }
                    ui::hud().showSuccess(result->message);
                    auto self = weak.lock();
                    if (!self || !model) return;
                    // The row model is captured strongly and gets the stored path only while the
                    // form exists. The success message is shown either way.
                    self->showPictureAtOnce(path, image);
                    model->image1Path = stored;
                    // The key comes from the row's image type and title. A row without a key gets
                    // its path shown but not submitted.
                    if (auto key = wo::uploadedPhotoKey(nullWithStr(model->imageType), nullWithStr(model->title))) {
                        self->setParam(*key, stored);
                    }
                },
                [](const platform::Error& error) { ui::hud().showError(foundation::errorStrOf(error)); });
        });
}

// ---- Earlier application ----------------------------------------------------------------------------------------

void WholesalersViewController::updataData() {
    // The load fills rows by the five-section layout; a form already grown keeps what it has.
    if (bussinessArray_.size() != kFiveSections) {
        // For example, after a shop mode adds the brand section the list has six entries, so no
        // reload happens.
        UIViewGifLoading::hideGif(view());
        hasShowLoading_ = false;
        return;
    }
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    // The view model receives copies of the sections and parameters. `fillFromCertification` fills
    // them from the earlier application.
    WholesalersViewModel::updateApplyStatusWithArray(
        BussinessSections(bussinessArray_), std::nullopt, std::make_shared<ordered_json>(*paramDict_),
        [weak](WholesalersViewModel::ModelSignal signal) {
            signal.subscribe(
                [weak](const std::shared_ptr<WholesalersModel>& result) {
                    if (auto self = weak.lock(); self && result) self->loadSucceeded(result);
                },
                [weak](const foundation::FailureRecord& error) {
                    auto self = weak.lock();
                    if (!self) return;
                    // Cleared so that a later `getData` shows the loading animation again.
                    self->hasShowLoading_ = false;
                    self->loadFailed(error);
                });
        },
        wo::fillFromCertification);
}

void WholesalersViewController::loadSucceeded(const std::shared_ptr<WholesalersModel>& result) {
    platform::assertMainThread("WholesalersViewController form model");
    successModel_ = result;
    setHasHideErrorView(true);
    // The loaded sections and parameters replace the form's own, so everything below works on the
    // loaded layout.
    if (result->plistArray) bussinessArray_ = *result->plistArray;
    if (result->paramDict) paramDict_ = std::make_shared<ordered_json>(*result->paramDict);
    resonText_ += result->message;
    // The market is rebuilt from the loaded `plazaId` and plaza name only, so it has no seller or
    // agent code.
    auto market = std::make_shared<WholesalersBussinessListModel>();
    market->ID = nullWithStr(*paramDict_, "plazaId");
    market->name = nullWithStr(result->plazaName);
    bussinessModel_ = market;

    auto table = tableView();
    const std::string trademark = result->model ? nullWithStr(result->model->trademarkingno) : std::string();
    // The trademark goes into the brand row before the section is inserted, so the row shows it
    // when the table reloads.
    if (!trademark.empty() && brandGroup_ && !brandGroup_->items.empty()) {
        brandGroup_->items.front()->inputText = trademark;
        setParam("trademarkingno", trademark);
    }
    if (brandGroup_ && !hasShowBrandNum_) {
        // The brand section goes in at 4 first, so the photo section below lands at 5.
        bussinessArray_.insert(bussinessArray_.begin() + kBrandAt, brandGroup_);
        if (table) table->insertSections({kBrandAt});
        hasShowBrandNum_ = true;
    }
    if (imageGroup_ && std::find(bussinessArray_.begin(), bussinessArray_.end(), imageGroup_) == bussinessArray_.end()) {
        bussinessArray_.insert(bussinessArray_.begin() + kPhotosAt, imageGroup_);
        if (table) table->insertSections({kPhotosAt});
        hasShowImage_ = true;
        photoFlags_.fill(true);
    }
    if (result->certModuleList && !result->certModuleList->empty()) {
        WholesalersChooseList rebuilt;
        for (const auto& certified : *result->certModuleList) {
            auto module = std::make_shared<WholesalersChooseModel>();
            module->moduleName = certified.moduleName;
            module->moduleId = certified.moduleId;
            module->hasSelected = true;
            const std::string scope = nullWithStr(certified.businessScope);
            std::size_t start = 0;
            // Splits on commas, for example "x,y" gives options x and y, all marked as chosen. An
            // empty scope gives no options.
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
    applyReviewState(nullWithStr(result->status));

    auto modeRow = rowAt(kShopModeSection, 0);
    // The brand section was inserted above whatever the mode. A trader or producer mode takes it
    // out again here, before the table reloads.
    if (tradesOnly(modeRow ? nullWithStr(modeRow->inputText) : std::string()) && hasShowBrandNum_) takeBrandSectionOut();
    hasShowLoading_ = false;
    if (table) table->reloadData();
    UIViewGifLoading::hideGif(view());
    // `returnCode_` holds the known code once a review state has been applied. Setting
    // `hasUpdate_` before `changeImageWrite` makes that pass fill the photos from the loaded
    // application.
    if (returnCode_ == kit::kApplicationKnownCode) {
        changeModuleIdStatus();
        changeBussinessStatus();
        hasUpdate_ = true;
        changeImageWrite();
    }
}

void WholesalersViewController::reviewStateApplied(kit::ReviewState state) {
    // The chosen modules can still be opened, whatever the state.
    if (auto modules = rowAt(kModulesSection, 0)) {
        // The modules row stays open even for approved applications, so the chooser can be viewed.
        modules->enable = true;
        modules->hasSelected = true;
    }
    // A loaded review state means the application exists: back returns to the first screen.
    returnCode_ = kit::kApplicationKnownCode;
    // Only a rejected application shows the lingering hint.
    if (state == kit::ReviewState::Rejected) kit::showLingeringInfo(wo::kRetailHint);
}

// ---- Submit --------------------------------------------------------------------------------------------------------------

void WholesalersViewController::sendApplication() {
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    // The submission gets a copy of the parameters as they are at the time of the tap.
    WholesalersViewModel::sendApplyWithParam(ordered_json(*paramDict_), [weak](WholesalersViewModel::ModelSignal signal) {
        signal.subscribe(
            [weak](const std::shared_ptr<WholesalersModel>& result) {
                const std::string message = result ? result->message : std::string();
                // With the form gone, the success message still appears through the HUD.
                if (auto self = weak.lock()) {
                    self->applicationSubmitted(message);
                } else {
                    ui::hud().showSuccess(message);
                }
            },
            [](const platform::Error& error) { ui::hud().showError(foundation::errorStrOf(error)); });
    });
}
