#include "wholesaler_onboarding/wholesalers_view_controller.h"

#include <algorithm>
#include <any>

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/form_cells/cell_types.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/run_loop.h"
#include "platform/data/defaults.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"
#include "shop_onboarding/photo_flow.h"

namespace ui = platform::ui;
namespace wo = wholesaler_onboarding;
using nlohmann::ordered_json;
using NSStringHelpers::nullWithStr;
using UIColorMy::colorFormHexRGB;

namespace {

constexpr int kModulesSection = 0;
constexpr int kShopModeSection = 1;
constexpr int kMarketSection = 2;
constexpr int kRegionSection = 3;
// Where the brand and photo sections sit in the list, and where they come back.
constexpr std::size_t kBrandListIndex = 4;
constexpr int kPutBackIndex = 4;

void checkMain(const char* what) { platform::assertMainThread(what); }

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
    return text;
}

// The chosen options' values joined; a chosen "全部" stands for the others, so its text goes.
std::string businessScope(const WholesalersChooseModel& module) {
    std::vector<std::string> chosen;
    for (const auto& option : module.selectData) {
        if (option && option->hasSelected) chosen.push_back(nullWithStr(option->value));
    }
    std::string scope = joined(chosen);
    const std::string allPrefix = std::string(wo::kAllOptionValue) + ",";
    if (scope.rfind(allPrefix, 0) == 0) scope = scope.substr(allPrefix.size());
    return scope;
}

}  // namespace

WholesalersViewController::WholesalersViewController() : paramDict_(std::make_shared<ordered_json>(ordered_json::object())) {}

WholesalersViewController::~WholesalersViewController() = default;

void WholesalersViewController::setSelectedArray(WholesalersChooseList list) {
    checkMain("WholesalersViewController::setSelectedArray");
    selectedArray_ = std::move(list);
}

void WholesalersViewController::setBussinessModel(std::shared_ptr<WholesalersBussinessListModel> market) {
    checkMain("WholesalersViewController::setBussinessModel");
    bussinessModel_ = std::move(market);
}

const ordered_json& WholesalersViewController::paramDict() const { return *paramDict_; }

void WholesalersViewController::setParam(const std::string& key, const std::string& value) {
    checkMain("WholesalersViewController paramDict");
    (*paramDict_)[key] = value;
}

void WholesalersViewController::removeParam(const std::string& key) {
    checkMain("WholesalersViewController paramDict");
    paramDict_->erase(key);
}

// ---- Screen ------------------------------------------------------------------------------------------

void WholesalersViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setTitle(wo::kWholesalerFormTitle);
    setupPushBack();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    setAutomaticallyAdjustsScrollViewInsets(true);
    resonText_.clear();
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    photoFlow_ = shop_onboarding::PhotoFlow::create(weak, [weak](int, std::optional<shop_onboarding::PreparedPhoto> photo) {
        auto self = weak.lock();
        if (!self) return;
        if (!photo) {
            self->didPickPhoto(std::nullopt, nullptr);
            return;
        }
        self->didPickPhoto(photo->jpeg, photo->scaled);
    });
    setupTableView();
    if (!hasShowLoading_) {
        UIViewGifLoading::addGifToViewWithGifSize(view(), platform::Size(0, 0));
        hasShowLoading_ = true;
    }
}

