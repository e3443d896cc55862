#include "cli/finger.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/testing/driver.h"
#include "platform/testing/query.h"
#include "platform/ui/alert.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/control.h"
#include "platform/ui/gesture.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_input.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/wheel_picker.h"
#include "platform/ui/window.h"

namespace cli {

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using platform::Point;
using platform::Rect;
using platform::testing::inQuotes;
using platform::testing::isShown;
using platform::testing::pointText;
using platform::testing::shortName;
using ViewPtr = std::shared_ptr<ui::View>;

// Whatever would take a touch that lands on `view`: it or the nearest ancestor that handles touches.
// A disabled control there swallows the touch; `refusal` then names it.
struct Taker {
    ViewPtr view;
    std::string refusal;
};

Taker takerFrom(const ViewPtr& start) {
    for (ViewPtr v = start; v && !v->isWindow(); v = v->superview()) {
        if (auto* control = dynamic_cast<ui::Control*>(v.get())) {
            if (!control->isEnabled()) return {nullptr, shortName(*v) + " is disabled"};
            return {v, {}};
        }
        if (dynamic_cast<ui::TextInput*>(v.get()) || dynamic_cast<ui::TableViewCell*>(v.get()) ||
            dynamic_cast<ui::CollectionViewCell*>(v.get()) || dynamic_cast<ui::BannerView*>(v.get())) {
            return {v, {}};
        }
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (recognizer && recognizer->isEnabled()) return {v, {}};
        }
    }
    return {};
}

// Why hit-testing passes over the view: it or an ancestor is hidden, transparent, touches off or
// animating. Empty when it does not.
std::string skippedBecause(const ViewPtr& view) {
    for (ViewPtr v = view; v; v = v->superview()) {
        std::string why = v->hitRefusal();
        if (why.empty()) continue;
        if (v == view) return shortName(*view) + " is " + why;
        return shortName(*view) + ": its ancestor " + shortName(*v) + " is " + why;
    }
    return {};
}

// Where a finger on the view's centre would land and whether the touch would be taken there.
struct Landing {
    bool takes = false;
    bool inSight = true;       // false: a scroll must bring it first
    bool keyboardArea = false;  // a view in the keyboard's place, outside the window's tree
    Point point;
    ViewPtr taker;              // what takes the touch there, once in sight
    std::string why;            // when it would not be taken
};

Landing land(platform::testing::Driver& driver, const ViewPtr& view) {
    Landing landing;
    auto window = driver.window();
    if (!window) {
        landing.why = "no window shows";
        return landing;
    }
    if (view->window() != window) {
        landing.keyboardArea = true;
        auto outcome = driver.canTap(view);
        landing.takes = outcome.ok();
        landing.why = outcome.reason();
        return landing;
    }
    Rect b = view->bounds();
    landing.point = view->convertPointTo(Point{b.midX(), b.midY()}, nullptr);
    for (ViewPtr v = view->superview(); v; v = v->superview()) {
        if (v->pointInside(v->convertPointFrom(landing.point, nullptr))) continue;
        // Out of sight: judged by what it is, as it will be once scrolled to.
        landing.inSight = false;
        if (auto skipped = skippedBecause(view); !skipped.empty()) {
            landing.why = skipped;
            return landing;
        }
        Taker taker = takerFrom(view);
        landing.takes = taker.view != nullptr;
        if (!landing.takes) landing.why = taker.refusal.empty() ? shortName(*view) + " takes no touch" : taker.refusal;
        return landing;
    }
    auto hit = window->hitTest(window->convertPointFrom(landing.point, nullptr));
    if (!hit) {
        landing.why = "nothing takes a touch at " + pointText(landing.point);
        return landing;
    }
    Taker taker = takerFrom(hit);
    if (taker.view) {
        landing.takes = true;
        landing.taker = taker.view;
        return landing;
    }
    if (!taker.refusal.empty()) {
        landing.why = taker.refusal;
        return landing;
    }
    landing.why = "a touch at " + pointText(landing.point) + " lands on " + shortName(*hit) + ", which takes no touch";
    if (auto skipped = skippedBecause(view); !skipped.empty()) landing.why = skipped + "; " + landing.why;
    return landing;
}

