#pragma once
// A bar item made of a button showing a named image.
#include <memory>
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {
class BarItem;
}

namespace UIBarButtonItemMy {
// A custom-view item: a button with the named image as its normal background, bounds (0, 0, image size),
// running `action` on touch-up-inside (never once `target` is gone, when one is given). The highlighted
// image name is not used.
std::shared_ptr<platform::ui::BarItem> addBarButtonItemViewWithName(const std::string& name,
                                                                    const std::string& highName,
                                                                    platform::ui::Control::Action action,
                                                                    std::weak_ptr<const void> target = {});
}  // namespace UIBarButtonItemMy
