/*
 * Implements pull-to-refresh controls for a scroll view. There is a header at the top, a back
 * footer that refreshes when pulled past the end, and an auto footer that loads when the end
 * scrolls into view. RefreshControl holds the state, the titles and labels, and the extra content
 * inset it has added, recorded in applied_ so it can be taken back out exactly. The scroll view is
 * held weakly. Its offset changes and drag ends reach each subclass's offsetChanged and dragEnded,
 * which move the state. Each state change reapplies insets, refreshes labels and lets the subclass
 * adjust the offset.
 */
#include "platform/ui/refresh_control.h"

#include <algorithm>
#include <ctime>

#include "platform/base/environment.h"
#include "platform/base/ownership.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {

namespace {

EdgeInsets plus(EdgeInsets a, EdgeInsets b) {
    return {a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right};
}
EdgeInsets minus(EdgeInsets a, EdgeInsets b) {
    return {a.top - b.top, a.left - b.left, a.bottom - b.bottom, a.right - b.right};
}

// Turns wall-clock microseconds into local time with minute precision. The 32-byte buffer holds
// the 16-character result.
std::string formatUpdateTime(Micros wall) {
    std::time_t seconds = static_cast<std::time_t>(wall / 1000000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &parts);
    return buffer;
}

}  // namespace

const char* refreshStateName(RefreshState state) {
    switch (state) {
        case RefreshState::Idle: return "idle";
        case RefreshState::Pulling: return "pulling";
        case RefreshState::Refreshing: return "refreshing";
        case RefreshState::NoMoreData: return "no-more-data";
    }
    // Reached only for a value outside the enum.
    return "?";
}

// ---- RefreshControl ---------------------------------------------------------------------------

RefreshControl::RefreshControl(double height) : View(Rect(0, 0, 0, height)), height_(height) {}

// Builds the arrow and the two labels. Until this runs stateLabel_ is null, and updateLabels does
// nothing.
void RefreshControl::init() {
    View::init();
    setAutoresizingMask(Autoresizing::FlexibleWidth);
    setBackgroundColor(Color::clear());
    arrowView_ = make<ImageView>();
    addSubview(arrowView_);
    stateLabel_ = make<Label>();
    stateLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(stateLabel_);
    timeLabel_ = make<Label>();
    timeLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(timeLabel_);
    updateLabels();
}

std::shared_ptr<ScrollView> RefreshControl::scrollView() const { return scrollView_.lock(); }

void RefreshControl::setRefreshingAction(Action action, std::weak_ptr<const void> owner) {
    mainThreadOnly("RefreshControl::setRefreshingAction");
    action_ = std::move(action);
    // hasOwner_ is read from the weak pointer before it is moved. enterRefreshing skips the action
    // only when hasOwner_ is set and the owner has expired.
    hasOwner_ = hasReferent(owner);
    owner_ = std::move(owner);
}

void RefreshControl::beginRefreshing() {
    mainThreadOnly("RefreshControl::beginRefreshing");
    enterRefreshing();
}

void RefreshControl::endRefreshing() {
    mainThreadOnly("RefreshControl::endRefreshing");
    // Ending from Idle does nothing. Only leaving Refreshing stamps the update time; ending from
    // Pulling or NoMoreData just returns to Idle.
    if (state_ == RefreshState::Idle) return;
    if (state_ == RefreshState::Refreshing) markUpdated();
    setState(RefreshState::Idle);
}

void RefreshControl::enterRefreshing() {
    // Calls made while refreshing are ignored, so the action runs once per refresh.
    if (state_ == RefreshState::Refreshing) return;
    // keep holds a shared reference to this control while setState and the action run, so it
    // outlives them even if they drop the last other reference.
    auto keep = sharedAs<RefreshControl>();
    setState(RefreshState::Refreshing);
    if (!action_) return;
    // The state still becomes Refreshing when there is no action or the owner is gone; only the
    // call is skipped.
    if (hasOwner_ && owner_.expired()) return;
    auto owner = owner_.lock();  // kept alive while the action runs
    // The action is copied, so it can still run to the end even if setRefreshingAction replaces
    // action_ while it runs.
    Action action = action_;
    action();
}

