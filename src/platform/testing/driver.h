#pragma once
// The driver: a finger, a keyboard and a clock over the current Environment's key window, for tests
// and the executable's text driver.
//
// Every action goes in the way a person's would: a tap is a touch-down and a release at the view's
// centre through the window's hit-testing and touch delivery, so gesture recognisers, controls and
// responders all see it; typing goes one whole character at a time through the focused field's own
// keyboard input (should-change, apply, EditingChanged, text-did-change); scrolling is a user drag.
// When something stands in the way the action is refused, with nothing delivered, and the ActionResult
// says why: the covering view, the alert or masking HUD, or that the target is disabled, hidden,
// transparent, touches-off, animating or off screen. Searches that find nothing or more than one
// view fail the same way, listing what the screen shows.
//
// After each action the run loop is pumped (the event's turn ends: posted work runs, layout happens);
// setAutoPump(false) leaves that to the test. Time moves only through advance().
//
// Views in the keyboard's place (a field's input view and input accessory view: pickers, their Done
// bars) are searched too; a tap on a control there sends its touch events directly, as they are not in
// the window's tree.
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/media/image.h"
#include "platform/services/map_kit_types.h"
#include "platform/testing/action_result.h"
#include "platform/testing/query.h"
#include "platform/testing/renderer.h"
#include "platform/ui/application.h"
#include "platform/ui/index_path.h"

namespace platform {
class Environment;
}

namespace platform::ui {
class ActionSheet;
class Alert;
class BarItem;
class ModalPanel;
class NavigationController;
class ProgressHUD;
class Responder;
class ScrollView;
class TabBarController;
class Touch;
class View;
class ViewController;
class Window;
}  // namespace platform::ui

namespace platform::services {
class ImagePicker;
}

namespace platform::testing {

enum class BarSide { Left, Right };

// The push service's connection events. Registered carries the registration id, ServiceError the
// error text (the detail argument).
enum class PushConnectionEvent { Setup, Closed, Registered, LoggedIn, ServiceError };

struct ScreenInfo {
    std::string className;
    std::string title;
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

class Driver {
public:
    // Bound to the current environment; acts on its key window at each call.
    Driver();
    explicit Driver(Environment& env);
    // Acts on one window.
    Driver(Environment& env, std::shared_ptr<ui::Window> window);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The window acted on (null without a key window).
    std::shared_ptr<ui::Window> window() const;
    void setAutoPump(bool on) { autoPump_ = on; }

    // ---- Finding ----------------------------------------------------------------------------------
    // The one view that matches, among the shown content (hidden and transparent subtrees left out).
    Found<ui::View> find(const Query& query) const;
    template <class T>
    Found<T> find(Query query) const {
        query.type<T>();
        auto found = find(query);
        if (!found) return Found<T>::failed(found.refusal(), found.reason());
        return Found<T>(std::dynamic_pointer_cast<T>(found.get()));
    }
    // Every match, in tree order.
    std::vector<std::shared_ptr<ui::View>> findAll(const Query& query) const;
    bool exists(const Query& query) const { return !findAll(query).empty(); }
    // Resolves a target: its view, or the result of its search.
    Found<ui::View> resolve(const Target& target) const;
    // The target as a T, or a wrong-kind refusal that names it ("… is not a <kind>").
    template <class T>
    Found<T> resolveAs(const Target& target, const std::string& kind) const {
        auto found = resolve(target);
        if (!found) return Found<T>::failed(found.refusal(), found.reason());
        auto typed = std::dynamic_pointer_cast<T>(found.get());
        if (!typed) return Found<T>::failed(Refusal::WrongKind, shortName(*found.get()) + " is not a " + kind);
        return Found<T>(std::move(typed));
    }

    // ---- Touches ----------------------------------------------------------------------------------
    // A search for an exact text that names a button of the alert or sheet on screen presses it.
    ActionResult tap(const Target& target);
    // Why a tap would be refused now, without touching anything (done when it would land).
    ActionResult canTap(const Target& target) const;
    // Touch-down alone: the finger stays until moveTouch / release.
    ActionResult touchDown(const Target& target);
    ActionResult moveTouch(Point windowPoint);
    // Lifts the held finger where it is.
    ActionResult release();
    // Down at the centre, dragged out of the view, released outside.
    ActionResult tapUpOutside(const Target& target);
    // A tap at a window point, whatever is there.
    ActionResult tapAt(Point windowPoint);
    // Down at the centre, moved by each step in turn (window points), released.
    ActionResult pan(const Target& target, const std::vector<Point>& steps);
    // A tap on a blank spot of the screen (no control, field, cell or bar under it), e.g. to end
    // editing the way screens that watch their touches expect.
    ActionResult touchScreen();

