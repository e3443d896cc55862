#pragma once
// A person's finger on what the screen shows, for the text driver's commands.
//
// A tap on a text (or an image name) goes to the centre of the view that shows it and lands wherever
// hit-testing sends it: a label under a transparent button opens what the button opens. Of several
// views that show the text, one whose touch would be taken wins, and a control whose title it is
// beats a label (the "登录" button, not the bar title). A view scrolled out of sight (or out of the
// window) is scrolled to first. The tap is refused only when nothing there would take the touch, and
// the refusal names what is there ("… is disabled", "… is touches off", the view the touch would
// land on).
//
// A swipe is a drag of one page width on the front-most view that scrolls sideways; a pull drags past
// the top or the end of the front-most view with a refresh control there; a wheel turns as a flick
// turns it. When a HUD's mask stands over the screen, they say so.
#include <cstddef>
#include <string>

#include "cli/commands.h"

namespace platform::testing {
class Driver;
}

namespace cli {

// When the touch is taken by a view other than the one named and not of its own row (a backdrop
// over it), the tap still happens, as it would under a finger, and `landed` says where it landed.
Failure tapText(platform::testing::Driver& driver, const std::string& text, std::string& landed);
// The nth (from 1) of the views tapText would consider: those a tap would reach (all of them when
// none would), top to bottom, then left to right. Fewer than nth: it cannot act.
Failure tapNthText(platform::testing::Driver& driver, const std::string& text, std::size_t nth, std::string& landed);

enum class SwipeDirection { Left, Right };
Failure swipe(platform::testing::Driver& driver, SwipeDirection direction);

// A drag past the top (down) or past the end (up), released, on the front-most visible scroll view
// that carries a pull-down header (down) or a load-more footer (up).
enum class PullDirection { Down, Up };
Failure pull(platform::testing::Driver& driver, PullDirection direction);

// Drags the front-most visible scroll view one visible height at a time, on from where it is to its
// end, then from its top down to where it started, until a view inside it that shows the text (a
// title, text, placeholder or image name) lies wholly in sight. A table builds its rows as they come
// into view, so rows below the fold can be reached this way.
Failure scrollToText(platform::testing::Driver& driver, const std::string& text);

// The command that would reach a text no view on the screen shows, as the end of a refusal: a row of
// the front-most picker's wheels ("; … wheel N \"TEXT\""), or, when part of the front-most list's
// content is out of sight, the scroll that may bring it ("; … scroll \"TEXT\" may reach it"). Empty
// when neither.
std::string reachHint(platform::testing::Driver& driver, const std::string& text);

// Turns the wheel-th wheel (from 1, left to right) of the front-most wheel picker to the row showing
// the text, as a flick would: the picker's delegate hears of it once, as after a finger's turn, so
// the wheels right of it reload.
Failure turnWheel(platform::testing::Driver& driver, int wheel, const std::string& text);

}  // namespace cli
