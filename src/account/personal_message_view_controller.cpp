/*
 * Shows the merchant's information list with avatar and nickname, and lets the user replace the
 * avatar. On each appearance the list is read on a background queue, the stored nickname is laid
 * over it, and the result is published on the main queue, where the rows get their tap actions. If
 * no avatar is cached or no nickname is stored, the service is asked for both. A new avatar goes
 * from action sheet to picker to square thumbnail, is uploaded, and its path registered; each
 * success updates personalArray_ and the avatar bytes cached in defaults.
 */
#include "account/personal_message_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/account_helpers.h"
#include "account/change_nickname_view_controller.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/image_address.h"
#include "foundation/helpers/image_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/base/queues.h"
#include "platform/data/defaults.h"
#include "platform/data/fields.h"
#include "platform/media/codecs.h"
#include "platform/net/image_loader.h"
#include "platform/services/photo_album.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"

namespace ui = platform::ui;
namespace services = platform::services;
using nlohmann::ordered_json;

namespace {

void lightStatusBar() { platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent); }

bool hasCachedAvatar() {
    // Missing bytes and empty bytes both count as no cached avatar.
    auto bytes = platform::defaults().bytes(foundation::kUserImage);
    return bytes && !bytes->empty();
}

std::optional<std::string> storedNickName() {
    auto user = UserTool::user();
    // A missing user, a missing nickname and an empty nickname all give nullopt, so an empty name
    // never overwrites the list entry.
    if (!user || !user->nickName || user->nickName->empty()) return std::nullopt;
    return user->nickName;
}

}  // namespace

const platform::Fields<PersonInfoModel>& PersonInfoModel::fields() {
    static const auto table = platform::Fields<PersonInfoModel>("PersonInfoModel")
                                  .lenient("userImage", &PersonInfoModel::userImage)
                                  .lenient("userNickName", &PersonInfoModel::userNickName);
    return table;
}

// ---- Avatar cell ---------------------------------------------------------------------------------

void PersonalIconCell::init() {
    TableViewCell::init();
    auto name = ui::make<ui::Label>();
    name->setFont(platform::Font::system(15));
    name->setTextColor(UIColorMy::colorFormHexRGB("333333"));
    name->setTextAlignment(ui::TextAlignment::Left);
    contentView()->addSubview(name);
    nameLabel_ = name;
    auto icon = ui::make<ui::ImageView>();
    auto cached = platform::defaults().bytes(foundation::kUserImage);
    // Falls back to the named placeholder when no bytes are cached, the bytes are empty, or
    // setting them fails.
    if (!cached || cached->empty() || !icon->setImageData(*cached)) icon->setImage(ui::imageNamed(account::kNoRemoteAvatar));
    // Half of the 65-point side set in layoutSubviews, which makes the avatar a circle.
    icon->layer()->setCornerRadius(32.5);
    icon->setClipsToBounds(true);
    contentView()->addSubview(icon);
    icon_ = icon;
    auto arrow = ui::make<ui::ImageView>(ui::imageNamed("Statistics_arrow"));
    contentView()->addSubview(arrow);
    rightArrow_ = arrow;
    hasSubViews_ = true;
}

void PersonalIconCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // Frames are set on the first pass only, so a later change in cell height does not re-centre
    // the views.
    if (!hasSubViews_ || laidOut_) return;
    laidOut_ = true;
    const double width = ui::Screen::main().bounds().width();
    const double height = bounds().height();
    if (auto name = nameLabel_.lock()) name->setFrame(platform::Rect(12, 0, 100, 79));
    // Uses the screen width, not the cell's. On a 375-wide screen with a 79-point cell, the arrow
    // lands at x 355.5, y 32.5, and the avatar at x 278.5, y 7.
    if (auto arrow = rightArrow_.lock()) arrow->setFrame(platform::Rect(width - 19.5, (height - 14) / 2, 7.5, 14));
    if (auto icon = icon_.lock()) icon->setFrame(platform::Rect(width - 96.5, (height - 65) / 2, 65, 65));
}

