/*
 * Starts and runs the application process. applicationMain installs the log formats, clears
 * leftover temporary files and launches an AppDelegate. didFinishLaunching then resets the launch
 * flags, builds the window with the tab shell or the guide, starts analytics, push and
 * reachability, registers notification observers, and fires a re-login and a version check.
 * LaunchScreens supplies the screen factories and the offline-strip switch, so the delegate never
 * names a screen type. Reachability changes become network-refresh or network-breakout
 * notifications, which add or remove the offline strip on the screen on top; the alert callbacks
 * at the end handle both the signed-in-elsewhere and the update alerts.
 */
#include "foundation/startup/app_delegate.h"

#include <cstdlib>
#include <iostream>

#include <nlohmann/json.hpp>

#include "foundation/helpers/log_formats.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/shell/guide_view_controller.h"
#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/startup/launch_settings.h"
#include "foundation/startup/push_tool.h"
#include "foundation/startup/version_update_model.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/bundle.h"
#include "platform/data/defaults.h"
#include "platform/data/files.h"
#include "platform/media/codecs.h"
#include "platform/net/image_loader.h"
#include "platform/net/reachability.h"
#include "platform/net/url.h"
#include "platform/services/analytics_client.h"
#include "platform/services/device_info.h"
#include "platform/services/hot_patch_client.h"
#include "platform/services/push_client.h"
#include "platform/services/services_mode.h"
#include "platform/ui/make.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"

using platform::ui::ViewController;
namespace services = platform::services;
using foundation::kBundleShortVersion;
using foundation::kFirstLogin;
using foundation::kNetworkBreakoutNotification;
using foundation::kNetworkRefreshNotification;
using foundation::kPhoneStr;
using foundation::kPwStr;
using foundation::kQcode;

namespace foundation {

std::shared_ptr<LaunchScreens> LaunchScreens::create(platform::Environment&) {
    auto screens = std::make_shared<LaunchScreens>();
    // Each factory builds a new screen on every call; setRootViewController calls one of the two
    // once.
    screens->makeTabShell = [] { return std::static_pointer_cast<ViewController>(ShopTabBarController::create()); };
    screens->makeGuide = [] { return std::static_pointer_cast<ViewController>(platform::ui::make<NewGuderViewController>()); };
    // Only base screens carry the strip; the guide and other screens are left alone.
    screens->switchOfflineStrip = [](const std::shared_ptr<ViewController>& screen, bool offline) {
        auto base = std::dynamic_pointer_cast<ShopBaseViewController>(screen);
        if (!base) return;
        if (offline) {
            base->addLostView();
        } else {
            base->removeLostView();
        }
    };
    return screens;
}

namespace {

// A missing screen is a programming error of whoever builds the shell.
void requireScreen(const LaunchScreens::Factory& factory, const char* name) {
    // Both factories are required: an empty one is named on standard error and the process ends
    // with abort.
    if (factory) return;
    std::cerr << "LaunchScreens: no factory for " << name << std::endl;
    std::abort();
}

// The QR code's address: only a non-empty path under the image host itself, without "..".
std::optional<std::string> qrcodeAddress(const std::string& imageHost, const std::optional<std::string>& qrcode) {
    std::string path = NSStringHelpers::nullWithStr(qrcode);
    // An absent or empty path gives no address, so no QR image is downloaded.
    if (path.empty()) return std::nullopt;
    // A path on the image host, never an address of its own.
    if (path.rfind("//", 0) == 0) return std::nullopt;
    // A value that parses with its own scheme or authority is rejected, so only a relative path
    // goes on.
    if (auto own = platform::parseUrl(path); !own || !own->scheme.empty() || own->hasAuthority) return std::nullopt;
    std::string joined = imageHost + "/" + path;
    auto host = platform::parseUrl(imageHost);
    auto url = platform::parseUrl(joined);
    if (!host || !url) return std::nullopt;
    // The joined address must keep the image host's scheme, host and port and carry no user info;
    // for example, host H and path a/b.png give H/a/b.png.
    if (url->scheme != host->scheme || url->host != host->host || url->port != host->port || url->userInfo) {
        return std::nullopt;
    }
    std::string segments = url->path;
    std::size_t start = 0;
    // The `<=` test makes the loop also check the segment after the last slash, including an empty
    // one. After that segment, start passes the size and the loop ends.
    while (start <= segments.size()) {
        std::size_t end = segments.find('/', start);
        if (end == std::string::npos) end = segments.size();
        std::string segment = segments.substr(start, end - start);
        // A ".." segment, written plainly or in any of the listed percent-encoded spellings,
        // rejects the whole address, so "a/../b" yields nothing.
        if (segment == ".." || segment == "%2e%2e" || segment == "%2E%2E" || segment == ".%2e" ||
            segment == "%2e." || segment == ".%2E" || segment == "%2E.") {
            return std::nullopt;
        }
        start = end + 1;
    }
    return joined;
}

// An integer read the way a text's intValue reads: leading spaces, a sign and digits; else 0.
long long intValue(const std::optional<std::string>& text) {
    if (!text) return 0;
    // strtoll stops at the first non-digit and gives 0 when no digits are read; for example "
    // 12abc" gives 12.
    return std::strtoll(text->c_str(), nullptr, 10);
}

}  // namespace

int applicationMain(platform::Environment& env, const std::function<int()>& eventLoop) {
    // The console formats hold for the whole process, as they do on the phone.
    installLogFormats();
    // A process killed in the middle of a write leaves its temporary file, which may hold the digest
    // or the session; the data folder is this process's alone by now.
    env.get<platform::Files>().removeLeftoverTemporaries();
    auto delegate = std::make_shared<AppDelegate>();
    auto& application = env.get<platform::ui::Application>();
    application.setDelegate(delegate);
    // The launch options passed here are a default-constructed JSON value, which is null.
    application.launch(nlohmann::ordered_json());
    // Returns the event loop's status, or 0 when no loop is given.
    int status = eventLoop ? eventLoop() : 0;
    return status;
}

}  // namespace foundation

