/*
 * Builds the image-and-title back button that the progress web screen uses, returning it for the
 * caller to place.
 */
#include "foundation/web/back_button.h"

#include "platform/base/font.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"

namespace ui = platform::ui;

namespace UIButtonBackButton {

std::shared_ptr<ui::Button> buttonBackWithImage(std::shared_ptr<const platform::Image> image,
                                                const std::string& buttontitle, std::weak_ptr<const void> target,
                                                ui::Control::Action action, ui::ControlEvents forControlEvents) {
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    button->setImage(std::move(image), ui::ControlStates::Normal);
    button->sizeToFit();
    // This frame replaces the size sizeToFit chose, so the result is always 80 by 44 whatever the
    // image or title measure.
    button->setFrame({0, 0, 80, 44});
    button->setTitle(buttontitle, ui::ControlStates::Normal);
    button->setTitle(buttontitle, ui::ControlStates::Highlighted);
    button->setTitleColor(platform::Color::white(), ui::ControlStates::Normal);
    button->setTitleColor(platform::Color::gray(0.5), ui::ControlStates::Highlighted);
    button->addAction(forControlEvents, std::move(action), std::move(target));
    button->titleLabel()->setFont(platform::Font::system(16));
    // The negative left content inset shifts image and title 20 points toward the left edge. The
    // title inset then adds 10 points between image and title.
    button->setContentEdgeInsets({0, -20, 0, 0});
    button->setTitleEdgeInsets({0, 10, 0, 0});
    return button;
}

}  // namespace UIButtonBackButton
