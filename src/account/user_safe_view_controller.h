#pragma once
// "账号安全": the login-password change and the pay-password flows, from the rows of "UserSafe.plist".
// The pay-password rows decide by the stored record when tapped, and the table reloads at every
// return, so a flow that has just set the pay password shows the change flow at once.
#include <memory>
#include <string>

#include "account/personal_rows.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "platform/ui/alert.h"
#include "platform/ui/table_view.h"

namespace account {
inline constexpr const char* kUserSafeList = "UserSafe.plist";
inline constexpr const char* kNoPayPasswordYet = "您还没有设置支付密码，先去设置支付密码~";
inline constexpr const char* kChangePayPasswordTitle = "修改支付密码";
// Whether the stored record says a pay password is set.
bool hasPayPassword();
}  // namespace account

class UserSafeViewController : public ShopBaseViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
public:
    std::string className() const override { return "UserSafeViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Reads the list off the main thread, then attaches the actions and reloads on the main queue.
    void setupData();
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
    const account::PersonalGroups& personalArray() const { return personalArray_; }

    int numberOfSections(platform::ui::TableView& tableView) override;
    int numberOfRows(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& tableView,
                                                            const platform::ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 50; }
    std::optional<double> heightForHeader(platform::ui::TableView&, int) override { return 10; }
    std::optional<double> heightForFooter(platform::ui::TableView&, int) override { return 0.1; }
    void didSelectRow(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    void publish(account::PersonalGroups groups);
    void openPasswordChange();
    void openPayPassword();
    void openPayPasswordRecovery();

    std::weak_ptr<platform::ui::TableView> tableView_;
    account::PersonalGroups personalArray_;
    bool appearedOnce_ = false;
};
