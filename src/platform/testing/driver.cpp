/*
 * Drives the UI as a person would and returns every outcome as an ActionResult, never throwing. A
 * Target resolves to one view through a Query searched over the window (the bound one, else the
 * key window) and the views standing in the keyboard's place. aim then runs its checks in a fixed
 * order and yields the view's centre in window coordinates. Touches go through the window's
 * beginTouch, moveTouch and endTouch, scrolling through stepwise drags, and each action ends in
 * afterAction, which pumps when autoPump_ is set. A finger from touchDown stays in held_ and
 * heldWindow_ until moveTouch or release uses it.
 */
#include "platform/testing/driver.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/base/text.h"
#include "platform/ui/alert.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/control.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_input.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/touch.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/wheel_picker.h"
#include "platform/ui/window.h"

namespace platform::testing {

namespace {

using ui::View;
using ViewPtr = std::shared_ptr<View>;

// The longest single move of a drag: rows and pages bind along the way, as under a finger.
constexpr double kDragStep = 40;
// How far past a refresh control's threshold a pull goes.
constexpr double kPullMargin = 10;
// At most this many names in a failure message.
constexpr std::size_t kListedCandidates = 25;

// Any refusal text other than these four counts as Covered.
Refusal refusalFor(const std::string& hitRefusal) {
    if (hitRefusal == "hidden") return Refusal::Hidden;
    if (hitRefusal == "transparent") return Refusal::Transparent;
    if (hitRefusal == "touches off") return Refusal::TouchesOff;
    if (hitRefusal == "animating") return Refusal::Animating;
    return Refusal::Covered;
}

// Depth-first in subview order; a subtree that is not shown is skipped whole, and children that
// isPartOf their parent are not searched separately.
void collect(const ViewPtr& view, const Query& query, std::vector<ViewPtr>& out) {
    if (!isShown(*view)) return;
    if (query.matches(*view)) {
        // A match hides its insides from the same search.
        out.push_back(view);
        return;
    }
    for (const auto& child : view->subviews()) {
        if (isPartOf(*view, *child)) continue;
        collect(child, query, out);
    }
}

// Visible views a person could name or put a finger on: anything with a text, an image name, a tag
// or an id (what shortName adds to the class name), and every control, such as a page control.
void collectNameable(const ViewPtr& view, std::vector<std::string>& out, std::set<std::string>& seen) {
    if (!isShown(*view)) return;
    std::string name = shortName(*view);
    // seen drops repeats while out keeps first-seen order, so two buttons both named OK list once.
    if (name != view->className() || dynamic_cast<const ui::Control*>(view.get())) {
        if (seen.insert(name).second) out.push_back(name);
    }
    for (const auto& child : view->subviews()) {
        if (isPartOf(*view, *child)) continue;
        collectNameable(child, out, seen);
    }
}

// Thirty names list the first 25 followed by ", … (30 in all)"; no names give "nothing".
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kListedCandidates; ++i) {
        if (i) out += ", ";
        out += names[i];
    }
    if (names.size() > kListedCandidates) out += ", … (" + std::to_string(names.size()) + " in all)";
    return out.empty() ? "nothing" : out;
}

// Whether a cell lists the text among those it shows.
bool cellShows(const View& cell, const std::string& text) {
    // Exact equality with one of the cell's texts; a part of a text does not match.
    auto texts = viewTexts(cell);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

// ---- Set-up ------------------------------------------------------------------------------------------

Driver::Driver() : Driver(Environment::current()) {}

// An unbound driver looks up the key window at each call, so it follows window changes.
Driver::Driver(Environment& env) : env_(env) {}

// The bound window is held weakly: once it is destroyed, window() returns null and every action
// refuses with NoWindow.
Driver::Driver(Environment& env, std::shared_ptr<ui::Window> window)
    : env_(env), boundWindow_(std::move(window)), bound_(true) {}

Driver::~Driver() = default;

std::shared_ptr<ui::Window> Driver::window() const {
    if (bound_) return boundWindow_.lock();
    return env_.get<ui::WindowRegistry>().keyWindow();
}

// With autoPump_ off, the test must call pump or advance itself before posted work shows.
void Driver::afterAction() {
    if (autoPump_) pump();
}

// ---- Finding -----------------------------------------------------------------------------------------

std::vector<ViewPtr> Driver::keyboardArea() const {
    // Only a visible keyboard has an area; a text field's accessory view comes first, then the
    // keyboard's input view. These roots hang outside the window's tree, so searches add them
    // separately.
    std::vector<ViewPtr> roots;
    auto w = window();
    if (!w || !w->keyboard().visible) return roots;
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(w->firstResponder())) {
        if (auto accessory = field->inputAccessoryView()) roots.push_back(accessory);
    }
    if (w->keyboard().inputView) roots.push_back(w->keyboard().inputView);
    return roots;
}

std::vector<ViewPtr> Driver::searchRoots(const Query& query) const {
    // A query with its own root searches that subtree alone, without the keyboard area.
    if (query.root()) return {query.root()};
    std::vector<ViewPtr> roots;
    if (auto w = window()) roots.push_back(w);
    for (auto& extra : keyboardArea()) roots.push_back(extra);
    return roots;
}

std::vector<ViewPtr> Driver::findAll(const Query& query) const {
    std::vector<ViewPtr> found;
    for (const auto& root : searchRoots(query)) collect(root, query, found);
    return found;
}

// What shows over the window's views: the current alert or sheet and the HUD, for failure messages.
std::string Driver::screenSummary() const {
    // Each part starts with "; over it ", so the result is appended directly to a message.
    std::string out;
    if (auto panel = currentPanel()) {
        std::vector<std::string> titles;
        for (const auto& t : panel->buttonTitles()) titles.push_back(inQuotes(t));
        out += "; over it " + panel->describe() + " with buttons " + listed(titles);
    }
    auto& hudNow = hud();
    if (hudNow.isVisible()) out += "; over it " + hudNow.describe();
    return out;
}

