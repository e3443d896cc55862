#pragma once
// The registration screen.
#include <string>

#include "foundation/shell/shop_base_view_controller.h"

class RegisterViewController : public ShopBaseViewController {
public:
    std::string className() const override { return "RegisterViewController"; }
};
