#include "shop_onboarding/enter_bussiness_view_controller.h"

#include <nlohmann/json.hpp>

#include "foundation/config/app_config.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "platform/base/environment.h"
#include "platform/base/font.h"
#include "platform/base/notifications.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "shop_onboarding/endpoints.h"
#include "shop_onboarding/shop_form_view_controller.h"

namespace ui = platform::ui;

namespace shop_onboarding {

void registerScreens() {
    foundation::screenRegistry().add(foundation::kAgreementScreen, [] { return ui::make<EnterBussinessViewController>(); });
    registerFormScreens();
}

}  // namespace shop_onboarding

void EnterBussinessViewController::init() {
    ShopBaseViewController::init();
    setTitle("补充签署线上协议");
}

void EnterBussinessViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    // The log-in screen's "登录中" is still up.
    platform::env().get<ui::ProgressHUD>().dismiss();
    setupPushBack();

    double width = ui::Screen::main().bounds().width();
    agreementLabel_ = ui::make<ui::Label>();
    agreementLabel_->setFrame(platform::Rect(15, 84, width - 30, 30));
    agreementLabel_->setFont(platform::Font::system(15));
    view()->addSubview(agreementLabel_);
    refreshAgreement();

    submitButton_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    submitButton_->setFrame(platform::Rect(15, 140, width - 30, 44));
    submitButton_->setTitle(std::string("提交"));
    submitButton_->setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    std::weak_ptr<EnterBussinessViewController> weak = sharedAs<EnterBussinessViewController>();
    submitButton_->addAction(
        ui::ControlEvent::TouchUpInside,
        [weak](ui::Control&) {
            if (auto self = weak.lock()) self->submit();
        },
        weak);
    view()->addSubview(submitButton_);
}

void EnterBussinessViewController::setShopType(const std::optional<std::string>& shopType) {
    shopType_ = shopType;
    refreshAgreement();
}

std::string EnterBussinessViewController::agreementTitle() const {
    return shopType_ && *shopType_ == "1" ? "《汽配申请入驻协议》" : "《专供店申请入驻协议》";
}

void EnterBussinessViewController::refreshAgreement() {
    if (agreementLabel_) agreementLabel_->setText(agreementTitle());
}

void EnterBussinessViewController::didClickPushBackBtn() {
    ui::Alert::make("提示", "需补充签署线上协议才可获取商家线上店铺信息", {}, std::string("我知道了"))->show();
}

void EnterBussinessViewController::submit() {
    auto& hud = platform::env().get<ui::ProgressHUD>();
    hud.showStatus("正在提交", ui::ProgressHUD::Mask::Clear);
    nlohmann::ordered_json params;
    params["sellerId"] = sellerId_ ? nlohmann::ordered_json(*sellerId_) : nlohmann::ordered_json(nullptr);
    std::weak_ptr<EnterBussinessViewController> weak = sharedAs<EnterBussinessViewController>();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + shop_onboarding::kSignInfoPath, true,
        MVManageTool::tranformParameter(params),
        [weak](const nlohmann::ordered_json& reply) {
            auto self = weak.lock();
            auto& progress = platform::env().get<ui::ProgressHUD>();
            if (!self) {
                progress.dismiss();
                return;
            }
            // The log-in is complete only once the signed merchant is stored.
            if (!UserTool::addUser(self->member_)) {
                progress.showError(kRecordSaveFailed);
                return;
            }
            std::string desc = NSStringHelpers::nullWithStr(reply, "desc");
            progress.showSuccess(desc.empty() ? std::string(shop_onboarding::kSignedDefault) : desc);
            platform::notifications().post(foundation::kLoginNotification, self);
            if (auto navigation = self->navigationController()) navigation->popToRootViewController(true);
        },
        [](const std::string& message, const std::string&) {
            platform::env().get<ui::ProgressHUD>().showError(message);
        });
}
