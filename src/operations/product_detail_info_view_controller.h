/*
 * Declares the survey detail screen, its card cell and the record they share.
 * ProductDetailInfoModel extends SurveyProduct with a description, an image list, a star count and
 * a remark, and offers two static requests: one loads the detail for a survey id and one posts a
 * single rating. GoodDetailInfoTableViewCell keeps a shared pointer to that record, so its star
 * buttons and text field delegate edit the record itself. The screen is set up through its setters
 * before it is pushed, as the survey list does. It then reports the rating back through
 * RatingBlock, together with the index path it was given.
 */
#pragma once
// One survey product: a carousel, a card with its prices, a star rating and a remark, and one
// pull-up away its HTML description. "提交" rates this product on its own and hands the rating back
// to the survey list.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service_api/service_failure.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "operations/survey_product.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"

namespace platform::ui {
class Button;
class Label;
class ScrollView;
}  // namespace platform::ui

namespace platform::services {
class WebView;
}

namespace operations {
inline constexpr const char* kRemarkPlaceholder = "请输入评价内容";
// Returned by heightForRow for every row, so the whole card (name, prices, rebate, stars and
// remark) has to fit in 172 points.
inline constexpr double kDetailCardHeight = 172;
}  // namespace operations

class ProductDetailInfoModel : public SurveyProduct {
public:
    std::string productDetails;
    std::vector<std::string> imgArray;
    std::uint64_t starNum = 0;
    std::string remark;

    static const platform::Fields<ProductDetailInfoModel>& fields();
    // Parses one reply object through the fields() table.
    static ProductDetailInfoModel fromReply(const nlohmann::ordered_json& object);

    // (record, success, message, the failure when there was one). Failure: the HUD shows the message first.
    using DetailBlock = std::function<void(const std::shared_ptr<ProductDetailInfoModel>& record, bool success,
                                           const std::string& message,
                                           const std::optional<foundation::ServiceFailure>& failure)>;
    // The record reaches the block as a shared pointer, so the cell and the screen can edit one
    // object.
    static void getProductDetailInfoWithSurvey(const std::string& survey, std::uint64_t starNum, DetailBlock block);
    // "commentLevel" goes as a JSON number. Failure: the HUD shows the message, then block(false).
    static void sendCommitWithSurvey(const std::string& survey, const std::string& commit, std::uint64_t stars,
                                     std::function<void(bool success)> block);
};

// The card: name, the two prices, the rebate, five stars and the remark field.
class GoodDetailInfoTableViewCell : public platform::ui::TableViewCell, public platform::ui::TextFieldDelegate {
public:
    using TableViewCell::TableViewCell;
    void init() override;
    std::string className() const override { return "GoodDetailInfoTableViewCell"; }

    // Keeps the shared pointer rather than a copy, so star and remark edits land on the record the
    // caller passed in.
    void setModel(const std::shared_ptr<ProductDetailInfoModel>& model);
    const std::shared_ptr<ProductDetailInfoModel>& model() const { return model_; }
    void changeStarImage(platform::ui::Button& sender);
    void touchesBegan(const platform::ui::Touches& touches) override;

    std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;
    void textFieldDidEndEditing(platform::ui::TextField& field) override;

    std::shared_ptr<platform::ui::Label> productName() const { return productName_; }
    std::shared_ptr<platform::ui::Label> orderLabel() const { return orderLabel_; }
    std::shared_ptr<platform::ui::Label> retailLabel() const { return retailLabel_; }
    std::shared_ptr<platform::ui::Label> returnLabel() const { return returnLabel_; }
    std::shared_ptr<platform::ui::TextField> textfield() const { return textfield_; }
    // Five buttons, one per star, in display order.
    const std::vector<std::shared_ptr<platform::ui::Button>>& stars() const { return stars_; }

private:
    void showStars(std::uint64_t count);

    std::shared_ptr<ProductDetailInfoModel> model_;
    std::shared_ptr<platform::ui::Label> productName_, orderLabel_, retailLabel_, returnLabel_;
    std::shared_ptr<platform::ui::TextField> textfield_;
    std::vector<std::shared_ptr<platform::ui::Button>> stars_;
};

// The screen lays the carousel, the card table and the web description out in one scroll view and
// keeps the last loaded record in model_.
class ProductDetailInfoViewController : public ShopBaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate,
                                        public platform::ui::BannerViewDelegate {
public:
    using RatingBlock = std::function<void(const platform::ui::IndexPath& indexPath, std::uint64_t stars)>;

    void init() override;
    std::string className() const override { return "ProductDetailInfoViewController"; }
    void viewDidLoad() override;

    // The survey list passes its record's optional survey as it stands, so this may be empty.
    const std::optional<std::string>& survey() const { return survey_; }
    void setSurvey(std::optional<std::string> survey) { survey_ = std::move(survey); }
    std::uint64_t starNum() const { return starNum_; }
    void setStarNum(std::uint64_t stars) { starNum_ = stars; }
    // Stored only so it can be handed back unchanged through the RatingBlock.
    const platform::ui::IndexPath& indexPath() const { return indexPath_; }
    void setIndexPath(platform::ui::IndexPath indexPath) { indexPath_ = indexPath; }
    // The block is stored as given and may be empty.
    void setBlock(RatingBlock block) { block_ = std::move(block); }

    void getData();
    void LoadWebView();
    void headerViewRefreshing();
    void sendSurvey();

    const std::shared_ptr<ProductDetailInfoModel>& model() const { return model_; }
    const std::vector<std::shared_ptr<ProductDetailInfoModel>>& dataArray() const { return dataArray_; }
    const std::shared_ptr<platform::ui::ScrollView>& mainScrollView() const { return mainScrollView_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::BannerView>& adverScrollView() const { return adverScrollView_; }
    // The web view is held weakly, so this returns null once nothing else owns it.
    std::shared_ptr<platform::services::WebView> webView() const { return webView_.lock(); }
    std::shared_ptr<platform::ui::Button> sendButton() const { return sendButton_; }

    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return operations::kDetailCardHeight;
    }
    // A tap on the carousel does nothing.
    void bannerDidSelectItem(platform::ui::BannerView&, int) override {}

private:
    void setupView();
    double pageHeight() const;

    std::optional<std::string> survey_;
    std::uint64_t starNum_ = 0;
    platform::ui::IndexPath indexPath_{};
    RatingBlock block_;
    std::shared_ptr<platform::ui::ScrollView> mainScrollView_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::BannerView> adverScrollView_;
    // Weak, unlike the other views, so this screen does not keep the web view alive by itself.
    std::weak_ptr<platform::services::WebView> webView_;
    std::shared_ptr<ProductDetailInfoModel> model_;
    std::vector<std::shared_ptr<ProductDetailInfoModel>> dataArray_;
    std::shared_ptr<platform::ui::Button> sendButton_;
};
