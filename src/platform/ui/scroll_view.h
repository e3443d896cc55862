#pragma once
// A view whose bounds origin is the content offset: subviews live in content coordinates and move
// as the offset changes. Offsets change programmatically (plain, or animated: the value is final at
// once and the end is reported 0.3 s later on the clock) or by a user drag (beginDragging, dragBy,
// endDragging), which is how the driver scrolls. Refresh controls ride on any scroll view.
#include <memory>
#include <vector>

#include "platform/base/run_loop.h"
#include "platform/ui/view.h"

namespace platform::ui {

class RefreshControl;
class ScrollView;

// Every operation is optional; defaults do nothing.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // Every offset change, user or programmatic.
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
    // The end of an animated setContentOffset.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
public:
    // Duration of an animated offset change on the clock.
    static constexpr double kScrollAnimationDuration = 0.3;

    ScrollView();
    explicit ScrollView(Rect frame);
    ~ScrollView() override;
    std::string className() const override { return "ScrollView"; }

    // ---- Content --------------------------------------------------------------------------------
    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size size);
    // The offset is the bounds origin.
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset) { setContentOffset(offset, false); }
    // Animated: the offset is final at once; scrollViewDidEndScrollingAnimation follows after
    // kScrollAnimationDuration on the clock (not when a drag or another offset change comes first).
    // Either way, a drag still settling stops there (without scrollViewDidEndDecelerating). An
    // animated change to the current offset reports no end.
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets inset);
    // The smallest and largest offsets a released drag settles within.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    void setBounds(Rect bounds) override;

    // ---- Behaviour ------------------------------------------------------------------------------
    bool bounces() const { return bounces_; }
    void setBounces(bool on);
    // Bounce along an axis even when the content does not fill it (pull-to-refresh on a short list).
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on);
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on);
    // A released drag settles on a multiple of the bounds size.
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool on);
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool on);

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate);

    // ---- User drag (the driver's finger) --------------------------------------------------------
    // False (and nothing happens) when scrolling is off or a drag is already running.
    bool beginDragging();
    // The finger moves by (dx, dy): the content follows it, so the offset moves by (−dx, −dy).
    // Past the ends the content follows only where the axis bounces; elsewhere it stops at the end.
    void dragBy(double dx, double dy);
    // Releases the finger: refresh controls hear the release, then the offset settles within the
    // limits (on a page when paging); a settling offset reports scrollViewDidEndDecelerating on the
    // next main-queue turn.
    void endDragging();
    bool isTracking() const { return dragging_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // A user drag is running or settling: what refresh footers call a user scroll.
    bool isUserScrolling() const { return dragging_ || decelerating_; }

    // ---- Refresh controls -----------------------------------------------------------------------
    // Pull-down control above the content; null removes it.
    void setRefreshHeader(std::shared_ptr<RefreshControl> header);
    std::shared_ptr<RefreshControl> refreshHeader() const { return header_; }
    // Pull-up control below the content (a back or automatic footer); null removes it.
    void setRefreshFooter(std::shared_ptr<RefreshControl> footer);
    std::shared_ptr<RefreshControl> refreshFooter() const { return footer_; }

    void layoutSubviews() override;

protected:
    // Called after every offset change, before the delegate hears of it (tables bind rows here).
    virtual void contentOffsetChanged() {}
    void boundsSizeChanged(Size oldSize) override;
    std::string describeContents() const override;

private:
    void offsetChanged();
    void finishDecelerating();
    bool scrollsVertically() const;
    bool scrollsHorizontally() const;
    void attachRefreshControl(std::shared_ptr<RefreshControl>& slot, std::shared_ptr<RefreshControl> control);

    Size contentSize_;
    EdgeInsets contentInset_;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool showsVerticalIndicator_ = true;
    bool showsHorizontalIndicator_ = true;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    bool dragging_ = false;
    bool decelerating_ = false;
    std::uint64_t decelerationGeneration_ = 0;
    TimerPtr animationTimer_;
    std::shared_ptr<RefreshControl> header_;
    std::shared_ptr<RefreshControl> footer_;
};

}  // namespace platform::ui
