/*
 * Keeps a page count and a current page for a row of dots, and moves the current page by one on a
 * tap. Both setters clamp, so the current page stays between 0 and pages-1, or at 0 when there are
 * no pages. Only a tap that ends inside an enabled control and really moves the page sends
 * ValueChanged.
 */
#include "platform/ui/page_control.h"

#include <algorithm>

#include "platform/ui/diagnostics.h"
#include "platform/ui/touch.h"

namespace platform::ui {

void PageControl::setNumberOfPages(int pages) {
    mainThreadOnly("PageControl::setNumberOfPages");
    // Negative counts become 0. Shrinking pulls the current page in: with 5 pages on page 4,
    // setting 3 pages leaves page 2. With 0 pages it is 0.
    pages_ = std::max(pages, 0);
    current_ = std::clamp(current_, 0, std::max(pages_ - 1, 0));
}

void PageControl::setCurrentPage(int page) {
    mainThreadOnly("PageControl::setCurrentPage");
    current_ = std::clamp(page, 0, std::max(pages_ - 1, 0));
}

void PageControl::setHidesForSinglePage(bool on) {
    mainThreadOnly("PageControl::setHidesForSinglePage");
    hidesForSinglePage_ = on;
}

// With 0 pages nothing shows. With one page the dots show unless hidesForSinglePage is set.
bool PageControl::showsDots() const { return pages_ > 1 || (pages_ == 1 && !hidesForSinglePage_); }

// 5 pages give 80 by 37. The height stays 37 even for 0 pages.
Size PageControl::sizeForNumberOfPages(int pages) { return {16.0 * std::max(pages, 0), 37}; }

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(pages_); }

void PageControl::endTracking(const Touch& touch) {
    Control::endTracking(touch);
    if (!isEnabled() || pages_ == 0) return;
    Point p = touch.locationIn(this);
    if (!pointInside(p)) return;
    // A tap left of the midpoint steps back, and one at or right of it steps on. The clamp then
    // keeps the page in range, so tapping right on the last page changes nothing and sends no
    // event.
    int next = p.x >= bounds().midX() ? current_ + 1 : current_ - 1;
    next = std::clamp(next, 0, pages_ - 1);
    if (next == current_) return;
    current_ = next;
    sendActions(ControlEvent::ValueChanged);
}

std::string PageControl::describeContents() const {
    // Shown one-based: page 0 of 3 reads page=1/3, and no pages reads page=0/0.
    return "page=" + std::to_string(current_ + (pages_ > 0 ? 1 : 0)) + "/" + std::to_string(pages_);
}

}  // namespace platform::ui
