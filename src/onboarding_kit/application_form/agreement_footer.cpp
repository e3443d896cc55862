/*
 * Builds the agreement footer and the helpers that keep it in step. makeAgreementFooter assembles
 * the container, the agreement row and the confirm button, and returns all three so the caller can
 * hold on to the row and the button. setConfirmUsable and followTick later restyle that button,
 * and openAgreementPage pushes a web screen for the agreement.
 */
#include "onboarding_kit/application_form/agreement_footer.h"

#include "foundation/helpers/color_helpers.h"
#include "foundation/web/progress_web_view_controller.h"
#include "onboarding_kit/form_cells/protocol_view.h"
#include "platform/base/font.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "service_api/app_config.h"

namespace ui = platform::ui;

namespace onboarding_kit {

AgreementFooter makeAgreementFooter(double width, const std::string& agreementName, const std::string& confirmTitle,
                                    std::weak_ptr<ProtocolViewDelegate> delegate, std::function<void()> confirmed,
                                    std::weak_ptr<const void> owner) {
    AgreementFooter footer;
    footer.view = ui::make<ui::View>(platform::Rect{0, 0, width, kAgreementFooterHeight});
    // The row is 50 points tall, and the button's place is measured from its bottom edge, so
    // changing this height moves the button too.
    footer.row = ui::make<ProtocolView>(platform::Rect{0, 0, width, 50});
    footer.row->setProtocolName(agreementName);
    footer.row->setDelegate(std::move(delegate));
    footer.view->addSubview(footer.row);
    footer.confirm = ui::make<ui::Button>(ui::ButtonType::Custom);
    // The button's y is the row's maxY plus 25: 50 + 25 = 75. With a height of 40 its bottom edge
    // sits at 115, inside the 180-point footer, with a 20-point margin on each side.
    footer.confirm->setFrame({20, footer.row->frame().maxY() + 25, width - 40, 40});
    footer.confirm->setBackgroundColor(UIColorMy::colorFormHexRGB(kConfirmUsableColor));
    footer.confirm->setTitle(confirmTitle);
    footer.confirm->setTitleColor(platform::Color::white());
    footer.confirm->titleLabel()->setFont(platform::Font::system(15));
    // The lambda takes ownership of `confirmed`, and `owner` is handed to the control together
    // with it.
    footer.confirm->addAction(
        ui::ControlEvent::TouchUpInside, [confirmed = std::move(confirmed)](ui::Control&) { confirmed(); },
        std::move(owner));
    footer.view->addSubview(footer.confirm);
    return footer;
}

// The colour and the enabled flag always change together, so a grey button never takes taps.
// Unlike followTick, this leaves the selected state alone.
void setConfirmUsable(ui::Button& confirm, bool usable) {
    confirm.setBackgroundColor(UIColorMy::colorFormHexRGB(usable ? kConfirmUsableColor : kConfirmBarredColor));
    confirm.setEnabled(usable);
}

void followTick(ui::Button& confirm, const ui::Button& tick) {
    const bool ticked = tick.isSelected();
    confirm.setEnabled(ticked);
    confirm.setSelected(ticked);
    confirm.setBackgroundColor(UIColorMy::colorFormHexRGB(ticked ? kConfirmUsableColor : kConfirmBarredColor));
}

void openAgreementPage(ui::ViewController& from, const std::string& title, const std::string& page) {
    auto navigation = from.navigationController();
    // Without a navigation controller nothing is pushed, and the caller gets no signal.
    if (!navigation) return;
    auto shown = ui::make<ShareShowViewController>();
    shown->setHideNetTitle(true);
    shown->setShareTitle(title);
    // The URL is plain concatenation with no separator added, so `page` must carry whatever joins
    // it to the host.
    shown->setShare_url(foundation::config().h5Host() + page);
    navigation->pushViewController(shown, true);
}

}  // namespace onboarding_kit