void RefreshControl::setState(RefreshState state) {
    // The order matters: insets and labels read the new state, and stateDidChange gets the old one
    // to tell a begin from an end.
    if (state == state_) return;
    RefreshState old = state_;
    state_ = state;
    applyInsets();
    updateLabels();
    stateDidChange(old);
}

void RefreshControl::setTitle(std::string title, RefreshState state) {
    mainThreadOnly("RefreshControl::setTitle");
    titles_[state] = std::move(title);
    updateLabels();
}

std::string RefreshControl::title(RefreshState state) const {
    auto it = titles_.find(state);
    // Falls back to the subclass's defaultTitle when no title was set for that state.
    return it != titles_.end() ? it->second : defaultTitle(state);
}

std::string RefreshControl::currentTitle() const { return title(state_); }

void RefreshControl::setTitleFont(Font font) {
    mainThreadOnly("RefreshControl::setTitleFont");
    titleFont_ = font;
    updateLabels();
}

void RefreshControl::setTitleColor(Color color) {
    mainThreadOnly("RefreshControl::setTitleColor");
    titleColor_ = color;
    updateLabels();
}

void RefreshControl::setArrowHidden(bool hidden) {
    mainThreadOnly("RefreshControl::setArrowHidden");
    arrowHidden_ = hidden;
    updateLabels();
}

void RefreshControl::setLastUpdatedTimeHidden(bool hidden) {
    mainThreadOnly("RefreshControl::setLastUpdatedTimeHidden");
    lastUpdatedTimeHidden_ = hidden;
    updateLabels();
    setNeedsLayout();
}

void RefreshControl::updateLabels() {
    if (!stateLabel_) return;  // before init
    stateLabel_->setText(currentTitle());
    stateLabel_->setFont(titleFont_);
    stateLabel_->setTextColor(titleColor_);
    // The time label shows only when the subclass says it shows the time and
    // setLastUpdatedTimeHidden has not hidden it.
    bool showTime = showsLastUpdatedTime() && !lastUpdatedTimeHidden_;
    timeLabel_->setHidden(!showTime);
    timeLabel_->setFont(titleFont_);
    timeLabel_->setTextColor(titleColor_);
    timeLabel_->setText(showTime ? systemText("Last updated: ") +
                                       (lastUpdated_ ? formatUpdateTime(*lastUpdated_) : systemText("never"))
                                 : std::string());
    // The arrow points while idle or pulling; it is never shown while refreshing or finished.
    arrowView_->setHidden(arrowHidden_ || state_ == RefreshState::Refreshing || state_ == RefreshState::NoMoreData);
    setNeedsLayout();
}

void RefreshControl::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    bool showTime = !timeLabel_->isHidden();
    // When the time shows, the two labels split the height evenly. Otherwise the state label fills
    // it and the time label gets zero height.
    double labelHeight = showTime ? b.height() / 2 : b.height();
    stateLabel_->setFrame(Rect(0, 0, b.width(), labelHeight));
    timeLabel_->setFrame(Rect(0, labelHeight, b.width(), showTime ? b.height() - labelHeight : 0));
    double textWidth = stateLabel_->sizeThatFits({0, 0}).width;
    double arrowSide = std::min(40.0, b.height());
    // The arrow sits left of the centred text with a 10-point gap. Width 320, text 100 and height
    // 60 give side 40 and x = 160 - 50 - 10 - 40 = 60. It is clamped at 0 when the text is wide.
    double arrowX = std::max(0.0, b.width() / 2 - textWidth / 2 - 10 - arrowSide);
    arrowView_->setFrame(Rect(arrowX, (b.height() - arrowSide) / 2, arrowSide, arrowSide));
}

