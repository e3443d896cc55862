#pragma once
// The back rule of the screens that may not simply be left: while such a screen is on screen its back
// button runs popToHome() in place of the plain pop; once another screen covers it, or it goes, the
// plain pop is back, so the screens pushed over it keep their own back. Also the alerts of leaving.
#include <memory>
#include <string>

#include "foundation/shell/shop_base_view_controller.h"

namespace platform::ui {
class AlertDelegate;
}

namespace onboarding_kit {

inline constexpr const char* kNoticeTitle = "提示";
inline constexpr const char* kNoticeButton = "我知道了";
inline constexpr const char* kLeaveMessage = "退出当前页面，您所填写的信息将会被清空";
inline constexpr const char* kLeaveCancel = "取消";   // index 0
inline constexpr const char* kLeaveConfirm = "确定";  // index 1
// The leave question, and the notice whose answer closes the screen.
inline constexpr int kLeaveAlertTag = 998;
inline constexpr int kClosingAlertTag = 10010;

// "提示" with the message and the one button "我知道了", tagged when its answer means something.
void showNotice(const std::string& message, std::weak_ptr<platform::ui::AlertDelegate> delegate, int tag = 0);
// The leave question (tag 998): "取消" (0) stays, "确定" (1) leaves.
void askBeforeLeaving(std::weak_ptr<platform::ui::AlertDelegate> delegate);

}  // namespace onboarding_kit

class LeaveGuardedViewController : public ShopBaseViewController {
public:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didClickPushBackBtn() override;
    // What the back button does while the screen is on screen.
    virtual void popToHome() = 0;
    bool backSwapped() const { return backSwapped_; }

private:
    bool backSwapped_ = false;
};
