#pragma once
// The management tab: a grid of eight entries, each opening one screen. Three need a signed-in
// merchant. The two onboarding entries open screens of the onboarding layers by their registered
// names, and the grid hears the market picked in the wholesale-market chooser it opens.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "platform/ui/collection_view.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace operations {
inline constexpr const char* kApplyStatusCheckText = "正在判断之前是否入驻";
inline constexpr int kManageEntryCount = 8;
}  // namespace operations

// One entry: the icon over its title. The frames are placed at the first layout only.
class ManageCell : public platform::ui::CollectionViewCell {
public:
    using CollectionViewCell::CollectionViewCell;
    void init() override;
    std::string className() const override { return "ManageCell"; }
    void layoutSubviews() override;

    std::shared_ptr<platform::ui::ImageView> iconView() const { return iconView_; }
    std::shared_ptr<platform::ui::Label> subTitle() const { return subTitle_; }
    bool hasSubViews() const { return hasSubViews_; }

private:
    std::shared_ptr<platform::ui::ImageView> iconView_;
    std::shared_ptr<platform::ui::Label> subTitle_;
    bool hasSubViews_ = false;
};

class ManageViewController : public ShopBaseViewController,
                             public platform::ui::CollectionViewDataSource,
                             public platform::ui::CollectionViewDelegate,
                             public wholesaler_onboarding::ChooseShopViewControllerDeleagate {
public:
    void init() override;
    std::string className() const override { return "ManageViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const std::vector<std::string>& iconArray();
    const std::vector<std::string>& subTitleArray();
    std::shared_ptr<platform::ui::CollectionView> collectionView() const { return collectionView_.lock(); }

    // Runs the entry of that number, as a tap on it does.
    void openEntry(int entry);
    // The market picked in the market chooser this grid opened.
    void chooseShopViewController(ShopBaseViewController& chooser,
                                  std::shared_ptr<WholesalersBussinessListModel> market) override;

    // ---- Grid -------------------------------------------------------------------------------------
    int numberOfItems(platform::ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::ui::CollectionViewCell> cellForItem(platform::ui::CollectionView& collectionView,
                                                                  const platform::ui::IndexPath& indexPath) override;
    void didSelectItem(platform::ui::CollectionView& collectionView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::Size> sizeForItem(platform::ui::CollectionView& collectionView,
                                              const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::EdgeInsets> insetForSection(platform::ui::CollectionView& collectionView, int section) override;
    std::optional<double> minimumInteritemSpacing(platform::ui::CollectionView&, int) override { return 0.5; }
    std::optional<double> minimumLineSpacing(platform::ui::CollectionView&, int) override { return 0.5; }

private:
    void setupCollectionView();
    // The sign-in gate: a stored record with a token (empty or not) passes; otherwise the log-in
    // screen is pushed and the answer is false.
    bool passesSignInGate();
    void checkApplyStatus();
    void push(const std::shared_ptr<ShopBaseViewController>& screen);

    std::optional<std::vector<std::string>> iconArray_;
    std::optional<std::vector<std::string>> subTitleArray_;
    std::weak_ptr<platform::ui::CollectionView> collectionView_;
};
