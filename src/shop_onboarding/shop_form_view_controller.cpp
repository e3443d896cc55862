#include "shop_onboarding/shop_form_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/login_view_controller.h"
#include "account/sms_code.h"
#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/image_address.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/progress_web_view_controller.h"
#include "onboarding_kit/form_cells/cell_types.h"
#include "onboarding_kit/location/go_location_view_controller.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "onboarding_kit/regions/address_tool.h"
#include "platform/base/environment.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/data/defaults.h"
#include "platform/net/image_loader.h"
#include "platform/ui/alert.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "service_api/shop_onboarding_endpoints.h"
#include "shop_onboarding/photo_flow.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;
using shop_onboarding::ShopFormDescriptor;

namespace shop_onboarding {

void registerFormScreens() {
    auto& registry = foundation::screenRegistry();
    registry.add(autoPartsFormDescriptor().className, [] { return ui::make<ShopBussinessViewController>(); });
    registry.add(generalFormDescriptor().className, [] { return ui::make<MVNewBussinessInsideViewController>(); });
}

}  // namespace shop_onboarding

namespace {

ui::ProgressHUD& hud() { return platform::env().get<ui::ProgressHUD>(); }
std::string guarded(const std::optional<std::string>& text) { return NSStringHelpers::nullWithStr(text); }

}  // namespace

ShopFormViewController::ShopFormViewController(const ShopFormDescriptor& descriptor)
    : descriptor_(descriptor), paramDict_(std::make_shared<ordered_json>(ordered_json::object())) {}

ShopFormViewController::~ShopFormViewController() = default;

int ShopFormViewController::s() const {
    return descriptor_.storeTypeModuleId && moduleId_ == descriptor_.storeTypeModuleId ? 1 : 0;
}

std::shared_ptr<BussinessBaseModel> ShopFormViewController::rowAt(const IndexPath& path) const {
    if (path.section < 0 || path.row < 0 || path.section >= static_cast<int>(bussinessArray_.size())) return nullptr;
    const auto& group = bussinessArray_[static_cast<std::size_t>(path.section)];
    if (!group || path.row >= static_cast<int>(group->items.size())) return nullptr;
    return group->items[static_cast<std::size_t>(path.row)];
}

int ShopFormViewController::sectionRowCount(int section) const {
    if (section < 0 || section >= static_cast<int>(bussinessArray_.size())) return 0;
    const auto& group = bussinessArray_[static_cast<std::size_t>(section)];
    return group ? static_cast<int>(group->items.size()) : 0;
}

void ShopFormViewController::setParam(const std::string& key, const std::string& value) { (*paramDict_)[key] = value; }

void ShopFormViewController::reloadRow(const IndexPath& path) {
    auto table = tableView();
    if (!table || !rowAt(path)) return;
    table->reloadRows({path});
}

void ShopFormViewController::endEditing() {
    if (auto root = view()) root->endEditing(true);
}

// ---- Set-up and load ---------------------------------------------------------------------------------

void ShopFormViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setTitle(descriptor_.fixedTitle ? *descriptor_.fixedTitle : guarded(moduleName_));
    setupPushBack();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    resonText_.clear();
    paramDict_ = std::make_shared<ordered_json>(ordered_json::object());
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    photoFlow_ = shop_onboarding::PhotoFlow::create(
        weakAs<ShopFormViewController>(), [weak](int tag, std::optional<shop_onboarding::PreparedPhoto> photo) {
            auto self = weak.lock();
            if (!self) return;
            if (!photo) {
                self->didPickPhoto(tag, std::nullopt, nullptr);
                return;
            }
            self->didPickPhoto(tag, photo->jpeg, photo->scaled);
        });
    setupTableView();
    if (auto id = guarded(moduleId_); !id.empty()) setParam("moduleId", id);
    loadData();
}

void ShopFormViewController::loadData() { getData(); }

