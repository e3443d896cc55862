#pragma once
// The application delegate: the launch sequence, the root-screen choice, reachability switching,
// push connection handlers, remote and local notifications and the version check. The Session part
// finds the screen on top and switches the offline strip on it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/notifications.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"

namespace platform {
class Environment;
class Reachability;
}  // namespace platform
namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

namespace foundation {

inline constexpr const char* kOpenGPSNotification = "notiOpenGPS";
inline constexpr int kUpdateAlertTag = 1900;
inline constexpr int kOptionalUpdateAlertTag = 1901;

// The screens the launch needs from the shell: the tab shell, the first-run guide, and the offline
// strip switch of a base screen. An environment component made with the shell's own classes; tests
// may put stand-ins in its place.
struct LaunchScreens {
    using Factory = std::function<std::shared_ptr<platform::ui::ViewController>()>;
    // Adds (offline) or removes the strip when the screen is a base screen; other screens are left alone.
    using StripSwitch = std::function<void(const std::shared_ptr<platform::ui::ViewController>& screen, bool offline)>;

    static std::shared_ptr<LaunchScreens> create(platform::Environment& env);

    Factory makeTabShell;
    Factory makeGuide;
    StripSwitch switchOfflineStrip;
};

}  // namespace foundation

class AppDelegate : public platform::ui::ApplicationDelegate,
                    public platform::ui::AlertDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    AppDelegate();
    ~AppDelegate() override;

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::Reachability> conn;
    std::string downloadURL;

    bool didFinishLaunching(platform::ui::Application& app, const nlohmann::ordered_json& options) override;
    void didRegisterForRemoteNotifications(platform::ui::Application& app, const std::vector<std::uint8_t>& token) override;
    void didFailToRegisterForRemoteNotifications(platform::ui::Application& app, const std::string& error) override;
    void didReceiveRemoteNotification(platform::ui::Application& app, const nlohmann::ordered_json& payload,
                                      FetchCompletion completion) override;
    void didReceiveLocalNotification(platform::ui::Application& app,
                                     const platform::ui::LocalNotification& notification) override;
    void didBecomeActive(platform::ui::Application& app) override;
    void willEnterForeground(platform::ui::Application& app) override;

    void setRootViewController();
    void networkStateChange();
    void networkDidSetup(const platform::Notification& notification);
    void networkDidClose(const platform::Notification& notification);
    void networkDidRegister(const platform::Notification& notification);
    void networkDidLogin(const platform::Notification& notification);
    void networkDidReceiveMessage(const platform::Notification& notification);
    void serviceError(const platform::Notification& notification);
    void checkoutVersion();
    // Answers the dismissal of the update alerts (tags 1900 / 1901); no such alert is raised.
    void alertViewDidDismissWithButtonIndex(int alertTag, int buttonIndex);
    void reLogin();
    void startHotPatch();

    // ---- Session --------------------------------------------------------------------------------
    // Observers, in this order: "kOtherUserLoginNotification", "kNetworkBreakoutNotification",
    // "kNetworkRefreshNotification".
    void addSessionNotification();
    // Tab → selected, navigation → visible, presented → presented; null when a step yields nothing.
    // The same walk as the base screens'.
    static std::shared_ptr<platform::ui::ViewController> topViewControllerWithRootViewController(
        const std::shared_ptr<platform::ui::ViewController>& root);
    void networkBreakout();
    void networkRefresh();

    // YES while the signed-in-elsewhere alert is up; kept for the process only.
    bool hadShowAlertView() const { return hadShowAlertView_; }
    void setHadShowAlertView(bool shown) { hadShowAlertView_ = shown; }
    // The account was signed in elsewhere: the alert "下线通知", once while it is up.
    void otherUserLogin();
    // The alert's buttons (tag 1011 only): "退出" (0) logs out when a record is stored and presents
    // the log-in screen modally from the window's root; any other button signs in again.
    void alertViewClickedButtonAtIndex(platform::ui::Alert& alert, int buttonIndex);
    // Signs in again with the stored phone and password digest.
    void relogin();

    void alertClicked(platform::ui::Alert& alert, int buttonIndex) override;
    void alertDidDismiss(platform::ui::Alert& alert, int buttonIndex) override;

private:
    void observe(const char* name, void (AppDelegate::*handler)(const platform::Notification&));
    std::shared_ptr<platform::ui::ViewController> topScreen() const;

    platform::Environment& env_;
    std::vector<platform::ObserverToken> observers_;
    platform::ObserverToken messageObserver_;
    platform::ObserverToken errorObserver_;
    bool hadShowAlertView_ = false;
};

namespace foundation {

// Removes the temporary files crashed writes left in the documents folder (call it with the data folder
// locked), makes the application with an AppDelegate, launches it (finish launching, then become
// active) and runs the given event loop; returns what the loop returns. The delegate lives until the
// loop ends.
int applicationMain(platform::Environment& env, const std::function<int()>& eventLoop);

}  // namespace foundation