void PersonalIconCell::setMember(std::shared_ptr<PersonalMember> member) {
    member_ = std::move(member);
    if (!member_) return;
    std::string name = NSStringHelpers::nullWithStr(member_->name);
    // An empty name leaves whatever text the reused cell already shows.
    if (!name.empty()) {
        if (auto label = nameLabel_.lock()) label->setText(name);
    }
    std::string path = NSStringHelpers::nullWithStr(member_->icon);
    // An empty path, or a path equal to the placeholder's name, keeps the image chosen in init,
    // which is the cached avatar when one exists.
    if (path.empty() || path == account::kNoRemoteAvatar) return;
    auto address = foundation::imageAddressForPath(path);
    if (!address) return;
    loadedAddress_ = *address;
    // The placeholder shows until the remote image arrives.
    if (auto icon = icon_.lock()) icon->setImageURL(*address, ui::imageNamed(account::kNoRemoteAvatar));
}

// ---- Screen --------------------------------------------------------------------------------------

void PersonalMessageViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    account::paintBar(*this);
    setTitle("商家信息");
    auto self = sharedAs<PersonalMessageViewController>();
    auto table = ui::make<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
    table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    table->setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    table->setBounces(false);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    table->registerCell(PersonalCell::kReuseIdentifier, [] { return ui::make<PersonalCell>(); });
    table->registerCell(PersonalIconCell::kReuseIdentifier, [] { return ui::make<PersonalIconCell>(); });
    view()->addSubview(table);
    tableView_ = table;
    setEdgesForExtendedLayout(ui::RectEdge::None);
}

void PersonalMessageViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    // Runs on every appearance, so a nickname changed on the pushed nickname screen shows when the
    // user returns.
    setupData();
}

void PersonalMessageViewController::setupData() {
    std::weak_ptr<PersonalMessageViewController> weakSelf = weakAs<PersonalMessageViewController>();
    // The list is read off the main queue. Only the finished groups cross back to the main queue,
    // and publish runs only if the screen still exists.
    platform::globalQueue()->async([weakSelf] {
        auto groups = account::readPersonalList(account::kPersonalMessageList);
        auto nickname = storedNickName();
        // The service is asked when either piece is missing; for example, a cached avatar with no
        // stored nickname still sends the request.
        bool askService = !hasCachedAvatar() || !nickname;
        // The stored nickname overrides the listed one at section 1, row 0, the same row whose tap
        // opens the nickname screen.
        if (auto member = account::memberAt(groups, 1, 0); member && nickname) member->nickname = nickname;
        platform::postToMain([weakSelf, groups = std::move(groups), askService]() mutable {
            if (auto self = weakSelf.lock()) self->publish(std::move(groups), askService);
        });
    });
}

void PersonalMessageViewController::publish(account::PersonalGroups groups, bool askService) {
    std::weak_ptr<PersonalMessageViewController> weakSelf = weakAs<PersonalMessageViewController>();
    if (auto avatar = account::memberAt(groups, 0, 0)) {
        // Actions capture the screen weakly, since the screen owns the groups that hold these
        // closures.
        avatar->option = [weakSelf] {
            if (auto self = weakSelf.lock()) self->changeUserIcon();
        };
    }
    if (auto nickname = account::memberAt(groups, 1, 0)) {
        nickname->option = [weakSelf] {
            auto self = weakSelf.lock();
            if (self) account::pushFrom(self, ui::make<ChangeNicknameViewController>());
        };
    }
    // The groups are replaced whole, and replies look members up again through self, so a late
    // loadNetIcon reply writes into the newest list.
    personalArray_ = std::move(groups);
    if (auto table = tableView_.lock()) table->reloadData();
    // The request goes out after the reload, so the table shows the local data first.
    if (askService) loadNetIcon();
}

void PersonalMessageViewController::loadNetIcon() {
    auto userId = account::storedUserId();
    // Nothing is sent without a stored user; with a user but no stored user id, the request goes
    // without userId.
    if (!UserTool::user()) return;
    ordered_json params;
    if (userId) params["userId"] = *userId;
    std::weak_ptr<PersonalMessageViewController> weakSelf = weakAs<PersonalMessageViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kPersonInfoPath), true, MVManageTool::tranformParameter(params),
        [weakSelf](const ordered_json& reply) {
            auto self = weakSelf.lock();
            const auto info = PersonInfoModel::fields().fromJson(reply);
            std::string image = NSStringHelpers::nullWithStr(info.userImage);
            // A new image path is taken only if it resolves to an address. It is cached even if
            // the screen has closed, since self is needed only for the row.
            if (!image.empty() && foundation::imageAddressForPath(image)) {
                if (auto member = self ? account::memberAt(self->personalArray_, 0, 0) : nullptr) member->icon = image;
                cacheAvatar(image);
            }
            std::string nickname = NSStringHelpers::nullWithStr(info.userNickName);
            if (!nickname.empty()) {
                if (auto member = self ? account::memberAt(self->personalArray_, 1, 0) : nullptr) member->nickname = nickname;
                if (auto user = UserTool::user()) {
                    // The nickname is written back to the stored user as well, so the next
                    // setupData finds it without asking the service.
                    user->nickName = nickname;
                    UserTool::addUser(user);
                }
            }
            if (auto table = self ? self->tableView_.lock() : nullptr) table->reloadData();
        },
        [](const foundation::ServiceFailure& failure) {
            // A failed request is only logged; the list keeps what it showed.
            platform::logLine("person information: " + failure.message + " " + failure.code);
        });
}

