/*
 * The shop-wide screen base. On load it styles the shared progress HUD and status bar, hangs one
 * red hairline on the navigation bar and adds an offline strip, which each appearance keeps or
 * removes by reachability. A retry view can be laid over the screen or over a chosen subview; its
 * button removes the view and then runs the stored action. The file also holds a timed guard
 * against double taps and the custom back button. It handles sign-in lost elsewhere through an
 * alert gated by a persisted flag, and it presents a modal login from the topmost controller found
 * from the key window.
 */
#include "foundation/shell/shop_base_view_controller.h"

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/shell/screen_registry.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/run_loop.h"
#include "platform/data/defaults.h"
#include "platform/net/reachability.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/constraint.h"
#include "platform/ui/image_view.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;
using platform::Color;
using platform::Rect;

namespace {

// The main screen's width, not this view's, sizes the offline strip, the bar hairline and the
// retry view.
double screenWidth() { return ui::Screen::main().bounds().width(); }
}  // namespace

// ---- Loading ---------------------------------------------------------------------------------------

void ShopBaseViewController::viewDidLoad() {
    PTSBaseViewController::viewDidLoad();
    styleGifHUD();
    view()->setBackgroundColor(Color::white());
    setupNavLine();
    changeTips();
    // The strip is always added at load. viewWillAppear then removes it when the network is
    // reachable.
    addLostView();
}

void ShopBaseViewController::styleGifHUD() {
    // Process-wide settings, made again at every load.
    PTSProgressHUD::setBgColor(Color::white());
    PTSProgressHUD::setGifImgRatio(0.1);
    auto gif = PTSProgressHUD::shareView()->gifImageView();
    // The association marks a gif view that already has its constraints, so later loads do not
    // stack further 100×100 pairs on it. A missing gif view is skipped.
    if (!gif || gif->hasAssociated(kGifSizeKey)) return;
    using A = ui::LayoutAttribute;
    auto width = ui::LayoutConstraint::equal(gif, A::Width, nullptr, A::NotAnAttribute, 100);
    auto height = ui::LayoutConstraint::equal(gif, A::Height, nullptr, A::NotAnAttribute, 100);
    gif->addConstraint(width);
    gif->addConstraint(height);
    // The width constraint is stored only as the marker.
    gif->setAssociated(kGifSizeKey, width);
}

void ShopBaseViewController::setupNavLine() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto bar = navigation->navigationBar();
    // One line per bar, whichever screen made it: every screen of the stack reuses it.
    auto line = bar->associated<ui::View>(kNavLineKey);
    // A new line is made when the weak association has expired or the line now sits in another
    // view.
    if (!line || line->superview() != bar) {
        line = ui::make<ui::View>();
        // A y of 43.5 with a height of 0.5 lays the line along the bottom edge of a 44-point bar.
        line->setFrame({0, 43.5, screenWidth(), 0.5});
        line->setBackgroundColor(UIColorMy::colorFormHexRGB(kBarRed));
        bar->addSubview(line);
        // The association is weak, so the line lives only as long as the bar keeps it among its
        // subviews.
        bar->setAssociated(kNavLineKey, line, ui::Association::Weak);
    }
    line->setHidden(false);
    // Each screen keeps its own weak handle, used by setIshiden and hiddenNavLineView.
    lineView_ = line;
    bar->setBarBackgroundColor(UIColorMy::colorFormHexRGB(kBarRed));
}

