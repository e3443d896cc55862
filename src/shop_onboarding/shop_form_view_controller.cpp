/*
 * Runs both shop application forms as one controller on the application-form core, steered by a
 * ShopFormDescriptor held by reference. viewDidLoad resets the reasons text and the request
 * dictionary, then starts loadData. getData builds the rows from the list, dropping the store-type
 * section for other modules, pre-fills the stored phone and, for a signed-in user, posts the load
 * request. applyApplication then replays the reply through the descriptor's load steps. Pickers,
 * the category pop-up with its tyre-shop variant, and photo uploads write into both the rows and
 * the dictionary through setParam, and sendApplication posts that dictionary. Every position comes
 * from roles(), which depends on s() and therefore on moduleId_, so the opener must set the module
 * id before the view loads.
 */
#include "shop_onboarding/shop_form_view_controller.h"

#include <nlohmann/json.hpp>

#include "foundation/controls/gif_loading.h"
#include "foundation/helpers/image_address.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/application_form/photo_flow.h"
#include "onboarding_kit/form_cells/cell_types.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/defaults.h"
#include "platform/data/fields.h"
#include "platform/net/image_loader.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "service_api/shop_onboarding_endpoints.h"

namespace ui = platform::ui;
namespace kit = onboarding_kit;
using nlohmann::ordered_json;
using shop_onboarding::ShopFormDescriptor;

namespace shop_onboarding {

void registerFormScreens() {
    auto& registry = foundation::screenRegistry();
    // Each form is registered under its descriptor's class name, so the registry can build either
    // form from that string alone.
    registry.add(autoPartsFormDescriptor().className, [] { return ui::make<ShopBussinessViewController>(); });
    registry.add(generalFormDescriptor().className, [] { return ui::make<MVNewBussinessInsideViewController>(); });
}

}  // namespace shop_onboarding

namespace {

// Turns an optional text into a std::string through NSStringHelpers::nullWithStr, so the emptiness
// checks and comparisons below work on plain strings.
std::string guarded(const std::optional<std::string>& text) { return NSStringHelpers::nullWithStr(text); }

// The header's avatar button shows the picture in place of its camera icon.
void showAvatar(ShopBussinessPhotoView* header, const platform::ImagePtr& picture) {
    // The header comes from a weak reference, so it can be null when an upload or image fetch
    // finishes after the view is gone.
    if (!header) return;
    header->logoImage()->setImage(nullptr);
    header->logoImage()->setBackgroundImage(picture);
}

}  // namespace

ShopFormViewController::ShopFormViewController(const ShopFormDescriptor& descriptor)
    : ApplicationFormViewController(descriptor), descriptor_(descriptor) {}

ShopFormViewController::~ShopFormViewController() = default;

int ShopFormViewController::s() const {
    // Compares the two optionals. s is 1 only when both are set and equal; an unset moduleId_
    // gives 0. The auto-parts descriptor has no storeTypeModuleId, so that form always gets 0.
    return descriptor_.storeTypeModuleId && moduleId_ == descriptor_.storeTypeModuleId ? 1 : 0;
}

std::optional<std::string> ShopFormViewController::requestKey(RowKind kind, const IndexPath& path) const {
    // Text and TopTitle select their own maps; every other row kind falls through to codeKeys. A
    // position missing from the chosen map gives nullopt.
    const auto& keys = kind == RowKind::Text       ? descriptor_.textKeys[s()]
                       : kind == RowKind::TopTitle ? descriptor_.topTitleKeys[s()]
                                                   : descriptor_.codeKeys[s()];
    auto key = keys.find(path);
    if (key == keys.end()) return std::nullopt;
    return key->second;
}

bool ShopFormViewController::checkConditionHolds(int condition) const {
    // The permit photo exists only while the photo section still has all 4 rows; the tyre-shop
    // variant cuts it to 3.
    if (condition == shop_onboarding::kPermitRowShown) return sectionRowCount(roles().photoSection) > 3;
    if (condition == shop_onboarding::kStoreTypeModuleChosen) return guarded(moduleId_) == shop_onboarding::kStoreTypeModuleId;
    // A condition not listed here counts as holding.
    return true;
}

// ---- Set-up and load ---------------------------------------------------------------------------------

