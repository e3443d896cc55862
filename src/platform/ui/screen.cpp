#include "platform/ui/screen.h"

#include <cstdio>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"

namespace platform::ui {

namespace {

// "375x667@2" (the scale may be left out: 1). Sides and scale must be positive.
bool parseScreenSetting(const std::string& text, double& width, double& height, double& scale) {
    char rest = 0;
    scale = 1;
    int read = std::sscanf(text.c_str(), "%lfx%lf@%lf%c", &width, &height, &scale, &rest);
    if (read != 2 && read != 3) return false;
    return width > 0 && height > 0 && scale > 0;
}

}  // namespace

std::shared_ptr<Screen> Screen::create(Environment& env) {
    auto screen = std::make_shared<Screen>();
    // The device chosen in the settings decides the screen before any window is made.
    if (auto text = env.settings().get("device.screen")) {
        double width = 0, height = 0, scale = 1;
        if (parseScreenSetting(*text, width, height, scale)) {
            screen->setSize({width, height});
            screen->setScale(scale);
        } else {
            env.log().line("device.screen: not a screen (\"<width>x<height>@<scale>\"), the default stays");
        }
    }
    return screen;
}

Screen& Screen::main() { return env().get<Screen>(); }

}  // namespace platform::ui