void ShopBaseViewController::changeTips() {
    // These settings go on the shared HUD and the application status bar, so every screen load
    // reapplies them app-wide.
    auto& hud = ui::hud();
    hud.setStyle(ui::ProgressHUD::Style::Custom);
    hud.setBackgroundColor(Color{0, 0, 0, 0.7});
    hud.setForegroundColor(Color::white());
    hud.setMinimumDismissTime(0.3);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

// ---- Appearance and the offline strip ------------------------------------------------------------

void ShopBaseViewController::viewWillAppear(bool animated) {
    PTSBaseViewController::viewWillAppear(animated);
    // Reachability is checked at each appearance. NotReachable adds the strip or brings it to the
    // front; any other status removes it.
    if (platform::env().get<platform::Reachability>().status() == platform::Reachability::NotReachable)
        addLostView();
    else
        removeLostView();
}

void ShopBaseViewController::viewDidAppear(bool animated) {
    PTSBaseViewController::viewDidAppear(animated);
    if (!lostView_) return;
    Rect frame = lostView_->frame();
    // With the navigation bar reported hidden, the strip moves down 64 points; otherwise it sits
    // at the view's top. Only y changes.
    frame.origin.y = prefersNavigationBarHidden() ? 64 : 0;
    lostView_->setFrame(frame);
}

void ShopBaseViewController::addLostView() {
    auto root = view();
    // An existing strip is reused. It is still brought to the front each time so it stays above
    // subviews added since.
    if (!lostView_) {
        lostView_ = ui::make<LostNetView>();
        lostView_->setFrame({0, 0, screenWidth(), 44});
        root->addSubview(lostView_);
    }
    root->bringSubviewToFront(lostView_);
}

void ShopBaseViewController::removeLostView() {
    if (!lostView_) return;
    lostView_->removeFromSuperview();
    // Resetting the pointer makes the next addLostView create a fresh strip.
    lostView_.reset();
}

// ---- Retry view ------------------------------------------------------------------------------------

void ShopBaseViewController::startRefreshViewOpenWithView(const std::shared_ptr<ui::View>& view,
                                                          std::function<void()> complete) {
    // The target must be stored before the setup call, which reads it. If a retry view already
    // exists, it stays where it is and the new target is not used.
    toView_ = view;
    // The wrapper makes a null `complete` a no-op.
    startRefreshViewOpen([complete = std::move(complete)] {
        if (complete) complete();
    });
}

void ShopBaseViewController::startRefreshViewOpen(std::function<void()> block) {
    // While hasHideErrorView_ is set, nothing is shown and the stored action is left as it was.
    if (hasHideErrorView_) return;
    setupStartRefreshView();
    errorView_->setAlpha(1);
    // Only the most recent block is kept; the refresh tap runs that one.
    option_ = std::move(block);
}

void ShopBaseViewController::setupStartRefreshView() {
    // An existing view is shown again in its current place rather than rebuilt.
    if (errorView_) {
        errorView_->setAlpha(1);
        return;
    }
    auto errorView = ui::make<NetErrorView>();
    // The delegate link is weak, so the retry view does not keep the screen alive.
    errorView->setDelegate(std::weak_ptr<NetErrorViewDelegate>(sharedAs<ShopBaseViewController>()));
    errorView->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    errorView->setBackgroundColor(UIColorMy::colorFormHexRGB("ecedf1"));
    errorView->setAlpha(1);
    errorView_ = errorView;
    // If the target has gone, the view falls back to this screen's root view and its height.
    if (auto target = toView_.lock()) {
        errorView->setFrame({0, 0, screenWidth(), target->bounds().height()});
        // Touches are enabled on the target so that the refresh button inside it can receive them.
        target->setUserInteractionEnabled(true);
        target->addSubview(errorView);
        target->bringSubviewToFront(errorView);
    } else {
        auto root = view();
        errorView->setFrame({0, 0, screenWidth(), root->bounds().height()});
        root->addSubview(errorView);
    }
    // The offline strip stays above the retry view.
    if (lostView_) view()->bringSubviewToFront(lostView_);
}

void ShopBaseViewController::netErrorViewDidClickRefreshBtn(NetErrorView& /*view*/, ui::Button& /*button*/) {
    // A tap arriving after the view was already taken down is ignored.
    if (!errorView_) return;
    // Clean up first: an action that fails again in this same turn asks for the retry view anew.
    auto action = std::move(option_);
    option_ = nullptr;
    auto leaving = std::move(errorView_);
    errorView_.reset();
    leaving->setAlpha(0);
    leaving->removeFromSuperview();
    // fakeView_ is held weakly; its touches are turned off only if it still exists.
    if (auto fake = fakeView_.lock()) fake->setUserInteractionEnabled(false);
    // The action runs last, after the cleanup above.
    if (action) action();
}

// ---- Double-tap guard ------------------------------------------------------------------------------

ShopBaseViewController::~ShopBaseViewController() {
    // The callback captures the screen weakly; invalidating the timer also stops it from firing at
    // all.
    if (guardTimer_) guardTimer_->invalidate();
}

bool ShopBaseViewController::guardedTap(const std::function<void()>& action) {
    // While hasSelectedCell_ is set, taps are refused and false is returned. The posted timer
    // calls didSelecRow after kSelectGuardSeconds.
    if (hasSelectedCell_) return false;
    hasSelectedCell_ = true;
    std::weak_ptr<ShopBaseViewController> weakSelf = weakAs<ShopBaseViewController>();
    // Each accepted tap replaces guardTimer_ with a new timer, and the timer is posted before the
    // action runs.
    guardTimer_ = platform::runLoop().postAfter(kSelectGuardSeconds, [weakSelf] {
        if (auto self = weakSelf.lock()) self->didSelecRow();
    });
    if (action) action();
    return true;
}

// ---- Navigation bar --------------------------------------------------------------------------------

void ShopBaseViewController::setupPushBack() {
    auto button = ui::Button::withType(ui::ButtonType::Custom);
    button->setFrame({0, 0, 60, 30});
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    button->setImageNamed("white_nav_back_btn");
    std::weak_ptr<ShopBaseViewController> weakSelf = weakAs<ShopBaseViewController>();
    // The weak capture keeps the button from holding the screen alive.
    button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->didClickPushBackBtn();
    });
    navigationItem()->setLeftBarButtonItem(ui::BarItem::withCustomView(button));
}

