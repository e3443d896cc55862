#pragma once
// The hot-selling product survey: the products of one business module, page by page, each with three
// satisfaction switches and a star rating, submitted together. The category button switches module;
// a row opens the product's detail, whose rating comes back into the row.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/shell/shop_base_view_controller.h"
#include "onboarding_kit/form_model/module_model.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "operations/survey_product.h"
#include "platform/ui/alert.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

class LabeledSwitch;

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace operations {
inline constexpr const char* kSurveyTitle = "热销产品调研";
inline constexpr const char* kSurveyConfirmMessage = "感谢您对此次调研的参与，确认此次调研内容的真实性";
inline constexpr const char* kSurveyThanks = "感谢您参与调研，谢谢支持!";
inline constexpr const char* kModulePopTitle = "请选择商品模块";
inline constexpr double kSurveyRowHeight = 225;
}  // namespace operations

class ProductInfoModel : public SurveyProduct {
public:
    std::optional<std::string> img;
    bool planSatify = true;
    bool retailSatify = true;
    bool returnSatify = true;
    std::uint64_t stars = 0;

    static const platform::Fields<ProductInfoModel>& fields();
    static ProductInfoModel fromReply(const nlohmann::ordered_json& object);
    // The submit entry of this record: "survey" (left out when there is none), "commentLevel" as text
    // and "1"/"0" for the three satisfactions.
    nlohmann::ordered_json surveyEntry() const;

    using ListBlock = std::function<void(const std::optional<std::vector<std::shared_ptr<ProductInfoModel>>>& list)>;
    // "page" as decimal text, then "moduleId". A reply without "categories" gives an empty list; a
    // failure shows its message, then gives nothing.
    static void getProductListsWithPage(std::uint64_t page, const std::string& moduleId, ListBlock block);
    // {"userId", "array"}; a failure gives false, then shows its message.
    static void sendAllCommitWithArray(const nlohmann::ordered_json& entries, std::function<void(bool success)> block);
};

// A product row: image, name, the three prices with their switches, and five stars. The merchant's
// answers are written straight into the bound record.
class ProductSurveyTableViewCell : public platform::ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void init() override;
    std::string className() const override { return "ProductSurveyTableViewCell"; }
    // The product's own texts: its switches are controls of their own, found and tapped by theirs.
    std::vector<std::string> shownTexts() const override;

    void setModel(const std::shared_ptr<ProductInfoModel>& model);
    const std::shared_ptr<ProductInfoModel>& model() const { return model_; }
    void satifyWithCilck(LabeledSwitch& sender);
    void starBtnClick(platform::ui::Button& sender);
    void judgeStars();

    std::shared_ptr<LabeledSwitch> planSwitch() const { return planSwitch_; }
    std::shared_ptr<LabeledSwitch> retailSwitch() const { return retailSwitch_; }
    std::shared_ptr<LabeledSwitch> returnSwitch() const { return returnSwitch_; }
    std::shared_ptr<platform::ui::ImageView> proImageView() const { return proImageView_; }
    std::shared_ptr<platform::ui::Label> productNameLabel() const { return productNameLabel_; }
    std::shared_ptr<platform::ui::Label> planLabel() const { return planLabel_; }
    std::shared_ptr<platform::ui::Label> retailLabel() const { return retailLabel_; }
    std::shared_ptr<platform::ui::Label> returnLabel() const { return returnLabel_; }
    const std::vector<std::shared_ptr<platform::ui::Button>>& starBtns() const { return starBtns_; }

private:
    std::shared_ptr<ProductInfoModel> model_;
    std::shared_ptr<LabeledSwitch> planSwitch_, retailSwitch_, returnSwitch_;
    std::shared_ptr<platform::ui::ImageView> proImageView_;
    std::shared_ptr<platform::ui::Label> productNameLabel_, planLabel_, retailLabel_, returnLabel_;
    std::vector<std::shared_ptr<platform::ui::Button>> starBtns_;
};

class ProductSurveyViewController : public ShopBaseViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public SendPopViewDelegate,
                                    public platform::ui::AlertDelegate {
public:
    void init() override;
    std::string className() const override { return "ProductSurveyViewController"; }
    void viewDidLoad() override;

    void getModuleList();
    void chooseModule();
    void sendPopViewDidClickCellWithMember(SendPopView& view, const SendPopElement& member) override;
    void pullDown();
    void loadMore();
    void sendSurvey();
    void alertClicked(platform::ui::Alert& alert, int buttonIndex) override;

    std::uint64_t page() const { return page_; }
    const std::vector<std::shared_ptr<ProductInfoModel>>& dataArray() const { return dataArray_; }
    const std::vector<ModuleModel>& moduleArray() const { return moduleArray_; }
    const std::optional<std::string>& currentModeleId() const { return currentModeleId_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    std::shared_ptr<platform::ui::Button> kindBtn() const { return kindBtn_.lock(); }
    std::shared_ptr<platform::ui::Button> sendBtn() const { return sendBtn_.lock(); }

    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return operations::kSurveyRowHeight;
    }
    std::optional<double> heightForFooter(platform::ui::TableView&, int) override { return 10; }
    std::shared_ptr<platform::ui::View> viewForFooter(platform::ui::TableView& tableView, int section) override;
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    // How a page-0 failure treats the list: a pull-down keeps it and its answers; a module choice
    // (and the first load) empties it.
    enum class Origin { First, PullDown, ModuleChoice, LoadMore };
    void setupData();
    void setupView();
    void setupNav();
    void getProductListWithPage(std::uint64_t page, const std::string& moduleId, bool isHeader, Origin origin);
    void handleProducts(std::uint64_t page, bool isHeader, Origin origin,
                        const std::optional<std::vector<std::shared_ptr<ProductInfoModel>>>& list);
    void endHeader();
    void endFooter();

    std::shared_ptr<platform::ui::TableView> tableView_;
    std::weak_ptr<platform::ui::Button> kindBtn_;
    std::weak_ptr<platform::ui::Button> sendBtn_;
    std::uint64_t page_ = 0;
    std::vector<std::shared_ptr<ProductInfoModel>> dataArray_;
    std::vector<ModuleModel> moduleArray_;
    std::optional<std::string> currentModeleId_;
    // A pull-down or a module choice starts a new generation; replies of an older one are dropped,
    // so a slow page of the last module never replaces the list of the new one.
    std::uint64_t generation_ = 0;
};
