#include "account/account_screens.h"

namespace account {

void registerScreens() {}

}  // namespace account