void ShopFormViewController::setupTableView() {
    const auto screen = ui::Screen::main().bounds();
    const double width = screen.width();
    const double height = screen.height();
    auto self = weakAs<ShopFormViewController>();

    auto table = ui::make<ui::TableView>(platform::Rect{0, 0, width, height - 64}, ui::TableViewStyle::Grouped);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setBounces(false);
    table->setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    table->setDataSource(self);
    table->setDelegate(self);
    view()->addSubview(table);
    tableView_ = table;
    platform::env().get<ui::KeyboardAvoidance>().registerView(table);

    auto header = ui::make<ShopBussinessPhotoView>();
    header->setFrame({0, 0, width, shop_onboarding::kHeaderHeight});
    header->setDelegate(self);
    table->setTableHeaderView(header);
    photoView_ = header;

    auto footer = ui::make<ui::View>(platform::Rect{0, 0, width, shop_onboarding::kFooterHeight});
    auto protocol = ui::make<ProtocolView>(platform::Rect{0, 0, width, 50});
    protocol->setProtocolName(descriptor_.agreementName);
    protocol->setDelegate(self);
    footer->addSubview(protocol);
    protocolBtn_ = protocol->confrimBtn();
    auto confirm = ui::make<ui::Button>(ui::ButtonType::Custom);
    confirm->setFrame({20, protocol->frame().maxY() + 25, width - 40, 40});
    confirm->setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    confirm->setTitle(std::string(shop_onboarding::kConfirmTitle));
    confirm->setTitleColor(platform::Color::white());
    confirm->titleLabel()->setFont(platform::Font::system(15));
    confirm->addAction(
        ui::ControlEvent::TouchUpInside,
        [self](ui::Control&) {
            if (auto form = self.lock()) form->didClickConfrimBtn();
        },
        self);
    footer->addSubview(confirm);
    confirmBtn_ = confirm;
    table->setTableFooterView(footer);

    auto bar = ui::make<ui::Button>(ui::ButtonType::Custom);
    bar->setFrame({0, 0, width, shop_onboarding::kStatusBarHeight});
    bar->setHidden(true);
    bar->setEnabled(false);
    bar->titleLabel()->setFont(platform::Font::system(15));
    bar->setTitleColor(platform::Color::white());
    bar->setBackgroundColor(platform::Color::rgb255(122, 182, 220, 0.6));
    bar->addAction(
        ui::ControlEvent::TouchUpInside,
        [self](ui::Control&) {
            if (auto form = self.lock()) form->didClickStatus();
        },
        self);
    view()->addSubview(bar);
    statusLabel_ = bar;
    setupStatusHidden(bar->isHidden());

    onboarding_kit::registerRowCells(*table, descriptor_.rowTypes);
}

void ShopFormViewController::setupStatusHidden(bool hidden) {
    auto table = tableView();
    if (!table) return;
    auto frame = table->frame();
    frame.origin.y = hidden ? 0 : frame.origin.y + shop_onboarding::kStatusBarHeight;
    std::weak_ptr<ui::TableView> weakTable = table;
    ui::animate(shop_onboarding::kStatusMoveSeconds, [weakTable, frame] {
        if (auto moving = weakTable.lock()) moving->setFrame(frame);
    });
}

void ShopFormViewController::getData() {
    UIViewGifLoading::addGifToViewWithGifSize(view(), {0, 0});
    bussinessArray_.clear();
    auto sections = onboarding_kit::readFormList(descriptor_.listName);
    // The store-type section belongs to one module only; it goes before anything is found by position.
    if (descriptor_.storeTypeModuleId && moduleId_ != descriptor_.storeTypeModuleId && sections.size() > 1) {
        sections.erase(sections.begin() + 1);
    }
    bussinessArray_ = std::move(sections);
    // An empty stored phone would lock an empty row that the submit then requires.
    const std::string phone = guarded(platform::defaults().text(foundation::kPhoneStr));
    if (!phone.empty()) {
        if (auto row = rowAt(roles().phone)) {
            row->inputText = phone;
            row->enable = false;
        }
        setParam("corporatePhone", phone);
    }
    if (auto table = tableView()) table->reloadData();
    if (!UserTool::user()) {
        UIViewGifLoading::hideGif(view());
    } else {
        updataData();
    }
}


// ---- Table -------------------------------------------------------------------------------------------

int ShopFormViewController::numberOfSections(ui::TableView&) { return static_cast<int>(bussinessArray_.size()); }

int ShopFormViewController::numberOfRows(ui::TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(bussinessArray_.size())) return 0;
    const auto& group = bussinessArray_[static_cast<std::size_t>(section)];
    return group ? static_cast<int>(group->items.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ShopFormViewController::cellForRow(ui::TableView& tableView, const IndexPath& indexPath) {
    auto row = rowAt(indexPath);
    if (!row || !descriptor_.showsRowType(row->type)) {
        return ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, onboarding_kit::kOtherRowCellID);
    }
    auto cell = onboarding_kit::cellForRow(tableView, indexPath, *row);
    auto self = weakAs<ShopFormViewController>();
    if (auto text = std::dynamic_pointer_cast<MVBussinessCell>(cell)) text->setDelegate(self);
    if (auto top = std::dynamic_pointer_cast<MVBussinessTopTitleCell>(cell)) top->setDelegate(self);
    if (auto code = std::dynamic_pointer_cast<MVBussinessCodeCell>(cell)) {
        code->setDelegate(self);
        codeCell_ = code;
    }
    if (auto picker = std::dynamic_pointer_cast<MVBussinessSelectedCell>(cell)) picker->setDelegate(self);
    if (auto choice = std::dynamic_pointer_cast<MVBussinessSortMoreCell>(cell)) choice->setDelegate(self);
    if (auto photo = std::dynamic_pointer_cast<MVBussinessImageCell>(cell)) photo->setDelegate(self);
    if (!std::dynamic_pointer_cast<MVBussinessLocationCell>(cell)) {
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    onboarding_kit::bindRowCell(*cell, row);
    return cell;
}

std::optional<double> ShopFormViewController::heightForRow(ui::TableView& tableView, const IndexPath& indexPath) {
    auto row = rowAt(indexPath);
    if (!row || !descriptor_.showsRowType(row->type)) return 0.0;
    return onboarding_kit::heightForRow(tableView, row);
}

std::optional<double> ShopFormViewController::heightForHeader(ui::TableView&, int) { return 0.01; }
std::optional<double> ShopFormViewController::heightForFooter(ui::TableView&, int) { return 10.0; }

void ShopFormViewController::didSelectRow(ui::TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    if (indexPath != roles().located) return;
    auto row = rowAt(indexPath);
    if (row && row->enable) mapLocationBtnClick();
}

void ShopFormViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    if (auto table = tableView()) table->endEditing(true);
}

