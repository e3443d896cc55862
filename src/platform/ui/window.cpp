/*
 * Tracks the Environment's windows, their stacking order and the key window, and runs a deferred
 * layout pass after run-loop turns. It also delivers one touch at a time to the hit view and to
 * the gesture recognisers on that view and its superviews. Each touch call first feeds the active
 * Session's recognisers. Their state requests are vetted by arbitrate and accept against
 * delegates, views, other active recognisers and failure requirements, and some are parked in
 * session.deferred until resolveDeferred decides them. Only then is the phase delivered to the
 * view, unless a recogniser cancelled the view's touches.
 */
#include "platform/ui/window.h"

#include "platform/base/call_log.h"

#include <algorithm>
#include <cmath>

#include "platform/base/environment.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/gesture.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_input.h"

namespace platform::ui {

namespace {

constexpr double kMultiTapInterval = 0.35;  // seconds between taps that count as one multi-tap
// In touch-point units: a new touch farther than this from the last tap starts a fresh count, and
// a touch that moves farther than this from its start is not a tap.
constexpr double kMultiTapDistance = 20;

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Either delegate may allow the pair, and a delegate that answers nothing counts as no.
bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    if (auto d = a.delegate()) {
        if (d->gestureRecognizerShouldRecognizeSimultaneously(a, b).value_or(false)) return true;
    }
    if (auto d = b.delegate()) {
        if (d->gestureRecognizerShouldRecognizeSimultaneously(b, a).value_or(false)) return true;
    }
    return false;
}

// Ended counts as active, so a recogniser that already ended still blocks others in the same
// sequence.
bool active(GestureState s) {
    return s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended;
}

}  // namespace

// ---- WindowRegistry ------------------------------------------------------------------------------

std::shared_ptr<WindowRegistry> WindowRegistry::create(Environment& env) { return std::make_shared<WindowRegistry>(env); }

WindowRegistry::WindowRegistry(Environment& env) : env_(env) {
    // The observer captures a raw this, which is why the destructor must remove it.
    observer_ = env_.runLoop().addTurnObserver([this] { layoutAll(); });
}

WindowRegistry::~WindowRegistry() { env_.runLoop().removeTurnObserver(observer_); }

std::vector<std::shared_ptr<Window>> WindowRegistry::windows() const {
    std::vector<std::pair<std::shared_ptr<Window>, std::uint64_t>> alive;
    for (auto& e : windows_) {
        if (auto w = e.window.lock()) alive.emplace_back(std::move(w), e.order);
    }
    // Sorts by level, highest first, then by raise counter, so the most recently added or raised
    // window comes first within a level.
    std::stable_sort(alive.begin(), alive.end(), [](auto& a, auto& b) {
        if (a.first->windowLevel() != b.first->windowLevel()) return a.first->windowLevel() > b.first->windowLevel();
        return a.second > b.second;
    });
    std::vector<std::shared_ptr<Window>> out;
    for (auto& [w, order] : alive) out.push_back(w);
    return out;
}

void WindowRegistry::add(const std::shared_ptr<Window>& window) {
    // Dead entries are pruned only here; other walks skip them through lock().
    std::erase_if(windows_, [](const Entry& e) { return e.window.expired(); });
    windows_.push_back({window, nextOrder_++});
}

void WindowRegistry::raise(const Window* window) {
    for (auto& e : windows_) {
        // Bumping the counter puts the window on top of its level, and a window that was never
        // added matches no entry.
        if (e.window.lock().get() == window) e.order = nextOrder_++;
    }
}

void WindowRegistry::setKey(const std::shared_ptr<Window>& window) {
    auto old = key_.lock();
    // Setting the same window again does nothing, so no resign or become call fires.
    if (old == window) return;
    key_ = window;
    // The old key window resigns after key_ already points at the new one.
    if (old) old->resignKeyWindow();
    if (window) {
        raise(window.get());
        window->becomeKeyWindow();
    }
}

void WindowRegistry::requestLayoutPass() {
    // Views dirtied during a pass are settled by the pass itself (it runs a few rounds).
    if (passRequested_ || inPass_) return;
    // At most one post is outstanding, because the flag is cleared only at the end of layoutAll.
    passRequested_ = true;
    // An empty task makes a turn happen, after which layoutAll runs.
    env_.runLoop().post([] {});
}

