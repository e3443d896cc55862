#pragma once

namespace account {
// Registers the account screens under their class names: the log-in screen that foundation opens, "个人中心"
// that the home screen opens, and the screens of the account area (the change-phone and wallet screens
// have no entry of their own).
void registerScreens();
}  // namespace account
