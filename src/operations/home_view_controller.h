#pragma once
// The least of the operations screens the tab shell needs: the home screen, which shows the shop name
// of the signed-in merchant ("请登录" when signed out) and reloads on every appearance, on
// "kOrderStatusChange" and when the shell's first tab is tapped; the statistics and management screens,
// which only title themselves. Their full versions replace these in place.
#include <memory>
#include <string>

#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"

namespace platform::ui {
class Label;
}

namespace operations {
inline constexpr const char* kOrderStatusChange = "kOrderStatusChange";
inline constexpr const char* kSignedOutShopName = "请登录";

// Registers the home, statistics and management screens.
void registerScreens();
}  // namespace operations

class HomeViewController : public ShopBaseViewController, public foundation::HomeDataLoading {
public:
    void init() override;
    std::string className() const override { return "HomeViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The shop name from the stored merchant: its phone with a token, "请登录" without one.
    void loadData() override;
    int loadDataCount() const { return loadDataCount_; }
    std::shared_ptr<platform::ui::Label> shopNameLabel() const { return shopNameLabel_; }

private:
    void showShopName(const std::string& name);

    int loadDataCount_ = 0;
    std::shared_ptr<platform::ui::Label> shopNameLabel_;
};

class StatisticsViewController : public ShopBaseViewController {
public:
    void init() override;
    std::string className() const override { return "StatisticsViewController"; }
};

class ManageViewController : public ShopBaseViewController {
public:
    void init() override;
    std::string className() const override { return "ManageViewController"; }
};