AppDelegate::AppDelegate() : env_(platform::env()) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::observe(const char* name, void (AppDelegate::*handler)(const platform::Notification&)) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The observer holds the delegate weakly, so a notification that arrives after the delegate is
    // gone does nothing; the handler is a member pointer called on the locked delegate.
    observers_.push_back(env_.notifications().addObserver(name, [weak, handler](const platform::Notification& n) {
        if (auto self = weak.lock()) ((*self).*handler)(n);
    }));
}

bool AppDelegate::didFinishLaunching(platform::ui::Application& app, const nlohmann::ordered_json& options) {
    // 1
    startHotPatch();
    // 2
    auto& defaults = platform::defaults();
    // First, so the writes below save the removal too.
    UserTool::finishUnsavedLogOut();
    // kFirstLogin is cleared on every launch.
    defaults.setFlag(kFirstLogin, false);
    // The base screens' signed-in-elsewhere alert marks itself up in the defaults; no alert survives
    // a process, so a mark left by one that ended under it would block that alert for good.
    defaults.setFlag(foundation::kAlertViewShow, false);
    (void)defaults.synchronize();  // a failed write is logged and retried with the next change
    // 3
    window = platform::ui::make<platform::ui::Window>(env_.get<platform::ui::Screen>().bounds());
    window->setBackgroundColor(platform::Color::white());
    // 4
    app.setStatusBarStyle(platform::ui::StatusBarStyle::LightContent);
    // 5
    setRootViewController();
    // 6
    window->makeKeyAndVisible();
    // 7
    auto& analytics = env_.get<services::AnalyticsClient>();
    analytics.enableCrashReports(true);
    // Each service gets its app key from serviceAppKey, using that service's own setting.
    analytics.start(services::serviceAppKey(env_, services::kAnalyticsAppKeySetting));
    analytics.setAppVersion(foundation::config().appVersion());
    // 8: what PushTool::setupWithOptions does, registering whatever the system version.
    auto& push = env_.get<services::PushClient>();
    {
        using namespace services::PushTypes;
        // Badge, sound and alert notifications are requested with no categories.
        push.registerForNotifications(Badge | Sound | Alert, {});
    }
    push.setup(options, services::serviceAppKey(env_, services::kPushAppKeySetting), std::nullopt,
               foundation::pushProduction(env_));
    // 9
    {
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        // This observer is registered before conn->start() in step 12, so changes reported once
        // monitoring starts reach networkStateChange.
        observers_.push_back(env_.notifications().addObserver(
            platform::Reachability::kDefaultChangedNotification, [weak](const platform::Notification&) {
                if (auto self = weak.lock()) self->networkStateChange();
            }));
    }
    // 10: six observers; the custom-message and service-error ones go again at once.
    observe(services::kPushDidSetupNotification, &AppDelegate::networkDidSetup);
    observe(services::kPushDidCloseNotification, &AppDelegate::networkDidClose);
    observe(services::kPushDidRegisterNotification, &AppDelegate::networkDidRegister);
    observe(services::kPushDidLoginNotification, &AppDelegate::networkDidLogin);
    observe(services::kPushDidReceiveMessageNotification, &AppDelegate::networkDidReceiveMessage);
    messageObserver_ = std::move(observers_.back());
    observers_.pop_back();
    observe(services::kPushServiceErrorNotification, &AppDelegate::serviceError);
    errorObserver_ = std::move(observers_.back());
    observers_.pop_back();
    messageObserver_.reset();
    errorObserver_.reset();
    // 11
    addSessionNotification();
    // 12
    conn = env_.getShared<platform::Reachability>();
    conn->start();
    // 13
    reLogin();
    // 14
    checkoutVersion();
    // 15
    return true;
}

