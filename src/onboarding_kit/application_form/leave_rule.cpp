/*
 * Builds the notice and leave alerts and keeps the back-button switch of guarded screens.
 * backSwapped_ is set each time the screen is about to appear and cleared each time it is about to
 * go. didClickPushBackBtn reads it to choose between popToHome and the plain pop.
 */
#include "onboarding_kit/application_form/leave_rule.h"

#include "platform/ui/alert.h"

namespace ui = platform::ui;

namespace onboarding_kit {

void showNotice(const std::string& message, std::weak_ptr<ui::AlertDelegate> delegate, int tag) {
    // The only button is the cancel-position "我知道了". The default tag 0 leaves the answer without
    // meaning to the delegate.
    auto alert = ui::Alert::make(kNoticeTitle, message, std::move(delegate), std::string(kNoticeButton));
    alert->setTag(tag);
    alert->show();
}

void askBeforeLeaving(std::weak_ptr<ui::AlertDelegate> delegate) {
    // "取消" sits at the cancel position (index 0) and "确定" is the one other button (index 1).
    // alertClicked tells the two apart by that index under tag 998.
    auto alert = ui::Alert::make(kNoticeTitle, kLeaveMessage, std::move(delegate), std::string(kLeaveCancel),
                                 {kLeaveConfirm});
    alert->setTag(kLeaveAlertTag);
    alert->show();
}

}  // namespace onboarding_kit

void LeaveGuardedViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    backSwapped_ = true;
}

void LeaveGuardedViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    backSwapped_ = false;
}

void LeaveGuardedViewController::didClickPushBackBtn() {
    // A screen pushed over this one triggers viewWillDisappear first, so its back tap reaches the
    // plain pop here.
    if (backSwapped_) {
        popToHome();
    } else {
        ShopBaseViewController::didClickPushBackBtn();
    }
}
