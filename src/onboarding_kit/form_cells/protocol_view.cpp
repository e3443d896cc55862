/*
 * Builds the agreement strip: a tick box that starts ticked, the fixed "我同意" label, and a button
 * titled with the agreement name. Tick and title taps are forwarded to a weakly held delegate
 * through actions that capture only a weak pointer to the view. Subviews are placed once, at the
 * first layout pass, and setProtocolName retitles the button after init.
 */
#include "onboarding_kit/form_cells/protocol_view.h"

#include "foundation/helpers/color_helpers.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
using UIColorMy::colorFormHexRGB;

void ProtocolView::init() {
    ui::View::init();
    setBackgroundColor(platform::Color::white());
    std::weak_ptr<ProtocolView> weak = weakAs<ProtocolView>();

    confrimBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    confrimBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    confrimBtn_->setImageNamed("cart_xuanzhe_01", ui::ControlStates::Normal);
    confrimBtn_->setImageNamed("cart_xuanzhe_02", ui::ControlStates::Selected);
    confrimBtn_->setSelected(true);
    confrimBtn_->addAction(ui::ControlEvent::TouchDown, [weak](ui::Control& sender) {
        auto self = weak.lock();
        if (!self) return;
        // The state flips before the delegate is called, so the delegate reads the new tick state
        // from the button.
        sender.setSelected(!sender.isSelected());
        if (auto delegate = self->delegate()) {
            delegate->protocolViewDidClickConfirmBtn(*self, static_cast<ui::Button&>(sender));
        }
    });

    warningLabel_ = ui::make<ui::Label>();
    warningLabel_->setText("我同意");
    warningLabel_->setFont(platform::Font::system(15));
    warningLabel_->setTextColor(colorFormHexRGB("666666"));

    protocolLabel_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    // Uses whatever name is set when init runs, which is the default unless it was changed. Later
    // names arrive through setProtocolName.
    protocolLabel_->setTitle(protocolName_);
    protocolLabel_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    protocolLabel_->titleLabel()->setFont(platform::Font::system(15));
    protocolLabel_->setTitleColor(colorFormHexRGB("ff5252"));
    protocolLabel_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) {
            delegate->protocolViewDidClickProtocolBtn(*self, static_cast<ui::Button&>(sender));
        }
    });

    addSubview(confrimBtn_);
    addSubview(warningLabel_);
    addSubview(protocolLabel_);
}

void ProtocolView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Laid out only once. The title's width comes from the screen, not from this view's bounds,
    // for example 275 on a 375-point screen.
    if (hasSubViews_) return;
    hasSubViews_ = true;
    confrimBtn_->setFrame({0, 0, 50, 50});
    warningLabel_->setFrame({50, 0, 50, 50});
    protocolLabel_->setFrame({100, 0, ui::Screen::main().bounds().size.width - 100, 50});
}

void ProtocolView::setProtocolName(std::string name) {
    // Needs init to have run, since protocolLabel_ is created there.
    protocolName_ = std::move(name);
    protocolLabel_->setTitle(protocolName_);
}