void ShopBaseViewController::didClickPushBackBtn() {
    // This pops one screen, whereas back() pops to the root.
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void ShopBaseViewController::setIshiden(bool hidden) {
    // The flag is stored even when there is no line to hide.
    ishiden_ = hidden;
    if (auto line = lineView_.lock()) line->setHidden(hidden);
}

void ShopBaseViewController::setupNavParams() {
    auto navigation = navigationController();
    if (!navigation) return;
    // This applies bold 17 to this controller's bar only; other bars keep the Appearance title.
    navigation->navigationBar()->setTitleTextAttributes(
        ui::TextAttributes{platform::Font::boldSystem(17), Color::white()});
}

void ShopBaseViewController::hiddenNavLineView() {
    if (auto line = lineView_.lock()) line->setHidden(true);
}

// ---- Signed out / signed in elsewhere --------------------------------------------------------------

namespace foundation {

void showOtherUserLoginAlert(std::weak_ptr<ui::AlertDelegate> delegate) {
    auto alert = ui::Alert::make(std::string(kOtherUserLoginTitle), std::string(kOtherUserLoginMessage),
                                 std::move(delegate), std::string(kOtherUserLoginQuit),
                                 {std::string(kOtherUserLoginRelogin)});
    // The tag is how alertViewClickedButtonAtIndex recognises this alert. The delegate stays weak.
    alert->setTag(kOtherUserLoginAlertTag);
    alert->show();
}

void reloginWithStoredAccount() {
    auto& hud = ui::hud();
    // The returned token lets the login callback dismiss this status and no later one.
    const auto status = hud.showStatus(kReloginStatus, ui::ProgressHUD::Mask::Gradient);
    auto& defaults = platform::defaults();
    auto phone = defaults.text(kPhoneStr);
    auto password = defaults.text(kPwStr);
    // A phone that nullWithStr turns empty stops the attempt with an error; the stored phone
    // itself is what gets sent.
    if (NSStringHelpers::nullWithStr(phone).empty()) {
        hud.showError(kReloginNoPhone);
        return;
    }
    // A missing stored password also stops the attempt before any request.
    if (!password) {
        hud.showError(kReloginNoPassword);
        return;
    }
    // The status blocks every touch, so it must come down whatever the answer. The HUD is the
    // process's, not a screen's: nothing here depends on who asked.
    UserTool::loginWithUserName(phone, password,
                                [status](bool ok, const std::string& message, const std::optional<std::string>&,
                                         const std::optional<LoginMember>&) {
                                    // The shared HUD is fetched again inside the callback rather
                                    // than captured.
                                    auto& shared = ui::hud();
                                    if (!ok) {
                                        shared.showError(message);
                                        return;
                                    }
                                    // Leave alone whatever someone put up since.
                                    shared.dismiss(status);
                                });
}

std::shared_ptr<ShopBaseViewController> makePresentedLoginScreen() {
    // The login screen's registration must include a receiver, or make() aborts on this input.
    return makeScreen(kLoginScreen, {{kIsPresentInput, true}});
}

}  // namespace foundation

namespace {

// This holds the screen weakly, so the alert does not keep the screen alive, and a tap after the
// screen is gone does nothing.
class AlertForwarder : public ui::AlertDelegate {
public:
    explicit AlertForwarder(std::weak_ptr<ShopBaseViewController> screen) : screen_(std::move(screen)) {}
    void alertClicked(ui::Alert& alert, int buttonIndex) override {
        if (auto screen = screen_.lock()) screen->alertViewClickedButtonAtIndex(alert, buttonIndex);
    }

private:
    std::weak_ptr<ShopBaseViewController> screen_;
};

}  // namespace

// This only logs.
void ShopBaseViewController::ReLogin() { platform::env().log().line("重新登录"); }

void ShopBaseViewController::otherUserLogin() {
    auto& defaults = platform::defaults();
    // The persisted flag keeps the alert to one at a time across every screen. It is cleared when
    // the alert's button is handled.
    if (defaults.flag(foundation::kAlertViewShow)) return;
    // showOtherUserLoginAlert takes only a weak pointer, so this member is what keeps the
    // forwarder alive while the alert is up.
    if (!alertForwarder_) alertForwarder_ = std::make_shared<AlertForwarder>(weakAs<ShopBaseViewController>());
    foundation::showOtherUserLoginAlert(alertForwarder_);
    defaults.setFlag(foundation::kAlertViewShow, true);
    (void)defaults.synchronize();  // a failed write is logged and retried with the next change
    // The notification is posted only when an alert was actually shown.
    platform::notifications().post(foundation::kUIAlertViewShowNotification);
}

void ShopBaseViewController::alertViewClickedButtonAtIndex(ui::Alert& alert, int buttonIndex) {
    // Other alerts routed through this handler are left alone.
    if (alert.tag() != foundation::kOtherUserLoginAlertTag) return;
    alert.dismiss(buttonIndex, true);
    auto& defaults = platform::defaults();
    defaults.setFlag(foundation::kAlertViewShow, false);
    (void)defaults.synchronize();  // a failed write is logged and retried with the next change
    auto& log = platform::env().log();
    // Index 0 is the quit button. Any other index, such as 1 for kOtherUserLoginRelogin, logs in
    // again with the stored account.
    if (buttonIndex != 0) {
        log.line("正在重新登录");
        reUpdateSessionId();
        return;
    }
    log.line("正在退出");
    // Log-out shows "已经退出帐号" itself, and only when a record was stored.
    if (UserTool::user()) UserTool::logOut(nullptr);
}

void ShopBaseViewController::reUpdateSessionId() { foundation::reloginWithStoredAccount(); }

void ShopBaseViewController::WithoutSectionId() {
    auto& environment = platform::env();
    environment.log().line("没有sectionID");
    // If the login screen is flagged as shown, no error is shown and nothing is presented.
    if (platform::defaults().flag(foundation::kLoginViewShow)) return;
    environment.get<ui::ProgressHUD>().showError(foundation::kWithoutSessionMessage);
    auto window = environment.get<ui::Application>().keyWindow();
    // The search starts from the key window's root; without a window or a result, nothing is
    // presented.
    auto top = window ? topViewControllerWithRootViewController(window->rootViewController()) : nullptr;
    if (!top) return;
    environment.log().line(top->className());
    // The login screen comes from makePresentedLoginScreen and is wrapped in a navigation
    // controller, then presented from the topmost screen.
    auto navigation = ui::make<PTSBaseNavigationController>(foundation::makePresentedLoginScreen());
    top->present(navigation, true);
}

std::shared_ptr<ui::ViewController> ShopBaseViewController::topViewControllerWithRootViewController(
    const std::shared_ptr<ui::ViewController>& root) {
    // The walk goes into a tab's selected controller, a navigation controller's visible one and
    // any presented one. For example, a tab whose selected navigation controller shows X, which
    // presents Y, yields Y.
    if (!root) return nullptr;
    if (auto tab = std::dynamic_pointer_cast<ui::TabBarController>(root)) {
        return topViewControllerWithRootViewController(tab->selectedViewController());
    }
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root)) {
        return topViewControllerWithRootViewController(navigation->visibleViewController());
    }
    if (auto presented = root->presentedViewController()) return topViewControllerWithRootViewController(presented);
    return root;
}
