#pragma once
// The wholesaler application's screens in the screen registry: the form, the market chooser and the
// module chooser, each under its class name.

namespace wholesaler_onboarding {

void registerScreens();

}  // namespace wholesaler_onboarding
