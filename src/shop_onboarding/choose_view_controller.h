#pragma once
// "选择入驻模块": the business modules a physical shop may apply for. The list comes from the service
// for the client type the opener sets; a tap opens the auto-parts form for the auto-parts module and
// the general form for every other one.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/screen_registry.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/form_model/module_model.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
class View;
}  // namespace platform::ui

namespace shop_onboarding {

inline constexpr const char* kChooserTitle = "选择入驻模块";
inline constexpr const char* kChooseCellID = "kChooseCellID";
inline constexpr double kChooseCellHeight = 60;

// Registers the module chooser under its class name.
void registerChooserScreen();

// The shop module chooser's input: the kind of shop being applied for.
class ShopModuleChooserInput {
public:
    virtual ~ShopModuleChooserInput() = default;
    virtual void setShopType(const std::string& /*shopType*/) {}
};

}  // namespace shop_onboarding

// One module: icon, name and a hairline under them.
class ChooseCell : public platform::ui::TableViewCell {
public:
    ChooseCell() : TableViewCell(platform::ui::TableViewCellStyle::Default, shop_onboarding::kChooseCellID) {}
    void init() override;
    std::string className() const override { return "ChooseCell"; }
    double fittingHeight() const override { return shop_onboarding::kChooseCellHeight; }

    // Keeps the module, loads its icon (placeholder "333") and shows its name.
    void setModel(std::shared_ptr<const ModuleModel> model);
    const std::shared_ptr<const ModuleModel>& model() const { return model_; }
    std::shared_ptr<platform::ui::ImageView> icon() const { return icon_.lock(); }
    std::shared_ptr<platform::ui::Label> title() const { return title_.lock(); }
    // The hairline's height constraint, set once when the cell is made.
    double lineHeight() const { return lineHeight_; }

private:
    std::shared_ptr<const ModuleModel> model_;
    std::weak_ptr<platform::ui::ImageView> icon_;
    std::weak_ptr<platform::ui::Label> title_;
    std::weak_ptr<platform::ui::View> line_;
    double lineHeight_ = 1;
};

class ChooseViewController : public ShopBaseViewController,
                             public shop_onboarding::ShopModuleChooserInput,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
public:
    std::string className() const override { return "ChooseViewController"; }

    void setShopType(const std::string& shopType) override { shopType_ = shopType; }
    const std::optional<std::string>& shopType() const { return shopType_; }
    const std::vector<std::shared_ptr<const ModuleModel>>& modulesArray() const { return modulesArray_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }

    void viewDidLoad() override;
    void setupTableView();
    // The module request; also the retry overlay's action.
    void setupData();

    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    std::optional<std::string> shopType_;
    std::vector<std::shared_ptr<const ModuleModel>> modulesArray_;
    std::weak_ptr<platform::ui::TableView> tableView_;
};
