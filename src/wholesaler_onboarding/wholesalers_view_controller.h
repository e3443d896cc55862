#pragma once
// "厂商批发城入驻": the wholesaler application form. Its sections come from "Wholesalers.plist"; the
// brand and photo sections are taken out when the form is built and come back with the shop mode. The
// form computes its modules, market and referrer rows from the chosen modules and market, pre-fills
// the phone, and keeps only the photo rows the shop mode and the modules call for. Everything the user
// gives goes into the request dictionary under the key of its row's position.
//
// The form runs on the main thread only; its mutating operations check that in test builds.
#include <array>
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
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "onboarding_kit/regions/address_tool.h"
#include "platform/base/notifications.h"
#include "platform/media/image.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_view.h"
#include "wholesaler_onboarding/photo_rules.h"
#include "wholesaler_onboarding/wholesalers_choose_model.h"

namespace wholesaler_onboarding {

inline constexpr const char* kWholesalerFormTitle = "厂商批发城入驻";
inline constexpr const char* kWholesalerAgreementName = "《批发商入驻协议》";
inline constexpr const char* kWholesalerConfirmTitle = "确认提交";
// The photo section as the list gives it, archived when the form is built.
inline constexpr const char* kImageGroupFile = "imageGroup.data";
// The returnCode of a form whose account is known to have an application.
inline constexpr const char* kHasApplicationCode = "299";
inline constexpr double kStatusBarHeight = 40;
inline constexpr double kFooterHeight = 180;

inline constexpr const char* kFetchingStatus = "正在获取数据";
inline constexpr const char* kOptionPopTitle = "请选择类型:";
inline constexpr const char* kShopModeOptions = "wholesale_shop_mode";
inline constexpr const char* kSettlementOptions = "wholesale_settlement_cycle";
inline constexpr const char* kLocatePrompt = "点击定位发货地址";
inline constexpr const char* kSendingCodeStatus = "正在发送验证码";
inline constexpr const char* kPhoneMissing = "需要填写手机号码!";
inline constexpr const char* kUploadingStatus = "正在上传图片";
inline constexpr const char* kSubmittingStatus = "正在提交";
inline constexpr const char* kComprehensiveMarket = "综合批发商城";
// The review states' bar texts, and the hint a rejected or new application shows.
inline constexpr const char* kUnderReviewText = "审核中允许修改";
inline constexpr const char* kApprovedText = "审核通过不可修改资料";
inline constexpr const char* kRejectedText = "审核不通过，请点击查看原因";
inline constexpr const char* kRetailHint = "主营零售，附带批发的商家请入驻线下店!";
inline constexpr double kRetailHintSeconds = 4;
inline constexpr double kDefaultHudMinimum = 0.3;
inline constexpr const char* kRejectReasonTitle = "审核失败原因";
inline constexpr const char* kAlertTitle = "提示";
inline constexpr const char* kAlertUnderstood = "我知道了";
inline constexpr const char* kLeaveQuestion = "退出当前页面，您所填写的信息将会被清空";
inline constexpr int kLeaveAlertTag = 998;
inline constexpr int kClosingAlertTag = 10010;
inline constexpr const char* kAgreementPageTitle = "批发商申请入驻协议";

// One check of the submit, in the order they run: the request key, what it asks of the value, the
// message of a failure, and for the photo rules the photo row whose flag decides.
struct SubmitCheck {
    enum class Rule {
        Required,              // empty fails
        LicenceNumber,         // empty fails; else every blank is taken out
        Address,               // empty fails; else trimmed at both ends
        BlankWhenEmpty,        // never fails; an empty value becomes ""
        Brand,                 // brand section shown and empty fails; hidden becomes ""
        ShownRequired,         // row shown and empty fails
        ShownRequiredElseBlank,  // row shown and empty fails; row hidden becomes ""
        ShownRequiredOrBlank,  // row shown and empty fails; otherwise an empty value becomes ""
        Optional,              // row hidden or value empty becomes ""
    };
    const char* key;
    Rule rule;
    const char* message;
    int photoRow = -1;
};
extern const std::vector<SubmitCheck> kSubmitChecks;

}  // namespace wholesaler_onboarding

namespace shop_onboarding {
class PhotoFlow;
}

namespace wholesaler_onboarding {
struct SendBussinessAndSaller;

}  // namespace wholesaler_onboarding