void AppDelegate::didRegisterForRemoteNotifications(platform::ui::Application&, const std::vector<std::uint8_t>& token) {
    // The token itself stays out of the console.
    env_.log().line("Device Token: " + std::to_string(token.size()) + " bytes");
    env_.get<services::PushClient>().takeDeviceToken(token);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(platform::ui::Application&, const std::string& error) {
    env_.log().line("Error in registration. Error: " + error);
}

void AppDelegate::setRootViewController() {
    std::string version = foundation::config().appVersion();
    auto& defaults = platform::defaults();
    auto& screens = env_.get<foundation::LaunchScreens>();
    std::shared_ptr<ViewController> root;
    // When the stored version matches, the tab shell is shown; when it differs, the version is
    // stored and the guide is shown once.
    if (defaults.text(kBundleShortVersion) == version) {
        foundation::requireScreen(screens.makeTabShell, "ShopTabBarController");
        root = screens.makeTabShell();
    } else {
        // Stored before the guide shows: leaving during the guide skips it for this version.
        defaults.setText(kBundleShortVersion, version);
        foundation::requireScreen(screens.makeGuide, "NewGuderViewController");
        root = screens.makeGuide();
    }
    window->setRootViewController(root);
}

void AppDelegate::networkStateChange() {
    int status = env_.get<platform::Reachability>().status();
    // Any non-zero status counts as online. The two notifications then reach networkRefresh and
    // networkBreakout through addSessionNotification.
    if (status != 0) {
        env_.log().line("使用手机自带网络进行上网");
        env_.notifications().post(kNetworkRefreshNotification);
    } else {
        env_.notifications().post(kNetworkBreakoutNotification);
        env_.log().line("没有网络");
    }
}

void AppDelegate::networkDidSetup(const platform::Notification&) {
    env_.log().line("已连接");
    auto user = UserTool::user();
    // Nothing is bound unless a stored user has a user id.
    if (!user || !user->userId) return;
    // The bind callback captures the environment pointer, not the delegate.
    platform::Environment* environment = &env_;
    env_.get<services::PushClient>().bindAlias(
        *user->userId, {}, [environment](int code, const std::vector<std::string>& tags, const std::string& alias) {
            std::string tagText;
            // Tags are joined with commas: code 0, tags a and b, and alias x log "0-{a,b}-x".
            for (auto& tag : tags) tagText += (tagText.empty() ? "" : ",") + tag;
            environment->log().line(std::to_string(code) + "-{" + tagText + "}-" + alias);
        });
}

void AppDelegate::networkDidClose(const platform::Notification&) { env_.log().line("未连接"); }

void AppDelegate::networkDidRegister(const platform::Notification&) {
    // The registration info stays out of the console.
    env_.log().line("已注册");
}

void AppDelegate::networkDidLogin(const platform::Notification&) {
    env_.log().line("已登录");
    if (!env_.get<services::PushClient>().registrationId().empty()) env_.log().line("get RegistrationID");
}

void AppDelegate::networkDidReceiveMessage(const platform::Notification&) {
    platform::ui::LocalNotification local;
    // Each custom message schedules a local notification with badge 1 and the bundled sound file.
    local.badgeNumber = 1;
    local.soundName = (env_.resourcesDir() / "y62.wav").string();
    env_.get<services::PushClient>().scheduleLocalNotification(local);
}

void AppDelegate::serviceError(const platform::Notification& notification) {
    env_.log().line(NSStringHelpers::nullWithStr(notification.userInfo(), "error"));
}

void AppDelegate::didReceiveRemoteNotification(platform::ui::Application&, const nlohmann::ordered_json& payload,
                                               FetchCompletion completion) {
    auto& push = env_.get<services::PushClient>();
    push.receiveRemoteNotification(payload);
    env_.log().json("收到通知:", payload);
    // Only a non-empty object that carries "sound" schedules a local notification, with badge 1
    // and no sound name.
    if (payload.is_object() && !payload.empty() && payload.contains("sound")) {
        platform::ui::LocalNotification local;
        local.badgeNumber = 1;
        push.scheduleLocalNotification(local);
    }
    // When a completion is given, it always reports new data.
    if (completion) completion(platform::ui::FetchResult::NewData);
}

void AppDelegate::didReceiveLocalNotification(platform::ui::Application&,
                                              const platform::ui::LocalNotification& notification) {
    PushTool::showLocalNotificationAtFront(notification);
}

// Clears the icon badge every time the application becomes active.
void AppDelegate::didBecomeActive(platform::ui::Application& app) { app.setIconBadgeNumber(0); }

void AppDelegate::willEnterForeground(platform::ui::Application&) {
    // The GPS notification is posted only on system version 8.0 or later.
    if (env_.get<services::DeviceInfo>().systemVersionNumber() >= 8.0) env_.notifications().post(foundation::kOpenGPSNotification);
}

void AppDelegate::checkoutVersion() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + foundation::kVersionQueryPath, false, std::nullopt,
        [weak](const nlohmann::ordered_json& reply) {
            auto self = weak.lock();
            if (!self) return;
            auto model = MVVersionUpdateModel::fromReply(reply);
            // The QR image is stored only when the address passes qrcodeAddress, the download
            // yields an image, and that image encodes to JPEG at quality 1.0.
            if (auto address = foundation::qrcodeAddress(foundation::config().imageHost(), model.qrcode)) {
                self->env_.get<platform::ImageLoader>().download(*address, true, [](const platform::ImagePtr& image) {
                    if (!image) return;
                    auto jpeg = platform::encodeJpeg(*image, 1.0);
                    if (!jpeg) return;
                    auto& defaults = platform::defaults();
                    defaults.setBytes(kQcode, std::move(*jpeg));
                    (void)defaults.synchronize();  // a failed write is logged and retried with the next change
                });
            }
            // A version code below 4, or one that is absent or unreadable (read as 0), leaves
            // downloadURL as it was. A code such as "4" or "12" stores the given url, or an empty
            // text when there is none.
            if (foundation::intValue(model.versioncode) >= 4) self->downloadURL = model.url.value_or("");
        },
        [](const foundation::ServiceFailure&) {});
}