Rect intersection(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return Rect(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
}

// The part of a scroll view's bounds a person sees, in its own coordinates: cut by the window's edges
// and by every enclosing view that clips (a form's table moved down under a review bar reaches past
// the bottom of the window).
Rect visibleArea(const ui::ScrollView& scroll) {
    Rect visible = scroll.bounds();
    for (auto up = scroll.superview(); up; up = up->superview()) {
        if (!up->isWindow() && !up->clipsToBounds() && !dynamic_cast<ui::ScrollView*>(up.get())) continue;
        visible = intersection(visible, up->convertRectTo(up->bounds(), &scroll));
    }
    return visible;
}

// Scrolls the nearest enclosing scroll view, the way a finger would, until the view shows; a paging
// view goes to the view's page.
void bringIntoView(platform::testing::Driver& driver, const ViewPtr& view) {
    for (auto up = view->superview(); up; up = up->superview()) {
        auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(up);
        if (!scroll) continue;
        Rect inContent = view->convertRectTo(view->bounds(), scroll.get());
        Rect visible = visibleArea(*scroll);
        bool inside = inContent.minX() >= visible.minX() && inContent.minY() >= visible.minY() &&
                      inContent.maxX() <= visible.maxX() + 0.5 && inContent.maxY() <= visible.maxY() + 0.5;
        if (inside || visible.width() <= 0 || visible.height() <= 0) return;
        Point offset = visible.origin;
        if (scroll->isPagingEnabled()) {
            offset.x = std::floor(inContent.minX() / visible.width()) * visible.width();
            offset.y = std::floor(inContent.minY() / visible.height()) * visible.height();
        } else {
            if (inContent.minX() < visible.minX()) offset.x = inContent.minX();
            else if (inContent.maxX() > visible.maxX()) offset.x = inContent.maxX() - visible.width();
            if (inContent.minY() < visible.minY()) offset.y = inContent.minY();
            else if (inContent.maxY() > visible.maxY()) offset.y = inContent.maxY() - visible.height();
        }
        // A scroll the finger cannot make leaves the view where it is: the touch that follows says why
        // it misses.
        (void)driver.scrollTo(scroll, offset);
        return;
    }
}

Point windowOrigin(const ViewPtr& view) {
    return view->convertRectTo(view->bounds(), static_cast<const ui::View*>(nullptr)).origin;
}

void collectSideways(const ViewPtr& view, std::vector<std::shared_ptr<ui::ScrollView>>& out) {
    if (!isShown(*view)) return;
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view)) {
        if (scroll->isScrollEnabled() && scroll->maximumContentOffset().x > scroll->minimumContentOffset().x) {
            out.push_back(scroll);
        }
    }
    for (const auto& child : view->subviews()) {
        if (!platform::testing::isPartOf(*view, *child)) collectSideways(child, out);
    }
}

// Every shown scroll view carrying a pull-down header (down) or a load-more footer (up), in tree order.
void collectPullable(const ViewPtr& view, bool down, std::vector<std::shared_ptr<ui::ScrollView>>& out) {
    if (!isShown(*view)) return;
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view)) {
        if (down ? scroll->refreshHeader() != nullptr : scroll->refreshFooter() != nullptr) out.push_back(scroll);
    }
    for (const auto& child : view->subviews()) {
        if (!platform::testing::isPartOf(*view, *child)) collectPullable(child, down, out);
    }
}

void collectScrolling(const ViewPtr& view, std::vector<std::shared_ptr<ui::ScrollView>>& out) {
    if (!isShown(*view)) return;
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view)) out.push_back(scroll);
    for (const auto& child : view->subviews()) {
        if (!platform::testing::isPartOf(*view, *child)) collectScrolling(child, out);
    }
}

// Whether a view inside the scroll view that shows the text lies wholly in its visible area. One cut
// by an edge of it (a drag of a whole visible height can leave a row straddling the edge at every
// step) is brought in with one short drag more, as a person would.
bool whollyInSight(platform::testing::Driver& driver, const std::shared_ptr<ui::ScrollView>& scroll,
                   const std::string& text, bool nudge = true) {
    auto views = driver.findAll(by::text(text));
    for (auto& view : driver.findAll(by::image(text))) views.push_back(view);
    const Rect visible = visibleArea(*scroll);
    std::optional<Rect> cut;
    for (const auto& view : views) {
        if (!view->isDescendantOf(scroll.get())) continue;
        const Rect r = view->convertRectTo(view->bounds(), scroll.get());
        if (r.minY() >= visible.minY() - 0.5 && r.maxY() <= visible.maxY() + 0.5 && r.minX() >= visible.minX() - 0.5 &&
            r.maxX() <= visible.maxX() + 0.5) {
            return true;
        }
        const bool crossing = r.maxY() > visible.minY() && r.minY() < visible.maxY();
        if (crossing && r.height() <= visible.height() && (!cut || r.minY() < cut->minY())) cut = r;
    }
    if (!cut || !nudge) return false;
    const double dy = cut->minY() < visible.minY() ? cut->minY() - visible.minY() : cut->maxY() - visible.maxY();
    if (!driver.scrollBy(scroll, 0, dy)) return false;
    return whollyInSight(driver, scroll, text, false);
}