Found<View> Driver::find(const Query& query) const {
    // NoWindow only when there is neither a query root nor a window; exactly one match is
    // required, and none or several give messages listing what the screen shows or what matched.
    if (!query.root() && !window()) return Found<View>::failed(Refusal::NoWindow, "no key window to search");
    auto found = findAll(query);
    if (found.size() == 1) return Found<View>(found.front());
    if (found.empty()) {
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (const auto& root : searchRoots(query)) collectNameable(root, names, seen);
        return Found<View>::failed(Refusal::NotFound, "no view matches " + query.describe() + "; the screen shows " +
                                                          listed(names) + screenSummary());
    }
    std::vector<std::string> names;
    for (const auto& view : found) names.push_back(view->description());
    return Found<View>::failed(Refusal::Ambiguous, std::to_string(found.size()) + " views match " +
                                                       query.describe() + ": " + listed(names));
}

Found<View> Driver::resolve(const Target& target) const {
    // A given view wins over a query, and a query over a stored failure.
    if (target.view()) return Found<View>(target.view());
    if (target.query()) return find(*target.query());
    if (!target.failure().ok()) return Found<View>::failed(target.failure().refusal(), target.failure().reason());
    return Found<View>::failed(Refusal::NotFound, "no view given");
}

// ---- Aiming ------------------------------------------------------------------------------------------

ActionResult Driver::gateCheck(const std::shared_ptr<ui::Window>& w, Point point) const {
    // The window point is converted into the window's coordinates before hit-testing, and the hit
    // view is passed to the gate with the point.
    auto hit = w->hitTest(w->convertPointFrom(point, nullptr));
    if (auto reason = env_.get<ui::TouchGate>().check(hit, *w, point)) {
        return ActionResult::refused(Refusal::Blocked, "touches are blocked by " + *reason);
    }
    return ActionResult::done();
}

Driver::Aim Driver::aim(const ViewPtr& view) const {
    // Checks run in a fixed order and the first failure is what the result reports, so a hidden,
    // disabled view reports Hidden.
    Aim a;
    std::string name = shortName(*view);
    a.window = window();
    if (!a.window) {
        a.outcome = ActionResult::refused(Refusal::NoWindow, "no key window for " + name);
        return a;
    }
    // A view belongs to the keyboard area when its topmost ancestor is one of the keyboard roots.
    ViewPtr root = view;
    while (auto up = root->superview()) root = up;
    auto keys = keyboardArea();
    a.keyboardArea = std::find(keys.begin(), keys.end(), root) != keys.end();
    if (!a.keyboardArea && view->window() != a.window) {
        a.outcome = ActionResult::refused(Refusal::NoWindow, name + " is not in the window");
        return a;
    }
    // The view itself is checked first, then each ancestor up to the top, and the nearest one with
    // a refusal is named.
    for (ViewPtr v = view; v; v = v->superview()) {
        std::string why = v->hitRefusal();
        if (why.empty()) continue;
        std::string message = v == view ? name + " is " + why : name + ": its ancestor " + shortName(*v) + " is " + why;
        a.outcome = ActionResult::refused(refusalFor(why), message);
        return a;
    }
    if (auto* control = dynamic_cast<ui::Control*>(view.get()); control && !control->isEnabled()) {
        a.outcome = ActionResult::refused(Refusal::Disabled, name + " is disabled");
        return a;
    }
    // The keyboard area needs no point: aim leaves a.point unset and only the gate is asked, with
    // no hit view.
    if (a.keyboardArea) {
        // Not in the window's tree: only the modal gate stands between the finger and it.
        if (auto reason = env_.get<ui::TouchGate>().check(nullptr, *a.window, Point{})) {
            a.outcome = ActionResult::refused(Refusal::Blocked, name + " is blocked by " + *reason);
        }
        return a;
    }
    Rect b = view->bounds();
    // The bounds' midpoint converted to window coordinates is where the finger lands.
    a.point = view->convertPointTo(Point{b.midX(), b.midY()}, nullptr);
    // Each ancestor must contain that point: a row scrolled to y 900 inside a table 600 high fails
    // at the table as OffScreen.
    for (ViewPtr v = view->superview(); v; v = v->superview()) {
        if (!v->pointInside(v->convertPointFrom(a.point, nullptr))) {
            std::string where = v->isWindow() ? "the window" : shortName(*v);
            a.outcome = ActionResult::refused(Refusal::OffScreen,
                                         name + " at " + pointText(a.point) + " lies outside " + where);
            return a;
        }
    }
    // The gate is asked before the hit is judged, so an alert over the view reports Blocked rather
    // than Covered.
    auto hit = a.window->hitTest(a.window->convertPointFrom(a.point, nullptr));
    if (auto reason = env_.get<ui::TouchGate>().check(hit, *a.window, a.point)) {
        a.outcome = ActionResult::refused(Refusal::Blocked, name + " is blocked by " + *reason);
        return a;
    }
    if (!hit) {
        a.outcome = ActionResult::refused(Refusal::Covered, name + ": nothing takes a touch at " + pointText(a.point));
        return a;
    }
    // A hit on a subview of the target, such as a label inside a button, still counts as hitting
    // the target.
    if (hit != view && !hit->isDescendantOf(view.get())) {
        a.outcome = ActionResult::refused(Refusal::Covered, name + " is covered by " + hit->description());
        return a;
    }
    return a;
}

ActionResult Driver::canTap(const Target& target) const {
    // Runs the same checks as a tap without touching anything.
    auto found = resolve(target);
    if (!found) return found.outcome();
    return aim(found.get()).outcome;
}

ActionResult Driver::touchAt(const std::shared_ptr<ui::Window>& w, Point point) {
    // "nothing hit" maps to Covered and any other refusal to Blocked; ending the touch at once
    // makes it a tap.
    auto touch = w->beginTouch(point);
    if (!touch->refusal().empty()) {
        Refusal why = touch->refusal() == "nothing hit" ? Refusal::Covered : Refusal::Blocked;
        return ActionResult::refused(why, "the touch at " + pointText(point) + " was refused: " + touch->refusal());
    }
    w->endTouch(touch);
    afterAction();
    return ActionResult::done();
}

// ---- Touches -----------------------------------------------------------------------------------------

