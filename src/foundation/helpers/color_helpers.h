#pragma once
// The app's two hex colour readers; almost every colour of the interface is given through the first.
#include <string_view>

#include "platform/base/color.h"

// The red of the navigation bars.
inline constexpr const char* kBarRed = "f75b47";

namespace UIColorMy {
// "f75b47", "#F75B47", "0xf75b47", "0X#f75b47", with white space around; anything else is clear.
platform::Color colorFormHexRGB(std::string_view text);
}  // namespace UIColorMy

namespace UIColorHexString {
// "#fff", "ff0000", "ff000080": "#" ignored anywhere, RGB doubled, alpha "ff" when absent.
platform::Color colorFromHexString(std::string_view text);
}  // namespace UIColorHexString