    // ---- Keyboard ---------------------------------------------------------------------------------
    // Focuses the field with a tap when it does not have the keyboard (scrolling it into view first
    // if needed), then types whole characters; count() = characters the field accepted.
    ActionResult typeText(const Target& field, const std::string& text);
    // Into whatever has the keyboard now.
    ActionResult typeText(const std::string& text);
    // Gives the field the keyboard with a tap.
    ActionResult focus(const Target& field);
    // count() = characters deleted.
    ActionResult deleteBackward(int times = 1);
    ActionResult paste(const std::string& text);
    // The field's clear button (should-clear); it must show (its mode) while the field is focused.
    ActionResult clearText(const Target& field);
    // should-return; on yes the field sends ReturnPressed.
    ActionResult pressReturn();
    // Resigns whatever has the keyboard (force skips should-end).
    ActionResult endEditing(bool force = false);

    // ---- Lists, pickers, scrolling ----------------------------------------------------------------
    // Scrolls the row into view with a drag when needed, then taps its cell.
    ActionResult selectRow(const Target& table, ui::IndexPath path);
    // The row whose cell shows the text: looked for in the rows on screen, then further down, then
    // from the top.
    ActionResult selectRow(const Target& table, const std::string& text);
    ActionResult selectItem(const Target& grid, ui::IndexPath path);
    ActionResult selectItem(const Target& grid, const std::string& text);
    // Turns a wheel to a row (the picker's did-select follows once).
    ActionResult pickWheel(const Target& picker, int component, int row);
    ActionResult pickWheel(const Target& picker, int component, const std::string& title);
    // A user drag from the current offset to `offset`; released, it settles as the scroll view does
    // (clamped, snapped to a page when paging).
    ActionResult scrollTo(const Target& scrollView, Point offset);
    ActionResult scrollBy(const Target& scrollView, double dx, double dy);
    ActionResult scrollToEnd(const Target& scrollView);
    ActionResult scrollToTop(const Target& scrollView);
    // A drag down past the top (a refresh header's threshold) and release.
    ActionResult pullDown(const Target& scrollView);
    // A drag up past the end (a refresh footer's threshold) and release.
    ActionResult pullUp(const Target& scrollView);

    // ---- Alerts and action sheets -----------------------------------------------------------------
    // Presses a button of the current (newest) alert or sheet.
    ActionResult pressAlertButton(const std::string& title);
    ActionResult pressAlertButton(int index);
    std::shared_ptr<ui::ModalPanel> currentPanel() const;
    std::shared_ptr<ui::Alert> currentAlert() const;
    std::shared_ptr<ui::ActionSheet> currentSheet() const;

    // ---- Bars, navigation, tabs -------------------------------------------------------------------
    // An item of the visible navigation bar's top item, counted from the bar's edge.
    ActionResult tapBarItem(BarSide side, int index = 0);
    // A navigation-bar or toolbar item with this title.
    ActionResult tapBarItem(const std::string& title);
    // The back button, only while it shows.
    ActionResult tapBack();
    // The full-screen back swipe: pops the visible stack when a screen lies below and the top screen
    // allows the swipe.
    ActionResult swipeBack();
    // Taps the tab's own button in the visible tab bar.
    ActionResult selectTab(int index);
    ActionResult selectTab(const std::string& title);