class WholesalersViewController : public ShopBaseViewController,
                                  public platform::ui::TableViewDataSource,
                                  public platform::ui::TableViewDelegate,
                                  public MVBussinessCellDelegate,
                                  public MVBussinessTopTitleCellDelegate,
                                  public MVBussinessCodeCellDelegate,
                                  public MVBussinessSelectedCellDelegate,
                                  public MVBussinessImageCellDelegate,
                                  public ProtocolViewDelegate,
                                  public SendPopViewDelegate,
                                  public CityChangePickerDelegate {
public:
    WholesalersViewController();
    ~WholesalersViewController() override;
    std::string className() const override { return "WholesalersViewController"; }

    // ---- Set by the module chooser (the grid sets nothing) -------------------------------------------
    void setSelectedArray(WholesalersChooseList list);
    const WholesalersChooseList& selectedArray() const { return selectedArray_; }
    void setBussinessModel(std::shared_ptr<WholesalersBussinessListModel> market);
    const std::shared_ptr<WholesalersBussinessListModel>& bussinessModel() const { return bussinessModel_; }

    // ---- Screen ---------------------------------------------------------------------------------------
    void viewDidLoad() override;
    // The light status bar; the first appearance builds the form (loadData) once.
    void viewDidAppear(bool animated) override;
    void setupTableView();
    // Moves the table over 0.3 s: to y 0 when the review-state bar is hidden, 40 lower when it shows.
    void setupStatusHidden(bool hidden);
    void loadData();
    // Builds the form, or reuses it (the three recomputations again), then the user step.
    void getData();
    void createPlist();

    // ---- Recomputations ---------------------------------------------------------------------------------
    // Row (0,0) and "moduleIds" from the chosen modules.
    void changeModuleIdStatus();
    // Row (2,0), "plazaId" and the referrer row (2,1) from the chosen market.
    void changeBussinessStatus();
    // The photo rules: only the photo rows the shop mode and modules call for, refilled after a load.
    void changeImageWrite();
    // The sections a shop-mode pick brings: the photo section back, the brand section in or out, and
    // "shopMode" = the option's key. The caller has put the option's value into row (1,0).
    void changeShopModeWithOption(const BussinessShopSort& option);

    // ---- Positions ------------------------------------------------------------------------------------
    // 4, or 5 while the brand section shows.
    int imageSectionIndex() const;
    // 6 less one for each of the brand and photo sections that is out.
    int phoneSectionIndex() const;
    // The row at a position; null outside the sections.
    std::shared_ptr<BussinessBaseModel> rowAt(int section, int row) const;

    // ---- Earlier application, review state, back --------------------------------------------------
    // The earlier application's load (five-section form only); the overlay stays up while it runs.
    virtual void updataData();
    // Installs popToHome as the back action; leaving puts the plain one back and ends the HUD.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didClickPushBackBtn() override;
    void popToHome();
    void alertViewClickedButtonAtIndex(platform::ui::Alert& alert, int buttonIndex) override;
    virtual void didClickStatus();
    // The review state's rows, buttons and bar ("" changes nothing).
    void applyReviewState(const std::string& status);
    // The state of the last successful load ("" before one).
    const std::string& loadedStatus() const { return loadedStatus_; }

    // ---- Input ------------------------------------------------------------------------------------------
    virtual void mapLocationBtnClick();
    // The location picker's result: coordinates, the place row and "address".
    void applyLocation(const GoLocationResult& result);
    void getShop();
    void gobackToChoose();
    void getCategory();
    void getAccounts();
    void getSortDataWithType(const std::string& type);
    void chooseRegion();
    void getProvinceArray();
    void didClickCodeBtn(const std::shared_ptr<platform::ui::Button>& button);
    // The referrer lookup; a reply counts only while the row still holds the code looked up.
    void setupSellerWithCode(const std::string& code, const platform::ui::IndexPath& indexPath);
    // The chooser's re-choice: the records at once, the recomputations on the main queue.
    void handleReChoice(const wholesaler_onboarding::SendBussinessAndSaller& object);

    // ---- Submit -----------------------------------------------------------------------------------------
    virtual void didClickConfrimBtn();
    // The checks in order; the first failure's message, or none. Normalisations stay in paramDict.
    std::optional<std::string> checkApplication();

    // ---- Photos -----------------------------------------------------------------------------------------
    std::shared_ptr<shop_onboarding::PhotoFlow> photoFlow() const { return photoFlow_; }
    void didPickPhoto(const std::optional<std::vector<std::uint8_t>>& jpeg, const platform::ImagePtr& scaled);

    // ---- Delegates --------------------------------------------------------------------------------------
    void mvBussinessCellDidEditText(MVBussinessCell& cell, const std::string& text) override;
    void mvBussinessCellDidEndText(MVBussinessCell& cell, const std::string& text, platform::ui::TextField& field) override;
    void mvBussinessTopTitleCellDidEditText(MVBussinessTopTitleCell& cell, const std::string& text) override;
    void mvBussinessCodeCellDidEditText(MVBussinessCodeCell& cell, const std::string& text) override;
    void mvBussinessCodeCellDidClickCodeBtn(MVBussinessCodeCell& cell, platform::ui::Button& button) override;
    void mvBussinessSelectedCellDidClickSelectedBtn(MVBussinessSelectedCell& cell, platform::ui::Button& button) override;
    void mvBussinessImageCellDidClickImageWithTag(MVBussinessImageCell& cell, int tag) override;
    void protocolViewDidClickConfirmBtn(ProtocolView& view, platform::ui::Button& button) override;
    void protocolViewDidClickProtocolBtn(ProtocolView& view, platform::ui::Button& button) override;
    void sendPopViewDidClickCellWithMember(SendPopView& view, const SendPopElement& member) override;
    void cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker& picker, RegionChoice dict) override;

    // ---- Table ------------------------------------------------------------------------------------------
    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView,
                                       const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(platform::ui::TableView& tableView, int section) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;

    // ---- State --------------------------------------------------------------------------------------------
    const BussinessSections& bussinessArray() const { return bussinessArray_; }
    // The request dictionary (an object of texts).
    const nlohmann::ordered_json& paramDict() const;
    std::shared_ptr<nlohmann::ordered_json> paramDictPtr() const { return paramDict_; }
    const std::shared_ptr<BussinessGroup>& imageGroup() const { return imageGroup_; }
    const std::shared_ptr<BussinessGroup>& brandGroup() const { return brandGroup_; }
    bool hasShowImage() const { return hasShowImage_; }
    bool hasShowBrandNum() const { return hasShowBrandNum_; }
    // The photo rows' flags, in row order (hasShowBusinessLicenseImage … hasShowLicenseImage6).
    const std::array<bool, wholesaler_onboarding::kPhotoRowCount>& photoFlags() const { return photoFlags_; }
    const std::shared_ptr<WholesalersModel>& successModel() const { return successModel_; }
    void setSuccessModel(std::shared_ptr<WholesalersModel> model) { successModel_ = std::move(model); }
    bool hasUpdate() const { return hasUpdate_; }
    void setHasUpdate(bool update) { hasUpdate_ = update; }
    const std::string& returnCode() const { return returnCode_; }
    void setReturnCode(std::string code) { returnCode_ = std::move(code); }
    bool hasShowLoading() const { return hasShowLoading_; }
    bool hasCreateSubViews() const { return hasCreateSubViews_; }
    const std::string& resonText() const { return resonText_; }
    bool firstCommit() const { return firstCommit_; }

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::ui::Button> protocolBtn() const { return protocolBtn_; }
    std::shared_ptr<platform::ui::Button> confirmBtn() const { return confirmBtn_.lock(); }
    std::shared_ptr<platform::ui::Button> statusLabel() const { return statusLabel_.lock(); }
    std::shared_ptr<MVBussinessCodeCell> codeCell() const { return codeCell_.lock(); }

    // Kept for the input and photo steps: the option lists fetched once, the region tree, and the
    // photo being taken.
    const std::optional<std::vector<BussinessShopSort>>& sortArray() const { return sortArray_; }
    const std::optional<std::vector<BussinessShopSort>>& accountArray() const { return accountArray_; }
    const std::optional<std::vector<RegionMember>>& provinceArray() const { return provinceArray_; }
    const std::optional<platform::ui::IndexPath>& saveImageIndexPath() const { return saveImageIndexPath_; }
    long imageTag() const { return imageTag_; }