ActionResult Driver::tap(const Target& target) {
    // A title of the alert or sheet on screen is tapped there: it is what a person sees on top.
    if (target.query() && target.query()->exactText() && !target.query()->root()) {
        // Only an exact-text query without its own root can go to an alert or sheet button, and
        // only when the panel has that title.
        if (auto panel = currentPanel(); panel && panel->indexOfButton(*target.query()->exactText()) >= 0) {
            return pressAlertButton(panel->indexOfButton(*target.query()->exactText()));
        }
    }
    auto found = resolve(target);
    if (!found) return found.outcome();
    auto view = found.get();
    Aim a = aim(view);
    if (!a.outcome) return a.outcome;
    // Keyboard-area controls are not in the window's hit-test tree, so their touch-down and
    // touch-up-inside actions are sent directly.
    if (a.keyboardArea) {
        auto control = std::dynamic_pointer_cast<ui::Control>(view);
        if (!control) {
            return ActionResult::refused(Refusal::WrongKind,
                                    shortName(*view) + " is in the keyboard's place; only its controls take taps");
        }
        control->sendActions(ui::ControlEvent::TouchDown);
        control->sendActions(ui::ControlEvent::TouchUpInside);
        afterAction();
        return ActionResult::done();
    }
    return touchAt(a.window, a.point);
}