// Whether part of the list's content lies above or below what is shown, where a drag up or down can
// bring it. An inset (a refresh footer's, say) scrolls a list without being content.
bool goesOnPastWhatIsShown(const ui::ScrollView& list) {
    if (list.maximumContentOffset().y <= list.minimumContentOffset().y) return false;
    const Rect visible = visibleArea(list);
    return visible.minY() > 0.5 || visible.maxY() < list.contentSize().height - 0.5;
}

// The front-most of the views (later in the tree lies over earlier) that a finger can reach: one
// covered or off screen is passed. When none can be reached, `blocked` says why the front-most one
// cannot when something stands over the whole screen (a HUD's mask), so that the refusal names it.
std::shared_ptr<ui::ScrollView> frontMost(platform::testing::Driver& driver,
                                          const std::vector<std::shared_ptr<ui::ScrollView>>& views,
                                          std::string& blocked) {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (driver.canTap(*it)) return *it;
    }
    if (!views.empty()) {
        auto outcome = driver.canTap(views.back());
        if (outcome.refusal() == platform::testing::Refusal::Blocked) blocked = outcome.reason();
    }
    return nullptr;
}

// The front-most wheel picker a finger reaches. In tree order, the window's views come before those
// in the keyboard's place: the last is in front.
std::shared_ptr<ui::WheelPicker> frontPicker(platform::testing::Driver& driver) {
    auto pickers = driver.findAll(by::type<ui::WheelPicker>());
    for (auto it = pickers.rbegin(); it != pickers.rend(); ++it) {
        if (driver.canTap(*it)) return std::static_pointer_cast<ui::WheelPicker>(*it);
    }
    return nullptr;
}

}  // namespace

std::string reachHint(platform::testing::Driver& driver, const std::string& text) {
    // A picker's rows are no views a finger lands on: a wheel turns to them.
    if (auto picker = frontPicker(driver)) {
        for (int wheel = 0; wheel < picker->numberOfComponents(); ++wheel) {
            for (int row = 0; row < picker->numberOfRows(wheel); ++row) {
                if (picker->titleForRow(row, wheel) == text) {
                    return "; it is a row of the picker's wheel " + std::to_string(wheel + 1) + ": wheel " +
                           std::to_string(wheel + 1) + " " + inQuotes(text);
                }
            }
        }
    }
    // A table builds no rows below the fold until they come into view, so a text out of sight may be
    // there or nowhere.
    if (auto window = driver.window()) {
        std::vector<std::shared_ptr<ui::ScrollView>> scrolling;
        collectScrolling(window, scrolling);
        std::string blocked;
        auto list = frontMost(driver, scrolling, blocked);
        if (list && goesOnPastWhatIsShown(*list)) {
            return "; the list goes on out of sight: scroll " + inQuotes(text) + " may reach it";
        }
    }
    return {};
}

namespace {

// What shows the text or the image of that name, each view once.
std::vector<ViewPtr> matchesOf(platform::testing::Driver& driver, const std::string& text) {
    auto views = driver.findAll(by::text(text));
    for (auto& view : driver.findAll(by::image(text))) {
        if (std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
    }
    // A cell shows the texts of its subviews; a control inside it that shows the text itself is
    // what a finger goes for (the code button of a form row), so it joins the candidates.
    const std::size_t found = views.size();
    for (std::size_t i = 0; i < found; ++i) {
        if (!dynamic_cast<ui::TableViewCell*>(views[i].get())) continue;
        for (auto& inner : driver.findAll(by::text(text).type<ui::Control>().in(views[i]))) {
            if (inner != views[i] && std::find(views.begin(), views.end(), inner) == views.end()) views.push_back(inner);
        }
    }
    return views;
}

Failure tapCandidate(platform::testing::Driver& driver, const std::string& what, const ViewPtr& view, Landing landing,
                     std::string& landed);

}  // namespace

Failure tapText(platform::testing::Driver& driver, const std::string& text, std::string& landed) {
    const std::string what = "tap " + inQuotes(text);
    // A button of the alert or sheet on top is what a person sees over everything.
    if (auto panel = driver.currentPanel(); panel && panel->indexOfButton(text) >= 0) {
        auto pressed = driver.pressAlertButton(text);
        if (!pressed) return what + ": " + pressed.reason();
        return std::nullopt;
    }
    auto views = matchesOf(driver, text);
    if (views.empty()) return what + ": " + driver.find(by::text(text)).reason() + reachHint(driver, text);

    struct Candidate {
        ViewPtr view;
        Landing landing;
        std::tuple<int, int, double, double> rank;
    };
    std::vector<Candidate> candidates;
    for (auto& view : views) {
        Landing landing = land(driver, view);
        int reach = landing.takes ? (landing.inSight ? 0 : 1) : 2;
        int kind = dynamic_cast<ui::Control*>(view.get()) ? 0 : 1;
        Point origin = windowOrigin(view);
        candidates.push_back({view, landing, {reach, kind, origin.y, origin.x}});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.rank < b.rank; });
    return tapCandidate(driver, what, candidates.front().view, candidates.front().landing, landed);
}