void RefreshControl::markUpdated() { lastUpdated_ = env().clock().wallNow(); }

EdgeInsets RefreshControl::baseInsets(const ScrollView& scrollView) const {
    // The scroll view's inset without this control's addition, that is, the inset set by everyone
    // else.
    return minus(scrollView.contentInset(), applied_);
}

void RefreshControl::applyInsets() {
    auto sv = scrollView();
    if (!sv) return;
    EdgeInsets wanted = insetsWanted();
    // Unchanged wants leave the inset alone, so repeated calls never stack the addition.
    if (wanted == applied_) return;
    // Swaps the old addition for the new one. With a top inset of 20, applied 0 and wanted 54, the
    // scroll view gets 74. Back in Idle it returns to 20.
    EdgeInsets next = plus(minus(sv->contentInset(), applied_), wanted);
    applied_ = wanted;
    sv->setContentInset(next);
}

void RefreshControl::attachToScrollView(ScrollView& scrollView) {
    scrollView_ = scrollView.weakAs<ScrollView>();
    // A newly attached scroll view carries none of this control's inset, so the record starts
    // empty.
    applied_ = {};
    if (isHeader()) scrollView.setAlwaysBounceVertical(true);
    applyInsets();
    place();
}

void RefreshControl::detachFromScrollView() {
    if (auto sv = scrollView()) {
        // Takes back exactly what was added and leaves the rest of the inset.
        sv->setContentInset(minus(sv->contentInset(), applied_));
    }
    applied_ = {};
    scrollView_.reset();
}

void RefreshControl::place() {
    auto sv = scrollView();
    if (!sv) return;
    setFrame(placement(*sv));
}

void RefreshControl::scrollViewOffsetChanged() {
    auto sv = scrollView();
    if (!sv) return;
    // Keeps this control alive while the subclass reacts, since a state change can run the
    // refreshing action.
    auto keep = sharedAs<RefreshControl>();
    offsetChanged(*sv);
}

void RefreshControl::scrollViewDidEndDragging() {
    auto sv = scrollView();
    if (!sv) return;
    auto keep = sharedAs<RefreshControl>();
    dragEnded(*sv);
}

std::vector<std::string> RefreshControl::shownTexts() const {
    // Only the state title counts as shown text; the time label is left out.
    auto title = currentTitle();
    if (title.empty()) return {};
    return {title};
}

std::string RefreshControl::describeContents() const {
    return std::string("state=") + refreshStateName(state_) + " title=\"" + currentTitle() + "\"";
}

// ---- RefreshHeader ----------------------------------------------------------------------------

std::shared_ptr<RefreshHeader> RefreshHeader::withAction(Action action, std::weak_ptr<const void> owner) {
    auto header = make<RefreshHeader>();
    header->setRefreshingAction(std::move(action), std::move(owner));
    return header;
}

std::string RefreshHeader::defaultTitle(RefreshState state) const {
    switch (state) {
        case RefreshState::Idle: return systemText("Pull down to refresh");
        case RefreshState::Pulling: return systemText("Release to refresh");
        case RefreshState::Refreshing: return systemText("Refreshing...");
        case RefreshState::NoMoreData: return systemText("Pull down to refresh");
    }
    return {};
}

Rect RefreshHeader::placement(const ScrollView& scrollView) const {
    // Sits just above the content, in the area revealed by pulling down.
    return Rect(0, -height(), scrollView.bounds().width(), height());
}

EdgeInsets RefreshHeader::insetsWanted() const {
    // Only while refreshing is the header's height added to the top inset, which keeps it in view.
    return state() == RefreshState::Refreshing ? EdgeInsets{height(), 0, 0, 0} : EdgeInsets{};
}