// ---- Text input ----------------------------------------------------------------------------------------

namespace {

// The reporting cell's position and row, or nothing when the table does not show it.
template <class Cell>
std::optional<platform::ui::IndexPath> positionOf(const ShopFormViewController& form, const Cell& cell) {
    auto table = form.tableView();
    if (!table) return std::nullopt;
    auto path = table->indexPathForCell(cell);
    if (!path || !form.rowAt(*path)) return std::nullopt;
    return path;
}

}  // namespace

void ShopFormViewController::mvBussinessCellDidEditText(MVBussinessCell& cell, const std::string& text) {
    auto path = positionOf(*this, cell);
    if (!path) return;
    rowAt(*path)->inputText = text;
    const auto& keys = descriptor_.textKeys[s()];
    if (auto key = keys.find(*path); key != keys.end()) setParam(key->second, text);
}

void ShopFormViewController::mvBussinessTopTitleCellDidEditText(MVBussinessTopTitleCell& cell, const std::string& text) {
    auto path = positionOf(*this, cell);
    if (!path) return;
    rowAt(*path)->inputText = text;
    const auto& keys = descriptor_.topTitleKeys[s()];
    if (auto key = keys.find(*path); key != keys.end()) setParam(key->second, text);
}

void ShopFormViewController::mvBussinessCodeCellDidEditText(MVBussinessCodeCell& cell, const std::string& text) {
    auto path = positionOf(*this, cell);
    if (!path) return;
    rowAt(*path)->inputText = text;
    const auto& keys = descriptor_.codeKeys[s()];
    if (auto key = keys.find(*path); key != keys.end()) setParam(key->second, text);
}

void ShopFormViewController::mvBussinessCellDidEndText(MVBussinessCell& cell, const std::string& text,
                                                       ui::TextField& field) {
    auto path = positionOf(*this, cell);
    if (!path) return;
    if (field.tag() == 9) {
        setupSellerWithCode(text, *path);
        return;
    }
    if (field.tag() != 11 || *path != roles().houseNumber) return;
    rowAt(*path)->inputText = text;
    auto located = rowAt(roles().located);
    const std::string place = located ? guarded(located->inputText) : std::string();
    if (!place.empty() && place != shop_onboarding::kLocatePrompt) setParam("detailAddress", place + " " + text);
}

// ---- Pickers -------------------------------------------------------------------------------------------

void ShopFormViewController::mvBussinessSelectedCellDidClickSelectedBtn(MVBussinessSelectedCell& cell, ui::Button&) {
    // A locked row (an approved application) opens no picker.
    if (cell.model() && !cell.model()->enable) return;
    if (descriptor_.kind == ShopFormDescriptor::Kind::General) {
        chooseRegion();
        return;
    }
    endEditing();
    const auto& row = cell.model();
    if (row && row->tag && *row->tag == "115") {
        chooseRegion();
    } else {
        getCategory();
    }
}

void ShopFormViewController::mvBussinessSortMoreCellDidClickSortMoreWithStr(MVBussinessSortMoreCell& cell,
                                                                           const std::string& text) {
    auto path = positionOf(*this, cell);
    if (!path) return;
    rowAt(*path)->selectedTitle = text;
    setParam("storeType", text);
}

void ShopFormViewController::chooseRegion() {
    if (provinceArray_.empty()) {
        getProvinceArray();
        return;
    }
    auto picker = ui::make<CityChangePicker>(view()->bounds());
    picker->setComponent(3);
    picker->setDelegate(weakAs<ShopFormViewController>());
    picker->setModelArrays(std::make_shared<std::vector<RegionMember>>(provinceArray_));
    picker->addToView(view());
    picker->startAnimation();
}

void ShopFormViewController::getProvinceArray() {
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    WholesalersViewModel::withRegionTree([weak](std::vector<RegionMember> tree) {
        auto self = weak.lock();
        if (!self) return;
        self->provinceArray_ = std::move(tree);
        self->chooseRegion();
    });
}

