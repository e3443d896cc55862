#pragma once
// The password-reset screen.
#include <string>

#include "foundation/shell/shop_base_view_controller.h"

class ForgetPwViewController : public ShopBaseViewController {
public:
    std::string className() const override { return "ForgetPwViewController"; }
};