ActionResult Driver::touchDown(const Target& target) {
    auto found = resolve(target);
    if (!found) return found.outcome();
    Aim a = aim(found.get());
    if (!a.outcome) return a.outcome;
    if (a.keyboardArea) {
        return ActionResult::refused(Refusal::WrongKind, "a finger cannot be held on " + shortName(*found.get()) +
                                                        " in the keyboard's place");
    }
    auto touch = a.window->beginTouch(a.point);
    if (!touch->refusal().empty()) {
        return ActionResult::refused(Refusal::Blocked, "the touch was refused: " + touch->refusal());
    }
    // The touch stays held across calls; the window is kept weakly so a destroyed window ends the
    // hold.
    held_ = touch;
    heldWindow_ = a.window;
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::moveTouch(Point windowPoint) {
    auto w = heldWindow_.lock();
    // The held touch must still be the window's active touch; otherwise held_ is dropped and no
    // finger counts as down.
    if (!held_ || !w || w->activeTouch() != held_) {
        held_.reset();
        return ActionResult::refused(Refusal::Unavailable, "no finger is down");
    }
    w->moveTouch(held_, windowPoint);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::release() {
    auto w = heldWindow_.lock();
    // held_ is emptied before the checks, so even a refused release leaves no finger held.
    auto touch = std::move(held_);
    held_.reset();
    if (!touch || !w || w->activeTouch() != touch) return ActionResult::refused(Refusal::Unavailable, "no finger is down");
    w->endTouch(touch);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::tapUpOutside(const Target& target) {
    auto found = resolve(target);
    if (!found) return found.outcome();
    auto view = found.get();
    Aim a = aim(view);
    if (!a.outcome) return a.outcome;
    if (a.keyboardArea) {
        return ActionResult::refused(Refusal::WrongKind, shortName(*view) + " is in the keyboard's place");
    }
    auto touch = a.window->beginTouch(a.point);
    if (!touch->refusal().empty()) {
        return ActionResult::refused(Refusal::Blocked, "the touch was refused: " + touch->refusal());
    }
    // The view's rect in window coordinates gives the bottom edge: with maxY 200, the finger goes
    // to y 199 and then y 230 before lifting.
    Rect inWindow = view->convertRectTo(view->bounds(), nullptr);
    // Out through the bottom edge: first onto it, then well below.
    a.window->moveTouch(touch, Point{a.point.x, inWindow.maxY() - 1});
    a.window->moveTouch(touch, Point{a.point.x, inWindow.maxY() + 30});
    a.window->endTouch(touch);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::tapAt(Point windowPoint) {
    auto w = window();
    if (!w) return ActionResult::refused(Refusal::NoWindow, "no key window");
    // The gate is checked first so a blocked point reports its reason.
    if (auto gate = gateCheck(w, windowPoint); !gate) return gate;
    return touchAt(w, windowPoint);
}

ActionResult Driver::pan(const Target& target, const std::vector<Point>& steps) {
    auto found = resolve(target);
    if (!found) return found.outcome();
    Aim a = aim(found.get());
    if (!a.outcome) return a.outcome;
    if (a.keyboardArea) {
        return ActionResult::refused(Refusal::WrongKind, shortName(*found.get()) + " is in the keyboard's place");
    }
    auto touch = a.window->beginTouch(a.point);
    if (!touch->refusal().empty()) {
        return ActionResult::refused(Refusal::Blocked, "the touch was refused: " + touch->refusal());
    }
    Point at = a.point;
    // Steps are offsets from the previous position, not points: from (100, 200), steps (0, -40)
    // twice move to (100, 160) then (100, 120).
    for (const auto& step : steps) {
        at = Point{at.x + step.x, at.y + step.y};
        a.window->moveTouch(touch, at);
    }
    a.window->endTouch(touch);
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::touchScreen() {
    auto w = window();
    if (!w) return ActionResult::refused(Refusal::NoWindow, "no key window");
    Rect b = w->bounds();
    // Points are tried row by row from top to bottom and left to right within the margins, and the
    // first blank one is tapped.
    for (double y = b.minY() + 80; y < b.maxY() - 60; y += 20) {
        for (double x = b.minX() + 20; x < b.maxX() - 20; x += 40) {
            Point p{x, y};
            auto hit = w->hitTest(w->convertPointFrom(p, nullptr));
            if (!hit) continue;
            bool blank = true;
            // A point is blank when neither the hit view nor any ancestor is a control, text
            // input, table or collection cell, navigation bar or tab bar.
            for (ViewPtr v = hit; v && blank; v = v->superview()) {
                if (dynamic_cast<ui::Control*>(v.get()) || dynamic_cast<ui::TextInput*>(v.get()) ||
                    dynamic_cast<ui::TableViewCell*>(v.get()) || dynamic_cast<ui::CollectionViewCell*>(v.get()) ||
                    dynamic_cast<ui::NavigationBar*>(v.get()) || dynamic_cast<ui::TabBar*>(v.get())) {
                    blank = false;
                }
            }
            if (blank) return tapAt(p);
        }
    }
    return ActionResult::refused(Refusal::Unavailable, "no blank spot on the screen");
}

// ---- Keyboard ----------------------------------------------------------------------------------------

ActionResult Driver::focus(const Target& target) {
    auto found = resolve(target);
    if (!found) return found.outcome();
    auto view = found.get();
    std::string name = shortName(*view);
    // Only text inputs can be focused; a view that already holds the keyboard succeeds without any
    // touch.
    if (!dynamic_cast<ui::TextInput*>(view.get())) {
        return ActionResult::refused(Refusal::WrongKind, name + " takes no typing");
    }
    auto w = window();
    if (!w) return ActionResult::refused(Refusal::NoWindow, "no key window");
    if (w->firstResponder() == view) return ActionResult::done();
    // Only an off-screen field is scrolled first; any other aim failure is left for tap to report.
    if (aim(view).outcome.refusal() == Refusal::OffScreen) {
        if (auto scrolled = scrollIntoView(view); !scrolled) return scrolled;
    }
    if (auto tapped = tap(view); !tapped) return tapped;
    // Success is judged by the window's first responder after the tap, not by the tap itself.
    if (w->firstResponder() != view) {
        return ActionResult::refused(Refusal::Refused,
                                name + " did not take the keyboard (should-begin said no or the holder kept it)");
    }
    return ActionResult::done();
}

ActionResult Driver::typeText(const Target& target, const std::string& text) {
    auto found = resolve(target);
    if (!found) return found.outcome();
    // Focusing may tap and scroll; typing then goes to whatever holds the keyboard.
    if (auto focused = focus(found.get()); !focused) return focused;
    return typeText(text);
}

ActionResult Driver::typeText(const std::string& text) {
    auto w = window();
    auto* input = w ? dynamic_cast<ui::TextInput*>(w->firstResponder().get()) : nullptr;
    if (!input) return ActionResult::refused(Refusal::Unavailable, "nothing has the keyboard");
    // input is a raw pointer, so keep holds the responder alive through all the characters.
    auto keep = w->firstResponder();
    int accepted = 0;
    // Each character as text::characters splits the text is typed on its own; the count is those
    // accepted, so a field refusing two of five still gives done(3).
    for (const auto& character : text::characters(text)) {
        if (input->typeCharacter(character)) ++accepted;
    }
    afterAction();
    return ActionResult::done(accepted);
}

ActionResult Driver::deleteBackward(int times) {
    auto w = window();
    auto* input = w ? dynamic_cast<ui::TextInput*>(w->firstResponder().get()) : nullptr;
    if (!input) return ActionResult::refused(Refusal::Unavailable, "nothing has the keyboard");
    auto keep = w->firstResponder();
    int deleted = 0;
    // A times of zero or below deletes nothing and returns done(0).
    for (int i = 0; i < times; ++i) {
        if (input->deleteBackward()) ++deleted;
    }
    afterAction();
    return ActionResult::done(deleted);
}

ActionResult Driver::paste(const std::string& text) {
    auto w = window();
    auto* input = w ? dynamic_cast<ui::TextInput*>(w->firstResponder().get()) : nullptr;
    if (!input) return ActionResult::refused(Refusal::Unavailable, "nothing has the keyboard");
    auto keep = w->firstResponder();
    bool pasted = input->paste(text);
    afterAction();
    if (!pasted) return ActionResult::refused(Refusal::Refused, "the paste was refused");
    // The count is the characters in the pasted text, not what the field kept.
    return ActionResult::done(static_cast<int>(text::characters(text).size()));
}

ActionResult Driver::clearText(const Target& target) {
    auto found = resolve(target);
    if (!found) return found.outcome();
    auto field = std::dynamic_pointer_cast<ui::TextField>(found.get());
    if (!field) return ActionResult::refused(Refusal::WrongKind, shortName(*found.get()) + " has no clear button");
    // The field is focused first, and only then must its clear button show.
    if (auto focused = focus(field); !focused) return focused;
    if (!field->isClearButtonShown()) {
        return ActionResult::refused(Refusal::Unavailable, shortName(*field) + " shows no clear button");
    }
    Rect r = field->clearButtonRectForBounds(field->bounds());
    // The clear button's rect is in field coordinates; its centre is converted to the window for
    // the gate check and the touch.
    Point p = field->convertPointTo(Point{r.midX(), r.midY()}, nullptr);
    auto w = window();
    if (auto gate = gateCheck(w, p); !gate) return gate;
    if (auto touched = touchAt(w, p); !touched) return touched;
    // The touch can succeed while the delegate keeps the text, so the text decides: anything left
    // counts as refused.
    if (!field->text().empty()) return ActionResult::refused(Refusal::Refused, "should-clear said no");
    return ActionResult::done();
}

ActionResult Driver::pressReturn() {
    auto w = window();
    auto* input = w ? dynamic_cast<ui::TextInput*>(w->firstResponder().get()) : nullptr;
    if (!input) return ActionResult::refused(Refusal::Unavailable, "nothing has the keyboard");
    auto keep = w->firstResponder();
    bool pressed = input->pressReturn();
    afterAction();
    if (!pressed) return ActionResult::refused(Refusal::Refused, "should-return said no");
    return ActionResult::done();
}

ActionResult Driver::endEditing(bool force) {
    auto w = window();
    if (!w) return ActionResult::refused(Refusal::NoWindow, "no key window");
    // force is passed through to the window; a false result means the field kept editing.
    bool ended = w->endEditing(force);
    afterAction();
    if (!ended) return ActionResult::refused(Refusal::Refused, "the field would not end editing (should-end said no)");
    return ActionResult::done();
}

// ---- Scrolling ---------------------------------------------------------------------------------------

ActionResult Driver::dragScroll(ui::ScrollView& scrollView, Point target) {
    // Keeps the scroll view alive through the delegate calls a drag can trigger.
    auto keep = scrollView.sharedAs<ui::ScrollView>();
    Point from = scrollView.contentOffset();
    if (from == target) return ActionResult::done();
    // A scroll view that refuses to begin dragging is reported as not scrolling.
    if (!scrollView.beginDragging()) {
        return ActionResult::refused(Refusal::Unavailable, shortName(scrollView) + " does not scroll (scrolling is off)");
    }
    // The finger moves opposite to the offset, in whole steps and a remainder, so the offset lands
    // exactly where it was sent.
    double dx = from.x - target.x;
    double dy = from.y - target.y;
    // Each call takes at most kDragStep of the remainder, keeping its sign: from offset y 0 to
    // 100, dy is -100 and the steps are -40, -40, -20, ending exactly at zero.
    auto stepOf = [](double& left) {
        double step = std::copysign(std::min(kDragStep, std::abs(left)), left);
        left -= step;
        return step;
    };
    // The axes step together; one that is done contributes steps of 0 while the other finishes.
    while (dx != 0 || dy != 0) {
        double sx = stepOf(dx);
        double sy = stepOf(dy);
        scrollView.dragBy(sx, sy);
    }
    scrollView.endDragging();
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::userScroll(const Target& target, const std::function<Point(ui::ScrollView&)>& destination) {
    auto found = resolve(target);
    if (!found) return found.outcome();
    auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(found.get());
    if (!scrollView) return ActionResult::refused(Refusal::WrongKind, shortName(*found.get()) + " does not scroll");
    // The scroll view must pass aim before any drag, and the destination is computed only after
    // that, from its offset at that moment.
    Aim a = aim(scrollView);
    if (!a.outcome) return a.outcome;
    return dragScroll(*scrollView, destination(*scrollView));
}

ActionResult Driver::scrollTo(const Target& target, Point offset) {
    return userScroll(target, [offset](ui::ScrollView&) { return offset; });
}

ActionResult Driver::scrollBy(const Target& target, double dx, double dy) {
    return userScroll(target, [dx, dy](ui::ScrollView& sv) {
        Point o = sv.contentOffset();
        return Point{o.x + dx, o.y + dy};
    });
}

ActionResult Driver::scrollToEnd(const Target& target) {
    return userScroll(target, [](ui::ScrollView& sv) {
        Point o = sv.contentOffset();
        Point low = sv.minimumContentOffset();
        Point high = sv.maximumContentOffset();
        // The vertical end wins when the content can scroll vertically; otherwise the offset goes
        // to the right edge.
        if (high.y > low.y) return Point{o.x, high.y};
        return Point{high.x, o.y};
    });
}

ActionResult Driver::scrollToTop(const Target& target) {
    return userScroll(target, [](ui::ScrollView& sv) { return Point{sv.contentOffset().x, sv.minimumContentOffset().y}; });
}

ActionResult Driver::pullDown(const Target& target) {
    return userScroll(target, [](ui::ScrollView& sv) {
        double reach = ui::RefreshHeader::kHeight;
        if (auto header = sv.refreshHeader()) reach = std::max(reach, header->frame().height());
        // The pull reaches past the minimum offset by the taller of the default header height and
        // the actual header, plus kPullMargin: with a 60-high header taller than the default and a
        // minimum of 0, the target y is -70.
        return Point{sv.contentOffset().x, sv.minimumContentOffset().y - reach - kPullMargin};
    });
}

ActionResult Driver::pullUp(const Target& target) {
    return userScroll(target, [](ui::ScrollView& sv) {
        double reach = ui::RefreshFooter::kHeight;
        if (auto footer = sv.refreshFooter()) reach = std::max(reach, footer->frame().height());
        // Same as pullDown at the other end: past the maximum offset by the footer's reach plus
        // kPullMargin.
        return Point{sv.contentOffset().x, sv.maximumContentOffset().y + reach + kPullMargin};
    });
}

// Drags the scroll view the least distance that shows the rect (in its content coordinates).
ActionResult Driver::revealRect(const std::shared_ptr<ui::ScrollView>& scrollView, Rect r) {
    Rect b = scrollView->bounds();
    Point target = b.origin;
    // With bounds at y 0 and height 400, a rect from y 500 to 544 gives target y 144, its bottom
    // aligned with the bottom of the view.
    if (r.minY() < b.minY()) {
        target.y = r.minY();
    } else if (r.maxY() > b.maxY()) {
        target.y = r.maxY() - b.height();
    }
    if (r.minX() < b.minX()) {
        target.x = r.minX();
    } else if (r.maxX() > b.maxX()) {
        target.x = r.maxX() - b.width();
    }
    Point low = scrollView->minimumContentOffset();
    Point high = scrollView->maximumContentOffset();
    // Clamping keeps the target reachable; content smaller than the view has high below low, so
    // the upper bound falls back to low.
    target.x = std::clamp(target.x, low.x, std::max(low.x, high.x));
    target.y = std::clamp(target.y, low.y, std::max(low.y, high.y));
    // A rect already in view needs no aim, so even a covered scroll view passes here.
    if (target == b.origin) return ActionResult::done();
    Aim a = aim(scrollView);
    if (!a.outcome) return a.outcome;
    return dragScroll(*scrollView, target);
}

ActionResult Driver::scrollIntoView(const ViewPtr& view) {
    for (ViewPtr v = view->superview(); v; v = v->superview()) {
        auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(v);
        if (!scrollView) continue;
        // Enclosing scroll views are handled from the innermost out, and the rect is converted
        // again at each level after the inner ones have moved.
        if (auto shown = revealRect(scrollView, view->convertRectTo(view->bounds(), scrollView)); !shown) return shown;
    }
    return ActionResult::done();
}

// ---- Lists and pickers -------------------------------------------------------------------------------

ActionResult Driver::selectRow(const Target& target, ui::IndexPath path) {
    auto found = resolveAs<ui::TableView>(target, "table view");
    if (!found) return found.outcome();
    auto table = found.get();
    // Negative or out-of-range sections and rows are refused before any scrolling.
    if (path.section < 0 || path.section >= table->numberOfSections() || path.row < 0 ||
        path.row >= table->numberOfRows(path.section)) {
        return ActionResult::refused(Refusal::Unavailable, "the table has no row " + path.description());
    }
    // The row is revealed before its cell is asked for, and the cell goes through tap, so a
    // covering view or an alert still refuses it.
    if (auto shown = revealRect(table, table->rectForRow(path)); !shown) return shown;
    auto cell = table->cellForRow(path);
    if (!cell) return ActionResult::refused(Refusal::Unavailable, "row " + path.description() + " has no cell on screen");
    return tap(cell);
}

ActionResult Driver::selectItem(const Target& target, ui::IndexPath path) {
    auto found = resolveAs<ui::CollectionView>(target, "collection view");
    if (!found) return found.outcome();
    auto grid = found.get();
    if (path.section < 0 || path.section >= grid->numberOfSections() || path.row < 0 ||
        path.row >= grid->numberOfItems(path.section)) {
        return ActionResult::refused(Refusal::Unavailable, "the collection view has no item " + path.description());
    }
    if (auto shown = revealRect(grid, grid->frameForItem(path)); !shown) return shown;
    auto cell = grid->cellForItem(path);
    if (!cell) return ActionResult::refused(Refusal::Unavailable, "item " + path.description() + " has no cell on screen");
    return tap(cell);
}

ActionResult Driver::findRowByText(const ViewPtr& list, const std::string& text, ui::IndexPath& result) {
    auto table = std::dynamic_pointer_cast<ui::TableView>(list);
    auto grid = std::dynamic_pointer_cast<ui::CollectionView>(list);
    // The list must be a table or a collection view; callers resolve it as one first.
    auto* scrollView = static_cast<ui::ScrollView*>(table ? static_cast<ui::ScrollView*>(table.get()) : grid.get());
    std::vector<std::string> seen;
    std::set<std::string> seenSet;
    auto look = [&]() -> std::vector<ui::IndexPath> {
        std::vector<ui::IndexPath> matches;
        Rect b = scrollView->bounds();
        auto consider = [&](const View& cell, std::optional<ui::IndexPath> path) {
            // Only shown cells that overlap the visible bounds count; every text seen is kept
            // once, quoted, for the failure message.
            if (!path || !isShown(cell) || !cell.frame().intersects(b)) return;
            for (const auto& t : viewTexts(cell)) {
                if (seenSet.insert(t).second) seen.push_back(inQuotes(t));
            }
            if (cellShows(cell, text)) matches.push_back(*path);
        };
        if (table) {
            for (const auto& cell : table->visibleCells()) consider(*cell, table->indexPathForCell(*cell));
        } else {
            for (const auto& cell : grid->visibleCells()) consider(*cell, grid->indexPathForCell(*cell));
        }
        // Sorted so an ambiguity lists its paths in order.
        std::sort(matches.begin(), matches.end());
        return matches;
    };
    auto settle = [&](const std::vector<ui::IndexPath>& matches) -> std::optional<ActionResult> {
        if (matches.empty()) return std::nullopt;
        // Ambiguity is judged within one screenful: two matching rows a page apart never meet, and
        // the first screen with a single match wins.
        if (matches.size() > 1) {
            std::string paths;
            for (const auto& p : matches) paths += (paths.empty() ? "" : ", ") + p.description();
            return ActionResult::refused(Refusal::Ambiguous, std::to_string(matches.size()) + " rows show " + inQuotes(text) +
                                                            ": " + paths);
        }
        result = matches.front();
        return ActionResult::done();
    };
    // What already shows is checked before any scrolling or aim.
    if (auto done = settle(look())) return *done;

    Aim a = aim(list);
    if (!a.outcome) return a.outcome;
    // A page is the visible height less 44, never under kDragStep: a list 600 high moves 556 at a
    // time, so pages overlap by 44.
    double page = std::max(kDragStep, scrollView->bounds().height() - 44);
    Point start = scrollView->contentOffset();
    // Further down first, then from the top down to where the search began.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass jumps to the top and walks down to where the search began; a search that
        // began at the top skips it.
        if (pass == 1) {
            Point top{start.x, scrollView->minimumContentOffset().y};
            if (top == start) break;
            if (auto dragged = dragScroll(*scrollView, top); !dragged) return dragged;
            if (auto done = settle(look())) return *done;
        }
        // The walk stops at the limit or when a drag leaves the offset unchanged; the guard caps
        // the steps.
        for (int guard = 0; guard < 10000; ++guard) {
            Point o = scrollView->contentOffset();
            double limit = pass == 0 ? scrollView->maximumContentOffset().y : start.y;
            if (o.y >= limit) break;
            Point next{o.x, std::min(limit, o.y + page)};
            if (auto dragged = dragScroll(*scrollView, next); !dragged) return dragged;
            if (scrollView->contentOffset() == o) break;
            if (auto done = settle(look())) return *done;
        }
    }
    return ActionResult::refused(Refusal::NotFound, "no row shows " + inQuotes(text) + "; rows seen: " + listed(seen));
}

ActionResult Driver::selectRow(const Target& target, const std::string& text) {
    auto found = resolveAs<ui::TableView>(target, "table view");
    if (!found) return found.outcome();
    ui::IndexPath path;
    // The row is located by its text first, then selected by index path like any other.
    if (auto located = findRowByText(found.get(), text, path); !located) return located;
    return selectRow(found.get(), path);
}

ActionResult Driver::selectItem(const Target& target, const std::string& text) {
    auto found = resolveAs<ui::CollectionView>(target, "collection view");
    if (!found) return found.outcome();
    ui::IndexPath path;
    if (auto located = findRowByText(found.get(), text, path); !located) return located;
    return selectItem(found.get(), path);
}

ActionResult Driver::pickWheel(const Target& target, int component, int row) {
    auto found = resolveAs<ui::WheelPicker>(target, "wheel picker");
    if (!found) return found.outcome();
    auto picker = found.get();
    Aim a = aim(picker);
    if (!a.outcome) return a.outcome;
    // A false return means the row index is out of range for that wheel.
    if (!picker->userSelectRow(row, component)) {
        return ActionResult::refused(Refusal::Unavailable,
                                "wheel " + std::to_string(component) + " has no row " + std::to_string(row) + " (" +
                                    std::to_string(picker->numberOfRows(component)) + " rows)");
    }
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::pickWheel(const Target& target, int component, const std::string& title) {
    auto found = resolveAs<ui::WheelPicker>(target, "wheel picker");
    if (!found) return found.outcome();
    auto picker = found.get();
    std::vector<std::string> titles;
    int rows = picker->numberOfRows(component);
    for (int r = 0; r < rows; ++r) {
        std::string t = picker->titleForRow(r, component);
        // The first row whose title equals the text is picked; all titles are listed when none
        // does.
        if (t == title) return pickWheel(picker, component, r);
        titles.push_back(inQuotes(t));
    }
    return ActionResult::refused(Refusal::NotFound, "wheel " + std::to_string(component) + " has no row " + inQuotes(title) +
                                                   "; rows: " + listed(titles));
}

// ---- Alerts and sheets -------------------------------------------------------------------------------

std::shared_ptr<ui::ModalPanel> Driver::currentPanel() const { return env_.get<ui::AlertPresenter>().current(); }
std::shared_ptr<ui::Alert> Driver::currentAlert() const { return env_.get<ui::AlertPresenter>().currentAlert(); }
std::shared_ptr<ui::ActionSheet> Driver::currentSheet() const {
    return env_.get<ui::AlertPresenter>().currentActionSheet();
}

ActionResult Driver::pressAlertButton(int index) {
    auto panel = currentPanel();
    if (!panel) return ActionResult::refused(Refusal::Unavailable, "no alert or action sheet shows");
    // The index is checked before pressing; a press the panel refuses is reported separately.
    if (index < 0 || index >= panel->numberOfButtons()) {
        return ActionResult::refused(Refusal::Unavailable, panel->describe() + " has no button " + std::to_string(index));
    }
    if (!panel->press(index)) return ActionResult::refused(Refusal::Unavailable, panel->describe() + " took no press");
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::pressAlertButton(const std::string& title) {
    auto panel = currentPanel();
    if (!panel) return ActionResult::refused(Refusal::Unavailable, "no alert or action sheet shows");
    // indexOfButton gives a negative index when no button has the title.
    int index = panel->indexOfButton(title);
    if (index < 0) {
        std::vector<std::string> titles;
        for (const auto& t : panel->buttonTitles()) titles.push_back(inQuotes(t));
        return ActionResult::refused(Refusal::NotFound,
                                panel->describe() + " has no button " + inQuotes(title) + "; buttons: " + listed(titles));
    }
    return pressAlertButton(index);
}

// ---- Bars, navigation, tabs --------------------------------------------------------------------------

std::vector<std::shared_ptr<ui::ViewController>> Driver::visiblePath() const {
    std::vector<std::shared_ptr<ui::ViewController>> path;
    auto w = window();
    if (!w) return path;
    std::set<const ui::ViewController*> visited;
    auto c = w->rootViewController();
    // The visited set stops a controller chain that loops back on itself.
    while (c && visited.insert(c.get()).second) {
        path.push_back(c);
        // A presented controller is followed before the navigation top or the selected tab, so a
        // modal over a tab bar ends the path.
        if (auto presented = c->presentedViewController(); presented && !visited.count(presented.get())) {
            c = presented;
        } else if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(c)) {
            c = nav->topViewController();
        } else if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(c)) {
            c = tabs->selectedViewController();
        } else {
            break;
        }
    }
    return path;
}

std::shared_ptr<ui::NavigationController> Driver::visibleNavigationController() const {
    auto path = visiblePath();
    // The deepest navigation controller on the visible path wins over one that contains it.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(*it)) return nav;
    }
    return nullptr;
}

std::shared_ptr<ui::TabBarController> Driver::visibleTabBarController() const {
    auto path = visiblePath();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(*it)) return tabs;
    }
    return nullptr;
}

std::shared_ptr<ui::ViewController> Driver::topScreen() const {
    auto path = visiblePath();
    return path.empty() ? nullptr : path.back();
}

std::shared_ptr<ui::ViewController> Driver::presentedScreen() const {
    auto w = window();
    if (!w) return nullptr;
    std::shared_ptr<ui::ViewController> newest;
    std::set<const ui::ViewController*> visited;
    // Follows presentations from the root alone, not through navigation or tab controllers, and
    // returns the last one.
    for (auto c = w->rootViewController(); c && visited.insert(c.get()).second;) {
        auto presented = c->presentedViewController();
        if (!presented) break;
        newest = presented;
        c = presented;
    }
    return newest;
}

std::vector<ScreenInfo> Driver::navigationStack() const {
    std::vector<ScreenInfo> stack;
    if (auto nav = visibleNavigationController()) {
        // The class name and title of each controller, in the navigation controller's own order.
        for (const auto& c : nav->viewControllers()) stack.push_back({c->className(), c->title()});
    }
    return stack;
}

ActionResult Driver::tapItem(const std::shared_ptr<ui::BarItem>& item, const ViewPtr& shownAs) {
    std::string name = "bar item " + (item->title().empty() ? item->describe() : inQuotes(item->title()));
    if (!item->isEnabled()) return ActionResult::refused(Refusal::Disabled, name + " is disabled");
    // An item shown by a view is tapped through the full aim checks.
    if (shownAs) return tap(shownAs);
    auto w = window();
    if (!w) return ActionResult::refused(Refusal::NoWindow, "no key window");
    // An item without a view gets only the gate check, with no hit view, and is pressed directly.
    if (auto reason = env_.get<ui::TouchGate>().check(nullptr, *w, Point{})) {
        return ActionResult::refused(Refusal::Blocked, name + " is blocked by " + *reason);
    }
    if (!item->press()) return ActionResult::refused(Refusal::Unavailable, name + " has no action");
    afterAction();
    return ActionResult::done();
}

ActionResult Driver::tapBarItem(BarSide side, int index) {
    auto nav = visibleNavigationController();
    if (!nav) return ActionResult::refused(Refusal::Unavailable, "no navigation bar shows");
    auto bar = nav->navigationBar();
    if (!isShown(*bar)) return ActionResult::refused(Refusal::Hidden, "the navigation bar is hidden");
    auto top = bar->topItem();
    std::vector<ui::BarItemPtr> items;
    if (top) {
        // Spaces and null items are skipped, so with [space, Edit, Add] on the right, index 1 is
        // Add.
        for (const auto& item : side == BarSide::Left ? top->leftBarButtonItems() : top->rightBarButtonItems()) {
            if (item && !item->isSpace()) items.push_back(item);
        }
    }
    const char* sideName = side == BarSide::Left ? "left" : "right";
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return ActionResult::refused(Refusal::Unavailable, std::string("the navigation bar has ") +
                                                          std::to_string(items.size()) + " " + sideName + " items");
    }
    const auto& item = items[static_cast<std::size_t>(index)];
    return tapItem(item, bar->viewForItem(*item));
}

ActionResult Driver::tapBarItem(const std::string& title) {
    std::vector<std::pair<ui::BarItemPtr, ViewPtr>> matches;
    std::vector<std::string> seen;
    auto consider = [&](const ui::BarItemPtr& item, const ViewPtr& view) {
        if (!item || item->isSpace()) return;
        seen.push_back(item->title().empty() ? item->describe() : inQuotes(item->title()));
        if (item->title() == title) matches.emplace_back(item, view);
    };
    if (auto nav = visibleNavigationController()) {
        auto bar = nav->navigationBar();
        // The navigation bar counts only when shown and holding a top item; its left items come
        // before its right ones in the message.
        if (auto top = bar->topItem(); top && isShown(*bar)) {
            for (const auto& item : top->leftBarButtonItems()) consider(item, bar->viewForItem(*item));
            for (const auto& item : top->rightBarButtonItems()) consider(item, bar->viewForItem(*item));
        }
    }
    // Every shown toolbar found by the search adds its items after the navigation bar's.
    for (const auto& view : findAll(by::type<ui::Toolbar>())) {
        auto toolbar = std::static_pointer_cast<ui::Toolbar>(view);
        for (const auto& item : toolbar->items()) consider(item, toolbar->viewForItem(*item));
    }
    if (matches.empty()) {
        return ActionResult::refused(Refusal::NotFound, "no bar item " + inQuotes(title) + "; bar items: " + listed(seen));
    }
    // Several items with the same title are refused rather than guessed between.
    if (matches.size() > 1) {
        return ActionResult::refused(Refusal::Ambiguous, std::to_string(matches.size()) + " bar items are titled " +
                                                        inQuotes(title));
    }
    return tapItem(matches.front().first, matches.front().second);
}

ActionResult Driver::tapBack() {
    auto nav = visibleNavigationController();
    if (!nav) return ActionResult::refused(Refusal::Unavailable, "no navigation bar shows");
    auto bar = nav->navigationBar();
    // Needs the bar shown, its back button shown and a back button present.
    if (!isShown(*bar) || !bar->isBackButtonShown() || !bar->backButton()) {
        return ActionResult::refused(Refusal::Unavailable, "no back button shows");
    }
    return tap(bar->backButton());
}

ActionResult Driver::swipeBack() {
    auto nav = visibleNavigationController();
    if (!nav) return ActionResult::refused(Refusal::Unavailable, "no navigation stack shows");
    // At least two controllers must be on the stack before anything else is checked.
    if (nav->viewControllers().size() < 2) {
        return ActionResult::refused(Refusal::Unavailable, "nothing lies below " + nav->topViewController()->className());
    }
    auto w = window();
    Rect b = w->bounds();
    if (!nav->topViewController()->allowsBackSwipe()) {
        return ActionResult::refused(Refusal::Refused, nav->topViewController()->className() + " turns the back swipe off");
    }
    // The gate is checked at a point 10 in from the window's left edge at mid-height, then the pop
    // is asked of the navigation controller directly rather than through touches.
    if (auto gate = gateCheck(w, Point{b.minX() + 10, b.midY()}); !gate) return gate;
    auto popped = nav->swipeBack();
    afterAction();
    if (!popped) return ActionResult::refused(Refusal::Refused, "the navigation controller refused the pop");
    return ActionResult::done();
}

ActionResult Driver::selectTab(int index) {
    auto tabs = visibleTabBarController();
    if (!tabs) return ActionResult::refused(Refusal::Unavailable, "no tab bar shows");
    auto bar = tabs->tabBar();
    int count = static_cast<int>(bar->items().size());
    if (index < 0 || index >= count) {
        return ActionResult::refused(Refusal::Unavailable, "the tab bar has " + std::to_string(count) + " tabs");
    }
    auto button = bar->systemButton(static_cast<std::size_t>(index));
    // The bar's own button must still be its direct subview; otherwise there is nothing of the
    // bar's to tap.
    if (!button || button->superview() != bar) {
        return ActionResult::refused(Refusal::Unavailable, "tab " + std::to_string(index) +
                                                          " has no tab button of its own (the app replaced it)");
    }
    return tap(button);
}

ActionResult Driver::selectTab(const std::string& title) {
    auto tabs = visibleTabBarController();
    if (!tabs) return ActionResult::refused(Refusal::Unavailable, "no tab bar shows");
    const auto& items = tabs->tabBar()->items();
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first tab with an equal title wins; null items are listed with empty titles.
        if (items[i] && items[i]->title() == title) return selectTab(static_cast<int>(i));
        titles.push_back(inQuotes(items[i] ? items[i]->title() : std::string()));
    }
    return ActionResult::refused(Refusal::NotFound, "no tab " + inQuotes(title) + "; tabs: " + listed(titles));
}

