/*
 * Creates the shared appearance component and looks up bar item title attributes for a control
 * state.
 */
#include "platform/ui/appearance.h"

namespace platform::ui {

std::shared_ptr<Appearance> Appearance::create(Environment&) { return std::make_shared<Appearance>(); }

TextAttributes Appearance::BarItemLooks::titleAttributesFor(ControlState state) const {
    auto it = titleTextAttributes.find(state);
    if (it != titleTextAttributes.end()) return it->second;
    // With no entry for the state, the normal entry is used, or empty attributes when that is
    // missing too.
    it = titleTextAttributes.find(ControlStates::Normal);
    return it != titleTextAttributes.end() ? it->second : TextAttributes{};
}

}  // namespace platform::ui