void RefreshHeader::stateDidChange(RefreshState old) {
    auto sv = scrollView();
    // During a drag the finger sets the offset, so nothing is moved.
    if (!sv || sv->isDragging()) return;
    Point offset = sv->contentOffset();
    // This runs after applyInsets, so top already includes the header's height once refreshing
    // begins and excludes it once refreshing ends.
    double top = -sv->contentInset().top;
    if (state() == RefreshState::Refreshing && offset.y > top) {
        // Begun by code: scroll the header into view.
        sv->setContentOffset({offset.x, top});
    } else if (old == RefreshState::Refreshing && offset.y < top) {
        // Ended: the header slides away.
        sv->setContentOffset({offset.x, top});
    }
}

void RefreshHeader::offsetChanged(ScrollView& scrollView) {
    if (state() == RefreshState::Refreshing || state() == RefreshState::NoMoreData) return;
    if (!scrollView.isDragging()) return;
    // pulled is how far the content is pulled down past the inset the app set. Offset -84 with a
    // base top of 20 gives 64.
    double pulled = -scrollView.contentOffset().y - baseInsets(scrollView).top;
    // While dragging, crossing height flips between Idle and Pulling in either direction.
    // Refreshing starts only on release, in dragEnded.
    if (state() == RefreshState::Idle && pulled >= height()) {
        setState(RefreshState::Pulling);
    } else if (state() == RefreshState::Pulling && pulled < height()) {
        setState(RefreshState::Idle);
    }
}

void RefreshHeader::dragEnded(ScrollView& /*scrollView*/) {
    if (state() == RefreshState::Pulling) enterRefreshing();
}

// ---- RefreshFooter ----------------------------------------------------------------------------

void RefreshFooter::endRefreshingWithNoMoreData() {
    mainThreadOnly("RefreshFooter::endRefreshingWithNoMoreData");
    // Stamps the time only when leaving Refreshing, as endRefreshing does.
    if (state() == RefreshState::Refreshing) markUpdated();
    setState(RefreshState::NoMoreData);
}