protected:
    // Overlay down, or the earlier application's load when someone is signed in.
    void userStep();
    void reloadRows(const std::vector<platform::ui::IndexPath>& rows);
    void setParam(const std::string& key, const std::string& value);
    void removeParam(const std::string& key);
    // The photo section as the list gives it, from the archive or, failing that, from the list.
    std::shared_ptr<BussinessGroup> freshImageGroup() const;
    void refillPhotos(BussinessGroup& section);

    BussinessSections bussinessArray_;
    std::shared_ptr<nlohmann::ordered_json> paramDict_;
    WholesalersChooseList selectedArray_;
    std::shared_ptr<WholesalersBussinessListModel> bussinessModel_;
    std::shared_ptr<BussinessGroup> imageGroup_;
    std::shared_ptr<BussinessGroup> brandGroup_;
    bool hasShowImage_ = false;
    bool hasShowBrandNum_ = false;
    std::array<bool, wholesaler_onboarding::kPhotoRowCount> photoFlags_{};
    std::shared_ptr<WholesalersModel> successModel_;
    bool hasUpdate_ = false;
    std::string returnCode_;
    bool hasShowLoading_ = false;
    bool hasCreateSubViews_ = false;
    std::string resonText_;
    bool firstCommit_ = false;

    std::weak_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> protocolBtn_;
    std::weak_ptr<platform::ui::Button> confirmBtn_;
    std::weak_ptr<platform::ui::Button> statusLabel_;
    std::weak_ptr<MVBussinessCodeCell> codeCell_;
    std::optional<std::vector<BussinessShopSort>> sortArray_;
    std::optional<std::vector<BussinessShopSort>> accountArray_;
    std::optional<std::vector<RegionMember>> provinceArray_;
    std::optional<platform::ui::IndexPath> saveImageIndexPath_;
    long imageTag_ = 0;

private:
    void loadSucceeded(const std::shared_ptr<WholesalersModel>& result);
    void loadFailed(long code, const std::string& message);
    void applyReChoice(const std::string& previousMarketId);
    void showAlert(const std::string& title, const std::string& message, int tag, std::vector<std::string> others = {});
    void endEditing();
    std::optional<platform::ui::IndexPath> positionOf(const platform::ui::TableViewCell& cell) const;

    platform::ObserverToken reChoice_;
    std::shared_ptr<shop_onboarding::PhotoFlow> photoFlow_;
    std::shared_ptr<platform::ui::AlertDelegate> alertForwarder_;
    bool backGoesHome_ = false;
    std::string loadedStatus_;
};
