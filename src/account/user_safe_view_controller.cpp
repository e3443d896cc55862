/*
 * viewDidLoad builds a grouped table and gives it the controller, held weakly, as data source and
 * delegate. It then calls setupData, which reads the row groups on a global queue and posts
 * publish back to the main queue. publish attaches the controller's three flows to fixed rows
 * (group 0 row 0, group 1 rows 0 and 1), stores the groups and reloads. A tap reaches
 * didSelectRow, which runs the row's option closure. hasPayPassword reads the stored user record
 * at each call, so both the row title and the choice of flow follow the record as it is at that
 * moment.
 */
#include "account/user_safe_view_controller.h"

#include "account/account_helpers.h"
#include "account/forget_pay_password_view_controller.h"
#include "account/modify_the_password_view_controller.h"
#include "account/mv_change_pay_password_view_controller.h"
#include "account/setup_pay_password_view_controller.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "platform/ui/make.h"

namespace ui = platform::ui;

namespace account {
// True only when a user record exists, its setPayPassword value is present, and that value is
// exactly "1"; any other value counts as not set.
bool hasPayPassword() {
    auto user = UserTool::user();
    return user && user->setPayPassword && *user->setPayPassword == "1";
}
}  // namespace account

void UserSafeViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    account::paintBar(*this);
    setTitle("账号安全");
    // The table gets the controller only through weak pointers, and the controller keeps the table
    // weakly in tableView_, so neither owns the other.
    auto self = sharedAs<UserSafeViewController>();
    auto table = ui::make<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
    table->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    table->setBackgroundColor(UIColorMy::colorFormHexRGB("f2f2f2"));
    table->setBounces(false);
    table->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    // The factory lets dequeue in cellForRow produce a PersonalCell for this identifier.
    table->registerCell(PersonalCell::kReuseIdentifier, [] { return ui::make<PersonalCell>(); });
    view()->addSubview(table);
    tableView_ = table;
    setupData();
}

void UserSafeViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    // The pay-password title may have changed while a flow ran above this screen.
    if (appearedOnce_) {
        if (auto table = tableView_.lock()) table->reloadData();
    }
    // Set after the check, so the first appearance, right after viewDidLoad, does not reload;
    // setupData's publish reloads once the rows arrive.
    appearedOnce_ = true;
}

void UserSafeViewController::setupData() {
    // Weak, so a screen closed before the read finishes is not kept alive and publish is simply
    // skipped.
    std::weak_ptr<UserSafeViewController> weakSelf = weakAs<UserSafeViewController>();
    platform::globalQueue()->async([weakSelf] {
        auto groups = account::readPersonalList(account::kUserSafeList);
        // The groups move into the main-queue closure, so personalArray_ is only written on the
        // main thread.
        platform::postToMain([weakSelf, groups = std::move(groups)]() mutable {
            if (auto self = weakSelf.lock()) self->publish(std::move(groups));
        });
    });
}

void UserSafeViewController::publish(account::PersonalGroups groups) {
    std::weak_ptr<UserSafeViewController> weakSelf = weakAs<UserSafeViewController>();
    // memberAt yields nothing for a missing position, so a list with fewer rows just leaves that
    // row without an action. The option captures the controller weakly, so the row data never owns
    // it.
    auto attach = [&](std::size_t group, std::size_t row, void (UserSafeViewController::*action)()) {
        if (auto member = account::memberAt(groups, group, row)) {
            member->option = [weakSelf, action] {
                if (auto self = weakSelf.lock()) (self.get()->*action)();
            };
        }
    };
    attach(0, 0, &UserSafeViewController::openPasswordChange);
    attach(1, 0, &UserSafeViewController::openPayPassword);
    attach(1, 1, &UserSafeViewController::openPayPasswordRecovery);
    // Stored only after the actions are attached, so no reload ever shows rows without them.
    personalArray_ = std::move(groups);
    if (auto table = tableView_.lock()) table->reloadData();
}

void UserSafeViewController::openPasswordChange() {
    account::pushFrom(sharedAs<UserSafeViewController>(), ui::make<ModifyThePasswordViewController>());
}

void UserSafeViewController::openPayPassword() {
    // Decided at tap time: with a pay password set, the change flow from checkEntry is pushed;
    // otherwise the setup screen is pushed.
    if (account::hasPayPassword()) {
        account::pushFrom(sharedAs<UserSafeViewController>(), MVChangePayPasswordViewController::checkEntry());
    } else {
        account::pushFrom(sharedAs<UserSafeViewController>(), ui::make<SetupPayPasswordViewController>());
    }
}

void UserSafeViewController::openPayPasswordRecovery() {
    if (account::hasPayPassword()) {
        auto recovery = ui::make<ForgetPayPasswordViewController>();
        recovery->setIsPresent(false);
        account::pushFrom(sharedAs<UserSafeViewController>(), recovery);
    } else {
        // No title, no extra buttons and a single confirm button; the user is only told to set a
        // pay password first.
        ui::Alert::make(std::nullopt, std::string(account::kNoPayPasswordYet), {}, std::string("确定"))->show();
    }
}

int UserSafeViewController::numberOfSections(ui::TableView&) { return static_cast<int>(personalArray_.size()); }

int UserSafeViewController::numberOfRows(ui::TableView&, int section) {
    // A negative or out-of-range section, or a null group, reports zero rows instead of indexing
    // past the array.
    if (section < 0 || section >= static_cast<int>(personalArray_.size()) || !personalArray_[section]) return 0;
    return static_cast<int>(personalArray_[section]->items.size());
}

std::shared_ptr<ui::TableViewCell> UserSafeViewController::cellForRow(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PersonalCell>(tableView.dequeue(PersonalCell::kReuseIdentifier, indexPath));
    // If dequeue does not yield a PersonalCell, the null pointer is returned as is.
    if (!cell) return cell;
    cell->setMember(account::memberAt(personalArray_, indexPath.section, indexPath.row));
    // Re-titled each time the cell is built. The list gives the setup title, so once the record
    // reads "1", the reload in viewWillAppear shows the change title.
    if (indexPath.section == 1 && indexPath.row == 0 && account::hasPayPassword()) {
        cell->setPayName(account::kChangePayPasswordTitle);
    }
    return cell;
}

void UserSafeViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    auto member = account::memberAt(personalArray_, indexPath.section, indexPath.row);
    if (member && member->option) {
        // The closure is copied before the call, so it stays alive even if the rows are replaced
        // while it runs.
        auto option = member->option;
        option();
    }
}