void ShopFormViewController::cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker&, RegionChoice dict) {
    auto name = [&dict](const char* key) {
        auto found = dict.find(key);
        return found == dict.end() ? std::string() : NSStringHelpers::nullWithStr(std::optional<std::string>(found->second));
    };
    const std::string province = name("province"), city = name("city"), area = name("area");
    setParam("province", province);
    setParam("city", city);
    setParam("area", area);
    std::string text = province;
    if (!NSStringMV::myContainsString(province, city)) text += city;
    if (!NSStringMV::myContainsString(city, area)) text += area;
    if (auto row = rowAt(roles().region)) {
        row->inputText = text;
        reloadRow(roles().region);
    }
}

void ShopFormViewController::getCategory() {
    endEditing();
    if (sortArray_.empty()) {
        getSortData();
        return;
    }
    std::vector<SendPopElement> elements(sortArray_.begin(), sortArray_.end());
    auto pop = SendPopView::initWithTitleArray(std::move(elements));
    pop->setDelegate(weakAs<ShopFormViewController>());
    pop->setTitleString(shop_onboarding::kCategoryPopTitle);
    pop->addPopView();
    pop->startAnimation();
}

void ShopFormViewController::getSortData() {
    hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    hud().showStatus(shop_onboarding::kFetchingStatus);
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + shop_onboarding::kAutopartsTypePath, false, std::nullopt,
        [weak](const ordered_json& reply) {
            hud().dismiss();
            auto self = weak.lock();
            if (!self) return;
            auto data = reply.find("data");
            if (data == reply.end() || !data->is_array() || data->empty()) return;
            self->sortArray_ = BussinessShopSort::listFromReply(*data);
            if (!self->sortArray_.empty()) self->getCategory();
        },
        [](const std::string& message, const std::string& code) {
            platform::logLine("category: " + message + ", " + code);
            if (code == foundation::kCodeTransport) {
                hud().showError(message);
            } else {
                hud().dismiss();
            }
        });
}

void ShopFormViewController::sendPopViewDidClickCellWithMember(SendPopView&, const SendPopElement& member) {
    const auto* option = std::get_if<BussinessShopSort>(&member);
    if (!option || !roles().category) return;
    const IndexPath categoryPath = *roles().category;
    auto row = rowAt(categoryPath);
    if (!row) return;
    row->inputText = option->value;
    const std::string value = guarded(option->value);
    if (!value.empty()) setParam("repairPlantType", value);
    applyCategoryVariant(value);
    reloadRow(categoryPath);
}

void ShopFormViewController::applyCategoryVariant(const std::string& value) {
    if (descriptor_.kind != ShopFormDescriptor::Kind::AutoParts) return;
    const int section = roles().photoSection;
    if (section >= static_cast<int>(bussinessArray_.size()) || !bussinessArray_[static_cast<std::size_t>(section)]) return;
    auto& rows = bussinessArray_[static_cast<std::size_t>(section)]->items;
    auto table = tableView();
    if (value == shop_onboarding::kTyreShopCategory && rows.size() == 4) {
        rows[0]->title = shop_onboarding::kTyreLicenceTitle;
        delModel_ = rows[1];
        rows.erase(rows.begin() + 1);
        if (table) {
            table->deleteRows({IndexPath{section, 1}});
            table->reloadRows({IndexPath{section, 0}});
        }
    } else if (value != shop_onboarding::kTyreShopCategory && rows.size() == 3 && delModel_) {
        rows[0]->title = shop_onboarding::kLicenceTitle;
        rows.insert(rows.begin() + 1, delModel_);
        if (table) {
            table->insertRows({IndexPath{section, 1}});
            table->reloadRows({IndexPath{section, 0}});
        }
        // The submit's check blanks the permit while it is hidden; a shown permit photo must be sent.
        if (auto path = guarded(delModel_->image1Path); !path.empty()) setParam(shop_onboarding::kTransportPermitKey, path);
    }
}

// ---- Location ------------------------------------------------------------------------------------------

void ShopFormViewController::mapLocationBtnClick() {
    auto picker = ui::make<GoLocationViewController>();
    picker->setIsPush(true);
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    picker->setAddressOption([weak](const GoLocationResult& result) {
        if (auto self = weak.lock()) self->applyLocation(result);
    });
    auto navigation = ui::make<PTSBaseNavigationController>(picker);
    present(navigation, true);
}

void ShopFormViewController::applyLocation(const GoLocationResult& result) {
    setParam("longitude", result.localLongitude);
    setParam("latitude", result.localLatitude);
    const std::string place = guarded(result.address.detailAddress);
    auto located = rowAt(roles().located);
    if (located) located->inputText = place;
    auto house = rowAt(roles().houseNumber);
    const std::string number = house ? guarded(house->inputText) : std::string();
    setParam("detailAddress", number.empty() ? place : place + " " + number);
    reloadRow(roles().located);
}

// ---- SMS code ------------------------------------------------------------------------------------------

void ShopFormViewController::mvBussinessCodeCellDidClickCodeBtn(MVBussinessCodeCell& cell, ui::Button&) {
    didClickCodeBtn(cell.codeBtn());
}