void WholesalersViewController::setupTableView() {
    const auto screen = ui::Screen::main().bounds();
    const double w = screen.width();
    auto self = sharedAs<WholesalersViewController>();

    auto table = ui::make<ui::TableView>(platform::Rect(0, 0, w, screen.height() - 64), ui::TableViewStyle::Grouped);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setBounces(false);
    table->setBackgroundColor(colorFormHexRGB("f2f2f2"));
    onboarding_kit::registerRowCells(*table);
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->insertSubview(table, 0);
    tableView_ = table;
    platform::env().get<ui::KeyboardAvoidance>().registerView(table);

    auto footer = ui::make<ui::View>(platform::Rect(0, 0, w, wo::kFooterHeight));
    auto agreement = ui::make<ProtocolView>(platform::Rect(0, 0, w, 50));
    agreement->setProtocolName(wo::kWholesalerAgreementName);
    agreement->setDelegate(std::weak_ptr<ProtocolViewDelegate>(self));
    footer->addSubview(agreement);
    protocolBtn_ = agreement->confrimBtn();

    auto confirm = ui::make<ui::Button>(ui::ButtonType::Custom,
                                        platform::Rect(20, agreement->frame().maxY() + 25, w - 40, 40));
    confirm->setBackgroundColor(colorFormHexRGB("f75b47"));
    confirm->setTitle(wo::kWholesalerConfirmTitle);
    confirm->setTitleColor(platform::Color::white());
    confirm->titleLabel()->setFont(platform::Font::system(15));
    std::weak_ptr<WholesalersViewController> weakSelf = self;
    confirm->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto s = weakSelf.lock()) s->didClickConfrimBtn();
    });
    footer->addSubview(confirm);
    confirmBtn_ = confirm;
    table->setTableFooterView(footer);

    auto bar = ui::make<ui::Button>(ui::ButtonType::Custom, platform::Rect(0, 0, w, wo::kStatusBarHeight));
    bar->setHidden(true);
    bar->setEnabled(false);
    bar->titleLabel()->setFont(platform::Font::system(15));
    bar->setTitleColor(platform::Color::white());
    bar->setBackgroundColor(platform::Color(122 / 255.0, 182 / 255.0, 220 / 255.0, 0.6));
    bar->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto s = weakSelf.lock()) s->didClickStatus();
    });
    view()->addSubview(bar);
    statusLabel_ = bar;
    setupStatusHidden(bar->isHidden());
}

void WholesalersViewController::setupStatusHidden(bool hidden) {
    auto table = tableView();
    if (!table) return;
    auto frame = table->frame();
    frame.origin.y = hidden ? 0 : frame.origin.y + wo::kStatusBarHeight;
    std::weak_ptr<ui::TableView> weakTable = table;
    ui::animate(0.3, [weakTable, frame] {
        if (auto t = weakTable.lock()) t->setFrame(frame);
    });
}

void WholesalersViewController::viewDidAppear(bool animated) {
    ShopBaseViewController::viewDidAppear(animated);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
    if (hasCreateSubViews_) return;
    loadData();
    // The chooser's re-choice, from any sender; the subscription goes with the form.
    std::weak_ptr<WholesalersViewController> weak = weakAs<WholesalersViewController>();
    reChoice_ = platform::notifications().addObserver(wo::kSendBussinessAndSaller, [weak](const platform::Notification& note) {
        auto self = weak.lock();
        const auto* object = std::any_cast<std::shared_ptr<wo::SendBussinessAndSaller>>(&note.object);
        if (self && object && *object) self->handleReChoice(**object);
    });
    hasCreateSubViews_ = true;
}

void WholesalersViewController::loadData() { getData(); }

