#pragma once
// Process-wide looks of navigation bars and bar items, set once by the app (an Environment component)
// and read by every bar that has no look of its own.
#include <map>
#include <memory>
#include <optional>

#include "platform/base/color.h"
#include "platform/base/font.h"
#include "platform/ui/control.h"

namespace platform {
class Environment;
class Image;
}  // namespace platform

namespace platform::ui {

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> color;
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

class Appearance {
public:
    struct NavigationBarLooks {
        std::shared_ptr<const Image> backgroundImage;  // for the default metrics
        std::shared_ptr<const Image> shadowImage;      // an empty image: no hairline
        std::optional<Color> tintColor;
        std::optional<Color> barTintColor;
        TextAttributes titleTextAttributes;
        std::shared_ptr<const Image> backIndicatorImage;
        std::shared_ptr<const Image> backIndicatorTransitionMaskImage;
    };
    struct BarItemLooks {
        std::map<ControlState, TextAttributes> titleTextAttributes;  // by control state
        std::optional<Color> tintColor;
        // The attributes for a state, falling back to normal.
        TextAttributes titleAttributesFor(ControlState state) const;
    };

    static std::shared_ptr<Appearance> create(Environment& env);

    NavigationBarLooks navigationBar;
    BarItemLooks barItem;
};

}  // namespace platform::ui
