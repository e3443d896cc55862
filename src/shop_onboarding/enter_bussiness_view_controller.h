#pragma once
// The settle-in agreement screen, as far as log-in needs it: it names the agreement for the shop type,
// and "提交" signs it for the seller; only a signed agreement stores the handed-over merchant record,
// completes the log-in ("kLoginNotification") and pops back to the root. Its back button never leaves.
// The full application screens replace it in place.
#include <memory>
#include <optional>
#include <string>

#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/user_store/user_tool.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

namespace shop_onboarding {
inline constexpr const char* kSignedDefault = "成功签署入驻协议!";

// Registers the agreement screen.
void registerScreens();
}  // namespace shop_onboarding

class EnterBussinessViewController : public ShopBaseViewController, public foundation::AgreementScreenInputs {
public:
    void init() override;
    std::string className() const override { return "EnterBussinessViewController"; }
    void viewDidLoad() override;

    // "1": the auto-parts agreement; anything else, nothing included, the exclusive-supply-shop one.
    void setShopType(const std::optional<std::string>& shopType) override;
    void setSellerId(const std::optional<std::string>& sellerId) override { sellerId_ = sellerId; }
    void setMember(const std::optional<LoginMember>& member) override { member_ = member; }
    const std::optional<std::string>& shopType() const { return shopType_; }
    const std::optional<std::string>& sellerId() const { return sellerId_; }
    const std::optional<LoginMember>& member() const { return member_; }
    // The agreement's name as shown.
    std::string agreementTitle() const;

    // Stays: the merchant has to sign before the shop's data can be had.
    void didClickPushBackBtn() override;
    void submit();

private:
    void refreshAgreement();

    std::optional<std::string> shopType_;
    std::optional<std::string> sellerId_;
    std::optional<LoginMember> member_;
    std::shared_ptr<platform::ui::Label> agreementLabel_;
    std::shared_ptr<platform::ui::Button> submitButton_;
};
