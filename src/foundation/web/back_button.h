#pragma once
// UIButton(BackButton): the image-and-title back button of the progress web screen.
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/control.h"

namespace platform {
class Image;
}

namespace UIButtonBackButton {
// A custom button with the image, sized to fit and then framed (0, 0, 80, 44); the title for the normal
// and highlighted states in white / gray, system 16; content inset −20 on the left, title inset 10 on
// the left. The action runs for the given events while `target` lives.
std::shared_ptr<platform::ui::Button> buttonBackWithImage(std::shared_ptr<const platform::Image> image,
                                                          const std::string& buttontitle,
                                                          std::weak_ptr<const void> target,
                                                          platform::ui::Control::Action action,
                                                          platform::ui::ControlEvents forControlEvents);
}  // namespace UIButtonBackButton
