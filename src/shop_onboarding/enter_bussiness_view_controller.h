#pragma once
// "补充签署线上协议": completes a log-in whose merchant has not signed the online agreement. The
// merchant locates the shop on the map, keeps the agreement ticked and taps "提交"; only when the
// service accepts is the handed-over merchant record stored, "kLoginNotification" posted and the stack
// popped to its root. Until then neither the back button nor the back swipe leaves the screen.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/application_form/leave_rule.h"
#include "onboarding_kit/form_cells/protocol_view.h"
#include "onboarding_kit/form_model/bussiness_model.h"
#include "onboarding_kit/location/go_location_model.h"
#include "platform/ui/table_view.h"

namespace platform::ui {
class Button;
}  // namespace platform::ui

namespace shop_onboarding {
inline constexpr const char* kSignedDefault = "成功签署入驻协议!";
inline constexpr const char* kAgreementTitle = "补充签署线上协议";
inline constexpr const char* kMustSignMessage = "需补充签署线上协议才可获取商家线上店铺信息";
inline constexpr const char* kShopAddressTitle = "店铺地址";
inline constexpr const char* kChooseAddressPrompt = "请选择详细地址";

// Registers the agreement screen, both forms and the module chooser.
void registerScreens();

// The inputs of the settle-in agreement screen, set by whoever opens it before it is shown. The log-in
// screen below this layer hands them over by name (foundation::kShopTypeInput, kSellerIdInput,
// kMemberInput).
class AgreementScreenInputs {
public:
    virtual ~AgreementScreenInputs() = default;
    virtual void setShopType(const std::optional<std::string>& shopType) = 0;
    virtual void setSellerId(const std::optional<std::string>& sellerId) = 0;
    virtual void setMember(const std::optional<LoginMember>& member) = 0;
};
}  // namespace shop_onboarding

class EnterBussinessViewController : public LeaveGuardedViewController,
                                     public shop_onboarding::AgreementScreenInputs,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate,
                                     public ProtocolViewDelegate {
public:
    EnterBussinessViewController();
    ~EnterBussinessViewController() override;
    void init() override;
    std::string className() const override { return "EnterBussinessViewController"; }
    void viewDidLoad() override;

    // "1": the auto-parts agreement; anything else, nothing included, the exclusive-supply-shop one.
    void setShopType(const std::optional<std::string>& shopType) override { shopType_ = shopType; }
    void setSellerId(const std::optional<std::string>& sellerId) override { sellerId_ = sellerId; }
    void setMember(const std::optional<LoginMember>& member) override { member_ = member; }
    const std::optional<std::string>& shopType() const { return shopType_; }
    const std::optional<std::string>& sellerId() const { return sellerId_; }
    const std::optional<LoginMember>& member() const { return member_; }
    // The agreement's name as shown.
    std::string agreementTitle() const;

    // Made on first read: {"sellerId"}.
    nlohmann::ordered_json& paramDict();
    const BussinessSections& dataArray();
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::ui::Button> confirmBtn() const { return confirmBtn_.lock(); }
    std::shared_ptr<ProtocolView> protocolView() const { return protocolView_.lock(); }

    // Table.
    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(platform::ui::TableView& tableView, int section) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

    void mapLocationBtnClick();
    void applyLocation(const GoLocationResult& result);
    void protocolViewDidClickConfirmBtn(ProtocolView& view, platform::ui::Button& button) override;
    void protocolViewDidClickProtocolBtn(ProtocolView& view, platform::ui::Button& button) override;
    // The sign request.
    void didClickConfrimBtn();

    // While on screen the back button only tells the merchant to sign.
    void popToHome() override;

private:
    std::optional<std::string> shopType_;
    std::optional<std::string> sellerId_;
    std::optional<LoginMember> member_;
    std::unique_ptr<nlohmann::ordered_json> paramDict_;
    BussinessSections dataArray_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::weak_ptr<platform::ui::Button> confirmBtn_;
    std::weak_ptr<ProtocolView> protocolView_;
};
