#pragma once
// "厂商批发城入驻": the wholesaler application form, on the application-form core. Its sections come
// from "Wholesalers.plist"; the brand and photo sections are taken out when the form is built and
// come back with the shop mode. What is its own: the modules, market and referrer rows computed from
// the chosen modules and market (and their re-choice through the choosers), the shop mode and
// settlement pop-ups, the photo section's rules (only the photo rows the shop mode and the modules
// call for), and the earlier application as the onboarding service model loads it.
//
// The form runs on the main thread only; its mutating operations check that in test builds.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "onboarding_kit/application_form/application_form.h"
#include "onboarding_kit/onboarding_service/wholesalers_records.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "platform/base/notifications.h"
#include "wholesaler_onboarding/photo_rules.h"
#include "wholesaler_onboarding/wholesaler_form_descriptor.h"
#include "wholesaler_onboarding/wholesalers_choose_model.h"

namespace wholesaler_onboarding {

inline constexpr const char* kWholesalerFormTitle = "厂商批发城入驻";
// The photo section as the list gives it, archived when the form is built.
inline constexpr const char* kImageGroupFile = "imageGroup.data";
inline constexpr const char* kOptionPopTitle = "请选择类型:";
inline constexpr const char* kShopModeOptions = "wholesale_shop_mode";
inline constexpr const char* kSettlementOptions = "wholesale_settlement_cycle";
}  // namespace wholesaler_onboarding

class WholesalersViewController : public ApplicationFormViewController, public SendPopViewDelegate {
public:
    WholesalersViewController();
    ~WholesalersViewController() override;

    // ---- Set by the module chooser (the grid sets nothing) -------------------------------------------
    void setSelectedArray(WholesalersChooseList list);
    const WholesalersChooseList& selectedArray() const { return selectedArray_; }
    void setBussinessModel(std::shared_ptr<WholesalersBussinessListModel> market);
    const std::shared_ptr<WholesalersBussinessListModel>& bussinessModel() const { return bussinessModel_; }

    // ---- Screen ---------------------------------------------------------------------------------------
    void viewDidLoad() override;
    // The light status bar; the first appearance builds the form (loadData) once.
    void viewDidAppear(bool animated) override;
    // Builds the form, or reuses it (the three recomputations again), then the user step.
    void getData() override;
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
    onboarding_kit::FormRoles formRoles() const override;

    // ---- Earlier application ----------------------------------------------------------------------------
    // The earlier application's load (five-section form only); the overlay stays up while it runs.
    virtual void updataData();

    // ---- Input ------------------------------------------------------------------------------------------
    void getShop();
    void gobackToChoose();
    void getCategory();
    void getAccounts();
    void getSortDataWithType(const std::string& type);
    void sendPopViewDidClickCellWithMember(SendPopView& view, const SendPopElement& member) override;
    // The chooser's re-choice: the records at once, the recomputations on the main queue.
    void handleReChoice(const wholesaler_onboarding::SendBussinessAndSaller& object);

    // ---- Photos -----------------------------------------------------------------------------------------
    void uploadImageWithImageData(const std::vector<std::uint8_t>& data, const platform::ImagePtr& image,
                                  const std::optional<IndexPath>& indexPath, const std::shared_ptr<BussinessBaseModel>& model,
                                  std::int64_t imageTag) override;

    // ---- State --------------------------------------------------------------------------------------------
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
    // The last load failure's code as decimal text, or "299" once an application is known; "" before.
    std::string returnCode() const { return returnCode_.value_or(""); }
    void setReturnCode(std::string code) { returnCode_ = std::move(code); }
    bool hasShowLoading() const { return hasShowLoading_; }
    bool hasCreateSubViews() const { return hasCreateSubViews_; }
    // Kept for the pop-ups: the option lists, fetched once.
    const std::optional<std::vector<BussinessShopSort>>& sortArray() const { return sortArray_; }
    const std::optional<std::vector<BussinessShopSort>>& accountArray() const { return accountArray_; }

protected:
    std::optional<std::string> requestKey(RowKind kind, const IndexPath& path) const override;
    void pickerTapped(const BussinessBaseModel& row) override;
    bool checkConditionHolds(int condition) const override;
    void sendApplication() override;
    void reviewStateApplied(onboarding_kit::ReviewState state) override;

    // Overlay down, or the earlier application's load when someone is signed in.
    void userStep();
    // The photo section as the list gives it, from the archive or, failing that, from the list.
    std::shared_ptr<BussinessGroup> freshImageGroup() const;
    void refillPhotos(BussinessGroup& section);

    WholesalersChooseList selectedArray_;
    std::shared_ptr<WholesalersBussinessListModel> bussinessModel_;
    std::shared_ptr<BussinessGroup> imageGroup_;
    std::shared_ptr<BussinessGroup> brandGroup_;
    bool hasShowImage_ = false;
    bool hasShowBrandNum_ = false;
    std::array<bool, wholesaler_onboarding::kPhotoRowCount> photoFlags_{};
    std::shared_ptr<WholesalersModel> successModel_;
    bool hasUpdate_ = false;
    bool hasShowLoading_ = false;
    bool hasCreateSubViews_ = false;
    std::optional<std::vector<BussinessShopSort>> sortArray_;
    std::optional<std::vector<BussinessShopSort>> accountArray_;

private:
    void loadSucceeded(const std::shared_ptr<WholesalersModel>& result);
    // The section at the brand's place leaves (back into brandGroup), and "trademarkingno" empties.
    void takeBrandSectionOut();
    // The pop-up of a list (tag 0 shop modes, 1 settlement cycles), fetched first while it has none.
    void openOptions(const std::optional<std::vector<BussinessShopSort>>& options, const std::string& type, int tag);
    void applyReChoice(const std::string& previousMarketId);

    platform::ObserverToken reChoice_;
};
