#pragma once
// The base of every feature screen. On load it styles the two HUDs and the navigation bar (one red
// line per bar, kept on the bar and reused), and adds the offline strip, which each appearance then
// keeps or removes by reachability. It owns the network-error retry view and its pending retry
// action, the push back button and the double-tap guard.
#include <functional>
#include <memory>
#include <string>

#include "foundation/shell/lost_net_view.h"
#include "foundation/shell/net_error_view.h"
#include "foundation/shell/pts_base_view_controller.h"
#include "platform/base/run_loop.h"

namespace platform::ui {
class Alert;
class AlertDelegate;
}  // namespace platform::ui

class ShopBaseViewController;

namespace foundation {

// The signed-in-elsewhere alert, the same for the application delegate and the base screens.
inline constexpr int kOtherUserLoginAlertTag = 1011;
inline constexpr const char* kOtherUserLoginTitle = "下线通知";
inline constexpr const char* kOtherUserLoginMessage = "您的帐号在其他设备上登录，请重新登录。";
inline constexpr const char* kOtherUserLoginQuit = "退出";        // index 0
inline constexpr const char* kOtherUserLoginRelogin = "重新登录";  // index 1
inline constexpr const char* kReloginStatus = "正在重新登录";
inline constexpr const char* kReloginNoPhone = "手机号码为空";
inline constexpr const char* kReloginNoPassword = "密码为空";
inline constexpr const char* kWithoutSessionMessage = "用户未登录，请登录后获取数据!";

// Shows the signed-in-elsewhere alert (tag 1011) with the given delegate.
void showOtherUserLoginAlert(std::weak_ptr<platform::ui::AlertDelegate> delegate);

// Signs in again with the stored "kPhoneStr" and "kPwStr" under the touch-blocking "正在重新登录"
// status. A missing phone or password is shown as an error instead. The status comes down when the
// log-in answers: dismissed on success, the failure's message on failure.
void reloginWithStoredAccount();

// A new log-in screen (from the screen registry) that dismisses its own presentation after log-in.
std::shared_ptr<ShopBaseViewController> makePresentedLoginScreen();

}  // namespace foundation

class ShopBaseViewController : public PTSBaseViewController, public NetErrorViewDelegate {
public:
    // The navigation bar's associated value holding its one line.
    static constexpr const char* kNavLineKey = "ShopBaseViewController.navLine";
    // The GIF view's associated value that marks the fixed size as added.
    static constexpr const char* kGifSizeKey = "ShopBaseViewController.gifSize";
    // How long the double-tap guard blocks after an accepted tap.
    static constexpr double kSelectGuardSeconds = 0.5;

    ShopBaseViewController() = default;
    // Takes the double-tap guard's timer down with the screen.
    ~ShopBaseViewController() override;
    std::string className() const override { return "ShopBaseViewController"; }

    void viewDidLoad() override;
    // Asks reachability for the current status: the strip goes when reachable, else it is added.
    void viewWillAppear(bool animated) override;
    // Puts the strip at y 64 when this screen prefers a hidden navigation bar, else at y 0.
    void viewDidAppear(bool animated) override;

    // ---- Offline strip ----------------------------------------------------------------------------
    void addLostView();
    void removeLostView();
    std::shared_ptr<LostNetView> lostView() const { return lostView_; }

    // ---- Retry view -------------------------------------------------------------------------------
    // Shows the retry view over `view` (null: the whole screen) and keeps `complete` as the retry
    // action. A second failure reuses the first view where it is and replaces the action. With
    // hasHideErrorView nothing is shown and the action is dropped; the view is still recorded.
    void startRefreshViewOpenWithView(const std::shared_ptr<platform::ui::View>& view, std::function<void()> complete);
    void startRefreshViewOpen(std::function<void()> block);
    void setupStartRefreshView();
    // "重新加载": takes the pending action, removes the retry view, then runs the action, so a retry
    // that fails at once shows the retry view again.
    void netErrorViewDidClickRefreshBtn(NetErrorView& view, platform::ui::Button& button) override;