void ShopFormViewController::didClickCodeBtn(const std::shared_ptr<ui::Button>& button) {
    endEditing();
    hud().setDefaultMask(descriptor_.smsMask);
    hud().showStatus(shop_onboarding::kSendingCodeStatus);
    auto phoneRow = rowAt(roles().phone);
    const std::string phone = phoneRow ? guarded(phoneRow->inputText) : std::string();
    if (phone.empty()) {
        hud().showError(shop_onboarding::kPhoneMissing);
        return;
    }
    requestCodeMessage(button, phone);
}

void ShopFormViewController::requestCodeMessage(const std::shared_ptr<ui::Button>& button, const std::string& phone) {
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    std::weak_ptr<ui::Button> weakButton = button;
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + account::kSendSmsPath, false,
        MVManageTool::tranformParameter(account::codeParameters(phone)),
        [weak, weakButton](const ordered_json&) {
            hud().showSuccess(account::kCodeSentMessage);
            auto self = weak.lock();
            auto shown = weakButton.lock();
            if (!self || !shown) return;
            if (auto cell = self->codeCell()) cell->setupCountDownWithCodeBtn(shown);
        },
        [](const std::string& message, const std::string&) { hud().showError(message); });
}

// ---- Salesman ------------------------------------------------------------------------------------------

void ShopFormViewController::setupSellerWithCode(const std::string& code, const IndexPath& indexPath) {
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    ordered_json params;
    params["salesmanCode"] = code;
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + onboarding_kit::kSearchSalesmenPath, false,
        MVManageTool::tranformParameter(params),
        [weak, code, indexPath](const ordered_json& reply) {
            auto self = weak.lock();
            if (!self) return;
            auto row = self->rowAt(indexPath);
            // A reply for a code the user has since changed would credit the wrong salesman.
            if (!row || guarded(row->inputText) != code) return;
            const std::string name = guarded(SellerModel::fromReply(reply).salesmanName);
            row->inputText = name.empty() ? code : name + "(" + code + ")";
            self->setParam("seller", code);
            self->reloadRow(indexPath);
        },
        [weak](const std::string& message, const std::string& failureCode) {
            if (auto self = weak.lock()) UIViewGifLoading::hideGif(self->view());
            platform::logLine("salesman: " + message + ", " + failureCode);
        });
}

// ---- Photos --------------------------------------------------------------------------------------------

void ShopFormViewController::mvBussinessImageCellDidClickImageWithTag(MVBussinessImageCell& cell, int tag) {
    endEditing();
    auto path = positionOf(*this, cell);
    if (!path) return;
    saveImageIndexPath_ = *path;
    imageTag_ = tag;
    photoFlow_->showSheet(path->section + path->row + 5);
}

void ShopFormViewController::shopBussinessPhotoViewDidClickPhoto(ShopBussinessPhotoView&, ui::Button&) {
    if (auto table = tableView()) table->endEditing(true);
    photoFlow_->showSheet(shop_onboarding::kAvatarSheetTag);
}

void ShopFormViewController::didPickPhoto(int sheetTag, const std::optional<std::vector<std::uint8_t>>& jpeg,
                                          const platform::ImagePtr& scaled) {
    if (!jpeg || !scaled) {
        // Nothing usable to send: the same answer as a failed upload, and nothing stored.
        hud().showError(onboarding_kit::kUploadFailureText);
        return;
    }
    if (sheetTag == shop_onboarding::kAvatarSheetTag) {
        uploadImageWithImageData(*jpeg, scaled, std::nullopt, nullptr, 0);
        return;
    }
    auto row = saveImageIndexPath_ ? rowAt(*saveImageIndexPath_) : nullptr;
    uploadImageWithImageData(*jpeg, scaled, saveImageIndexPath_, row, imageTag_);
}