Failure tapNthText(platform::testing::Driver& driver, const std::string& text, std::size_t nth, std::string& landed) {
    const std::string what = "tap " + inQuotes(text) + " " + std::to_string(nth);
    auto views = matchesOf(driver, text);
    if (views.empty()) return what + ": " + driver.find(by::text(text)).reason() + reachHint(driver, text);
    struct Candidate {
        ViewPtr view;
        Landing landing;
        std::pair<double, double> place;
    };
    std::vector<Candidate> all, takers;
    for (auto& view : views) {
        Landing landing = land(driver, view);
        Point origin = windowOrigin(view);
        Candidate candidate{view, landing, {origin.y, origin.x}};
        if (landing.takes) takers.push_back(candidate);
        all.push_back(candidate);
    }
    auto& considered = takers.empty() ? all : takers;
    std::stable_sort(considered.begin(), considered.end(), [](auto& a, auto& b) { return a.place < b.place; });
    if (nth == 0 || nth > considered.size()) {
        return what + ": only " + std::to_string(considered.size()) + " shown";
    }
    const auto& chosen = considered[nth - 1];
    return tapCandidate(driver, what, chosen.view, chosen.landing, landed);
}

namespace {

// Whether a touch that `taker` takes is, as a person sees it, one on the named view: the view itself,
// what holds it or what it holds, or another view of its own row or group (a clear button laid over
// a row's label).
bool takenAsNamed(const ViewPtr& named, const ViewPtr& taker) {
    if (taker == named || named->isDescendantOf(taker.get()) || taker->isDescendantOf(named.get())) return true;
    if (taker->superview() == named->superview()) return true;
    for (auto up = named->superview(); up; up = up->superview()) {
        if (dynamic_cast<ui::TableViewCell*>(up.get()) || dynamic_cast<ui::CollectionViewCell*>(up.get())) {
            return taker->isDescendantOf(up.get());
        }
    }
    return false;
}

// "Control in CityChangePicker": the view and the nearest enclosing view of a class of its own.
std::string placeOf(const ViewPtr& view) {
    std::string out = shortName(*view);
    for (auto up = view->superview(); up && !up->isWindow(); up = up->superview()) {
        if (auto controller = up->viewController()) return out + " in " + controller->className();
        if (up->className() != "View") return out + " in " + up->className();
    }
    return out;
}

Failure tapCandidate(platform::testing::Driver& driver, const std::string& what, const ViewPtr& view, Landing landing,
                     std::string& landed) {
    struct {
        ViewPtr view;
        Landing landing;
    } chosen{view, landing};
    if (!chosen.landing.takes) return what + ": " + chosen.landing.why;
    if (!chosen.landing.inSight) {
        bringIntoView(driver, chosen.view);
        chosen.landing = land(driver, chosen.view);
        if (!chosen.landing.inSight) return what + ": " + shortName(*chosen.view) + " cannot be scrolled into sight";
        if (!chosen.landing.takes) return what + ": " + chosen.landing.why;
    }
    const ViewPtr taker = chosen.landing.taker;
    auto outcome = chosen.landing.keyboardArea ? driver.tap(chosen.view) : driver.tapAt(chosen.landing.point);
    if (!outcome) return what + ": " + outcome.reason();
    if (taker && !takenAsNamed(chosen.view, taker)) landed = what + ": lands on " + placeOf(taker) + ", which took it";
    return std::nullopt;
}

}  // namespace

