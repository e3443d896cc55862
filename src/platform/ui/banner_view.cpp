/*
 * Builds a paging image carousel: a BannerView owns a paging ScrollView with one ImageView per
 * page laid side by side, plus a PageControl over the bottom edge, and tracks the shown page in
 * current_. A private Pager, held by the banner and set as the scroll view's delegate, turns
 * scroll and drag events into syncIndexFromOffset and timer calls through a weak reference.
 * updateTimer decides whether a repeating run-loop timer should exist, and it runs again after
 * changes to the pages, the window, the drag state or the auto-scroll settings. Each timer tick
 * calls turnPage, which moves forward through scrollToIndex and wraps from the last page to the
 * first.
 */
#include "platform/ui/banner_view.h"

#include <algorithm>
#include <cmath>

#include "platform/base/environment.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"

namespace platform::ui {

// The banner's own scroll delegate (kept apart so the banner's public face stays a plain view).
class BannerView::Pager : public ScrollViewDelegate {
public:
    // The banner holds pager_ strongly, so a weak back-reference avoids a cycle between them.
    explicit Pager(BannerView& banner) : banner_(banner.weakAs<BannerView>()) {}

    void scrollViewDidScroll(ScrollView&) override {
        if (auto banner = banner_.lock()) banner->syncIndexFromOffset();
    }
    void scrollViewWillBeginDragging(ScrollView&) override {
        if (auto banner = banner_.lock()) {
            // dragging_ is set before the timer stops, so any updateTimer call during the drag
            // keeps it stopped.
            banner->dragging_ = true;
            banner->stopTimer();
        }
    }
    void scrollViewDidEndDragging(ScrollView&, bool) override {
        if (auto banner = banner_.lock()) {
            // Cleared first so the updateTimer call below sees the drag has ended and can restart
            // the timer.
            banner->dragging_ = false;
            banner->syncIndexFromOffset();
            banner->updateTimer();
        }
    }

private:
    std::weak_ptr<BannerView> banner_;
};

BannerView::BannerView() = default;
BannerView::BannerView(Rect frame) : View(frame) {}

BannerView::~BannerView() {
    // Stops the repeating timer; its closure holds only a weak pointer, so a tick after
    // destruction would do nothing anyway.
    if (timer_) timer_->invalidate();
}

void BannerView::init() {
    View::init();
    setClipsToBounds(true);
    // With the default constructor the bounds may still be empty here; placePages and
    // layoutSubviews size the scroll view later.
    scrollView_ = make<ScrollView>(Rect({0, 0}, bounds().size));
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    pager_ = std::make_shared<Pager>(*this);
    scrollView_->setDelegate(pager_);
    addSubview(scrollView_);
    pageControl_ = make<PageControl>();
    pageControl_->setHidesForSinglePage(true);
    // The dots only show the page and never change it on a tap.
    pageControl_->setUserInteractionEnabled(false);
    addSubview(pageControl_);
    placePages();
}

void BannerView::setImageURLs(std::vector<std::string> urls) {
    mainThreadOnly("BannerView::setImageURLs");
    urls_ = std::move(urls);
    // URLs and names are exclusive: setting one clears the other, so each getter reports only the
    // source in use.
    names_.clear();
    rebuildPages(urls_.size());
    // rebuildPages made exactly urls_.size() pages, so every index i is valid.
    for (std::size_t i = 0; i < urls_.size(); ++i) pages_[i]->setImageURL(urls_[i], placeholder_);
    // The page count changed, so the timer may need to start (more than one page) or stop.
    updateTimer();
}

void BannerView::setImageNames(std::vector<std::string> names) {
    mainThreadOnly("BannerView::setImageNames");
    names_ = std::move(names);
    urls_.clear();
    rebuildPages(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) pages_[i]->setImageNamed(names_[i]);
    updateTimer();
}

void BannerView::rebuildPages(std::size_t count) {
    for (auto& page : pages_) page->removeFromSuperview();
    pages_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        auto page = make<ImageView>();
        page->setContentMode(imageContentMode_);
        page->setClipsToBounds(true);
        scrollView_->addSubview(page);
        pages_.push_back(page);
    }
    // The index, the dots and the offset below all return to the first page together.
    current_ = 0;
    pageControl_->setNumberOfPages(static_cast<int>(count));
    pageControl_->setCurrentPage(0);
    placePages();
    scrollView_->setContentOffset({0, 0});
}

void BannerView::setPlaceholderImage(std::shared_ptr<const Image> image) {
    mainThreadOnly("BannerView::setPlaceholderImage");
    placeholder_ = std::move(image);
}

void BannerView::setImageContentMode(ContentMode mode) {
    mainThreadOnly("BannerView::setImageContentMode");
    imageContentMode_ = mode;
    // Updates the existing pages; rebuildPages copies the mode to pages made later.
    for (auto& page : pages_) page->setContentMode(mode);
}

void BannerView::setPageControlStyle(BannerPageControlStyle style) {
    mainThreadOnly("BannerView::setPageControlStyle");
    pageControlStyle_ = style;
    // The control is only hidden; it still tracks the page count and the current page.
    pageControl_->setHidden(style == BannerPageControlStyle::None);
}

std::optional<Color> BannerView::pageDotColor() const { return pageControl_->pageIndicatorTintColor(); }