    bool hasHideErrorView() const { return hasHideErrorView_; }
    void setHasHideErrorView(bool hide) { hasHideErrorView_ = hide; }
    std::shared_ptr<NetErrorView> errorView() const { return errorView_; }
    const std::function<void()>& option() const { return option_; }
    void setOption(std::function<void()> option) { option_ = std::move(option); }
    std::shared_ptr<platform::ui::View> toView() const { return toView_.lock(); }
    void setToView(const std::shared_ptr<platform::ui::View>& view) { toView_ = view; }
    // A view whose touches the retry handler turns off.
    std::shared_ptr<platform::ui::View> fakeView() const { return fakeView_.lock(); }
    void setFakeView(const std::shared_ptr<platform::ui::View>& view) { fakeView_ = view; }

    // ---- Double-tap guard -------------------------------------------------------------------------
    // Every tap that opens another screen goes through here: ignored while the guard is up (answers
    // false); otherwise the guard goes up until didSelecRow 0.5 s later and the action runs.
    bool guardedTap(const std::function<void()>& action);
    bool hasSelectedCell() const { return hasSelectedCell_; }
    void setHasSelectedCell(bool selected) { hasSelectedCell_ = selected; }
    void didSelecRow() { hasSelectedCell_ = false; }

    // ---- Navigation bar ---------------------------------------------------------------------------
    // The white back button (60 × 30) as the left bar item; its tap runs didClickPushBackBtn.
    void setupPushBack();
    // Pops this screen, animated. Screens may go back their own way.
    virtual void didClickPushBackBtn();
    // An empty hook.
    virtual void setupBackView() {}
    // Stores the flag and hides or shows this screen's bar line, when it has one.
    void setIshiden(bool hidden);
    bool ishiden() const { return ishiden_; }
    std::shared_ptr<platform::ui::View> lineView() const { return lineView_.lock(); }
    // The bar title in bold system 17, white.
    void setupNavParams();
    void hiddenNavLineView();

    // ---- Signed out / signed in elsewhere --------------------------------------------------------
    // Logs only.
    void ReLogin();
    // Shows the signed-in-elsewhere alert unless one is already up ("kAlertViewShow", in the
    // defaults), then marks it up and posts "kUIAlertViewShowNotification".
    void otherUserLogin();
    // The alert's buttons (tag 1011 only; other alerts are the subclass's own): "退出" (0) logs out
    // when a record is stored, any other button signs in again. Either way the alert is no longer up.
    virtual void alertViewClickedButtonAtIndex(platform::ui::Alert& alert, int buttonIndex);
    // Signs in again with the stored phone and password digest.
    void reUpdateSessionId();
    // Nobody is signed in: unless "kLoginViewShow" is set, an error and the log-in screen, presented
    // modally in its own navigation controller from the screen on top.
    void WithoutSectionId();
    // The screen on top: a tab-bar controller's selected screen, a navigation controller's visible
    // screen, or what a screen presents, followed down; null when a step yields nothing.
    static std::shared_ptr<platform::ui::ViewController> topViewControllerWithRootViewController(
        const std::shared_ptr<platform::ui::ViewController>& root);

protected:
    // Reuses the bar's line (or makes the first one), shows it, and paints the bar "f75b47".
    void setupNavLine();
    // The progress HUD's look and the light status bar.
    void changeTips();

private:
    void styleGifHUD();

    bool hasSelectedCell_ = false;
    platform::TimerPtr guardTimer_;
    bool ishiden_ = false;
    bool hasHideErrorView_ = false;
    std::weak_ptr<platform::ui::View> fakeView_;
    std::function<void()> option_;
    std::weak_ptr<platform::ui::View> lineView_;
    std::weak_ptr<platform::ui::View> toView_;
    std::shared_ptr<NetErrorView> errorView_;
    std::shared_ptr<LostNetView> lostView_;
    // Hands this screen's alert buttons to alertViewClickedButtonAtIndex; a separate object, so that
    // subclasses stay free to be alert delegates of their own.
    std::shared_ptr<platform::ui::AlertDelegate> alertForwarder_;
};