void PersonalMessageViewController::cacheAvatar(const std::string& path) {
    auto address = foundation::imageAddressForPath(path);
    if (!address) return;
    // The image is downloaded again and stored as full-quality JPEG under kUserImage, which the
    // avatar cell and hasCachedAvatar read. A failed download stores nothing.
    platform::env().get<platform::ImageLoader>().download(*address, true, [](const platform::ImagePtr& image) {
        if (!image) return;
        if (auto jpeg = platform::encodeJpeg(*image, 1.0)) {
            platform::defaults().setBytes(foundation::kUserImage, *jpeg);
            (void)platform::defaults().synchronize();  // a failed write is logged and retried with the next change
        }
    });
}

// ---- Table ---------------------------------------------------------------------------------------

int PersonalMessageViewController::numberOfSections(ui::TableView&) { return static_cast<int>(personalArray_.size()); }

int PersonalMessageViewController::numberOfRows(ui::TableView&, int section) {
    // Sections out of range and null groups both give zero rows.
    if (section < 0 || section >= static_cast<int>(personalArray_.size()) || !personalArray_[section]) return 0;
    return static_cast<int>(personalArray_[section]->items.size());
}

std::shared_ptr<ui::TableViewCell> PersonalMessageViewController::cellForRow(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
    auto member = account::memberAt(personalArray_, indexPath.section, indexPath.row);
    // A member with an icon gets the avatar cell. heightForRow applies the same test, so the two
    // must change together.
    if (member && member->icon) {
        auto cell = std::dynamic_pointer_cast<PersonalIconCell>(
            tableView.dequeue(PersonalIconCell::kReuseIdentifier, indexPath));
        if (cell) cell->setMember(member);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<PersonalCell>(tableView.dequeue(PersonalCell::kReuseIdentifier, indexPath));
    if (cell) cell->setMember(member);
    return cell;
}

std::optional<double> PersonalMessageViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    auto member = account::memberAt(personalArray_, indexPath.section, indexPath.row);
    // 79 points for the avatar row and 50 for the rest, including positions that have no member.
    return member && member->icon ? 79 : 50;
}

void PersonalMessageViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    auto member = account::memberAt(personalArray_, indexPath.section, indexPath.row);
    if (member && member->option) {
        // The action is copied before it runs, so the closure stays alive even if running it
        // replaces personalArray_ and frees the member.
        auto option = member->option;
        option();
    }
}

// ---- Avatar --------------------------------------------------------------------------------------

void PersonalMessageViewController::changeUserIcon() {
    std::vector<std::string> others;
    // The camera entry is added only when a camera is present, so button indices differ between
    // devices.
    if (services::ImagePicker::sourceAvailable(services::ImagePickerSource::Camera)) others.push_back("拍照");
    others.push_back("从相册中选取");
    auto sheet = ui::ActionSheet::make(std::string("选择"),
                                       std::weak_ptr<ui::ActionSheetDelegate>(sharedAs<PersonalMessageViewController>()),
                                       std::nullopt, std::string("取消"), others);
    // actionSheetClicked ignores any sheet without this tag.
    sheet->setTag(account::kAvatarSheetTag);
    sheet->showInView(view());
}

void PersonalMessageViewController::actionSheetClicked(ui::ActionSheet& sheet, int buttonIndex) {
    if (sheet.tag() != account::kAvatarSheetTag) return;
    // By title: the index shifts when there is no camera.
    const std::string title = sheet.buttonTitle(buttonIndex);
    const bool camera = services::ImagePicker::sourceAvailable(services::ImagePickerSource::Camera);
    if (title == "拍照") {
        openPicker(services::ImagePickerSource::Camera);
    } else if (title == "从相册中选取") {
        // With a camera present, the album entry opens the full photo library; without one, it
        // opens the saved photos album. Cancel matches neither title and opens nothing.
        openPicker(camera ? services::ImagePickerSource::PhotoLibrary : services::ImagePickerSource::SavedPhotosAlbum);
    }
}

