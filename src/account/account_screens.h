#pragma once

namespace account {
// Registers the account screens that foundation opens by name.
void registerScreens();
}  // namespace account
