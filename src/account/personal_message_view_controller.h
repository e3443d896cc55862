#pragma once
// "商家信息": the avatar row (take or pick a photo, cut square, 100 × 100, uploaded and registered) and
// the nickname row, from "PersonalMessage.plist". While the cached avatar or the stored nickname is
// missing, each appearance asks the service for both.
//
// Rows are built off the main thread if wished, but assigned, changed and reloaded on the main queue
// only. A new avatar shows, and is cached, only once the service has registered it.
#include <memory>
#include <optional>
#include <string>

#include "account/personal_rows.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "platform/services/image_picker.h"
#include "platform/ui/alert.h"
#include "platform/ui/table_view.h"

namespace platform {
template <class T>
class Fields;
}

namespace account {
inline constexpr const char* kPersonalMessageList = "PersonalMessage.plist";
inline constexpr int kAvatarSheetTag = 255;
inline constexpr const char* kUploadingAvatar = "正在上传头像";
inline constexpr const char* kAvatarUploaded = "上传成功!";
inline constexpr const char* kAvatarNotRegistered = "您当前网络较差，图片上传失败，请更换网络或重新提交";
inline constexpr const char* kAvatarWithoutPath = "图片上传失败，请重新提交";
inline constexpr const char* kAvatarUploadType = "UserLogo";
inline constexpr const char* kNoRemoteAvatar = "touxiang";
inline constexpr double kAvatarSide = 100;
}  // namespace account

// The person-information reply: the avatar path and the nickname.
struct PersonInfoModel {
    std::optional<std::string> userImage;
    std::optional<std::string> userNickName;

    static const platform::Fields<PersonInfoModel>& fields();
};

class PersonalIconCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kPersonalMessageCellID";
    PersonalIconCell() : TableViewCell(platform::ui::TableViewCellStyle::Default, kReuseIdentifier) {}
    void init() override;
    std::string className() const override { return "PersonalIconCell"; }
    void layoutSubviews() override;

    const std::shared_ptr<PersonalMember>& member() const { return member_; }
    void setMember(std::shared_ptr<PersonalMember> member);
    std::shared_ptr<platform::ui::Label> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<platform::ui::ImageView> icon() const { return icon_.lock(); }
    // The address the icon was last asked to load ("" for none).
    const std::string& loadedAddress() const { return loadedAddress_; }

private:
    std::shared_ptr<PersonalMember> member_;
    std::weak_ptr<platform::ui::Label> nameLabel_;
    std::weak_ptr<platform::ui::ImageView> icon_;
    std::weak_ptr<platform::ui::ImageView> rightArrow_;
    std::string loadedAddress_;
    bool hasSubViews_ = false;
    bool laidOut_ = false;
};

class PersonalMessageViewController : public ShopBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::ActionSheetDelegate,
                                      public platform::services::ImagePickerDelegate {
public:
    std::string className() const override { return "PersonalMessageViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setupData();
    void loadNetIcon();
    void changeUserIcon();
    void updateNewUserIcon(const std::string& path);

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    const account::PersonalGroups& personalArray() const { return personalArray_; }

    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::ui::TableView&, int) override { return 10; }
    std::optional<double> heightForFooter(platform::ui::TableView&, int) override { return 0.1; }
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

    void actionSheetClicked(platform::ui::ActionSheet& sheet, int buttonIndex) override;
    void willShow(platform::ui::NavigationController& navigation, platform::ui::ViewController& shown,
                  bool animated) override;
    void imagePickerDidFinish(platform::services::ImagePicker& picker,
                              const platform::services::PickedMedia& media) override;
    void imagePickerDidCancel(platform::services::ImagePicker& picker) override;

private:
    void publish(account::PersonalGroups groups, bool askService);
    void openPicker(platform::services::ImagePickerSource source);
    void upload(const platform::ImagePtr& thumbnail);
    void reloadAvatarRow();
    // Downloads the image of a plain path into the "userImage" cache.
    static void cacheAvatar(const std::string& path);

    std::weak_ptr<platform::ui::TableView> tableView_;
    account::PersonalGroups personalArray_;
};