void WindowRegistry::layoutAll() {
    // Only turns after which something became dirty walk the trees.
    if (!passRequested_ || inPass_) return;
    inPass_ = true;
    // Live windows are copied to a local list, so they stay owned and windows_ may change while
    // layout runs.
    std::vector<std::shared_ptr<Window>> alive;
    for (auto& e : windows_) {
        if (auto w = e.window.lock()) alive.push_back(std::move(w));
    }
    for (auto& w : alive) w->layoutDirtyViews();
    inPass_ = false;
    passRequested_ = false;
}

// ---- Window --------------------------------------------------------------------------------------

Window::Window() = default;

Window::Window(Rect frame) : View(frame) {}

Window::~Window() = default;

void Window::init() {
    View::init();
    // A window created with an empty frame takes the main screen's bounds.
    if (bounds().size.isEmpty()) setFrame(Screen::main().bounds());
    // Hidden until made visible, like the phone's windows.
    setHidden(true);
    env().get<WindowRegistry>().add(sharedAs<Window>());
}

std::shared_ptr<Window> Window::window() const {
    return std::static_pointer_cast<Window>(const_cast<Window*>(this)->weak_from_this().lock());
}

std::shared_ptr<Responder> Window::nextResponder() const {
    if (auto controller = View::nextResponder()) return controller;
    // With no view controller above it, the responder chain continues to the registry's
    // application responder.
    return env().get<WindowRegistry>().applicationResponder();
}

void Window::makeKeyAndVisible() {
    mainThreadOnly("Window::makeKeyAndVisible");
    setHidden(false);
    auto& registry = env().get<WindowRegistry>();
    // Raising explicitly also covers a window that is already key, for which setKey returns before
    // raising.
    registry.raise(this);
    registry.setKey(sharedAs<Window>());
    setNeedsLayout();
    env().get<CallLog>().record(kCallLogWindow, "makeKeyAndVisible");
}

void Window::makeKeyWindow() {
    mainThreadOnly("Window::makeKeyWindow");
    env().get<WindowRegistry>().setKey(sharedAs<Window>());
}

bool Window::isKeyWindow() const { return env().get<WindowRegistry>().keyWindow().get() == this; }

void Window::setWindowLevel(WindowLevel level) {
    mainThreadOnly("Window::setWindowLevel");
    // Nothing is re-sorted here; windows() sorts on every call.
    level_ = level;
}

void Window::setFirstResponder(const std::shared_ptr<Responder>& responder) {
    mainThreadOnly("Window::setFirstResponder");
    firstResponder_ = responder;
    // A responder that is not a TextInput, including null, gets a default-constructed
    // KeyboardState.
    KeyboardState state;
    if (auto* input = dynamic_cast<TextInput*>(responder.get())) {
        state.visible = true;
        state.type = input->keyboardType();
        state.returnKey = input->returnKeyType();
        state.secure = input->isSecureTextEntry();
        // Only a TextField supplies a custom input view.
        if (auto* field = dynamic_cast<TextField*>(responder.get())) state.inputView = field->inputView();
    }
    keyboard_ = std::move(state);
}

void Window::setKeyboard(KeyboardState state) {
    mainThreadOnly("Window::setKeyboard");
    keyboard_ = std::move(state);
}

std::string Window::describeContents() const {
    std::string out = "level=" + std::to_string(static_cast<int>(level_));
    if (isKeyWindow()) out += " key";
    return out;
}

void Window::boundsSizeChanged(Size) {}

void Window::layoutDirtyViews() {
    // A layout may dirty views it already passed (a parent resizing a child's child); a second
    // round settles those.
    for (int round = 0; round < 3; ++round) {
        layoutIfNeeded();
        // Each round lays out, then walks the whole tree depth-first until it finds a view still
        // needing layout; after the third round the loop stops even if something remains dirty.
        bool dirty = false;
        std::vector<const View*> stack{this};
        while (!stack.empty() && !dirty) {
            const View* v = stack.back();
            stack.pop_back();
            if (v->needsLayout()) dirty = true;
            for (auto& s : v->subviews()) stack.push_back(s.get());
        }
        if (!dirty) break;
    }
}

// ---- Touch delivery ------------------------------------------------------------------------------