void PersonalMessageViewController::openPicker(services::ImagePickerSource source) {
    auto picker = ui::make<services::ImagePicker>();
    picker->setSource(source);
    picker->setAllowsEditing(true);
    picker->setDelegate(std::weak_ptr<services::ImagePickerDelegate>(sharedAs<PersonalMessageViewController>()));
    present(picker, true);
}

void PersonalMessageViewController::willShow(ui::NavigationController& navigation, ui::ViewController&, bool) {
    auto picker = dynamic_cast<services::ImagePicker*>(&navigation);
    // Only a photo-library picker switches the status bar to light content as it shows a screen.
    if (picker && picker->source() == services::ImagePickerSource::PhotoLibrary) lightStatusBar();
}

void PersonalMessageViewController::imagePickerDidCancel(services::ImagePicker& picker) {
    // The light status bar is set again after the picker closes, whether it was cancelled or
    // finished.
    picker.dismiss(true, [] { lightStatusBar(); });
}

void PersonalMessageViewController::imagePickerDidFinish(services::ImagePicker& picker,
                                                         const services::PickedMedia& media) {
    picker.dismiss(true, [] { lightStatusBar(); });
    // The edited image is preferred and the original is used otherwise. With neither, nothing is
    // uploaded and no HUD appears.
    platform::ImagePtr edited = media.editedImage ? media.editedImage : media.originalImage;
    if (!edited) return;
    // Only the square kAvatarSide thumbnail is uploaded; a camera shot saves the full image to the
    // album.
    auto thumbnail = UIImageMy::thumbnailWithImageWithoutScale(edited, platform::Size{account::kAvatarSide, account::kAvatarSide});
    if (media.source == services::ImagePickerSource::Camera) {
        // Saving to the album is separate from the upload, and its failure is only logged.
        platform::env().get<services::PhotoAlbum>().save(edited, [](const std::optional<platform::Error>& error) {
            if (error) platform::logLine("photo album: " + error->description());
        });
    }
    ui::hud().showStatus(account::kUploadingAvatar, ui::ProgressHUD::Mask::Clear);
    upload(thumbnail);
}

void PersonalMessageViewController::upload(const platform::ImagePtr& thumbnail) {
    // A null thumbnail or a failed JPEG encoding ends in the same error as a missing user, before
    // any request is sent.
    auto jpeg = thumbnail ? platform::encodeJpeg(*thumbnail, 1.0) : std::nullopt;
    if (!UserTool::user() || !jpeg) {
        ui::hud().showError(account::kAvatarWithoutPath);
        return;
    }
    std::weak_ptr<PersonalMessageViewController> weakSelf = weakAs<PersonalMessageViewController>();
    MVManageTool::uploadPhoto(
        std::string(account::kAvatarUploadType), std::move(*jpeg),
        [weakSelf](const std::string& path) {
            auto self = weakSelf.lock();
            // If the screen closed before the path came back, the error is shown and the path is
            // never registered.
            if (!self) {
                ui::hud().showError(account::kAvatarWithoutPath);
                return;
            }
            self->updateNewUserIcon(path);
        },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); });
}

void PersonalMessageViewController::updateNewUserIcon(const std::string& path) {
    ordered_json params;
    params["path"] = path;
    if (auto userId = account::storedUserId()) params["userId"] = *userId;
    std::weak_ptr<PersonalMessageViewController> weakSelf = weakAs<PersonalMessageViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kUpdateUserLogoPath), true, MVManageTool::tranformParameter(params),
        [weakSelf, path](const ordered_json&) {
            // The row is updated only if the screen still exists, but the cache write and the
            // success message happen either way, so the next visit shows the new avatar.
            if (auto self = weakSelf.lock()) {
                if (auto member = account::memberAt(self->personalArray_, 0, 0)) member->icon = path;
                self->reloadAvatarRow();
            }
            cacheAvatar(path);
            ui::hud().showSuccess(account::kAvatarUploaded);
        },
        [](const foundation::ServiceFailure&) { ui::hud().showError(account::kAvatarNotRegistered); });
}

void PersonalMessageViewController::reloadAvatarRow() {
    auto table = tableView_.lock();
    // Without the table or an avatar member, there is no row 0 of section 0 to reload.
    if (!table || !account::memberAt(personalArray_, 0, 0)) return;
    table->reloadRows({ui::IndexPath{0, 0}});
}