void ShopFormViewController::uploadImageWithImageData(const std::vector<std::uint8_t>& data, const platform::ImagePtr& image,
                                                      const std::optional<IndexPath>& indexPath,
                                                      const std::shared_ptr<BussinessBaseModel>& model,
                                                      std::int64_t imageTag) {
    hud().showStatus(shop_onboarding::kUploadingStatus, ui::ProgressHUD::Mask::Clear);
    const bool avatar = !indexPath && imageTag == 0;
    std::optional<std::string> type;
    std::optional<std::string> key;
    if (avatar) {
        type = shop_onboarding::kAvatarUploadType;
        key = shop_onboarding::kAvatarKey;
    } else if (imageTag == 1 && indexPath && model) {
        const int section = indexPath->section;
        const int rowCount = section >= 0 && section < static_cast<int>(bussinessArray_.size()) && bussinessArray_[static_cast<std::size_t>(section)]
                                 ? static_cast<int>(bussinessArray_[static_cast<std::size_t>(section)]->items.size())
                                 : 0;
        if (auto slot = descriptor_.photoSlot(s(), *indexPath, rowCount)) {
            type = slot->uploadType;
            key = slot->key;
        }
    }
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    MVManageTool::mv_postWithURLWithType(
        foundation::config().imageHost() + onboarding_kit::kUploadImagePath, type, std::nullopt,
        {CFormData::jpegFile(data)},
        [weak, image, indexPath, model, key, avatar](const ordered_json& reply) {
            auto paths = reply.find("paths");
            const bool usable = paths != reply.end() && paths->is_array() && !paths->empty() &&
                                paths->front().is_string() && !paths->front().get<std::string>().empty();
            // A reply without a path stored nothing: it is a failed upload, not a success.
            if (!usable) {
                hud().showError(onboarding_kit::kUploadFailureText);
                return;
            }
            hud().showSuccess(onboarding_kit::kUploadSucceededMessage);
            const std::string path = paths->front().get<std::string>();
            auto self = weak.lock();
            if (!self) return;
            if (avatar) {
                if (auto header = self->photoView()) {
                    header->logoImage()->setImage(nullptr);
                    header->logoImage()->setBackgroundImage(image);
                }
                self->setParam(shop_onboarding::kAvatarKey, path);
                return;
            }
            if (!indexPath) return;
            if (auto table = self->tableView()) {
                if (auto cell = std::dynamic_pointer_cast<MVBussinessImageCell>(table->cellForRow(*indexPath))) {
                    cell->image1Btn()->setBackgroundImage(image);
                }
            }
            if (key && model) {
                self->setParam(*key, path);
                model->image1Path = path;
            }
        },
        [](const std::string& message, const std::string& code) {
            hud().showError(onboarding_kit::kUploadFailureText);
            platform::logLine(message + ", " + code);
        });
}

// ---- Earlier application -------------------------------------------------------------------------------

namespace {

bool emptyText(const ordered_json& dict, const std::string& key) {
    return NSStringHelpers::nullWithStr(dict, key).empty();
}

}  // namespace

void ShopFormViewController::updataData() {
    const auto user = UserTool::user();
    ordered_json params;
    params["userId"] = guarded(user ? user->userId : std::nullopt);
    params["moduleId"] = moduleId_ ? ordered_json(*moduleId_) : ordered_json(nullptr);
    // The pending load keeps the form alive until its reply has been applied.
    auto self = sharedAs<ShopFormViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + descriptor_.loadPath, true, MVManageTool::tranformParameter(params),
        [self](const ordered_json& reply) {
            self->setHasHideErrorView(true);
            self->applyApplication(reply);
        },
        [self](const std::string& message, const std::string& code) { self->loadFailed(message, code); });
}

void ShopFormViewController::applyApplication(const ordered_json& reply) {
    using Kind = shop_onboarding::LoadStep::Kind;
    const auto record = BussinessShopModel::fromReply(reply);
    // Every value by its reply key, null-guarded.
    auto value = [&reply](const std::string& key) { return NSStringHelpers::nullWithStr(reply, key); };
    auto setText = [this](const std::optional<IndexPath>& path, const std::string& text) {
        if (!path) return;
        if (auto row = rowAt(*path)) row->inputText = text;
    };
    const int sv = s();
    for (const auto& step : descriptor_.loadSteps) {
        const std::string v = step.key.empty() ? std::string() : value(step.key);
        switch (step.kind) {
            case Kind::Avatar:
                if (v.empty()) break;
                setParam(step.key, v);
                // Only a plain path on the image host is fetched; otherwise the camera icon stays.
                if (auto address = foundation::imageAddressForPath(v)) {
                    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
                    platform::env().get<platform::ImageLoader>().load(*address, [weak](const platform::ImagePtr& image) {
                        auto form = weak.lock();
                        if (!form || !image) return;
                        if (auto header = form->photoView()) {
                            header->logoImage()->setImage(nullptr);
                            header->logoImage()->setBackgroundImage(image);
                        }
                    });
                }
                break;
            case Kind::KeyOnly:
                if (!v.empty()) setParam(step.key, v);
                break;
            case Kind::Text:
                if (v.empty()) break;
                setText(descriptor_.textPosition(sv, step.key), v);
                setParam(step.key, v);
                break;
            case Kind::Category: {
                if (v.empty()) break;
                setText(roles().category, v);
                setParam(step.key, v);
                const int section = roles().photoSection;
                const int rows = sectionRowCount(section);
                if (v == shop_onboarding::kTyreShopCategory) {
                    if (rows == 4) applyCategoryVariant(v);
                } else if (const std::string permit = value(shop_onboarding::kTransportPermitKey); !permit.empty()) {
                    if (auto row = rowAt({section, 1})) row->image1Path = permit;
                    setParam(shop_onboarding::kTransportPermitKey, permit);
                }
                break;
            }
            case Kind::Photo: {
                if (v.empty()) break;
                const int section = roles().photoSection;
                const int rows = sectionRowCount(section);
                for (int r = 0; r < rows; ++r) {
                    auto slot = descriptor_.photoSlot(sv, {section, r}, rows);
                    if (!slot || slot->key != step.key) continue;
                    if (auto row = rowAt({section, r})) row->image1Path = v;
                    break;
                }
                setParam(step.key, v);
                break;
            }
            case Kind::StoreType:
                if (sv != 1 || v.empty() || !roles().storeType) break;
                if (auto row = rowAt(*roles().storeType)) row->selectedTitle = v;
                setParam(step.key, v);
                break;
            case Kind::RegionKeys:
                for (const char* key : {"province", "city", "area", "detailAddress"}) {
                    if (auto text = value(key); !text.empty()) setParam(key, text);
                }
                break;
            case Kind::RegionText: {
                const std::string p = guarded(record.province), c = guarded(record.city), a = guarded(record.area);
                std::string text = p;
                if (!NSStringMV::myContainsString(p, c)) text += c;
                if (!NSStringMV::myContainsString(c, a)) text += a;
                setText(roles().region, text);
                break;
            }
            case Kind::AddressSplit: {
                const std::string d = guarded(record.detailAddress);
                const auto space = d.find(' ');
                setText(roles().located, d.substr(0, space));
                if (space != std::string::npos) setText(roles().houseNumber, d.substr(space + 1));
                break;
            }
            case Kind::Coordinates:
                for (const char* key : {"longitude", "latitude"}) {
                    if (auto text = value(key); !text.empty()) setParam(key, text);
                }
                break;
            case Kind::Seller: {
                if (v.empty()) break;
                const std::string name = guarded(record.sellerName);
                setText(roles().agentCode, name.empty() ? v : name + "(" + v + ")");
                setParam(step.key, v);
                break;
            }
            case Kind::Reasons:
                resonText_ += v;
                break;
        }
    }
    applyReviewState(guarded(record.verifiedStatus));
    UIViewGifLoading::hideGif(view());
    if (auto table = tableView()) table->reloadData();
}

