#pragma once
// The core both application forms stand on (the shop forms and the wholesaler form). A form is a
// grouped table of rows from a property list, the agreement footer under it and the review bar over
// the top; every value the user gives goes into the request dictionary at once, under the key of
// its row's position. What the forms share is done here once: the table and its row views, typed
// text, the house number, the region and location pickers, the SMS code, the agent-code lookup, the
// photo taking, the review state, the back rule with its alerts, the agreement row, the submit's
// checks and the answers to a failed load of the earlier application. A form gives its descriptor
// (data) and what is its own: where its rows are, which key a row writes, its pickers, how its
// earlier application is loaded and applied, and how its photos and its application are sent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service_api/service_failure.h"
#include "onboarding_kit/application_form/form_descriptor.h"
#include "onboarding_kit/application_form/leave_rule.h"
#include "onboarding_kit/application_form/review_bar.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "onboarding_kit/form_cells/protocol_view.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/location/go_location_model.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "platform/media/image.h"
#include "platform/ui/alert.h"
#include "platform/ui/index_path.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/table_view.h"

namespace platform::ui {
class Button;
}

namespace onboarding_kit {

class PhotoFlow;

inline constexpr const char* kConfirmTitle = "确认提交";
inline constexpr const char* kFetchingStatus = "正在获取数据";
inline constexpr const char* kSendingCodeStatus = "正在发送验证码";
inline constexpr const char* kPhoneMissing = "需要填写手机号码!";
inline constexpr const char* kUploadingStatus = "正在上传图片";
// The located-address row's text until a place is picked.
inline constexpr const char* kLocatePrompt = "点击定位发货地址";
// The returnCode of a form whose account is known to have an application (submitted, or loaded
// with a review state).
inline constexpr const char* kApplicationKnownCode = "299";
// The photo sheet of the shop avatar; a row's photo sheet carries section + row + 5.
inline constexpr int kAvatarSheetTag = 9999;
// The text field tag of the house-number row.
inline constexpr int kHouseNumberFieldTag = 11;
// How long an information the form shows stays at least, and the HUD's usual minimum.
inline constexpr double kLingeringInfoSeconds = 4;
inline constexpr double kUsualHudMinimum = 0.3;

// An information in the HUD that stays at least 4 seconds.
void showLingeringInfo(const std::string& text);
// The option pop-up over the key window: each line an option's value, answering `delegate`.
void showOptionPop(const std::vector<BussinessShopSort>& options, const std::string& title, int tag,
                   std::weak_ptr<SendPopViewDelegate> delegate);
// "正在获取数据" over blocked touches, while a list of options is fetched.
void showFetchingOptions();
// A list of options that did not come: a transport failure's message as an HUD error; any other
// failure takes the HUD down without a word.
void answerOptionListFailure(const foundation::ServiceFailure& failure);

}  // namespace onboarding_kit