void ShopFormViewController::viewDidLoad() {
    ApplicationFormViewController::viewDidLoad();
    setTitle(descriptor_.fixedTitle ? *descriptor_.fixedTitle : guarded(moduleName_));
    setupPushBack();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    resonText_.clear();
    // The dictionary must exist before the first setParam call (moduleId, just below).
    // sendApplication later posts everything collected in it.
    paramDict_ = std::make_shared<ordered_json>(ordered_json::object());
    setupTableView();
    // An empty module id is not put into the request.
    if (auto id = guarded(moduleId_); !id.empty()) setParam("moduleId", id);
    loadData();
}

std::shared_ptr<ui::View> ShopFormViewController::makeTableHeader() {
    auto header = ui::make<ShopBussinessPhotoView>();
    header->setFrame({0, 0, ui::Screen::main().bounds().width(), shop_onboarding::kHeaderHeight});
    header->setDelegate(weakAs<ShopFormViewController>());
    photoView_ = header;
    return header;
}

void ShopFormViewController::getData() {
    // The gif is hidden below when there is no user. Otherwise a successful load hides it at the
    // end of applyApplication.
    UIViewGifLoading::addGifToViewWithGifSize(view(), {0, 0});
    bussinessArray_.clear();
    auto sections = kit::readFormList(descriptor_.listName);
    // The store-type section belongs to one module only; it goes before anything is found by position.
    if (descriptor_.storeTypeModuleId && moduleId_ != descriptor_.storeTypeModuleId && sections.size() > 1) {
        // Erasing index 1 shifts every later section up by one, which is the layout the s = 0
        // positions describe.
        sections.erase(sections.begin() + 1);
    }
    bussinessArray_ = std::move(sections);
    // An empty stored phone would lock an empty row that the submit then requires.
    const std::string phone = guarded(platform::defaults().text(foundation::kPhoneStr));
    if (!phone.empty()) {
        // The row is found through the phone role for the current s. Disabling it keeps the stored
        // number from being edited.
        if (auto row = rowAt(roles().phone)) {
            row->inputText = phone;
            row->enable = false;
        }
        setParam("corporatePhone", phone);
    }
    if (auto table = tableView()) table->reloadData();
    // Without a signed-in user there is no earlier application to load.
    if (!UserTool::user()) {
        UIViewGifLoading::hideGif(view());
    } else {
        updataData();
    }
}

// ---- Input -------------------------------------------------------------------------------------------

void ShopFormViewController::pickerTapped(const BussinessBaseModel& row) {
    // The general form has no category row, so any picker tap opens the region chooser.
    if (descriptor_.kind == ShopFormDescriptor::Kind::General) {
        chooseRegion();
        return;
    }
    endEditing();
    // In the auto-parts form, the row tagged "115" opens the region chooser and every other picker
    // row opens the category list.
    if (row.tag && *row.tag == "115") {
        chooseRegion();
    } else {
        getCategory();
    }
}

void ShopFormViewController::mvBussinessSortMoreCellDidClickSortMoreWithStr(MVBussinessSortMoreCell& cell,
                                                                           const std::string& text) {
    auto path = positionOf(cell);
    if (!path) return;
    rowAt(*path)->selectedTitle = text;
    setParam("storeType", text);
}

void ShopFormViewController::getCategory() {
    endEditing();
    // On first use the options are fetched instead. When the fetched list is non-empty,
    // getSortData calls back into getCategory, which then opens the pop-up.
    if (sortArray_.empty()) {
        getSortData();
        return;
    }
    kit::showOptionPop(sortArray_, shop_onboarding::kCategoryPopTitle, 0, weakAs<ShopFormViewController>());
}

void ShopFormViewController::getSortData() {
    kit::showFetchingOptions();
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + shop_onboarding::kAutopartsTypePath, false, std::nullopt,
        [weak](const ordered_json& reply) {
            // The HUD is dismissed before the weak lock, so it also goes away when the form is
            // already released.
            ui::hud().dismiss();
            auto self = weak.lock();
            if (!self) return;
            auto data = reply.find("data");
            // A missing, non-array or empty data field leaves sortArray_ empty, and no pop-up
            // opens.
            if (data == reply.end() || !data->is_array() || data->empty()) return;
            self->sortArray_ = BussinessShopSort::listFromReply(*data);
            if (!self->sortArray_.empty()) self->getCategory();
        },
        [](const foundation::ServiceFailure& failure) {
            platform::logLine("category: " + failure.message + ", " + failure.code);
            kit::answerOptionListFailure(failure);
        });
}

