#pragma once
// What a driver call did: done, or refused with a reason a test can assert on. Nothing here throws:
// a refusal is a value whose message names what stood in the way (the covering view, the alert, the
// candidates of an ambiguous search), so `ASSERT_TRUE(outcome) << outcome` reads well in a test.
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace platform::testing {

enum class Refusal {
    None,
    NotFound,     // nothing matched the search
    Ambiguous,    // more than one view matched
    NoWindow,     // no key window, or the view is in none
    WrongKind,    // the view cannot do this (typing into a label, ...)
    Hidden,       // the view or an ancestor is hidden
    Transparent,  // the view or an ancestor has alpha below 0.01
    TouchesOff,   // the view or an ancestor takes no touches
    Animating,    // an animation without allow-touches runs on the view or an ancestor
    Disabled,     // a disabled control or bar item
    OffScreen,    // the view's centre lies outside what its ancestors show
    Covered,      // another view takes the touch at that point
    Blocked,      // an alert, an action sheet or a masking HUD refuses touches elsewhere
    Refused,      // the app said no (should-begin, should-return, ...)
    Unavailable,  // nothing to act on: no back button, no alert, no such row, ...
    TimedOut,     // waitFor ran out of real time
};
const char* refusalName(Refusal refusal);

class [[nodiscard]] ActionResult {
public:
    ActionResult() = default;
    static ActionResult done(int count = 0) {
        ActionResult o;
        o.count_ = count;
        return o;
    }
    static ActionResult refused(Refusal why, std::string reason) {
        ActionResult o;
        o.refusal_ = why;
        o.reason_ = std::move(reason);
        return o;
    }

    bool ok() const { return refusal_ == Refusal::None; }
    explicit operator bool() const { return ok(); }
    Refusal refusal() const { return refusal_; }
    // Empty when done.
    const std::string& reason() const { return reason_; }
    // What the call counted: characters accepted by typeText, deleted by deleteBackward, ...
    int count() const { return count_; }

private:
    Refusal refusal_ = Refusal::None;
    std::string reason_;
    int count_ = 0;
};

std::ostream& operator<<(std::ostream& out, const ActionResult& outcome);

// A search result: the one view found, or why there is none.
template <class T>
class Found {
public:
    Found() = default;
    explicit Found(std::shared_ptr<T> view) : view_(std::move(view)) {}
    static Found failed(Refusal why, std::string reason) {
        Found f;
        f.outcome_ = ActionResult::refused(why, std::move(reason));
        return f;
    }

    bool ok() const { return view_ != nullptr; }
    explicit operator bool() const { return ok(); }
    const std::shared_ptr<T>& get() const { return view_; }
    T* operator->() const { return view_.get(); }
    T& operator*() const { return *view_; }
    const ActionResult& outcome() const { return outcome_; }
    Refusal refusal() const { return outcome_.refusal(); }
    const std::string& reason() const { return outcome_.reason(); }

private:
    std::shared_ptr<T> view_;
    ActionResult outcome_;
};

template <class T>
std::ostream& operator<<(std::ostream& out, const Found<T>& found) {
    if (found.ok()) return out << "found";
    return out << found.outcome();
}

}  // namespace platform::testing
