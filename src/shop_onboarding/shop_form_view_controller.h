#pragma once
// The shop application forms: one grouped table of rows from the form's property list, the shop
// avatar above it, the agreement strip and "确认提交" below it, and the review-state bar over the top.
// Every value the user gives goes into paramDict at once, under the key of the row's position.
//
// ShopBussinessViewController (auto-parts / tyre shops) and MVNewBussinessInsideViewController (every
// other module) are this one implementation with their descriptors. The earlier application, the
// review state, the back rules, the checks and the submit come as overrides of the hooks below.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "onboarding_kit/form_cells/protocol_view.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/location/go_location_model.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "platform/media/image.h"
#include "platform/ui/alert.h"
#include "platform/ui/table_view.h"
#include "shop_onboarding/shop_form_descriptor.h"

namespace platform::ui {
class Button;
}

namespace shop_onboarding {

class PhotoFlow;

inline constexpr const char* kConfirmTitle = "确认提交";
inline constexpr const char* kCategoryPopTitle = "请选择类别:";
inline constexpr const char* kFetchingStatus = "正在获取数据";
inline constexpr const char* kSendingCodeStatus = "正在发送验证码";
inline constexpr const char* kPhoneMissing = "需要填写手机号码!";
inline constexpr const char* kUploadingStatus = "正在上传图片";
inline constexpr const char* kTyreLicenceTitle = "营业执照或道路运输许可证：";
inline constexpr const char* kLicenceTitle = "营业执照";
// The sheet tag of the avatar; row photos use section + row + 5.
inline constexpr int kAvatarSheetTag = 9999;
inline constexpr double kFooterHeight = 180;
inline constexpr double kHeaderHeight = 141;
inline constexpr double kStatusBarHeight = 40;
inline constexpr double kStatusMoveSeconds = 0.3;
inline constexpr const char* kSubmittingStatus = "正在提交";
inline constexpr const char* kSubmitSucceeded = "提交申请成功!";
inline constexpr const char* kUnderReviewText = "审核中允许修改";
inline constexpr const char* kApprovedText = "审核通过不可修改资料";
inline constexpr const char* kRejectedText = "审核不通过，请点击查看原因";
inline constexpr const char* kReasonsTitle = "审核失败原因";
inline constexpr const char* kLeaveMessage = "退出当前页面，您所填写的信息将会被清空";
inline constexpr const char* kSubmittedCode = "299";
inline constexpr const char* kNoApplicationCode = "006";
inline constexpr int kLeaveAlertTag = 998;
inline constexpr int kClosingAlertTag = 10010;

// Registers both forms under their class names.
void registerFormScreens();

}  // namespace shop_onboarding

