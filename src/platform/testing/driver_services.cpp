// The driver's hands on the platform services: the image picker, map views and the device position,
// scripted web pages, and what the system delivers to the application.
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/testing/driver.h"
#include "platform/services/image_picker.h"
#include "platform/services/map_kit.h"
#include "platform/services/map_kit_scriptable.h"
#include "platform/services/map_kit_simulated.h"
#include "platform/services/map_view.h"
#include "platform/services/push_client.h"
#include "platform/services/web_engine_scripted.h"
#include "platform/services/web_view.h"
#include "platform/ui/application.h"
#include "platform/ui/touch.h"
#include "platform/ui/window.h"

namespace platform::testing {

// Walks the visible screen path from its top end down, so the picker nearest the top wins; the
// result is null when no screen on the path is an ImagePicker, including when the path is empty.
std::shared_ptr<services::ImagePicker> Driver::visiblePicker() const {
    auto path = visiblePath();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (auto picker = std::dynamic_pointer_cast<services::ImagePicker>(*it)) return picker;
    }
    return nullptr;
}

namespace {

// The shared refusal for every picker action when visiblePicker finds none; nothing is delivered
// and afterAction is not run.
ActionResult noPicker() { return ActionResult::refused(Refusal::Unavailable, "no image picker shows"); }

// The picker cancels a pick it cannot take, as it would for a user; the driver says why.
ActionResult picked(const std::optional<std::string>& cancelledBecause) {
    // An empty optional means the picker took the pick, so the result is done; any reason it gave
    // becomes a Refused outcome carrying that text unchanged.
    return cancelledBecause ? ActionResult::refused(Refusal::Refused, *cancelledBecause) : ActionResult::done();
}

}  // namespace

ActionResult Driver::pickImage(ImagePtr image) {
    auto picker = visiblePicker();
    if (!picker) return noPicker();
    auto cancelledBecause = picker->pick(std::move(image));
    // afterAction runs whether or not the picker cancelled, so a cancelled pick is pumped just
    // like an accepted one before the outcome is built.
    afterAction();
    return picked(cancelledBecause);
}

ActionResult Driver::pickImage(const std::filesystem::path& file) {
    auto picker = visiblePicker();
    if (!picker) return noPicker();
    auto cancelledBecause = picker->pickFile(file);
    afterAction();
    return picked(cancelledBecause);
}

ActionResult Driver::pickSamplePhoto() {
    auto picker = visiblePicker();
    if (!picker) return noPicker();
    auto cancelledBecause = picker->pickSamplePhoto();
    afterAction();
    return picked(cancelledBecause);
}