void ShopFormViewController::showStatusBar(const std::string& text, bool tappable) {
    auto bar = statusLabel();
    if (!bar) return;
    bar->setFrame({0, 0, ui::Screen::main().bounds().width(), shop_onboarding::kStatusBarHeight});
    bar->setHidden(false);
    bar->setEnabled(tappable);
    bar->setTitle(text);
}

void ShopFormViewController::unlockForReview() {
    if (auto confirm = confirmBtn()) {
        confirm->setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
        confirm->setEnabled(true);
    }
    if (protocolBtn_) protocolBtn_->setEnabled(true);
    for (const auto& group : bussinessArray_) {
        if (!group) continue;
        for (const auto& row : group->items) row->enable = true;
    }
    // An empty phone row stays editable: the submit requires a phone.
    if (auto phone = rowAt(roles().phone); phone && !guarded(phone->inputText).empty()) phone->enable = false;
}

void ShopFormViewController::applyReviewState(const std::string& state) {
    if (state.empty()) return;
    firstCommit_ = true;
    status_ = state;
    if (state == "1") {
        showStatusBar(shop_onboarding::kUnderReviewText, false);
        setupStatusHidden(false);
        unlockForReview();
    } else if (state == "2") {
        if (auto header = photoView()) header->logoImage()->setUserInteractionEnabled(false);
        showStatusBar(shop_onboarding::kApprovedText, false);
        setupStatusHidden(false);
        for (const auto& path : {roles().located, roles().code}) {
            if (auto row = rowAt(path)) row->hasDisable = false;
        }
        if (auto confirm = confirmBtn()) {
            confirm->setBackgroundColor(UIColorMy::colorFormHexRGB("e1e1e1"));
            confirm->setEnabled(false);
        }
        if (protocolBtn_) protocolBtn_->setEnabled(false);
        for (const auto& group : bussinessArray_) {
            if (!group) continue;
            for (const auto& row : group->items) {
                row->enable = false;
                // Picker rows take touches by this flag; nothing may be chosen any more.
                if (row->type && *row->type == "5") row->hasSelected = false;
            }
        }
        if (s() == 1 && roles().storeType) {
            if (auto row = rowAt(*roles().storeType)) row->hasSelected = false;
        }
    } else {
        showStatusBar(shop_onboarding::kRejectedText, true);
        setupStatusHidden(false);
        unlockForReview();
    }
}

bool ShopFormViewController::isInStack() const {
    auto navigation = navigationController();
    if (!navigation) return false;
    for (const auto& screen : navigation->viewControllers()) {
        if (screen.get() == this) return true;
    }
    return false;
}

