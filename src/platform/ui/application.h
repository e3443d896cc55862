#pragma once
// The application (an Environment component): its delegate hears launch, notifications and state
// changes, delivered by the driver and the services; it knows the windows, the status-bar style, the
// icon badge, which URLs open (recorded, never really opened) and a termination (recorded; it only
// ends the process when a termination handler does so).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/clock.h"
#include "platform/ui/responder.h"

namespace platform {
class Environment;
}

namespace platform::ui {

class Application;
class Window;

enum class StatusBarStyle { Default, LightContent };
enum class FetchResult { NewData, NoData, Failed };
enum class ApplicationState { Active, Inactive, Background };

struct LocalNotification {
    std::optional<Micros> fireDate;  // wall time; absent: now
    std::string alertBody;
    int badgeNumber = 0;
    std::string alertAction;
    std::string identifierKey;
    std::shared_ptr<const nlohmann::ordered_json> userInfo;  // null: none
    std::optional<std::string> soundName;
};

class ApplicationDelegate {
public:
    using FetchCompletion = std::function<void(FetchResult result)>;
    virtual ~ApplicationDelegate() = default;

    virtual bool didFinishLaunching(Application& /*app*/, const nlohmann::ordered_json& /*options*/) { return true; }
    virtual void didRegisterForRemoteNotifications(Application& /*app*/, const std::vector<std::uint8_t>& /*token*/) {}
    virtual void didFailToRegisterForRemoteNotifications(Application& /*app*/, const std::string& /*error*/) {}
    // completion is empty when the notification came without a fetch completion.
    virtual void didReceiveRemoteNotification(Application& /*app*/, const nlohmann::ordered_json& /*payload*/,
                                              FetchCompletion /*completion*/) {}
    virtual void didReceiveLocalNotification(Application& /*app*/, const LocalNotification& /*notification*/) {}
    virtual void didBecomeActive(Application& /*app*/) {}
    virtual void willResignActive(Application& /*app*/) {}
    virtual void didEnterBackground(Application& /*app*/) {}
    virtual void willEnterForeground(Application& /*app*/) {}
    virtual void willTerminate(Application& /*app*/) {}
};

class Application : public Responder {
public:
    // The address of this app's page in the system settings.
    static constexpr const char* kOpenSettingsURL = "app-settings:";

    struct URLRequest {
        std::string url;
        bool opened = false;
    };

    static std::shared_ptr<Application> create(Environment& env);
    explicit Application(Environment& env);
    ~Application() override;
    std::string className() const override { return "Application"; }

    // Held weakly: whoever starts the app keeps it.
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }

    // ---- Deliveries (driver, services) ---------------------------------------------------------
    // Launch: the delegate's answer (true without a delegate); the application becomes active.
    bool launch(const nlohmann::ordered_json& options);
    bool launch();
    void deliverDeviceToken(const std::vector<std::uint8_t>& token);
    void deliverRegistrationFailure(const std::string& error);
    // With a fetch completion when withFetch is true; the result it reports is recorded.
    void deliverRemoteNotification(const nlohmann::ordered_json& payload, bool withFetch = false);
    void deliverLocalNotification(const LocalNotification& notification);
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void deliverWillTerminate();
    // didReceiveMemoryWarning to every controller in every window.
    void deliverMemoryWarning();
    ApplicationState state() const { return state_; }
    const std::vector<FetchResult>& fetchResults() const { return fetchResults_; }

    // ---- Windows --------------------------------------------------------------------------------
    // Front-most first.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const;

    // ---- Status bar and badge -------------------------------------------------------------------
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    bool lastStatusBarChangeAnimated() const { return statusBarAnimated_; }
    int iconBadgeNumber() const { return badge_; }
    void setIconBadgeNumber(int number);

    // ---- URLs -----------------------------------------------------------------------------------
    // Opens when its scheme is one of the openable schemes (default: http, https, tel, mailto, sms and
    // the settings page's).
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);
    void setOpenableSchemes(std::set<std::string> schemes);
    const std::set<std::string>& openableSchemes() const { return schemes_; }
    // Every openURL call, in order.
    const std::vector<URLRequest>& urlRequests() const { return urlRequests_; }
    // The URLs actually opened.
    std::vector<std::string> openedURLs() const;

    // ---- Notifications and ending ---------------------------------------------------------------
    void registerForRemoteNotifications();
    int remoteRegistrationCount() const { return remoteRegistrations_; }
    // Recorded; the handler (if any) does what ending means for the host, tests install none.
    void terminate(int status);
    const std::optional<int>& terminationStatus() const { return terminationStatus_; }
    void setTerminationHandler(std::function<void(int status)> handler) { terminationHandler_ = std::move(handler); }

private:
    Environment& env_;
    std::weak_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    std::vector<FetchResult> fetchResults_;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarAnimated_ = false;
    int badge_ = 0;
    std::set<std::string> schemes_;
    std::vector<URLRequest> urlRequests_;
    int remoteRegistrations_ = 0;
    std::optional<int> terminationStatus_;
    std::function<void(int)> terminationHandler_;
};

}  // namespace platform::ui