void AppDelegate::alertViewDidDismissWithButtonIndex(int alertTag, int buttonIndex) {
    // Only the two update alerts are handled here; any other tag returns at once.
    if (alertTag != foundation::kUpdateAlertTag && alertTag != foundation::kOptionalUpdateAlertTag) return;
    auto& app = env_.get<platform::ui::Application>();
    if (buttonIndex == 1) {
        // Only a secure address the server gave is opened.
        auto url = platform::parseUrl(downloadURL);
        // Only an "https" address with a non-empty host is opened; anything else, including an
        // empty downloadURL, does nothing.
        if (url && url->scheme == "https" && url->hasAuthority && !url->host.empty()) app.openURL(downloadURL);
    } else if (alertTag == foundation::kUpdateAlertTag) {
        // Any other button on the forced-update alert ends the process with status 1; on the
        // optional-update alert it only closes the alert.
        app.terminate(1);
    }
}

void AppDelegate::reLogin() {
    if (!UserTool::user()) return;
    auto& defaults = platform::defaults();
    // The outcome is ignored, because the log-in callback does nothing.
    UserTool::loginWithUserName(defaults.text(kPhoneStr), defaults.text(kPwStr),
                                [](bool, const std::string&, const std::optional<std::string>&,
                                   const std::optional<LoginMember>&) {});
}

