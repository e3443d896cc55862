#pragma once
// The statistics tab: three analyses, each a row that opens its H5 page for the current shop.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/shop_base_view_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace operations {
// The H5 host followed by the path, with "?shopId=<id>" only for a stored merchant with a non-empty
// user id: a signed-out address never carries an id, not even an empty or made-up one.
std::string shopPageAddress(const std::string& path);
}  // namespace operations

// An analysis row: icon, title and the arrow; a tap shows no highlight.
class StatisticsCell : public platform::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void init() override;
    std::string className() const override { return "StatisticsCell"; }
    void layoutSubviews() override;

    std::shared_ptr<platform::ui::ImageView> iconView() const { return iconView_; }
    std::shared_ptr<platform::ui::Label> subTitle() const { return subTitle_; }
    std::shared_ptr<platform::ui::ImageView> arrowIcon() const { return arrowIcon_; }

private:
    std::shared_ptr<platform::ui::ImageView> iconView_;
    std::shared_ptr<platform::ui::Label> subTitle_;
    std::shared_ptr<platform::ui::ImageView> arrowIcon_;
};

class StatisticsViewController : public ShopBaseViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate {
public:
    void init() override;
    std::string className() const override { return "StatisticsViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const std::vector<std::string>& iconArray();
    const std::vector<std::string>& titleArray();
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }

    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 100; }
    std::optional<double> heightForHeader(platform::ui::TableView&, int) override { return 0.5; }
    std::optional<double> heightForFooter(platform::ui::TableView&, int) override { return 10; }
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    void setupNav();
    void setupView();

    std::optional<std::vector<std::string>> iconArray_;
    std::optional<std::vector<std::string>> titleArray_;
    std::weak_ptr<platform::ui::TableView> tableView_;
};
