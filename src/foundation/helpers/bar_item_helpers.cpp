/*
 * Builds a navigation bar item around a custom button. The button takes the named image as its
 * normal background, is sized to that image and gets the optional action before it is wrapped as
 * the item's view.
 */
#include "foundation/helpers/bar_item_helpers.h"

#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"

namespace ui = platform::ui;

namespace UIBarButtonItemMy {

std::shared_ptr<ui::BarItem> addBarButtonItemViewWithName(const std::string& name, const std::string& /*highName*/,
                                                          ui::Control::Action action, std::weak_ptr<const void> target) {
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    button->setBackgroundImageNamed(name, ui::ControlStates::Normal);
    // The size is read back from the image the button now holds for the normal state, so a name
    // that loads nothing gives whatever size imagePointSize reports for that.
    const platform::Size size = ui::imagePointSize(button->backgroundImageForState(ui::ControlStates::Normal));
    button->setBounds(platform::Rect({0, 0}, size));
    // An empty action adds no handler, and the button does nothing on tap.
    if (action) button->addAction(ui::ControlEvent::TouchUpInside, std::move(action), std::move(target));
    return ui::BarItem::withCustomView(button);
}

}  // namespace UIBarButtonItemMy