std::shared_ptr<Touch> Window::beginTouch(Point point) {
    mainThreadOnly("Window::beginTouch");
    // Only one touch is tracked, so a new touch cancels the one in progress.
    if (active_) cancelTouch(active_->touch);
    auto self = sharedAs<Window>();
    auto touch = std::make_shared<Touch>();
    Micros now = env().clock().now();
    touch->location_ = touch->previousLocation_ = touch->startLocation_ = point;
    touch->timestamp_ = now;
    touch->window_ = self;
    touch->phase_ = TouchPhase::Began;
    // A touch beginning 0.2 s after the last tap and within 20 of it gets lastTapCount_+1; after
    // 0.35 s it keeps its initial count.
    if (lastTapTime_ >= 0 && microsToSeconds(now - lastTapTime_) <= kMultiTapInterval &&
        distance(lastTapPoint_, point) <= kMultiTapDistance) {
        touch->tapCount_ = lastTapCount_ + 1;
    }
    auto hit = hitTest(convertPointFrom(point, nullptr));
    // A refused touch is returned without a session, so later move, end or cancel calls for it are
    // ignored.
    if (auto reason = env().get<TouchGate>().check(hit, *this, point)) {
        touch->refusal_ = *reason;
        return touch;
    }
    if (!hit) {
        touch->refusal_ = "nothing hit";
        return touch;
    }
    touch->view_ = hit;

    auto session = std::make_unique<Session>();
    session->touch = touch;
    // Recognisers are collected from the hit view up through its superviews and reset; disabled
    // ones, and those whose delegate declines the touch, are left out.
    for (auto v = hit; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            r->reset();
            if (auto d = r->delegate()) {
                if (!d->gestureRecognizerShouldReceiveTouch(*r, *touch).value_or(true)) continue;
            }
            session->recognizers.push_back(r);
        }
    }
    active_ = std::move(session);
    auto* current = active_.get();
    feedRecognizers(*current, TouchPhase::Began);
    // If feeding replaced or cleared active_, for example through an action that began or
    // cancelled a touch, this session is stale and its view gets no Began.
    if (active_.get() == current) deliver(*current, TouchPhase::Began);
    return touch;
}

void Window::moveTouch(const std::shared_ptr<Touch>& touch, Point point) {
    mainThreadOnly("Window::moveTouch");
    if (!active_ || active_->touch != touch) return;
    touch->previousLocation_ = touch->location_;
    touch->location_ = point;
    touch->timestamp_ = env().clock().now();
    touch->phase_ = TouchPhase::Moved;
    auto* current = active_.get();
    feedRecognizers(*current, TouchPhase::Moved);
    // The sequence is not over, so deferred recognisers whose requirements are still Possible stay
    // parked.
    resolveDeferred(*current, false);
    if (active_.get() == current) deliver(*current, TouchPhase::Moved);
}

void Window::endTouch(const std::shared_ptr<Touch>& touch) {
    mainThreadOnly("Window::endTouch");
    if (!active_ || active_->touch != touch) return;
    touch->timestamp_ = env().clock().now();
    touch->phase_ = TouchPhase::Ended;
    // active_ is emptied before any callback, so a touch begun from within one starts fresh while
    // this session finishes from the local.
    auto session = std::move(active_);
    feedRecognizers(*session, TouchPhase::Ended);
    resolveDeferred(*session, true);
    deliver(*session, TouchPhase::Ended);
    // A touch that stayed within kMultiTapDistance of its start counts as a tap and seeds the next
    // multi-tap; a drag breaks the chain.
    if (distance(touch->startLocation_, touch->location_) <= kMultiTapDistance) {
        lastTapTime_ = touch->timestamp_;
        lastTapPoint_ = touch->location_;
        lastTapCount_ = touch->tapCount_;
    } else {
        lastTapTime_ = -1;
    }
}

void Window::cancelTouch(const std::shared_ptr<Touch>& touch) {
    mainThreadOnly("Window::cancelTouch");
    if (!active_ || active_->touch != touch) return;
    touch->timestamp_ = env().clock().now();
    touch->phase_ = TouchPhase::Cancelled;
    auto session = std::move(active_);
    feedRecognizers(*session, TouchPhase::Cancelled);
    resolveDeferred(*session, true);
    deliver(*session, TouchPhase::Cancelled);
    // A cancelled touch never continues a multi-tap.
    lastTapTime_ = -1;
}