void BannerView::setPageDotColor(std::optional<Color> color) {
    mainThreadOnly("BannerView::setPageDotColor");
    pageControl_->setPageIndicatorTintColor(color);
}

std::optional<Color> BannerView::currentPageDotColor() const { return pageControl_->currentPageIndicatorTintColor(); }

void BannerView::setCurrentPageDotColor(std::optional<Color> color) {
    mainThreadOnly("BannerView::setCurrentPageDotColor");
    pageControl_->setCurrentPageIndicatorTintColor(color);
}

void BannerView::setDelegate(std::weak_ptr<BannerViewDelegate> delegate) {
    mainThreadOnly("BannerView::setDelegate");
    delegate_ = std::move(delegate);
}

void BannerView::setAutoScroll(bool on) {
    mainThreadOnly("BannerView::setAutoScroll");
    autoScroll_ = on;
    updateTimer();
}

void BannerView::setAutoScrollInterval(double seconds) {
    mainThreadOnly("BannerView::setAutoScrollInterval");
    // A non-positive interval falls back to the default: 0 or -1 gives 3 seconds.
    interval_ = seconds > 0 ? seconds : kDefaultInterval;
    // updateTimer keeps a running timer, so without stopping it first the old interval would stay
    // in effect.
    stopTimer();
    updateTimer();
}

bool BannerView::isAutoScrolling() const { return timer_ && timer_->isValid(); }

void BannerView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void BannerView::updateTimer() {
    // All four conditions must hold; for example, a two-page banner outside any window has no
    // timer until didMoveToWindow runs this again.
    bool wanted = autoScroll_ && !dragging_ && pages_.size() > 1 && window() != nullptr;
    if (!wanted) {
        stopTimer();
        return;
    }
    // A running timer is kept, so repeated calls don't reset its countdown.
    if (isAutoScrolling()) return;
    std::weak_ptr<BannerView> weak = weakAs<BannerView>();
    // The closure captures a weak pointer so the run loop's timer never keeps the banner alive.
    timer_ = runLoop().scheduleTimer(interval_, true, [weak](Timer&) {
        if (auto self = weak.lock()) self->turnPage();
    });
}

void BannerView::turnPage() {
    if (pages_.size() < 2) return;
    // Wraps around: with 3 pages, index 2 goes to (2 + 1) % 3 = 0.
    scrollToIndex((current_ + 1) % static_cast<int>(pages_.size()), true);
}

void BannerView::scrollToIndex(int index, bool animated) {
    mainThreadOnly("BannerView::scrollToIndex");
    if (pages_.empty()) return;
    // Out-of-range requests are clamped: with 3 pages, 7 becomes 2 and -1 becomes 0.
    index = std::clamp(index, 0, static_cast<int>(pages_.size()) - 1);
    scrollView_->setContentOffset({index * bounds().width(), 0}, animated);
    // The index and the dots update at once, even while an animated scroll is still moving.
    current_ = index;
    pageControl_->setCurrentPage(index);
}

void BannerView::syncIndexFromOffset() {
    double width = bounds().width();
    // Guards against dividing by a zero width before the first layout.
    if (pages_.empty() || width <= 0) return;
    // Rounds to the nearest page: a width of 320 and an offset of 500 give 1.5625, which becomes
    // page 2.
    int index = static_cast<int>(std::lround(scrollView_->contentOffset().x / width));
    current_ = std::clamp(index, 0, static_cast<int>(pages_.size()) - 1);
    pageControl_->setCurrentPage(current_);
}

void BannerView::placePages() {
    Size size = bounds().size;
    scrollView_->setFrame(Rect({0, 0}, size));
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->setFrame(Rect(static_cast<double>(i) * size.width, 0, size.width, size.height));
    scrollView_->setContentSize({static_cast<double>(pages_.size()) * size.width, size.height});
    // The dots are sized for the page count, centred horizontally and set on the bottom edge.
    Size dots = PageControl::sizeForNumberOfPages(static_cast<int>(pages_.size()));
    pageControl_->setFrame(Rect((size.width - dots.width) / 2, size.height - dots.height, dots.width, dots.height));
}

void BannerView::layoutSubviews() {
    View::layoutSubviews();
    placePages();
    // A resize keeps the current page in view; a finger on the pages keeps them where it holds them.
    if (!pages_.empty() && !scrollView_->isDragging())
        scrollView_->setContentOffset({current_ * bounds().width(), 0});
}

void BannerView::didMoveToWindow() {
    View::didMoveToWindow();
    // Entering a window may start the timer; leaving one (window null) stops it.
    updateTimer();
}

// Began, moved and cancelled do nothing; only touchesEnded acts.
void BannerView::touchesBegan(const Touches&) {}
void BannerView::touchesMoved(const Touches&) {}
void BannerView::touchesCancelled(const Touches&) {}

void BannerView::touchesEnded(const Touches&) {
    if (pages_.empty()) return;
    // keep holds the banner alive while the delegate runs, even if the delegate drops its last
    // outside reference.
    auto keep = sharedAs<BannerView>();
    // Reports current_, the page shown, whatever point on the banner was tapped.
    if (auto d = delegate()) d->bannerDidSelectItem(*this, current_);
}

std::string BannerView::describeContents() const {
    // For example "page=1/3".
    return "page=" + std::to_string(current_) + "/" + std::to_string(pages_.size());
}

}  // namespace platform::ui
