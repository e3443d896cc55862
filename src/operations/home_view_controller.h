#pragma once
// The least of the operations screens the tab shell needs: the home screen, whose title bar shows the
// shop name of the signed-in merchant ("请登录" when signed out, when a tap on the bar opens the log-in
// screen) and which reloads on every appearance, on "kOrderStatusChange" and when the shell's first
// tab is tapped; the statistics and management screens, which only title themselves. Their full
// versions replace these in place.
#include <memory>
#include <string>

#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"

#include "platform/ui/view.h"

namespace platform::ui {
class Label;
}

namespace operations {
inline constexpr const char* kOrderStatusChange = "kOrderStatusChange";
inline constexpr const char* kSignedOutShopName = "请登录";

// Registers the home, statistics and management screens.
void registerScreens();
}  // namespace operations

class HomeTitleView;

// Taps on the home title bar.
class HomeTitleViewDelegate {
public:
    virtual ~HomeTitleViewDelegate() = default;
    // A tap anywhere on the bar.
    virtual void loginClick(HomeTitleView& /*titleView*/) {}
};

// The white bar across the top of the home screen: "欢迎您，" and the shop name, a hairline below.
class HomeTitleView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "HomeTitleView"; }

    std::shared_ptr<platform::ui::Label> shopName() const { return shopName_; }
    std::shared_ptr<HomeTitleViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<HomeTitleViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void loginClick();

private:
    std::shared_ptr<platform::ui::Label> shopName_;
    std::weak_ptr<HomeTitleViewDelegate> delegate_;
};

class HomeViewController : public ShopBaseViewController,
                           public foundation::HomeDataLoading,
                           public HomeTitleViewDelegate {
public:
    void init() override;
    std::string className() const override { return "HomeViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The shop name from the stored merchant: its phone with a token, "请登录" without one.
    void loadData() override;
    int loadDataCount() const { return loadDataCount_; }
    std::shared_ptr<platform::ui::Label> shopNameLabel() const {
        return titleView_ ? titleView_->shopName() : nullptr;
    }
    std::shared_ptr<HomeTitleView> titleView() const { return titleView_; }

    // Signed out it opens the log-in screen; signed in it does nothing yet.
    void loginClick(HomeTitleView& titleView) override;

private:
    void showShopName(const std::string& name);

    int loadDataCount_ = 0;
    std::shared_ptr<HomeTitleView> titleView_;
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