void Window::deliver(Session& session, TouchPhase phase) {
    auto& touch = session.touch;
    // Once the view's touches are cancelled, it gets no further phases.
    if (touch->cancelledForView_) return;
    auto view = touch->view();
    if (!view) return;
    Touches touches{touch};
    switch (phase) {
        case TouchPhase::Began:
            // Recorded so that cancelViewTouches sends touchesCancelled only to a view that
            // received touchesBegan.
            session.viewGotBegan = true;
            view->touchesBegan(touches);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            view->touchesMoved(touches);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(touches);
            break;
        case TouchPhase::Cancelled:
            touch->cancelledForView_ = true;
            view->touchesCancelled(touches);
            break;
    }
}

void Window::feedRecognizers(Session& session, TouchPhase phase) {
    // A copy is iterated so that the session's list may change during callbacks without breaking
    // the loop.
    auto recognizers = session.recognizers;
    for (auto& r : recognizers) {
        GestureState before = r->state();
        // Finished recognisers get no more touches, and deferred ones wait for resolveDeferred.
        if (before == GestureState::Failed || before == GestureState::Cancelled ||
            (before == GestureState::Ended)) {
            continue;
        }
        bool deferred = std::any_of(session.deferred.begin(), session.deferred.end(),
                                    [&](auto& d) { return d.first == r; });
        if (deferred) continue;
        // The counter taken before the callback tells arbitrate whether the recogniser set a new
        // state.
        std::uint64_t changes = r->stateChanges_;
        switch (phase) {
            case TouchPhase::Began: r->touchBegan(session.touch); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: r->touchMoved(session.touch); break;
            case TouchPhase::Ended: r->touchEnded(session.touch); break;
            case TouchPhase::Cancelled: r->touchCancelled(session.touch); break;
        }
        arbitrate(session, *r, before, changes);
    }
}

void Window::arbitrate(Session& session, GestureRecognizer& r, GestureState previous, std::uint64_t changesBefore) {
    if (r.stateChanges_ == changesBefore) return;
    GestureState requested = r.state_;
    // From Possible, a requested Began or Ended is rolled back to Possible and must pass accept,
    // while a request such as Failed stands as set.
    if (previous == GestureState::Possible) {
        if (requested == GestureState::Began || requested == GestureState::Ended) {
            r.state_ = GestureState::Possible;
            accept(session, r, requested);
        }
        return;
    }
    if (requested == GestureState::Changed || requested == GestureState::Ended ||
        requested == GestureState::Cancelled) {
        r.sendActions();
    }
}

bool Window::accept(Session& session, GestureRecognizer& r, GestureState requested) {
    // Keeps the recogniser alive across delegate and action callbacks.
    auto self = r.shared_from_this();
    auto fail = [&] {
        r.state_ = GestureState::Failed;
        return false;
    };
    if (auto d = r.delegate()) {
        // The vetoes run in order: its delegate (where nothing means yes), then its view, then the
        // hit view if that differs. Any no sets Failed.
        if (!d->gestureRecognizerShouldBegin(r).value_or(true)) return fail();
    }
    if (auto v = r.view()) {
        if (!v->gestureRecognizerShouldBegin(r)) return fail();
    }
    auto hit = session.touch->view();
    if (hit && hit != r.view() && !hit->gestureRecognizerShouldBegin(r)) return fail();
    for (auto& other : session.recognizers) {
        if (other.get() == &r) continue;
        // A peer already active in this sequence blocks this recogniser unless either delegate
        // allows both.
        if (active(other->state()) && !simultaneous(r, *other)) return fail();
    }
    // The recognisers this one waits for.
    std::vector<std::shared_ptr<GestureRecognizer>> required;
    for (auto& w : r.requiredToFail_) {
        if (auto o = w.lock()) required.push_back(o);
    }
    // Requirements combine the recogniser's own list with delegate answers from either side for
    // each session peer.
    for (auto& other : session.recognizers) {
        if (other.get() == &r) continue;
        bool needs = false;
        if (auto d = r.delegate()) needs = d->gestureRecognizerShouldRequireFailureOf(r, *other).value_or(false);
        if (!needs) {
            if (auto d = other->delegate()) needs = d->gestureRecognizerShouldBeRequiredToFailBy(*other, r).value_or(false);
        }
        if (needs) required.push_back(other);
    }
    bool waiting = false;
    for (auto& o : required) {
        // A required recogniser that is already active means this one can never begin.
        if (active(o->state())) return fail();
        bool inSession = std::find(session.recognizers.begin(), session.recognizers.end(), o) != session.recognizers.end();
        // Only in-session requirements still Possible cause a wait; others cannot fail during this
        // sequence.
        if (inSession && o->state() == GestureState::Possible) waiting = true;
    }
    if (waiting) {
        // Parked with the requested state while state_ stays Possible, until resolveDeferred
        // decides.
        session.deferred.emplace_back(std::static_pointer_cast<GestureRecognizer>(self), requested);
        return false;
    }
    r.state_ = requested;
    r.sendActions();
    if (r.cancelsTouchesInView()) cancelViewTouches(session);
    // The others give way unless they may recognise alongside.
    for (auto& other : session.recognizers) {
        // Peers still Possible fail, except deferred ones, which resolveDeferred settles, and
        // those allowed to run alongside.
        if (other.get() == &r || other->state() != GestureState::Possible) continue;
        bool isDeferred = std::any_of(session.deferred.begin(), session.deferred.end(),
                                      [&](auto& d) { return d.first == other; });
        if (!isDeferred && !simultaneous(r, *other)) other->state_ = GestureState::Failed;
    }
    return true;
}