void WholesalersViewController::getData() {
    if (!hasShowLoading_) UIViewGifLoading::addGifToViewWithGifSize(view(), platform::Size(0, 0));
    if (returnCode_ != wo::kHasApplicationCode && !bussinessArray_.empty()) {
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
    paramDict_ = std::make_shared<ordered_json>(ordered_json::object());
    bussinessArray_.clear();

    BussinessSections list = WholesalersViewModel::getWholesalerArray();
    if (list.size() > kBrandListIndex) {
        brandGroup_ = list[kBrandListIndex];
        list.erase(list.begin() + kBrandListIndex);
    }
    hasShowBrandNum_ = false;
    if (list.size() > kBrandListIndex) {
        imageGroup_ = list[kBrandListIndex];
        list.erase(list.begin() + kBrandListIndex);
        if (auto written = onboarding_kit::archiveGroup(wo::kImageGroupFile, *imageGroup_); !written) {
            platform::log().line("imageGroup.data not written");
        }
    }
    hasShowImage_ = false;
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
    if (const std::string id = nullWithStr(market.ID); !id.empty()) setParam("plazaId", id);

    if (!nullWithStr(*paramDict_, "saller").empty()) {
        reloadRows({{kMarketSection, 0}});
        return;
    }
    const std::string sellerName = nullWithStr(market.sellerName);
    const std::string proxyCode = nullWithStr(market.proxyCode);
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

void WholesalersViewController::changeShopModeWithOption(const BussinessShopSort& option) {
    checkMain("WholesalersViewController::changeShopModeWithOption");
    const std::string key = nullWithStr(option.key);
    if (key.empty()) return;
    auto table = tableView();
    if (imageGroup_ && std::find(bussinessArray_.begin(), bussinessArray_.end(), imageGroup_) == bussinessArray_.end()) {
        bussinessArray_.insert(bussinessArray_.begin() + kPutBackIndex, imageGroup_);
        if (table) table->insertSections({kPutBackIndex});
        hasShowImage_ = true;
        photoFlags_.fill(true);
    }
    setParam("shopMode", key);
    const std::string value = nullWithStr(option.value);
    if (value == wo::kTraderMode || value == wo::kProducerMode) {
        if (hasShowBrandNum_) {
            hasShowBrandNum_ = false;
            brandGroup_ = bussinessArray_[kPutBackIndex];
            bussinessArray_.erase(bussinessArray_.begin() + kPutBackIndex);
            if (table) table->deleteSections({kPutBackIndex});
            setParam("trademarkingno", "");
        }
    } else if (!hasShowBrandNum_ && brandGroup_) {
        hasShowBrandNum_ = true;
        bussinessArray_.insert(bussinessArray_.begin() + kPutBackIndex, brandGroup_);
        if (table) table->insertSections({kPutBackIndex});
        const std::string trademark =
            brandGroup_->items.empty() ? std::string() : nullWithStr(brandGroup_->items.front()->inputText);
        if (trademark.empty()) {
            removeParam("trademarkingno");
        } else {
            setParam("trademarkingno", trademark);
        }
    }
}

std::shared_ptr<BussinessGroup> WholesalersViewController::freshImageGroup() const {
    if (auto archived = onboarding_kit::unarchiveGroup(wo::kImageGroupFile)) return archived;
    // The archive is ours and written at build; if it cannot be read, the list holds the same rows.
    platform::log().line("imageGroup.data unreadable: the photo section is taken from Wholesalers.plist");
    auto list = WholesalersViewModel::getWholesalerArray();
    if (list.size() > kBrandListIndex + 1) return list[kBrandListIndex + 1];
    return nullptr;
}

void WholesalersViewController::changeImageWrite() {
    checkMain("WholesalersViewController::changeImageWrite");
    if (selectedArray_.empty() || !hasShowImage_) return;
    std::vector<std::string> moduleIds;
    for (const auto& module : selectedArray_) {
        if (module) moduleIds.push_back(nullWithStr(module->moduleId));
    }
    const int s = imageSectionIndex();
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
    std::erase_if(fresh->items, [&](const std::shared_ptr<BussinessBaseModel>& row) {
        auto index = row ? wo::photoRowIndex(nullWithStr(row->title)) : std::nullopt;
        return index && !shown[*index];
    });
    if (auto table = tableView()) table->reloadSections({s});
    imageGroup_ = fresh;

    // The first two photos survive every run.
    for (std::size_t i = 0; i < 2 && i < fresh->items.size(); ++i) {
        const std::string path = nullWithStr(*paramDict_, wo::kPhotoKeys[i]);
        if (!path.empty() && nullWithStr(fresh->items[i]->title) == wo::kPhotoTitles[i]) fresh->items[i]->image1Path = path;
    }
    // A row that stays on screen keeps its photo, in the row and under its key; every other key empties.
    std::vector<std::string> keptKeys;
    for (const auto& row : fresh->items) {
        const std::string title = nullWithStr(row->title);
        auto held = std::find_if(before.begin(), before.end(), [&](const auto& entry) { return entry.first == title; });
        auto index = wo::photoRowIndex(title);
        if (held == before.end() || held->second.empty() || !index) continue;
        row->image1Path = held->second;
        setParam(wo::kPhotoKeys[*index], held->second);
        keptKeys.emplace_back(wo::kPhotoKeys[*index]);
    }
    for (const char* key : wo::kResetPhotoKeys) {
        if (std::find(keptKeys.begin(), keptKeys.end(), key) == keptKeys.end()) setParam(key, "");
    }

    if (hasUpdate_) {
        hasUpdate_ = false;
        refillPhotos(*fresh);
        if (auto table = tableView()) table->reloadSections({s});
    }
}

void WholesalersViewController::refillPhotos(BussinessGroup& section) {
    if (!successModel_) return;
    const bool approved = nullWithStr(successModel_->status) == "2";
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
        const std::string path = wo::storedImagePath(value, base);
        row->image1Path = path;
        setParam(wo::kPhotoKeys[*index], path);
    }
}

// ---- Positions ------------------------------------------------------------------------------------------

int WholesalersViewController::imageSectionIndex() const { return 4 + (hasShowBrandNum_ ? 1 : 0); }

int WholesalersViewController::phoneSectionIndex() const {
    return 6 - (hasShowBrandNum_ ? 0 : 1) - (hasShowImage_ ? 0 : 1);
}

std::shared_ptr<BussinessBaseModel> WholesalersViewController::rowAt(int section, int row) const {
    if (section < 0 || row < 0 || static_cast<std::size_t>(section) >= bussinessArray_.size()) return nullptr;
    const auto& group = bussinessArray_[static_cast<std::size_t>(section)];
    if (!group || static_cast<std::size_t>(row) >= group->items.size()) return nullptr;
    return group->items[static_cast<std::size_t>(row)];
}

void WholesalersViewController::reloadRows(const std::vector<ui::IndexPath>& rows) {
    auto table = tableView();
    if (!table) return;
    std::vector<ui::IndexPath> present;
    for (const auto& path : rows) {
        if (path.section < table->numberOfSections() && path.row < table->numberOfRows(path.section)) present.push_back(path);
    }
    if (!present.empty()) table->reloadRows(present);
}

// ---- Table ----------------------------------------------------------------------------------------------

int WholesalersViewController::numberOfSections(ui::TableView&) { return static_cast<int>(bussinessArray_.size()); }

int WholesalersViewController::numberOfRows(ui::TableView&, int section) {
    if (section < 0 || static_cast<std::size_t>(section) >= bussinessArray_.size()) return 0;
    return static_cast<int>(bussinessArray_[static_cast<std::size_t>(section)]->items.size());
}

std::shared_ptr<ui::TableViewCell> WholesalersViewController::cellForRow(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    auto model = rowAt(indexPath.section, indexPath.row);
    if (!model) return ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, onboarding_kit::kOtherRowCellID);
    auto cell = onboarding_kit::cellForRow(tableView, indexPath, *model);
    if (!onboarding_kit::isKnownRowType(model->type)) return cell;
    auto self = sharedAs<WholesalersViewController>();
    bool selectable = false;
    if (auto text = std::dynamic_pointer_cast<MVBussinessCell>(cell)) text->setDelegate(std::weak_ptr<MVBussinessCellDelegate>(self));
    if (auto top = std::dynamic_pointer_cast<MVBussinessTopTitleCell>(cell)) {
        top->setDelegate(std::weak_ptr<MVBussinessTopTitleCellDelegate>(self));
    }
    if (auto code = std::dynamic_pointer_cast<MVBussinessCodeCell>(cell)) {
        code->setDelegate(std::weak_ptr<MVBussinessCodeCellDelegate>(self));
        codeCell_ = code;
    }
    if (auto picker = std::dynamic_pointer_cast<MVBussinessSelectedCell>(cell)) {
        picker->setDelegate(std::weak_ptr<MVBussinessSelectedCellDelegate>(self));
    }
    if (auto photo = std::dynamic_pointer_cast<MVBussinessImageCell>(cell)) {
        photo->setDelegate(std::weak_ptr<MVBussinessImageCellDelegate>(self));
    }
    if (std::dynamic_pointer_cast<MVBussinessLocationCell>(cell)) selectable = true;
    cell->setSelectionStyle(selectable ? ui::TableViewCellSelectionStyle::Default : ui::TableViewCellSelectionStyle::None);
    onboarding_kit::bindRowCell(*cell, model);
    return cell;
}

std::optional<double> WholesalersViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto model = rowAt(indexPath.section, indexPath.row);
    return model ? onboarding_kit::heightForRow(tableView, model) : 0.0;
}

std::optional<double> WholesalersViewController::heightForHeader(ui::TableView&, int) { return 0.01; }

std::optional<double> WholesalersViewController::heightForFooter(ui::TableView&, int) { return 10; }

void WholesalersViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    if (indexPath.section != kRegionSection || indexPath.row != 1) return;
    auto row = rowAt(indexPath.section, indexPath.row);
    if (row && row->enable) mapLocationBtnClick();
}

void WholesalersViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    if (auto table = tableView()) table->endEditing(true);
}
