#pragma once
// The shop application forms on the application-form core: the shop avatar above the table, and what
// only the shop forms have: their rows by position (with s, the store-type section of one module),
// the auto-parts category with its tyre-shop variant, the store-type choice, the photo slots by
// position, and the earlier application applied by the descriptor's steps.
//
// ShopBussinessViewController (auto-parts / tyre shops) and MVNewBussinessInsideViewController (every
// other module) are this one implementation with their descriptors.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "onboarding_kit/application_form/application_form.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "shop_onboarding/shop_form_descriptor.h"

namespace platform::ui {
class Button;
}

namespace shop_onboarding {

inline constexpr const char* kCategoryPopTitle = "请选择类别:";
inline constexpr const char* kTyreLicenceTitle = "营业执照或道路运输许可证：";
inline constexpr const char* kLicenceTitle = "营业执照";
inline constexpr double kHeaderHeight = 141;

// Registers both forms under their class names.
void registerFormScreens();

}  // namespace shop_onboarding

class ShopFormViewController : public ApplicationFormViewController,
                               public ShopBussinessPhotoViewDelegate,
                               public SendPopViewDelegate {
public:
    // The descriptor is kept by reference and must outlive the form (the two shipped ones are static).
    explicit ShopFormViewController(const shop_onboarding::ShopFormDescriptor& descriptor);
    ~ShopFormViewController() override;
    const shop_onboarding::ShopFormDescriptor& descriptor() const { return descriptor_; }

    // ---- Set by the opener ----------------------------------------------------------------------------
    const std::optional<std::string>& moduleId() const { return moduleId_; }
    void setModuleId(std::optional<std::string> moduleId) { moduleId_ = std::move(moduleId); }
    const std::optional<std::string>& moduleName() const { return moduleName_; }
    void setModuleName(std::optional<std::string> moduleName) { moduleName_ = std::move(moduleName); }

    // ---- Set-up and load ------------------------------------------------------------------------------
    void viewDidLoad() override;
    // Builds the rows from the list, pre-fills the phone, then loads the earlier application.
    void getData() override;
    // Loads the earlier application of this user and module.
    virtual void updataData();
    // Applies a load reply: the descriptor's steps in order, then the review state.
    void applyApplication(const nlohmann::ordered_json& reply);

    // ---- Rows -------------------------------------------------------------------------------------------
    // 1 in the general form for the store-type module, else 0.
    int s() const;
    const shop_onboarding::ShopFormRoles& roles() const { return descriptor_.roles[s()]; }
    onboarding_kit::FormRoles formRoles() const override { return roles(); }

    // ---- Input --------------------------------------------------------------------------------------------
    void mvBussinessSortMoreCellDidClickSortMoreWithStr(MVBussinessSortMoreCell& cell, const std::string& text) override;
    // Category (auto-parts form).
    void getCategory();
    void getSortData();
    void sendPopViewDidClickCellWithMember(SendPopView& view, const SendPopElement& member) override;
    // The tyre-shop variant for a chosen category value.
    void applyCategoryVariant(const std::string& value);

    // ---- Photos -----------------------------------------------------------------------------------------
    void shopBussinessPhotoViewDidClickPhoto(ShopBussinessPhotoView& view, platform::ui::Button& button) override;
    void uploadImageWithImageData(const std::vector<std::uint8_t>& data, const platform::ImagePtr& image,
                                  const std::optional<IndexPath>& indexPath, const std::shared_ptr<BussinessBaseModel>& model,
                                  std::int64_t imageTag) override;

    // ---- Read-only state ------------------------------------------------------------------------------
    const std::shared_ptr<BussinessBaseModel>& delModel() const { return delModel_; }
    std::shared_ptr<ShopBussinessPhotoView> photoView() const { return photoView_.lock(); }
    const std::optional<std::string>& returnCode() const { return returnCode_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::vector<BussinessShopSort>& sortArray() const { return sortArray_; }

protected:
    std::shared_ptr<platform::ui::View> makeTableHeader() override;
    std::optional<std::string> requestKey(RowKind kind, const IndexPath& path) const override;
    void pickerTapped(const BussinessBaseModel& row) override;
    bool checkConditionHolds(int condition) const override;
    void sendApplication() override;
    void reviewStateApplied(onboarding_kit::ReviewState state) override;

    const shop_onboarding::ShopFormDescriptor& descriptor_;
    std::optional<std::string> moduleId_;
    std::optional<std::string> moduleName_;
    std::weak_ptr<ShopBussinessPhotoView> photoView_;
    std::vector<BussinessShopSort> sortArray_;
    std::shared_ptr<BussinessBaseModel> delModel_;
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