void RefreshFooter::resetNoMoreData() {
    mainThreadOnly("RefreshFooter::resetNoMoreData");
    // Only NoMoreData returns to Idle; other states are left as they are.
    if (state() == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

// ---- RefreshBackFooter ------------------------------------------------------------------------

std::shared_ptr<RefreshBackFooter> RefreshBackFooter::withAction(Action action, std::weak_ptr<const void> owner) {
    auto footer = make<RefreshBackFooter>();
    footer->setRefreshingAction(std::move(action), std::move(owner));
    return footer;
}

std::string RefreshBackFooter::defaultTitle(RefreshState state) const {
    switch (state) {
        case RefreshState::Idle: return systemText("Pull up to load more");
        case RefreshState::Pulling: return systemText("Release to load more");
        case RefreshState::Refreshing: return systemText("Loading...");
        case RefreshState::NoMoreData: return systemText("No more data");
    }
    return {};
}

double RefreshBackFooter::endOffset(const ScrollView& scrollView) const {
    EdgeInsets base = baseInsets(scrollView);
    // The offset at which the content's end meets the view's bottom, never above the top resting
    // offset. Content 1000, view 600 and zero base insets give 400; content 300 gives 0.
    return std::max(-base.top, scrollView.contentSize().height + base.bottom - scrollView.bounds().height());
}

Rect RefreshBackFooter::placement(const ScrollView& scrollView) const {
    EdgeInsets base = baseInsets(scrollView);
    // Right under the content, or at the bottom edge when the content is shorter than the view.
    double y = std::max(scrollView.contentSize().height, scrollView.bounds().height() - base.top - base.bottom);
    return Rect(0, y, scrollView.bounds().width(), height());
}

EdgeInsets RefreshBackFooter::insetsWanted() const {
    // Only while refreshing is the footer's height added below the content.
    return state() == RefreshState::Refreshing ? EdgeInsets{0, 0, height(), 0} : EdgeInsets{};
}

void RefreshBackFooter::stateDidChange(RefreshState old) {
    auto sv = scrollView();
    if (!sv || sv->isDragging()) return;
    Point offset = sv->contentOffset();
    double bottom = sv->maximumContentOffset().y;
    // Snaps to the end offset. This brings the footer into view when refreshing begins by code,
    // and slides it away when refreshing ends.
    if (state() == RefreshState::Refreshing && offset.y < bottom) {
        sv->setContentOffset({offset.x, bottom});
    } else if (old == RefreshState::Refreshing && offset.y > bottom) {
        sv->setContentOffset({offset.x, bottom});
    }
}

void RefreshBackFooter::offsetChanged(ScrollView& scrollView) {
    if (state() == RefreshState::Refreshing || state() == RefreshState::NoMoreData) return;
    if (!scrollView.isDragging()) return;
    // pulled is how far the view is dragged past endOffset. Offset 460 with endOffset 400 gives
    // 60.
    double pulled = scrollView.contentOffset().y - endOffset(scrollView);
    if (state() == RefreshState::Idle && pulled >= height()) {
        setState(RefreshState::Pulling);
    } else if (state() == RefreshState::Pulling && pulled < height()) {
        setState(RefreshState::Idle);
    }
}

void RefreshBackFooter::dragEnded(ScrollView& /*scrollView*/) {
    if (state() == RefreshState::Pulling) enterRefreshing();
}

// ---- RefreshAutoFooter ------------------------------------------------------------------------

std::shared_ptr<RefreshAutoFooter> RefreshAutoFooter::withAction(Action action, std::weak_ptr<const void> owner) {
    auto footer = make<RefreshAutoFooter>();
    footer->setRefreshingAction(std::move(action), std::move(owner));
    return footer;
}

std::string RefreshAutoFooter::defaultTitle(RefreshState state) const {
    switch (state) {
        case RefreshState::Idle: return systemText("Pull up to load more");
        // This footer's own code never sets Pulling, so its title matches Idle.
        case RefreshState::Pulling: return systemText("Pull up to load more");
        case RefreshState::Refreshing: return systemText("Loading...");
        case RefreshState::NoMoreData: return systemText("No more data");
    }
    return {};
}

Rect RefreshAutoFooter::placement(const ScrollView& scrollView) const {
    // Sits right under the content even when the content is shorter than the view, unlike the back
    // footer.
    return Rect(0, scrollView.contentSize().height, scrollView.bounds().width(), height());
}

// Wanted in every state, so the footer's height stays under the content from attachment on.
EdgeInsets RefreshAutoFooter::insetsWanted() const { return EdgeInsets{0, 0, height(), 0}; }

bool RefreshAutoFooter::contentFillsView(const ScrollView& scrollView) const {
    // Compares the content plus the top base inset with the view height. The bottom inset plays no
    // part.
    return baseInsets(scrollView).top + scrollView.contentSize().height > scrollView.bounds().height();
}

void RefreshAutoFooter::offsetChanged(ScrollView& scrollView) {
    // Only a user scroll in Idle, with the footer visible, can start loading.
    if (state() != RefreshState::Idle || isHidden() || !scrollView.isUserScrolling()) return;
    if (!contentFillsView(scrollView)) return;  // decided when the drag ends
    // visibleBottom is the content y at the view's bottom edge, above the bottom base inset.
    // Offset 500, view 600, base bottom 0, content 1000 and height 44 give 1100 >= 1044, so
    // loading starts.
    double visibleBottom = scrollView.contentOffset().y + scrollView.bounds().height() - baseInsets(scrollView).bottom;
    if (visibleBottom >= scrollView.contentSize().height + height()) enterRefreshing();
}

void RefreshAutoFooter::dragEnded(ScrollView& scrollView) {
    // Content that fills the view is handled by offsetChanged; this only covers short content.
    if (state() != RefreshState::Idle || isHidden() || contentFillsView(scrollView)) return;
    // A short list shows the footer all along: only a drag upwards asks for more.
    if (scrollView.contentOffset().y > -baseInsets(scrollView).top) enterRefreshing();
}

}  // namespace platform::ui