void AppDelegate::startHotPatch() {
    auto& client = env_.get<services::HotPatchClient>();
    client.start(services::serviceAppKey(env_, services::kHotPatchAppKeySetting));
    client.synchronise();
}

// ---- Session ------------------------------------------------------------------------------------

void AppDelegate::addSessionNotification() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Each of the three observers holds the delegate weakly and is kept in observers_.
    observers_.push_back(env_.notifications().addObserver(foundation::kOtherUserLoginNotification,
                                                          [weak](const platform::Notification&) {
                                                              if (auto self = weak.lock()) self->otherUserLogin();
                                                          }));
    observers_.push_back(env_.notifications().addObserver(kNetworkBreakoutNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->networkBreakout();
    }));
    observers_.push_back(env_.notifications().addObserver(kNetworkRefreshNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->networkRefresh();
    }));
}

std::shared_ptr<ViewController> AppDelegate::topViewControllerWithRootViewController(
    const std::shared_ptr<ViewController>& root) {
    return ShopBaseViewController::topViewControllerWithRootViewController(root);
}

std::shared_ptr<ViewController> AppDelegate::topScreen() const {
    if (!window) return nullptr;
    // Returns null while no window exists, which is the case before step 3 of didFinishLaunching.
    return topViewControllerWithRootViewController(window->rootViewController());
}

void AppDelegate::networkBreakout() {
    auto top = topScreen();
    auto& screens = env_.get<foundation::LaunchScreens>();
    // The strip switch checks the screen's type, so a top screen that is not a base screen is left
    // alone.
    if (top && screens.switchOfflineStrip) screens.switchOfflineStrip(top, true);
}

void AppDelegate::networkRefresh() {
    auto top = topScreen();
    auto& screens = env_.get<foundation::LaunchScreens>();
    if (top && screens.switchOfflineStrip) screens.switchOfflineStrip(top, false);
}

void AppDelegate::otherUserLogin() {
    // hadShowAlertView_ limits repeated notifications to one alert until a button on that alert is
    // pressed.
    if (hadShowAlertView_) return;
    hadShowAlertView_ = true;
    foundation::showOtherUserLoginAlert(weak_from_this());
}

void AppDelegate::alertViewClickedButtonAtIndex(platform::ui::Alert& alert, int buttonIndex) {
    if (alert.tag() != foundation::kOtherUserLoginAlertTag) return;
    // The alert is dismissed first and then the flag is cleared, so from here on a new
    // notification may show a fresh alert.
    alert.dismiss(buttonIndex, true);
    hadShowAlertView_ = false;
    // Any button other than 0 signs in again with the stored account.
    if (buttonIndex != 0) {
        env_.log().line("正在重新登录");
        relogin();
        return;
    }
    env_.log().line("正在退出");
    // Log-out shows "已经退出帐号" itself, and only when a record was stored.
    if (UserTool::user()) UserTool::logOut(nullptr);
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return;
    // The root presents one screen at a time; what is up already stays, as the toolkit would have it.
    if (root->presentedViewController()) {
        env_.log().line("登录页未弹出: " + root->presentedViewController()->className());
        return;
    }
    // The log-in screen sits in its own navigation controller, presented with animation from the
    // root.
    auto navigation = platform::ui::make<platform::ui::NavigationController>(foundation::makePresentedLoginScreen());
    root->present(navigation, true);
}

void AppDelegate::relogin() { foundation::reloginWithStoredAccount(); }

void AppDelegate::alertClicked(platform::ui::Alert& alert, int buttonIndex) {
    // The alert delegate callbacks route the clicked and dismissed events to the two alert
    // handlers above.
    alertViewClickedButtonAtIndex(alert, buttonIndex);
}

void AppDelegate::alertDidDismiss(platform::ui::Alert& alert, int buttonIndex) {
    alertViewDidDismissWithButtonIndex(alert.tag(), buttonIndex);
}
