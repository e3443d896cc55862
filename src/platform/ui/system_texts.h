#pragma once
// The platform's own texts (pull-to-refresh titles, the image picker's titles) in the app's
// development region, Info.plist's CFBundleDevelopmentRegion, as the phone shows them in the app's
// language: Chinese for a "zh…" region, English otherwise.
#include <string>
#include <string_view>

namespace platform::ui {

// The text for its English wording (the key), in the current environment's development region.
std::string systemText(std::string_view english);

}  // namespace platform::ui