void Window::resolveDeferred(Session& session, bool sequenceOver) {
    if (sequenceOver) {
        // At the end of the sequence every undeferred recogniser still Possible fails, which can
        // free deferred ones waiting on it.
        for (auto& r : session.recognizers) {
            bool isDeferred = std::any_of(session.deferred.begin(), session.deferred.end(),
                                          [&](auto& d) { return d.first == r; });
            if (!isDeferred && r->state() == GestureState::Possible) r->state_ = GestureState::Failed;
        }
    }
    bool progress = true;
    // Each decision restarts the scan, because erasing shifts indices and accept may fail or defer
    // others. The loop stops when a full pass decides nothing.
    while (progress && !session.deferred.empty()) {
        progress = false;
        for (std::size_t i = 0; i < session.deferred.size(); ++i) {
            auto [r, requested] = session.deferred[i];
            bool anyActive = false, anyPossible = false;
            for (auto& w : r->requiredToFail_) {
                if (auto o = w.lock()) {
                    anyActive |= active(o->state());
                    anyPossible |= o->state() == GestureState::Possible;
                }
            }
            for (auto& other : session.recognizers) {
                if (other == r) continue;
                bool needs = false;
                if (auto d = r->delegate()) needs = d->gestureRecognizerShouldRequireFailureOf(*r, *other).value_or(false);
                if (!needs) {
                    if (auto d = other->delegate()) {
                        needs = d->gestureRecognizerShouldBeRequiredToFailBy(*other, *r).value_or(false);
                    }
                }
                if (needs) {
                    anyActive |= active(other->state());
                    anyPossible |= other->state() == GestureState::Possible;
                }
            }
            // Still undecided: a requirement is Possible, none is active, and the sequence goes
            // on.
            if (anyPossible && !anyActive && !sequenceOver) continue;
            session.deferred.erase(session.deferred.begin() + static_cast<std::ptrdiff_t>(i));
            progress = true;
            // Fails if a requirement is active, or still Possible once the sequence is over.
            // Otherwise accept reruns with the parked request and checks every veto again. For
            // example, a single-tap waiting on a double-tap is accepted as Ended once the
            // double-tap fails at touch end.
            if (anyActive || anyPossible) {
                r->state_ = GestureState::Failed;
            } else {
                r->state_ = GestureState::Possible;
                accept(session, *r, requested);
            }
            break;
        }
    }
}

void Window::cancelViewTouches(Session& session) {
    auto& touch = session.touch;
    // Runs at most once per touch.
    if (touch->cancelledForView_) return;
    touch->cancelledForView_ = true;
    auto view = touch->view();
    if (view && session.viewGotBegan) view->touchesCancelled(Touches{touch});
}

// Drops the active session without feeding recognisers or delivering any phase.
void Window::finishSession() { active_.reset(); }

}  // namespace platform::ui