ActionResult Driver::cancelPicker() {
    auto picker = visiblePicker();
    if (!picker) return noPicker();
    // cancel reports no reason, so once a picker shows the result is always done.
    picker->cancel();
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::moveMap(const Target& target, services::Coordinate center) {
    auto found = resolveAs<services::MapView>(target, "map view");
    if (!found) return found.outcome();
    auto map = found.get();
    // aim checks whether the map could be touched now; its refusal returns before userPan, so a
    // covered, hidden or disabled map never moves.
    Aim a = aim(map);
    if (!a.outcome) return a.outcome;
    // The pan goes straight to the map view's own user-pan entry, not through touches delivered to
    // the window.
    map->userPan(center);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::tapMap(services::Coordinate coordinate) {
    // An empty Query narrowed to the MapView type; when zero or several map views show, find's
    // refusal is returned unchanged.
    auto found = find<services::MapView>(Query());
    if (!found) return found.outcome();
    // The found view is handed on as a Target, so the two-argument overload resolves it and aims
    // at it again.
    return tapMap(found.get(), coordinate);
}

ActionResult Driver::tapMap(const Target& target, services::Coordinate coordinate) {
    auto found = resolveAs<services::MapView>(target, "map view");
    if (!found) return found.outcome();
    auto map = found.get();
    Aim a = aim(map);
    if (!a.outcome) return a.outcome;
    map->userTap(coordinate);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::setDevicePosition(services::Coordinate position) {
    // An invalid coordinate is refused before any kit is touched, and the reason describes that
    // coordinate.
    if (!services::isValidCoordinate(position)) {
        return ActionResult::refused(Refusal::Refused, "no such place: " + services::describeCoordinate(position));
    }
    auto kit = env_.getShared<services::MapKit>();
    // The effect depends on the concrete kit: the simulated kit stores a device position, the
    // scriptable kit fires a location update, and any other kit is Unavailable with nothing
    // pumped.
    if (auto simulated = std::dynamic_pointer_cast<services::SimulatedMapKit>(kit)) {
        simulated->setDevicePosition(position);
    } else if (auto scriptable = std::dynamic_pointer_cast<services::ScriptableMapKit>(kit)) {
        scriptable->fireLocationUpdate(position);
    } else {
        return ActionResult::refused(Refusal::Unavailable, "the map kit in use takes no device position");
    }
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::clickLink(const Target& target, const std::string& url) {
    auto found = resolveAs<services::WebView>(target, "web view");
    if (!found) return found.outcome();
    auto web = found.get();
    Aim a = aim(web);
    if (!a.outcome) return a.outcome;
    // Only std::invalid_argument from clickLink is turned into an Unavailable refusal; any other
    // exception propagates, and on both paths afterAction is skipped.
    try {
        env_.get<services::ScriptedWebEngine>().clickLink(*web, url);
    } catch (const std::invalid_argument&) {
        return ActionResult::refused(Refusal::Unavailable, "the web view does not run on the scripted engine");
    }
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::receiveRemoteNotification(const nlohmann::ordered_json& payload, bool withFetchCompletion) {
    // Delivered straight to the Application with no aim or gate check, so covering views or alerts
    // do not stop it; the result is always done.
    env_.get<ui::Application>().deliverRemoteNotification(payload, withFetchCompletion);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::receiveLocalNotification(const ui::LocalNotification& notification) {
    env_.get<ui::Application>().deliverLocalNotification(notification);
    afterAction();
    return ActionResult::done();
}

namespace {

std::shared_ptr<services::ScriptablePushClient> scriptablePush(Environment& env) {
    // Checking has first means getShared is never asked for an uninstalled client; null covers
    // both a missing client and one of another kind.
    if (!env.has<services::PushClient>()) return nullptr;
    return std::dynamic_pointer_cast<services::ScriptablePushClient>(env.getShared<services::PushClient>());
}

ActionResult noScriptablePush() {
    return ActionResult::refused(Refusal::Unavailable, "the push client in use is not the scriptable one");
}

}  // namespace

ActionResult Driver::pushDeviceToken(const std::vector<std::uint8_t>& token) {
    auto push = scriptablePush(env_);
    if (!push) return noScriptablePush();
    push->deliverDeviceToken(token);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::pushRegistrationFailure(const std::string& error) {
    auto push = scriptablePush(env_);
    if (!push) return noScriptablePush();
    push->deliverRegistrationFailure(error);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::pushConnection(PushConnectionEvent event, const std::string& detail) {
    auto push = scriptablePush(env_);
    if (!push) return noScriptablePush();
    // Registered and ServiceError pass detail on; the other events ignore it.
    switch (event) {
        case PushConnectionEvent::Setup: push->emitSetup(); break;
        case PushConnectionEvent::Closed: push->emitClosed(); break;
        case PushConnectionEvent::Registered: push->emitRegistered(detail); break;
        case PushConnectionEvent::LoggedIn: push->emitLoggedIn(); break;
        case PushConnectionEvent::ServiceError: push->emitServiceError(detail); break;
    }
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::pushCustomMessage(const nlohmann::ordered_json& message) {
    auto push = scriptablePush(env_);
    if (!push) return noScriptablePush();
    push->emitCustomMessage(message);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::fireLocalNotifications() {
    auto push = scriptablePush(env_);
    if (!push) return noScriptablePush();
    auto fired = push->fireLocalNotifications();
    afterAction();
    // The number fired is narrowed to int for count(); zero fired is still done.
    return ActionResult::done(static_cast<int>(fired));
}

ActionResult Driver::sendToBackground() {
    auto& app = env_.get<ui::Application>();
    // The transition runs only from a state other than Background, and resignActive comes before
    // enterBackground, so the app stops being active before it backgrounds.
    if (app.state() == ui::ApplicationState::Background) {
        return ActionResult::refused(Refusal::Unavailable, "the application is in the background already");
    }
    app.resignActive();
    app.enterBackground();
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::bringToForeground() {
    auto& app = env_.get<ui::Application>();
    // The mirror of sendToBackground: only from Background, entering the foreground before
    // becoming active.
    if (app.state() != ui::ApplicationState::Background) {
        return ActionResult::refused(Refusal::Unavailable, "the application is not in the background");
    }
    app.enterForeground();
    app.becomeActive();
    afterAction();
    return ActionResult::done();
}

}  // namespace platform::testing