void ShopFormViewController::sendPopViewDidClickCellWithMember(SendPopView&, const SendPopElement& member) {
    const auto* option = std::get_if<BussinessShopSort>(&member);
    // Pop-up members other than category options are ignored, as is a form without a category
    // role.
    if (!option || !roles().category) return;
    const IndexPath categoryPath = *roles().category;
    auto row = rowAt(categoryPath);
    if (!row) return;
    row->inputText = option->value;
    const std::string value = guarded(option->value);
    // An empty value is still shown in the row but is not sent.
    if (!value.empty()) setParam("repairPlantType", value);
    applyCategoryVariant(value);
    reloadRows({categoryPath});
}

void ShopFormViewController::applyCategoryVariant(const std::string& value) {
    // Switches the auto-parts photo section between four rows and three. The row-count guards make
    // a repeated choice do nothing: picking the tyre shop twice removes the permit row once, and
    // picking another category twice restores it once. Restoring needs delModel_, so it does
    // nothing until a removal has happened.
    if (descriptor_.kind != ShopFormDescriptor::Kind::AutoParts) return;
    const int section = roles().photoSection;
    // The photo section index is checked against the built sections before any row is touched.
    if (section >= static_cast<int>(bussinessArray_.size()) || !bussinessArray_[static_cast<std::size_t>(section)]) return;
    auto& rows = bussinessArray_[static_cast<std::size_t>(section)]->items;
    auto table = tableView();
    if (value == shop_onboarding::kTyreShopCategory && rows.size() == 4) {
        rows[0]->title = shop_onboarding::kTyreLicenceTitle;
        // The removed permit row is kept, together with any uploaded path on it, so it can be
        // reinserted unchanged.
        delModel_ = rows[1];
        rows.erase(rows.begin() + 1);
        if (table) {
            // The table is updated only after the model rows change, so its row count already
            // matches the deletion.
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

// ---- Photos ------------------------------------------------------------------------------------------

void ShopFormViewController::shopBussinessPhotoViewDidClickPhoto(ShopBussinessPhotoView&, ui::Button&) {
    if (auto table = tableView()) table->endEditing(true);
    // This opens the photo sheet with the avatar tag, which later reaches uploadImageWithImageData
    // as an avatar upload.
    photoFlow_->showSheet(kit::kAvatarSheetTag);
}

void ShopFormViewController::uploadImageWithImageData(const std::vector<std::uint8_t>& data,
                                                      const platform::ImagePtr& image,
                                                      const std::optional<IndexPath>& indexPath,
                                                      const std::shared_ptr<BussinessBaseModel>& model,
                                                      std::int64_t imageTag) {
    ui::hud().showStatus(kit::kUploadingStatus, ui::ProgressHUD::Mask::Clear);
    // Avatar uploads come from the header with no position and tag 0. Photo rows come with tag 1,
    // a position and a model.
    const bool avatar = !indexPath && imageTag == 0;
    std::optional<std::string> type;
    std::optional<std::string> key;
    if (avatar) {
        type = shop_onboarding::kAvatarUploadType;
        key = shop_onboarding::kAvatarKey;
    } else if (imageTag == 1 && indexPath && model) {
        // The slot is chosen by the section's current row count; in a 3-row tyre-shop section, row
        // 1 resolves to doorPath. Without a slot, type and key stay empty, and the success handler
        // then stores no parameter or path.
        if (auto slot = descriptor_.photoSlot(s(), *indexPath, sectionRowCount(indexPath->section))) {
            type = slot->uploadType;
            key = slot->key;
        }
    }
    std::weak_ptr<ShopFormViewController> weak = weakAs<ShopFormViewController>();
    MVManageTool::uploadPhoto(
        type, data,
        [weak, image, indexPath, model, key, avatar](const std::string& path) {
            ui::hud().showSuccess(kit::kUploadSucceededMessage);
            auto self = weak.lock();
            if (!self) return;
            if (avatar) {
                showAvatar(self->photoView().get(), image);
                self->setParam(shop_onboarding::kAvatarKey, path);
                return;
            }
            if (!indexPath) return;
            // The picture is shown at once, even when no key was found for the row.
            self->showPictureAtOnce(*indexPath, image);
            if (key && model) {
                self->setParam(*key, path);
                // The path is also kept on the model, so a row removed and reinserted by the
                // tyre-shop variant still carries it.
                model->image1Path = path;
            }
        },
        [](const foundation::ServiceFailure& failure) {
            ui::hud().showError(kit::kUploadFailureText);
            platform::logLine(failure.message + ", " + failure.code);
        });
}

// ---- Earlier application -----------------------------------------------------------------------------

void ShopFormViewController::updataData() {
    const auto user = UserTool::user();
    ordered_json params;
    params["userId"] = guarded(user ? user->userId : std::nullopt);
    // An unset module id is sent as JSON null rather than as an empty string.
    params["moduleId"] = moduleId_ ? ordered_json(*moduleId_) : ordered_json(nullptr);
    // The pending load keeps the form alive until its reply has been applied.
    auto self = sharedAs<ShopFormViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + descriptor_.loadPath, true, MVManageTool::tranformParameter(params),
        [self](const ordered_json& reply) {
            self->setHasHideErrorView(true);
            self->applyApplication(reply);
        },
        [self](const foundation::ServiceFailure& failure) { self->loadFailed(failure); });
}

void ShopFormViewController::applyApplication(const ordered_json& reply) {
    using Kind = shop_onboarding::LoadStep::Kind;
    const auto record = BussinessShopModel::fromReply(reply);
    // Every value of the record by its reply key, null-guarded.
    auto value = [&record](const std::string& key) {
        return NSStringHelpers::nullWithStr(BussinessShopModel::fields().valueAt(record, key));
    };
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
                    // The fetch holds the form weakly, so a late image neither keeps the form
                    // alive nor draws into a released header.
                    platform::env().get<platform::ImageLoader>().load(*address, [weak](const platform::ImagePtr& image) {
                        auto form = weak.lock();
                        if (form && image) showAvatar(form->photoView().get(), image);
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
                // A tyre-shop record cuts the section only while it still has 4 rows, so applying
                // the reply again does not remove a second row. Any other category puts the
                // record's permit path into row 1, which is the permit row in the four-row layout.
                if (v == shop_onboarding::kTyreShopCategory) {
                    if (sectionRowCount(section) == 4) applyCategoryVariant(v);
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
                // Looks for the row whose slot has this key under the current row count; with 3
                // rows, doorPath matches row 1. The parameter is set even when no row matches.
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
                // Only the store-type module (s = 1) has this row.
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
                // The city is skipped when myContainsString(p, c) holds, and the area when
                // myContainsString(c, a) holds. For example, when province and city are the same
                // text, the name appears once.
                if (!NSStringMV::myContainsString(p, c)) text += c;
                if (!NSStringMV::myContainsString(c, a)) text += a;
                setText(roles().region, text);
                break;
            }
            case Kind::AddressSplit: {
                const std::string d = guarded(record.detailAddress);
                // The text is split at the first space: "Main St 12" becomes located "Main" and
                // house number "St 12". Without a space, the whole text goes to located and the
                // house-number row is left unchanged.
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
                // The row shows the name with the code, e.g. name "East" and code "A01" give
                // "East(A01)". With no name, only the code is shown; the parameter is always the
                // code.
                setText(roles().agentCode, name.empty() ? v : name + "(" + v + ")");
                setParam(step.key, v);
                break;
            }
            case Kind::Reasons:
                // Reasons are appended even when empty, and they build on the text that
                // viewDidLoad cleared.
                resonText_ += v;
                break;
        }
    }
    applyReviewState(guarded(record.verifiedStatus));
    UIViewGifLoading::hideGif(view());
    // One reload after all steps shows every row change at once.
    if (auto table = tableView()) table->reloadData();
}

void ShopFormViewController::reviewStateApplied(kit::ReviewState state) {
    // An approved application's avatar cannot be changed either.
    if (state != kit::ReviewState::Approved) return;
    // Only the approved state locks the header's avatar button.
    if (auto header = photoView()) header->logoImage()->setUserInteractionEnabled(false);
}

// ---- Submit ------------------------------------------------------------------------------------------

void ShopFormViewController::sendApplication() {
    auto user = UserTool::user();
    // Both values are set just before posting, so they overwrite any earlier values under the same
    // keys.
    setParam("userId", guarded(user ? user->userId : std::nullopt));
    setParam("clientType", "1");
    // The strong reference keeps the form alive until the submit reply arrives. The failure
    // handler needs no form, only the HUD.
    auto self = sharedAs<ShopFormViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + descriptor_.submitPath, true, MVManageTool::tranformParameter(*paramDict_),
        [self](const ordered_json&) { self->applicationSubmitted(kit::kApplySubmittedMessage); },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); });
}
