/*
 * Declares the personal-centre row cell, the screen that is data source and delegate of its own
 * table, and the about screen. The cells and screens hold their subviews as weak pointers because
 * the view tree owns them. Their getters lock those pointers, so a getter can return null.
 */
#pragma once
// "个人中心": merchant information, account security, the feedback page and about, with the log-out
// button below. Its rows are fixed; it asks the service nothing.
#include <memory>
#include <string>
#include <vector>

#include "foundation/shell/shop_base_view_controller.h"
#include "platform/ui/alert.h"
#include "platform/ui/table_view.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace account {
// Matches the string that MyCenterViewController::className returns.
inline constexpr const char* kMyCenterScreen = "MyCenterViewController";
inline constexpr const char* kLogOutTitle = "注意";
inline constexpr const char* kLogOutQuestion = "是否要退出登录？";
inline constexpr const char* kLoggingOut = "正在退出";
inline constexpr const char* kFeedbackTitle = "意见反馈";
}  // namespace account

class MyCenterCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MyCenterCell";
    MyCenterCell() : TableViewCell(platform::ui::TableViewCellStyle::Default, kReuseIdentifier) {}
    void init() override;
    std::string className() const override { return "MyCenterCell"; }
    void layoutSubviews() override;
    std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<platform::ui::View> lineView() const { return lineView_.lock(); }
    std::shared_ptr<platform::ui::ImageView> arrowImageView() const { return arrowImageView_.lock(); }

private:
    std::weak_ptr<platform::ui::Label> titleLabel_;
    std::weak_ptr<platform::ui::View> lineView_;
    std::weak_ptr<platform::ui::ImageView> arrowImageView_;
    // Set at the end of init; layoutSubviews positions nothing before then.
    bool hasSubViews_ = false;
};

class MyCenterViewController : public ShopBaseViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
public:
    std::string className() const override { return "MyCenterViewController"; }
    void viewDidLoad() override;

    const std::vector<std::vector<std::string>>& listArray() const { return listArray_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    void logoutButtondidClick();

    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    // Heights are fixed whatever the index: rows 44, section headers 0.5, section footers 10.
    std::optional<double> heightForRow(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 44; }
    std::optional<double> heightForHeader(platform::ui::TableView&, int) override { return 0.5; }
    std::optional<double> heightForFooter(platform::ui::TableView&, int) override { return 10; }
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    // Passes alert clicks to the private answerLogOut; as a nested class it may call it.
    class LogOutAlert;
    void answerLogOut(int buttonIndex);

    // Two sections of two titles each. didSelectRow keys on these positions, so reordering the
    // titles changes which screen each row opens.
    std::vector<std::vector<std::string>> listArray_{{"商家信息", "账号安全"}, {"意见反馈", "关于我们"}};
    std::weak_ptr<platform::ui::TableView> tableView_;
    // Owned here because each alert is given this delegate; one instance serves every log-out
    // alert.
    std::shared_ptr<platform::ui::AlertDelegate> logOutAlert_;
};

class AboutUsViewController : public ShopBaseViewController {
public:
    std::string className() const override { return "AboutUsViewController"; }
    void loadView() override;
    void viewDidLoad() override;
    std::shared_ptr<platform::ui::Label> vertionNum() const { return vertionNum_.lock(); }
    std::shared_ptr<platform::ui::ImageView> qCodeImage() const { return qCodeImage_.lock(); }

private:
    // Weak, like the cell's subviews: loadView adds these views to the root view, which owns them.
    std::weak_ptr<platform::ui::Label> vertionNum_;
    std::weak_ptr<platform::ui::ImageView> qCodeImage_;
};
