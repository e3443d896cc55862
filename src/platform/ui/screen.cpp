#include "platform/ui/screen.h"

#include "platform/base/environment.h"

namespace platform::ui {

std::shared_ptr<Screen> Screen::create(Environment&) { return std::make_shared<Screen>(); }

Screen& Screen::main() { return env().get<Screen>(); }

}  // namespace platform::ui
