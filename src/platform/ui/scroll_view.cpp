/*
 * Implements the content-offset model and the simulated user drag. Every offset change goes
 * through setBounds, which calls offsetChanged to tell the subclass, the header, the footer and
 * then the delegate. A drag is beginDragging, any number of dragBy calls, then endDragging, which
 * lets the refresh controls react before the offset settles within the limits. The end of settling
 * is posted to the run loop and checked against decelerationGeneration_, so a later drag or
 * programmatic offset change cancels it. Refresh controls are placed again when the content size,
 * the insets, the bounds size or the layout changes.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/base/environment.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/refresh_control.h"

namespace platform::ui {

ScrollView::ScrollView() = default;
ScrollView::ScrollView(Rect frame) : View(frame) {}

ScrollView::~ScrollView() {
    // Stops the pending scrollViewDidEndScrollingAnimation report.
    if (animationTimer_) animationTimer_->invalidate();
}

void ScrollView::setContentSize(Size size) {
    mainThreadOnly("ScrollView::setContentSize");
    if (size == contentSize_) return;
    contentSize_ = size;
    // The controls are placed again because their placement reads the scroll view, whose content
    // size just changed.
    if (header_) header_->place();
    if (footer_) footer_->place();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    mainThreadOnly("ScrollView::setContentOffset");
    // A running animation is dropped without its end report, so a second animated call reports
    // only its own end.
    if (animationTimer_) {
        animationTimer_->invalidate();
        animationTimer_.reset();
    }
    if (decelerating_) {
        // Code takes over from a settling drag; what follows is no user scroll.
        decelerating_ = false;
        // The generation bump makes the posted finishDecelerating check fail, so
        // scrollViewDidEndDecelerating is not sent.
        ++decelerationGeneration_;
    }
    Rect b = bounds();
    // Nothing to animate: no end is reported either.
    if (b.origin == offset) animated = false;
    b.origin = offset;
    setBounds(b);
    if (!animated) return;
    std::weak_ptr<ScrollView> weak = weakAs<ScrollView>();
    animationTimer_ = runLoop().postAfter(kScrollAnimationDuration, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The timer has fired; clearing it first keeps the field holding only a pending timer,
        // even if the delegate starts a new animation.
        self->animationTimer_.reset();
        if (auto d = self->delegate()) d->scrollViewDidEndScrollingAnimation(*self);
    });
}

void ScrollView::setContentInset(EdgeInsets inset) {
    mainThreadOnly("ScrollView::setContentInset");
    if (inset == contentInset_) return;
    contentInset_ = inset;
    if (footer_) footer_->place();
}

// Insets let the offset go negative: a top inset of 54 allows offset.y = −54.
Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    Point low = minimumContentOffset();
    Size size = bounds().size;
    // Each axis is the content plus the trailing inset minus the view size, never below the
    // minimum. For example, a content height of 1000, a bottom inset of 44 and a view of 667 give
    // 377; a content height of 300 gives −323, so the minimum wins.
    return {std::max(low.x, contentSize_.width + contentInset_.right - size.width),
            std::max(low.y, contentSize_.height + contentInset_.bottom - size.height)};
}

void ScrollView::setBounds(Rect newBounds) {
    Point old = bounds().origin;
    View::setBounds(newBounds);
    // A size-only change reports no scroll.
    if (bounds().origin != old) offsetChanged();
}

void ScrollView::boundsSizeChanged(Size oldSize) {
    View::boundsSizeChanged(oldSize);
    if (header_) header_->place();
    if (footer_) footer_->place();
}

void ScrollView::offsetChanged() {
    // The delegate or a refresh action may let go of this view while it is being told.
    auto keep = sharedAs<ScrollView>();
    // The subclass sees the new offset first, then the header, then the footer, then the delegate.
    contentOffsetChanged();
    if (header_) header_->scrollViewOffsetChanged();
    if (footer_) footer_->scrollViewOffsetChanged();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setBounces(bool on) {
    mainThreadOnly("ScrollView::setBounces");
    bounces_ = on;
}
void ScrollView::setAlwaysBounceVertical(bool on) {
    mainThreadOnly("ScrollView::setAlwaysBounceVertical");
    alwaysBounceVertical_ = on;
}
void ScrollView::setAlwaysBounceHorizontal(bool on) {
    mainThreadOnly("ScrollView::setAlwaysBounceHorizontal");
    alwaysBounceHorizontal_ = on;
}
void ScrollView::setPagingEnabled(bool on) {
    mainThreadOnly("ScrollView::setPagingEnabled");
    pagingEnabled_ = on;
}
void ScrollView::setScrollEnabled(bool on) {
    mainThreadOnly("ScrollView::setScrollEnabled");
    scrollEnabled_ = on;
}
void ScrollView::setShowsVerticalScrollIndicator(bool on) {
    mainThreadOnly("ScrollView::setShowsVerticalScrollIndicator");
    showsVerticalIndicator_ = on;
}
void ScrollView::setShowsHorizontalScrollIndicator(bool on) {
    mainThreadOnly("ScrollView::setShowsHorizontalScrollIndicator");
    showsHorizontalIndicator_ = on;
}

void ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
    mainThreadOnly("ScrollView::setDelegate");
    delegate_ = std::move(delegate);
}

bool ScrollView::scrollsVertically() const {
    // The view scrolls when the content plus both insets exceeds its height, e.g. 600 + 54 + 44 >
    // 667. Shorter content scrolls only when bounces and alwaysBounceVertical are both on.
    if (contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height()) return true;
    return bounces_ && alwaysBounceVertical_;
}

bool ScrollView::scrollsHorizontally() const {
    if (contentSize_.width + contentInset_.left + contentInset_.right > bounds().width()) return true;
    return bounces_ && alwaysBounceHorizontal_;
}

bool ScrollView::beginDragging() {
    mainThreadOnly("ScrollView::beginDragging");
    if (!scrollEnabled_ || dragging_) return false;
    // Held because the delegate called below may let go of this view.
    auto keep = sharedAs<ScrollView>();
    if (animationTimer_) {
        animationTimer_->invalidate();
        animationTimer_.reset();
    }
    // Grabbing a settling view stops it, and the generation bump cancels its posted end report.
    if (decelerating_) {
        decelerating_ = false;
        ++decelerationGeneration_;
    }
    dragging_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    return true;
}

void ScrollView::dragBy(double dx, double dy) {
    mainThreadOnly("ScrollView::dragBy");
    // Moves outside beginDragging/endDragging are ignored.
    if (!dragging_) return;
    Point offset = contentOffset();
    Point low = minimumContentOffset();
    Point high = maximumContentOffset();
    // The offset stays put along an axis that does not scroll. With bounces on, it follows the
    // finger past the ends without limit. Without bounces, low 0, high 377, value 10 and delta 50
    // give −40, which clamps to 0; a value of −54 keeps −54 as its lower bound.
    auto follow = [this](double value, double delta, double lo, double hi, bool scrolls) {
        if (!scrolls) return value;
        double moved = value - delta;
        if (bounces_) return moved;
        // Without bouncing the content stops at the ends, but an offset already outside stays reachable.
        return std::clamp(moved, std::min(lo, value), std::max(hi, value));
    };
    Point next{follow(offset.x, dx, low.x, high.x, scrollsHorizontally()),
               follow(offset.y, dy, low.y, high.y, scrollsVertically())};
    // A finger that has not moved the content sends no scroll report.
    if (next != offset) {
        Rect b = bounds();
        b.origin = next;
        setBounds(b);
    }
}

void ScrollView::endDragging() {
    mainThreadOnly("ScrollView::endDragging");
    if (!dragging_) return;
    auto keep = sharedAs<ScrollView>();
    // Cleared before the controls hear the release, so they see isDragging() and isUserScrolling()
    // as false.
    dragging_ = false;
    // A pull that crossed its threshold starts refreshing now and may change the insets.
    if (header_) header_->scrollViewDidEndDragging();
    if (footer_) footer_->scrollViewDidEndDragging();

    Point offset = contentOffset();
    Point target = offset;
    // Paging rounds each axis to the nearest page: with a height of 667, an offset of 400 gives
    // round(0.6) = 1, so 667.
    if (pagingEnabled_) {
        Size page = bounds().size;
        if (page.width > 0) target.x = std::round(target.x / page.width) * page.width;
        if (page.height > 0) target.y = std::round(target.y / page.height) * page.height;
    }
    Point low = minimumContentOffset();
    Point high = maximumContentOffset();
    // Clamping comes after paging, so a page past the maximum settles at the maximum.
    target.x = std::clamp(target.x, low.x, high.x);
    target.y = std::clamp(target.y, low.y, high.y);
    // Passed to the delegate as willDecelerate: true only when the offset must still move.
    bool settle = target != offset;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, settle);
    if (!settle) return;

    // Set before setBounds, so the settling offset change counts as a user scroll for the refresh
    // controls.
    decelerating_ = true;
    std::uint64_t generation = ++decelerationGeneration_;
    Rect b = bounds();
    b.origin = target;
    setBounds(b);
    std::weak_ptr<ScrollView> weak = weakAs<ScrollView>();
    // The end is reported on the next turn, and only if no drag or setContentOffset has bumped the
    // generation since.
    runLoop().post([weak, generation] {
        auto self = weak.lock();
        if (!self || !self->decelerating_ || self->decelerationGeneration_ != generation) return;
        self->finishDecelerating();
    });
}

void ScrollView::finishDecelerating() {
    decelerating_ = false;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::attachRefreshControl(std::shared_ptr<RefreshControl>& slot, std::shared_ptr<RefreshControl> control) {
    // Setting the same control again does nothing, so it is not detached and added again.
    if (slot == control) return;
    // The old control lets go of this view and leaves its subviews before the slot takes the new
    // one.
    if (slot) {
        slot->detachFromScrollView();
        slot->removeFromSuperview();
    }
    slot = std::move(control);
    if (!slot) return;
    if (auto other = slot->scrollView(); other && other.get() != this) {
        // Moving a control from another scroll view: that one lets go of it first.
        if (other->header_ == slot) other->setRefreshHeader(nullptr);
        if (other->footer_ == slot) other->setRefreshFooter(nullptr);
    }
    addSubview(slot);
    slot->attachToScrollView(*this);
}

void ScrollView::setRefreshHeader(std::shared_ptr<RefreshControl> header) {
    mainThreadOnly("ScrollView::setRefreshHeader");
    // A control of the wrong kind is reported and the current control stays in place.
    if (header && !header->isHeader()) {
        reportMisuse("ScrollView::setRefreshHeader: a footer cannot be the pull-down header");
        return;
    }
    attachRefreshControl(header_, std::move(header));
}

void ScrollView::setRefreshFooter(std::shared_ptr<RefreshControl> footer) {
    mainThreadOnly("ScrollView::setRefreshFooter");
    if (footer && footer->isHeader()) {
        reportMisuse("ScrollView::setRefreshFooter: a header cannot be the pull-up footer");
        return;
    }
    attachRefreshControl(footer_, std::move(footer));
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    // After the base layout runs, both controls are placed again.
    if (header_) header_->place();
    if (footer_) footer_->place();
}

std::string ScrollView::describeContents() const {
    std::ostringstream out;
    // Only paging and disabled scrolling are added as flags; the other settings do not show in
    // dumps.
    out << "contentSize=" << contentSize_.width << "x" << contentSize_.height << " offset=" << contentOffset().x << ","
        << contentOffset().y;
    if (pagingEnabled_) out << " paging";
    if (!scrollEnabled_) out << " scroll-off";
    return out.str();
}

}  // namespace platform::ui
