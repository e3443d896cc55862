#pragma once
// The pieces the account screens' interface stand-ins are built from: a label, a bordered text
// field and a red button, each added to a parent at a frame. The frames are the stand-ins' own.
#include <functional>
#include <memory>
#include <string>

#include "platform/base/geometry.h"
#include "platform/ui/text_types.h"

namespace platform::ui {
class Button;
class Label;
class TextField;
class View;
}  // namespace platform::ui

namespace account::stand_in {

std::shared_ptr<platform::ui::Label> label(platform::ui::View& parent, const std::string& text, platform::Rect frame);
std::shared_ptr<platform::ui::TextField> field(platform::ui::View& parent, const std::string& placeholder,
                                               platform::Rect frame,
                                               platform::ui::KeyboardType keyboard = platform::ui::KeyboardType::Default,
                                               bool secure = false);
// A red button with a white title; its touch-up-inside runs `action` with the button.
std::shared_ptr<platform::ui::Button> button(platform::ui::View& parent, const std::string& title, platform::Rect frame,
                                             std::function<void(const std::shared_ptr<platform::ui::Button>&)> action,
                                             std::weak_ptr<const void> owner);

}  // namespace account::stand_in
