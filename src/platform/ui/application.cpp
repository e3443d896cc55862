/*
 * Implements the application component. The driver and services call the delivery methods, which
 * pass each event on to the delegate while it is still alive and update the recorded state. Window
 * queries go to the environment's window registry, which also receives this application as its
 * responder at creation. URL opening only checks the scheme against the openable set and records
 * each request with its outcome, in order. Termination records the status and hands it to an
 * optional handler.
 */
#include "platform/ui/application.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

// The scheme of a URL text, lower-cased; empty when there is none.
std::string schemeOf(const std::string& url) {
    // No colon, or a colon in first place (as in ":x"), gives no scheme; otherwise the scheme is
    // everything before the first colon.
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    // A scheme must start with a letter, so "1ab:x" yields an empty result.
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
    for (char& c : scheme) {
        auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(u));
    }
    return scheme;
}

}  // namespace

std::shared_ptr<Application> Application::create(Environment& env) {
    auto app = std::make_shared<Application>(env);
    // Registration happens after construction, once a shared pointer to the application exists to
    // hand to the registry.
    env.get<WindowRegistry>().setApplicationResponder(app);
    return app;
}

Application::Application(Environment& env)
    : env_(env), schemes_{"http", "https", "tel", "mailto", "sms", schemeOf(kOpenSettingsURL)} {}

Application::~Application() = default;

// ---- Deliveries ------------------------------------------------------------------------------------

bool Application::launch() { return launch(nlohmann::ordered_json::object()); }

bool Application::launch(const nlohmann::ordered_json& options) {
    mainThreadOnly("Application::launch");
    bool answer = true;
    // Without a delegate the answer stays true; in every case the application then becomes active,
    // even when the delegate answered false.
    if (auto d = delegate()) answer = d->didFinishLaunching(*this, options);
    becomeActive();
    return answer;
}

void Application::deliverDeviceToken(const std::vector<std::uint8_t>& token) {
    mainThreadOnly("Application::deliverDeviceToken");
    if (auto d = delegate()) d->didRegisterForRemoteNotifications(*this, token);
}

void Application::deliverRegistrationFailure(const std::string& error) {
    mainThreadOnly("Application::deliverRegistrationFailure");
    if (auto d = delegate()) d->didFailToRegisterForRemoteNotifications(*this, error);
}

void Application::deliverRemoteNotification(const nlohmann::ordered_json& payload, bool withFetch) {
    mainThreadOnly("Application::deliverRemoteNotification");
    auto d = delegate();
    if (!d) return;
    ApplicationDelegate::FetchCompletion completion;
    if (withFetch) {
        // The completion holds the application weakly, so calling it after the application is gone
        // records nothing; each call appends one result.
        std::weak_ptr<Application> weakSelf = sharedAs<Application>();
        completion = [weakSelf](FetchResult result) {
            if (auto self = weakSelf.lock()) self->fetchResults_.push_back(result);
        };
    }
    d->didReceiveRemoteNotification(*this, payload, std::move(completion));
}

void Application::deliverLocalNotification(const LocalNotification& notification) {
    mainThreadOnly("Application::deliverLocalNotification");
    if (auto d = delegate()) d->didReceiveLocalNotification(*this, notification);
}

void Application::becomeActive() {
    mainThreadOnly("Application::becomeActive");
    // The state changes before didBecomeActive, as in enterBackground, so the delegate already
    // sees the new state; resignActive and enterForeground call the delegate first, while the old
    // state still holds.
    state_ = ApplicationState::Active;
    if (auto d = delegate()) d->didBecomeActive(*this);
}

void Application::resignActive() {
    mainThreadOnly("Application::resignActive");
    if (auto d = delegate()) d->willResignActive(*this);
    state_ = ApplicationState::Inactive;
}

void Application::enterBackground() {
    mainThreadOnly("Application::enterBackground");
    state_ = ApplicationState::Background;
    if (auto d = delegate()) d->didEnterBackground(*this);
}

void Application::enterForeground() {
    mainThreadOnly("Application::enterForeground");
    if (auto d = delegate()) d->willEnterForeground(*this);
    // Returning from the background lands in Inactive, not Active; becomeActive must follow to
    // reach Active.
    state_ = ApplicationState::Inactive;
}

void Application::deliverWillTerminate() {
    mainThreadOnly("Application::deliverWillTerminate");
    if (auto d = delegate()) d->willTerminate(*this);
}

void Application::deliverMemoryWarning() {
    mainThreadOnly("Application::deliverMemoryWarning");
    for (auto& window : windows()) {
        // Only each window's root controller is called here; windows without a root controller are
        // skipped.
        if (auto root = window->rootViewController()) root->deliverMemoryWarning();
    }
}

// ---- Windows ---------------------------------------------------------------------------------------

std::vector<std::shared_ptr<Window>> Application::windows() const { return env_.get<WindowRegistry>().windows(); }

std::shared_ptr<Window> Application::keyWindow() const { return env_.get<WindowRegistry>().keyWindow(); }

// ---- Status bar and badge --------------------------------------------------------------------------

void Application::setStatusBarStyle(StatusBarStyle style, bool animated) {
    mainThreadOnly("Application::setStatusBarStyle");
    statusBarStyle_ = style;
    statusBarAnimated_ = animated;
}

void Application::setIconBadgeNumber(int number) {
    mainThreadOnly("Application::setIconBadgeNumber");
    badge_ = number;
}

// ---- URLs ------------------------------------------------------------------------------------------

bool Application::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    // A URL needs a well-formed scheme that is in the set; matching ignores case because schemeOf
    // lowers the URL's scheme and setOpenableSchemes lowers the set.
    return !scheme.empty() && schemes_.count(scheme) != 0;
}

bool Application::openURL(const std::string& url) {
    mainThreadOnly("Application::openURL");
    bool opened = canOpenURL(url);
    // Refused requests are recorded too, so urlRequests keeps every call in order while openedURLs
    // filters to the successes.
    urlRequests_.push_back({url, opened});
    logLine(std::string(opened ? "open URL: " : "cannot open URL: ") + url);
    return opened;
}

void Application::setOpenableSchemes(std::set<std::string> schemes) {
    // This replaces the defaults entirely, the settings scheme included, unless the caller lists
    // them again.
    schemes_.clear();
    for (const auto& s : schemes) schemes_.insert(text::asciiLower(s));
}

std::vector<std::string> Application::openedURLs() const {
    std::vector<std::string> result;
    for (auto& r : urlRequests_) {
        if (r.opened) result.push_back(r.url);
    }
    return result;
}

// ---- Notifications and ending ----------------------------------------------------------------------

void Application::registerForRemoteNotifications() {
    mainThreadOnly("Application::registerForRemoteNotifications");
    // The call is only counted; a token or a failure reaches the delegate only through
    // deliverDeviceToken or deliverRegistrationFailure.
    ++remoteRegistrations_;
}

void Application::terminate(int status) {
    mainThreadOnly("Application::terminate");
    terminationStatus_ = status;
    logLine("application terminated with status " + std::to_string(status));
    // The status and the log line are recorded first, so they exist even if the handler ends the
    // process; without a handler nothing further happens.
    if (terminationHandler_) terminationHandler_(status);
}

}  // namespace platform::ui