class ApplicationFormViewController : public LeaveGuardedViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public MVBussinessCellDelegate,
                                      public MVBussinessTopTitleCellDelegate,
                                      public MVBussinessCodeCellDelegate,
                                      public MVBussinessSelectedCellDelegate,
                                      public MVBussinessSortMoreCellDelegate,
                                      public MVBussinessImageCellDelegate,
                                      public ProtocolViewDelegate,
                                      public CityChangePickerDelegate,
                                      public platform::ui::AlertDelegate {
public:
    using IndexPath = platform::ui::IndexPath;

    // The descriptor is kept by reference and must outlive the form (the shipped ones are static).
    explicit ApplicationFormViewController(const onboarding_kit::ApplicationFormDescriptor& descriptor);
    ~ApplicationFormViewController() override;
    std::string className() const override { return formDescriptor_.className; }

    // ---- Set-up and load ------------------------------------------------------------------------------
    void viewDidLoad() override;
    // The table (with the form's header, if any), the agreement footer and the review bar.
    void setupTableView();
    void loadData() { getData(); }
    // Builds the form (or reuses it) and loads the earlier application; also the retry of a failed load.
    virtual void getData() = 0;
    // Moves the table over 0.3 s: to y 0 when the review bar is hidden, else 40 below where it is now.
    void setupStatusHidden(bool hidden);

    // ---- Rows -------------------------------------------------------------------------------------------
    virtual onboarding_kit::FormRoles formRoles() const = 0;
    // The row at a position; null outside the form.
    std::shared_ptr<BussinessBaseModel> rowAt(const IndexPath& path) const;
    std::shared_ptr<BussinessBaseModel> rowAt(int section, int row) const { return rowAt(IndexPath{section, row}); }

    // ---- Earlier application and review state ---------------------------------------------------------
    // The review state's bar, locks and buttons ("" changes nothing).
    void applyReviewState(const std::string& status);
    // The failed load, answered by the descriptor's table by the failure's kind and the code the form
    // keeps as its returnCode: the failure's code as the service wrote it, or, when the form heard of
    // the failure through an error record, the record's integer code in decimal ("011" is kept as "11").
    void loadFailed(const foundation::ServiceFailure& failure);
    void loadFailed(const foundation::FailureRecord& record);
    virtual void didClickStatus();

    // ---- Back rule ----------------------------------------------------------------------------------
    // Leaving also ends the HUD's activity.
    void viewWillDisappear(bool animated) override;
    void popToHome() override;
    void alertClicked(platform::ui::Alert& alert, int buttonIndex) override;
    // Whether the form is still in a navigation stack (replies and alert answers act only then).
    bool isInStack() const;

    // ---- Agreement row and submit -------------------------------------------------------------------
    void protocolViewDidClickConfirmBtn(ProtocolView& view, platform::ui::Button& button) override;
    void protocolViewDidClickProtocolBtn(ProtocolView& view, platform::ui::Button& button) override;
    // The log-in gate, the checks in order, then the form's request.
    virtual void didClickConfrimBtn();

    // ---- Table ------------------------------------------------------------------------------------------
    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(platform::ui::TableView& tableView, int section) override;
    void didSelectRow(platform::ui::TableView& tableView, const IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;

    // ---- Input ------------------------------------------------------------------------------------------
    void mvBussinessCellDidEditText(MVBussinessCell& cell, const std::string& text) override;
    void mvBussinessCellDidEndText(MVBussinessCell& cell, const std::string& text, platform::ui::TextField& field) override;
    void mvBussinessTopTitleCellDidEditText(MVBussinessTopTitleCell& cell, const std::string& text) override;
    void mvBussinessCodeCellDidEditText(MVBussinessCodeCell& cell, const std::string& text) override;
    void mvBussinessCodeCellDidClickCodeBtn(MVBussinessCodeCell& cell, platform::ui::Button& button) override;
    void mvBussinessSelectedCellDidClickSelectedBtn(MVBussinessSelectedCell& cell, platform::ui::Button& button) override;
    // Region.
    void chooseRegion();
    void getProvinceArray();
    void cityChangePickerDidSelectedPickerViewWithDict(CityChangePicker& picker, RegionChoice dict) override;
    // Location.
    virtual void mapLocationBtnClick();
    // The picker's result: the coordinates, the place in the located row and the address key.
    void applyLocation(const GoLocationResult& result);
    // SMS code.
    void didClickCodeBtn(const std::shared_ptr<platform::ui::Button>& button);
    void requestCodeMessage(const std::shared_ptr<platform::ui::Button>& button, const std::string& phone);
    // The salesman lookup; a reply counts only while the row still holds the code looked up.
    void setupSellerWithCode(const std::string& code, const IndexPath& indexPath);

    // ---- Photos -----------------------------------------------------------------------------------------
    void mvBussinessImageCellDidClickImageWithTag(MVBussinessImageCell& cell, int tag) override;
    // A photo ready from the flow for the sheet of that tag (none: it could not be scaled or encoded).
    void didPickPhoto(int sheetTag, const std::optional<std::vector<std::uint8_t>>& jpeg, const platform::ImagePtr& scaled);
    // Uploads the photo of a row (or of the avatar: no position, tag 0) and stores what comes back.
    virtual void uploadImageWithImageData(const std::vector<std::uint8_t>& data, const platform::ImagePtr& image,
                                          const std::optional<IndexPath>& indexPath,
                                          const std::shared_ptr<BussinessBaseModel>& model, std::int64_t imageTag) = 0;

    // ---- State ------------------------------------------------------------------------------------------
    // The request dictionary, an object of texts.
    const nlohmann::ordered_json& paramDict() const { return *paramDict_; }
    std::shared_ptr<nlohmann::ordered_json> paramDictPtr() const { return paramDict_; }
    const BussinessSections& bussinessArray() const { return bussinessArray_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::ui::Button> statusLabel() const { return statusLabel_.lock(); }
    std::shared_ptr<platform::ui::Button> confirmBtn() const { return confirmBtn_.lock(); }
    const std::shared_ptr<platform::ui::Button>& protocolBtn() const { return protocolBtn_; }
    std::shared_ptr<MVBussinessCodeCell> codeCell() const { return codeCell_.lock(); }
    const std::vector<RegionMember>& provinceArray() const { return provinceArray_; }
    const std::optional<IndexPath>& saveImageIndexPath() const { return saveImageIndexPath_; }
    std::int64_t imageTag() const { return imageTag_; }
    const std::string& resonText() const { return resonText_; }
    bool firstCommit() const { return firstCommit_; }
    const std::shared_ptr<onboarding_kit::PhotoFlow>& photoFlow() const { return photoFlow_; }

protected:
    enum class RowKind { Text, TopTitle, Code };

    // ---- What the form gives ----------------------------------------------------------------------
    // The table's header view; none by default.
    virtual std::shared_ptr<platform::ui::View> makeTableHeader() { return nullptr; }
    // The request key a row of that kind writes at that position, when it writes one.
    virtual std::optional<std::string> requestKey(RowKind kind, const IndexPath& path) const = 0;
    // A picker row's button was tapped (the row is not locked).
    virtual void pickerTapped(const BussinessBaseModel& row) = 0;
    // Whether a submit check's condition holds.
    virtual bool checkConditionHolds(int condition) const;
    // Sends the checked application; its outcome calls applicationSubmitted or shows the failure.
    virtual void sendApplication() = 0;
    // What the form adds to a review state just applied.
    virtual void reviewStateApplied(onboarding_kit::ReviewState /*state*/) {}

    // ---- Shared steps the form calls --------------------------------------------------------------
    void setParam(const std::string& key, const std::string& value);
    void removeParam(const std::string& key);
    // Reloads the rows the table has.
    void reloadRows(const std::vector<IndexPath>& rows);
    void endEditing();
    int sectionRowCount(int section) const;
    // The reporting cell's position, when the table shows it at a row of the form.
    std::optional<IndexPath> positionOf(const platform::ui::TableViewCell& cell) const;
    // The submit succeeded: its message, the bar "审核中允许修改" (the table moves once), "299".
    void applicationSubmitted(const std::string& message);
    // The row's cell, when on screen, shows the picture at once.
    void showPictureAtOnce(const IndexPath& path, const platform::ImagePtr& picture);
    void popSelf();

    const onboarding_kit::ApplicationFormDescriptor& formDescriptor_;
    BussinessSections bussinessArray_;
    std::shared_ptr<nlohmann::ordered_json> paramDict_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> protocolBtn_;
    std::weak_ptr<platform::ui::Button> confirmBtn_;
    std::weak_ptr<platform::ui::Button> statusLabel_;
    std::weak_ptr<MVBussinessCodeCell> codeCell_;
    std::vector<RegionMember> provinceArray_;
    std::optional<IndexPath> saveImageIndexPath_;
    std::int64_t imageTag_ = 0;
    std::string resonText_;
    // The loaded review state, when there was one.
    std::optional<std::string> status_;
    bool firstCommit_ = false;
    // The last load failure's code, or "299" once an application is known; none before.
    std::optional<std::string> returnCode_;
    std::shared_ptr<onboarding_kit::PhotoFlow> photoFlow_;

private:
    void textEdited(RowKind kind, const platform::ui::TableViewCell& cell, const std::string& text);
    void loadFailed(const foundation::ServiceFailure& failure, std::string returnCode);
};