Failure swipe(platform::testing::Driver& driver, SwipeDirection direction) {
    const std::string what = direction == SwipeDirection::Left ? "swipe left" : "swipe right";
    auto window = driver.window();
    if (!window) return what + ": no window shows";
    std::vector<std::shared_ptr<ui::ScrollView>> sideways;
    collectSideways(window, sideways);
    std::string blocked;
    auto target = frontMost(driver, sideways, blocked);
    if (!target) return what + ": " + (blocked.empty() ? "nothing on the screen scrolls sideways" : blocked);
    Point before = target->contentOffset();
    double width = target->bounds().width();
    // The finger moves left, so the content moves on to what lies right of it.
    auto outcome = driver.scrollBy(target, direction == SwipeDirection::Left ? width : -width, 0);
    if (!outcome) return what + ": " + outcome.reason();
    if (target->contentOffset() == before) {
        const char* end = target->isPagingEnabled() ? (direction == SwipeDirection::Left ? "its last page" : "its first page")
                                                    : (direction == SwipeDirection::Left ? "its right end" : "its left end");
        return what + ": " + shortName(*target) + " already shows " + end;
    }
    return std::nullopt;
}

Failure pull(platform::testing::Driver& driver, PullDirection direction) {
    const bool down = direction == PullDirection::Down;
    const std::string what = down ? "pull down" : "pull up";
    auto window = driver.window();
    if (!window) return what + ": no window shows";
    std::vector<std::shared_ptr<ui::ScrollView>> pullable;
    collectPullable(window, down, pullable);
    std::string blocked;
    auto target = frontMost(driver, pullable, blocked);
    if (!target) {
        if (!blocked.empty()) return what + ": " + blocked;
        return what + ": nothing on the screen carries " + (down ? "a pull-down header" : "a load-more footer");
    }
    auto outcome = down ? driver.pullDown(target) : driver.pullUp(target);
    if (!outcome) return what + ": " + outcome.reason();
    return std::nullopt;
}

Failure scrollToText(platform::testing::Driver& driver, const std::string& text) {
    const std::string what = "scroll " + inQuotes(text);
    auto window = driver.window();
    if (!window) return what + ": no window shows";
    std::vector<std::shared_ptr<ui::ScrollView>> scrolling;
    collectScrolling(window, scrolling);
    std::string blocked;
    auto target = frontMost(driver, scrolling, blocked);
    if (!target) return what + ": " + (blocked.empty() ? "nothing on the screen scrolls" : blocked);
    if (whollyInSight(driver, target, text)) return std::nullopt;
    const double start = target->contentOffset().y;
    const double page = visibleArea(*target).height();
    // On towards the end, one visible height a drag, as a finger would.
    for (;;) {
        const double before = target->contentOffset().y;
        auto outcome = driver.scrollBy(target, 0, page);
        if (!outcome) return what + ": " + outcome.reason();
        if (whollyInSight(driver, target, text)) return std::nullopt;
        if (target->contentOffset().y <= before) break;
    }
    // Then from the top down to where it started.
    if (start > 0) {
        auto outcome = driver.scrollToTop(target);
        if (!outcome) return what + ": " + outcome.reason();
        if (whollyInSight(driver, target, text)) return std::nullopt;
        while (target->contentOffset().y < start) {
            const double before = target->contentOffset().y;
            outcome = driver.scrollBy(target, 0, page);
            if (!outcome) return what + ": " + outcome.reason();
            if (whollyInSight(driver, target, text)) return std::nullopt;
            if (target->contentOffset().y <= before) break;
        }
    }
    for (const auto& view : matchesOf(driver, text)) {
        if (view->isDescendantOf(target.get())) {
            return what + ": " + shortName(*view) + " cannot be brought wholly into the window by dragging " +
                   shortName(*target);
        }
    }
    return what + ": nothing in " + shortName(*target) + " shows it, from top to end";
}

Failure turnWheel(platform::testing::Driver& driver, int wheel, const std::string& text) {
    const std::string what = "wheel " + std::to_string(wheel) + " " + inQuotes(text);
    auto pickers = driver.findAll(by::type<ui::WheelPicker>());
    if (pickers.empty()) return what + ": no wheel picker on the screen";
    auto picker = frontPicker(driver);
    if (!picker) return what + ": " + driver.canTap(pickers.back()).reason();
    const int wheels = picker->numberOfComponents();
    if (wheel > wheels) return what + ": the picker has " + std::to_string(wheels) + " wheels";
    std::string rows;
    for (int row = 0; row < picker->numberOfRows(wheel - 1); ++row) {
        const std::string title = picker->titleForRow(row, wheel - 1);
        if (title == text) {
            auto turned = driver.pickWheel(picker, wheel - 1, row);
            if (!turned) return what + ": " + turned.reason();
            return std::nullopt;
        }
        rows += (rows.empty() ? "" : " | ") + inQuotes(title);
    }
    return what + ": no row shows it; its rows: " + (rows.empty() ? "none" : rows);
}

}  // namespace cli
