/*
 * Declares the salesman row cell, the delegate that receives a chosen salesman, and the picker
 * screen. The screen is itself the table's data source and delegate and the field's delegate. It
 * holds its views and delegate through weak pointers. It keeps the loaded rows in sellerArray_,
 * with page_ as the next page to fetch.
 */
#pragma once
// "业务员编号": searches the local salesman store as the user types, ten rows a page, and hands the
// tapped salesman to its delegate after popping. Fills the store from the service API when it opens
// on an empty store. No screen of the app opens it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// A row: name and code, with a hairline.
class SellerCell : public platform::ui::TableViewCell {
public:
    // One identifier serves registering, dequeuing and the height template, so all three must stay
    // the same.
    static constexpr const char* kReuseIdentifier = "kSellerCellID";
    static constexpr const char* kFactoryName = "SellerCell";

    SellerCell() : TableViewCell(platform::ui::TableViewCellStyle::Default, kReuseIdentifier) {}
    void init() override;
    std::string className() const override { return "SellerCell"; }

    const SellerModel& model() const { return model_; }
    void setModel(const SellerModel& model);
    std::shared_ptr<platform::ui::Label> name() const { return name_.lock(); }
    std::shared_ptr<platform::ui::Label> code() const { return code_.lock(); }
    double lineHeight() const { return lineHeight_; }

private:
    SellerModel model_;
    std::weak_ptr<platform::ui::Label> name_;
    std::weak_ptr<platform::ui::Label> code_;
    // 0 until init sets the hairline height of 0.5.
    double lineHeight_ = 0;
};

class SellerViewController;

// Receives the tapped salesman once the screen has begun popping.
class SellerViewControllerDelegate {
public:
    virtual ~SellerViewControllerDelegate() = default;
    // The default does nothing, so an implementation may ignore the selection.
    virtual void sellerViewControllerDidSelectedWithModel(SellerViewController& /*screen*/, const SellerModel& /*model*/) {}
};

class SellerViewController : public ShopBaseViewController,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate,
                             public platform::ui::TextFieldDelegate {
public:
    static constexpr const char* kTitle = "业务员编号";
    // Rows per search page; the page bound in loadNextPage also assumes 10.
    static constexpr std::int64_t kPageSize = 10;

    // The screen as its interface file would make it.
    static std::shared_ptr<SellerViewController> make();

    std::string className() const override { return "SellerViewController"; }
    void viewDidLoad() override;

    void setDelegate(std::weak_ptr<SellerViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Appends the service list to the store; it does not clear existing rows.
    void setupSeller();
    void editTextField();
    // Page 1 or below replaces the rows and higher pages append; page_ advances by one either way.
    void setupDataWithText(const std::string& text, std::int64_t num, std::int64_t page);

    std::shared_ptr<platform::ui::TextField> textField() const { return textField_.lock(); }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    std::shared_ptr<platform::ui::View> line() const { return line_.lock(); }
    const std::vector<SellerModel>& sellerArray() const { return sellerArray_; }
    std::int64_t page() const { return page_; }

    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

private:
    // Driven by the table's refresh footer; it ends the footer when no page is left by the
    // stored-row count.
    void loadNextPage();

    // Weak, so the screen never keeps its delegate alive; a released delegate misses the
    // selection.
    std::weak_ptr<SellerViewControllerDelegate> delegate_;
    std::weak_ptr<platform::ui::TextField> textField_;
    std::weak_ptr<platform::ui::TableView> tableView_;
    std::weak_ptr<platform::ui::View> line_;
    // Rows currently shown, in store order, one page of kPageSize after another.
    std::vector<SellerModel> sellerArray_;
    // 0 until the first search; editTextField sets 1 and each load adds 1.
    std::int64_t page_ = 0;
};