// ---- Time --------------------------------------------------------------------------------------------

void Driver::pump() {
    // Runs what is posted, then lays out every window so frames reflect the work done.
    env_.runLoop().pump();
    env_.get<ui::WindowRegistry>().layoutAll();
}

void Driver::advance(double seconds) {
    // Moves the run loop's clock by the given seconds, then lays out every window.
    env_.runLoop().advance(seconds);
    env_.get<ui::WindowRegistry>().layoutAll();
}

bool Driver::waitFor(const std::function<bool()>& predicate, double realTimeoutSeconds) {
    // The timeout is in real time; on success the windows are laid out as after a pump.
    if (env_.runLoop().waitFor(predicate, realTimeoutSeconds)) {
        env_.get<ui::WindowRegistry>().layoutAll();
        return true;
    }
    // On timeout the rendered screen is kept in lastDump_, logged and written to standard error,
    // and false is returned.
    lastDump_ = render();
    std::string message = "waitFor: no result after " + numberText(realTimeoutSeconds) + " s; the screen shows:\n" + lastDump_;
    env_.log().line(message);
    std::cerr << message;
    return false;
}

// ---- Reads -------------------------------------------------------------------------------------------

ui::ProgressHUD& Driver::hud() const { return env_.get<ui::ProgressHUD>(); }

std::shared_ptr<ui::Responder> Driver::firstResponder() const {
    auto w = window();
    return w ? w->firstResponder() : nullptr;
}

// The application's list of URLs sent to openURL; WebView's hand-offs of non-web URLs land there.
std::vector<std::string> Driver::openedURLs() const { return env_.get<ui::Application>().openedURLs(); }

ui::StatusBarStyle Driver::statusBarStyle() const { return env_.get<ui::Application>().statusBarStyle(); }

std::string Driver::render(RenderOptions options) const { return platform::testing::render(window(), options); }

}  // namespace platform::testing