void ShopFormViewController::loadFailed(const std::string& message, const std::string& code) {
    platform::logLine(message + ", " + code);
    returnCode_ = code;
    UIViewGifLoading::hideGif(view());
    // A form already left shows nothing over whatever screen is there now.
    if (!isInStack()) return;
    std::weak_ptr<ui::AlertDelegate> delegate = weakAs<ShopFormViewController>();
    if (code == "011" || code == "010" || code == "111") {
        auto alert = ui::Alert::make("提示", message, delegate, std::string("我知道了"));
        alert->setTag(shop_onboarding::kClosingAlertTag);
        alert->show();
    } else if (code == "012") {
        ui::Alert::make("提示", message, delegate, std::string("我知道了"))->show();
    } else if (message == foundation::kFailureNetwork) {
        hud().showError(message);
        std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
        startRefreshViewOpenWithView(view(), [weak] {
            if (auto self = weak.lock()) self->getData();
        });
    }
}

void ShopFormViewController::didClickStatus() {
    if (resonText_.empty()) return;
    ui::Alert::make(shop_onboarding::kReasonsTitle, resonText_, {}, std::string("取消"))->show();
}

// ---- Back rule -----------------------------------------------------------------------------------------

void ShopFormViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    backSwapped_ = true;
}

void ShopFormViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    backSwapped_ = false;
    hud().dismiss();
}

void ShopFormViewController::didClickPushBackBtn() {
    if (backSwapped_) {
        popToHome();
    } else {
        ShopBaseViewController::didClickPushBackBtn();
    }
}

void ShopFormViewController::popToHome() {
    if (returnCode_ == shop_onboarding::kNoApplicationCode) {
        auto alert = ui::Alert::make("提示", shop_onboarding::kLeaveMessage, weakAs<ShopFormViewController>(),
                                     std::string("取消"), {"确定"});
        alert->setTag(shop_onboarding::kLeaveAlertTag);
        alert->show();
        return;
    }
    popSelf();
}

void ShopFormViewController::popSelf() {
    auto navigation = navigationController();
    if (!navigation || !isInStack() || navigation->topViewController().get() != this) return;
    navigation->popViewController(true);
}

void ShopFormViewController::alertClicked(ui::Alert& alert, int buttonIndex) {
    if (alert.tag() == shop_onboarding::kLeaveAlertTag && buttonIndex == 1) popSelf();
    if (alert.tag() == shop_onboarding::kClosingAlertTag) popSelf();
}

// ---- Agreement row and submit --------------------------------------------------------------------------

void ShopFormViewController::protocolViewDidClickConfirmBtn(ProtocolView&, ui::Button& button) {
    auto confirm = confirmBtn();
    if (!confirm) return;
    const bool ticked = button.isSelected();
    confirm->setEnabled(ticked);
    confirm->setSelected(ticked);
    confirm->setBackgroundColor(UIColorMy::colorFormHexRGB(ticked ? "f75b47" : "e1e1e1"));
}

void ShopFormViewController::protocolViewDidClickProtocolBtn(ProtocolView&, ui::Button&) {
    auto page = ui::make<ShareShowViewController>();
    page->setHideNetTitle(true);
    page->setShareTitle(descriptor_.agreementPageTitle);
    page->setShare_url(foundation::config().h5Host() + descriptor_.agreementPage);
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void ShopFormViewController::didClickConfrimBtn() {
    auto user = UserTool::user();
    if (!user || !user->token) {
        if (auto navigation = navigationController()) navigation->pushViewController(ui::make<LoginViewController>(), true);
        return;
    }
    hud().setDefaultMask(ui::ProgressHUD::Mask::Clear);
    hud().showStatus(shop_onboarding::kSubmittingStatus);
    using Special = shop_onboarding::SubmitCheck::Special;
    auto& params = *paramDict_;
    for (const auto& check : descriptor_.checks) {
        if (check.special == Special::StoreTypeOnly && guarded(moduleId_) != shop_onboarding::kStoreTypeModuleId) continue;
        if (check.special == Special::TrimmedLicence && !emptyText(params, check.key)) {
            setParam(check.key, NSStringMV::trimmingCharactersWhite(NSStringHelpers::nullWithStr(params, check.key)));
        }
        if (check.special == Special::TransportPermit && sectionRowCount(roles().photoSection) <= 3) {
            setParam(check.key, "");
        }
        if (!emptyText(params, check.key)) continue;
        if (check.required) {
            hud().showError(check.message);
            return;
        }
        setParam(check.key, "");
    }
    setParam("userId", guarded(user->userId));
    setParam("clientType", "1");
    auto self = sharedAs<ShopFormViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + descriptor_.submitPath, true, MVManageTool::tranformParameter(params),
        [self](const ordered_json&) {
            hud().showSuccess(shop_onboarding::kSubmitSucceeded);
            self->showStatusBar(shop_onboarding::kUnderReviewText, false);
            if (!self->firstCommit_) {
                if (guarded(self->status_).empty()) self->setupStatusHidden(false);
                self->firstCommit_ = true;
            }
            self->returnCode_ = shop_onboarding::kSubmittedCode;
        },
        [](const std::string& message, const std::string&) { hud().showError(message); });
}