class ShopFormViewController : public ShopBaseViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate,
                               public MVBussinessCellDelegate,
                               public MVBussinessTopTitleCellDelegate,
                               public MVBussinessCodeCellDelegate,
                               public MVBussinessSelectedCellDelegate,
                               public MVBussinessSortMoreCellDelegate,
                               public MVBussinessImageCellDelegate,
                               public ShopBussinessPhotoViewDelegate,
                               public ProtocolViewDelegate,
                               public SendPopViewDelegate,
                               public CityChangePickerDelegate,
                               public platform::ui::AlertDelegate {
public:
    using IndexPath = platform::ui::IndexPath;

    // The descriptor is kept by reference and must outlive the form (the two shipped ones are static).
    explicit ShopFormViewController(const shop_onboarding::ShopFormDescriptor& descriptor);
    ~ShopFormViewController() override;
    std::string className() const override { return descriptor_.className; }
    const shop_onboarding::ShopFormDescriptor& descriptor() const { return descriptor_; }

    // ---- Set by the opener ----------------------------------------------------------------------------
    const std::optional<std::string>& moduleId() const { return moduleId_; }
    void setModuleId(std::optional<std::string> moduleId) { moduleId_ = std::move(moduleId); }
    const std::optional<std::string>& moduleName() const { return moduleName_; }
    void setModuleName(std::optional<std::string> moduleName) { moduleName_ = std::move(moduleName); }

    // ---- Set-up and load ------------------------------------------------------------------------------
    void viewDidLoad() override;
    void loadData();
    void setupTableView();
    void getData();
    // Moves the table over 0.3 s: to y 0 when the bar is hidden, else 40 below where it is now.
    void setupStatusHidden(bool hidden);

    // ---- Hooks of the earlier application, review state, checks and submit --------------------------
    // Loads the earlier application; here it only takes the loading overlay down.
    // Loads the earlier application of this user and module.
    virtual void updataData();
    // Applies a load reply: the descriptor's steps in order, then the review state.
    void applyApplication(const nlohmann::ordered_json& reply);
    void applyReviewState(const std::string& state);
    void loadFailed(const std::string& message, const std::string& code);
    // The submit: log-in gate, checks, request.
    virtual void didClickConfrimBtn();
    virtual void didClickStatus();
    void protocolViewDidClickConfirmBtn(ProtocolView& view, platform::ui::Button& button) override;
    void protocolViewDidClickProtocolBtn(ProtocolView& view, platform::ui::Button& button) override;

    // ---- Back rule ----------------------------------------------------------------------------------
    // While the form is on screen its back button runs popToHome; otherwise the plain pop.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didClickPushBackBtn() override;
    void popToHome();
    bool backSwapped() const { return backSwapped_; }
    void alertClicked(platform::ui::Alert& alert, int buttonIndex) override;
    // Whether the form is still in a navigation stack (replies and alert answers act only then).
    bool isInStack() const;

    // ---- Read-only state ------------------------------------------------------------------------------
    // The request dictionary, an object of texts.
    const nlohmann::ordered_json& paramDict() const { return *paramDict_; }
    const BussinessSections& bussinessArray() const { return bussinessArray_; }
    const std::shared_ptr<BussinessBaseModel>& delModel() const { return delModel_; }
    std::shared_ptr<MVBussinessCodeCell> codeCell() const { return codeCell_.lock(); }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::ui::Button> statusLabel() const { return statusLabel_.lock(); }
    std::shared_ptr<platform::ui::Button> confirmBtn() const { return confirmBtn_.lock(); }
    const std::shared_ptr<platform::ui::Button>& protocolBtn() const { return protocolBtn_; }
    std::shared_ptr<ShopBussinessPhotoView> photoView() const { return photoView_.lock(); }
    const std::optional<std::string>& returnCode() const { return returnCode_; }
    const std::optional<std::string>& status() const { return status_; }
    bool firstCommit() const { return firstCommit_; }
    const std::string& resonText() const { return resonText_; }
    const std::vector<RegionMember>& provinceArray() const { return provinceArray_; }
    const std::vector<BussinessShopSort>& sortArray() const { return sortArray_; }
    const std::optional<IndexPath>& saveImageIndexPath() const { return saveImageIndexPath_; }
    std::int64_t imageTag() const { return imageTag_; }
    const std::shared_ptr<shop_onboarding::PhotoFlow>& photoFlow() const { return photoFlow_; }

    // 1 in the general form for the store-type module, else 0.
    int s() const;
    const shop_onboarding::ShopFormRoles& roles() const { return descriptor_.roles[s()]; }
    // The row at a position; null outside the form.
    std::shared_ptr<BussinessBaseModel> rowAt(const IndexPath& path) const;

    // ---- Table --------------------------------------------------------------------------------------
    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(platform::ui::TableView& tableView, int section) override;
    void didSelectRow(platform::ui::TableView& tableView, const IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;

    // ---- Input ----------------------------------------------------------------------------------------
    void mvBussinessCellDidEditText(MVBussinessCell& cell, const std::string& text) override;
    void mvBussinessCellDidEndText(MVBussinessCell& cell, const std::string& text, platform::ui::TextField& field) override;
    void mvBussinessTopTitleCellDidEditText(MVBussinessTopTitleCell& cell, const std::string& text) override;
    void mvBussinessCodeCellDidEditText(MVBussinessCodeCell& cell, const std::string& text) override;
    void mvBussinessCodeCellDidClickCodeBtn(MVBussinessCodeCell& cell, platform::ui::Button& button) override;
    void mvBussinessSelectedCellDidClickSelectedBtn(MVBussinessSelectedCell& cell, platform::ui::Button& button) override;
    void mvBussinessSortMoreCellDidClickSortMoreWithStr(MVBussinessSortMoreCell& cell, const std::string& text) override;

    // Region.
    void chooseRegion();
    void getProvinceArray();
    void cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker& picker, RegionChoice dict) override;
    // Category (auto-parts form).
    void getCategory();
    void getSortData();
    void sendPopViewDidClickCellWithMember(SendPopView& view, const SendPopElement& member) override;
    // The tyre-shop variant for a chosen category value.
    void applyCategoryVariant(const std::string& value);
    // Location.
    void mapLocationBtnClick();
    void applyLocation(const GoLocationResult& result);
    // SMS code.
    void didClickCodeBtn(const std::shared_ptr<platform::ui::Button>& button);
    void requestCodeMessage(const std::shared_ptr<platform::ui::Button>& button, const std::string& phone);
    // Salesman.
    void setupSellerWithCode(const std::string& code, const IndexPath& indexPath);

    // ---- Photos ---------------------------------------------------------------------------------------
    void mvBussinessImageCellDidClickImageWithTag(MVBussinessImageCell& cell, int tag) override;
    void shopBussinessPhotoViewDidClickPhoto(ShopBussinessPhotoView& view, platform::ui::Button& button) override;
    // A photo ready from the flow (none: it could not be scaled or encoded).
    void didPickPhoto(int sheetTag, const std::optional<std::vector<std::uint8_t>>& jpeg, const platform::ImagePtr& scaled);
    void uploadImageWithImageData(const std::vector<std::uint8_t>& data, const platform::ImagePtr& image,
                                  const std::optional<IndexPath>& indexPath, const std::shared_ptr<BussinessBaseModel>& model,
                                  std::int64_t imageTag);

protected:
    void setParam(const std::string& key, const std::string& value);
    void reloadRow(const IndexPath& path);
    void endEditing();
    // Lays the review-state bar out again and shows it with the text.
    void showStatusBar(const std::string& text, bool tappable);
    // Confirm and tick usable, every row editable but a filled phone row.
    void unlockForReview();
    void popSelf();
    int sectionRowCount(int section) const;

    const shop_onboarding::ShopFormDescriptor& descriptor_;
    std::optional<std::string> moduleId_;
    std::optional<std::string> moduleName_;
    BussinessSections bussinessArray_;
    std::shared_ptr<nlohmann::ordered_json> paramDict_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> protocolBtn_;
    std::weak_ptr<platform::ui::Button> statusLabel_;
    std::weak_ptr<platform::ui::Button> confirmBtn_;
    std::weak_ptr<ShopBussinessPhotoView> photoView_;
    std::vector<RegionMember> provinceArray_;
    std::vector<BussinessShopSort> sortArray_;
    std::optional<IndexPath> saveImageIndexPath_;
    std::int64_t imageTag_ = 0;
    std::weak_ptr<MVBussinessCodeCell> codeCell_;
    std::string resonText_;
    std::optional<std::string> status_;
    bool firstCommit_ = false;
    std::shared_ptr<BussinessBaseModel> delModel_;
    std::optional<std::string> returnCode_;
    std::shared_ptr<shop_onboarding::PhotoFlow> photoFlow_;
    bool backSwapped_ = false;
};

// The auto-parts / tyre-shop form.
class ShopBussinessViewController : public ShopFormViewController {
public:
    ShopBussinessViewController() : ShopFormViewController(shop_onboarding::autoPartsFormDescriptor()) {}
};

// The general shop form.
class MVNewBussinessInsideViewController : public ShopFormViewController {
public:
    MVNewBussinessInsideViewController() : ShopFormViewController(shop_onboarding::generalFormDescriptor()) {}
};
