/*
 * Each function builds one widget through ui::make, styles it with a fixed font and colour, adds
 * it to `parent` and returns it, so the caller keeps a handle for later reads or changes. The text
 * field takes its frame through make, while the label and button get it through setFrame after
 * construction. Only the button wires behaviour: its touch-up-inside handler runs the caller's
 * action, and `owner` is passed to addAction along with that handler.
 */
#include "account/stand_in.h"

#include "foundation/helpers/color_helpers.h"
#include "platform/base/font.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/text_field.h"

namespace ui = platform::ui;

namespace account::stand_in {

std::shared_ptr<ui::Label> label(ui::View& parent, const std::string& text, platform::Rect frame) {
    auto made = ui::make<ui::Label>();
    made->setFrame(frame);
    made->setFont(platform::Font::system(14));
    made->setTextColor(UIColorMy::colorFormHexRGB("666666"));
    made->setText(text);
    parent.addSubview(made);
    return made;
}

std::shared_ptr<ui::TextField> field(ui::View& parent, const std::string& placeholder, platform::Rect frame,
                                     ui::KeyboardType keyboard, bool secure) {
    auto made = ui::make<ui::TextField>(frame);
    made->setPlaceholder(placeholder);
    made->setFont(platform::Font::system(15));
    made->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    made->setKeyboardType(keyboard);
    made->setSecureTextEntry(secure);
    parent.addSubview(made);
    return made;
}

std::shared_ptr<ui::Button> button(ui::View& parent, const std::string& title, platform::Rect frame,
                                   std::function<void(const std::shared_ptr<ui::Button>&)> action,
                                   std::weak_ptr<const void> owner) {
    auto made = ui::make<ui::Button>();
    made->setFrame(frame);
    made->setTitle(title);
    made->setTitleColor(platform::Color::white());
    made->setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    // The action is moved into the handler, so the caller's copy is emptied and this button's
    // handler holds the only one.
    made->addAction(
        ui::ControlEvent::TouchUpInside,
        [action = std::move(action)](ui::Control& sender) {
            // An empty action is accepted; the check at tap time turns the tap into a no-op.
            // sharedAs turns the Control reference back into a shared Button pointer for the
            // callback.
            if (action) action(sender.sharedAs<ui::Button>());
        },
        std::move(owner));
    parent.addSubview(made);
    return made;
}

}  // namespace account::stand_in