    // ---- Services and the outside world -----------------------------------------------------------
    // The image picker on screen: the user picks an image, a JPEG or PNG file, the sample photo, or
    // cancels; its delegate hears of it on the next turn (the pump delivers it). A pick the picker
    // cancels (an unreadable or undecodable file, a picture over the pixel budget) is Refused, with why.
    ActionResult pickImage(ImagePtr image);
    ActionResult pickImage(const std::filesystem::path& file);
    ActionResult pickSamplePhoto();
    ActionResult cancelPicker();
    std::shared_ptr<services::ImagePicker> visiblePicker() const;
    // A user pan of a map view to a new centre (span kept), and a tap on a blank point of it; without
    // a target, the one map view on screen.
    ActionResult moveMap(const Target& mapView, services::Coordinate center);
    ActionResult tapMap(services::Coordinate coordinate);
    ActionResult tapMap(const Target& mapView, services::Coordinate coordinate);
    // Where the device is now: the simulated kit's device position, or a fix from the scriptable kit
    // to every running location service.
    ActionResult setDevicePosition(services::Coordinate position);
    // A link clicked inside the page of a web view that runs on the scripted engine.
    ActionResult clickLink(const Target& webView, const std::string& url);
    // Deliveries to the application delegate, as the system makes them.
    ActionResult receiveRemoteNotification(const nlohmann::ordered_json& payload, bool withFetchCompletion = false);
    ActionResult receiveLocalNotification(const ui::LocalNotification& notification);
    // The push service (the scriptable client installed as the environment's PushClient): the device
    // token or a registration failure, the connection events, a custom message, and the local
    // notifications scheduled so far firing (count() = how many).
    ActionResult pushDeviceToken(const std::vector<std::uint8_t>& token);
    ActionResult pushRegistrationFailure(const std::string& error);
    ActionResult pushConnection(PushConnectionEvent event, const std::string& detail = {});
    ActionResult pushCustomMessage(const nlohmann::ordered_json& message);
    ActionResult fireLocalNotifications();
    // Home button and back: resign active + background; foreground + become active.
    ActionResult sendToBackground();
    ActionResult bringToForeground();

    // ---- Time -------------------------------------------------------------------------------------
    // Runs what is ready on the main queue, then lays out.
    void pump();
    // Moves the clock: timers, animation ends, HUD expiry and banner turns fire in time order.
    void advance(double seconds);
    // Pumps until the predicate holds or the real time-out passes; on time-out the screen is dumped
    // to the log and standard error, and kept in lastTimeoutDump(). The default time-out only stops a
    // hang: it leaves a busy machine room.
    [[nodiscard]] bool waitFor(const std::function<bool()>& predicate, double realTimeoutSeconds = 60.0);
    const std::string& lastTimeoutDump() const { return lastDump_; }

    // ---- Reads ------------------------------------------------------------------------------------
    ui::ProgressHUD& hud() const;
    // The visible navigation stack, bottom to top.
    std::vector<ScreenInfo> navigationStack() const;
    std::shared_ptr<ui::NavigationController> visibleNavigationController() const;
    std::shared_ptr<ui::TabBarController> visibleTabBarController() const;
    // The screen on top: through presented screens, navigation tops and selected tabs.
    std::shared_ptr<ui::ViewController> topScreen() const;
    // The newest presented screen, or null.
    std::shared_ptr<ui::ViewController> presentedScreen() const;
    std::shared_ptr<ui::Responder> firstResponder() const;
    std::vector<std::string> openedURLs() const;
    ui::StatusBarStyle statusBarStyle() const;
    std::string render(RenderOptions options = {}) const;

private:
    struct Aim {
        ActionResult outcome;
        Point point;
        std::shared_ptr<ui::Window> window;
        bool keyboardArea = false;
    };
    Aim aim(const std::shared_ptr<ui::View>& view) const;
    ActionResult touchAt(const std::shared_ptr<ui::Window>& window, Point point);
    std::vector<std::shared_ptr<ui::View>> keyboardArea() const;
    std::vector<std::shared_ptr<ui::View>> searchRoots(const Query& query) const;
    std::string screenSummary() const;
    std::vector<std::shared_ptr<ui::ViewController>> visiblePath() const;
    ActionResult dragScroll(ui::ScrollView& scrollView, Point target);
    ActionResult userScroll(const Target& target, const std::function<Point(ui::ScrollView&)>& destination);
    ActionResult revealRect(const std::shared_ptr<ui::ScrollView>& scrollView, Rect r);
    ActionResult scrollIntoView(const std::shared_ptr<ui::View>& view);
    ActionResult tapItem(const std::shared_ptr<ui::BarItem>& item, const std::shared_ptr<ui::View>& shownAs);
    ActionResult findRowByText(const std::shared_ptr<ui::View>& list, const std::string& text, ui::IndexPath& found);
    ActionResult gateCheck(const std::shared_ptr<ui::Window>& window, Point point) const;
    void afterAction();

    Environment& env_;
    std::weak_ptr<ui::Window> boundWindow_;
    bool bound_ = false;
    bool autoPump_ = true;
    std::shared_ptr<ui::Touch> held_;
    std::weak_ptr<ui::Window> heldWindow_;
    std::string lastDump_;
};

}  // namespace platform::testing
