#pragma once
// Binding steps the row views share.
#include "platform/ui/text_types.h"

struct BussinessBaseModel;

namespace platform::ui {
class View;
}

namespace onboarding_kit {

// "next" Next, "done" Done, anything else the default key.
platform::ui::ReturnKeyType returnKeyForRow(const BussinessBaseModel& model);
// The record's tag as a whole number; an empty or absent tag leaves the view's tag as it is.
void applyRowTag(platform::ui::View& view, const BussinessBaseModel& model);

}  // namespace onboarding_kit
