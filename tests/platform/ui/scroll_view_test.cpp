// Scroll views: programmatic and animated offsets on the clock, user drags with bounce limits and
// paging, and the delegate calls in the order the phone makes them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/scroll_view.h"
#include "support/environment_fixture.h"

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Turns each delegate callback into one string in calls, so a test can compare the whole sequence
// against a literal vector. Offsets are cast to int, so a fractional offset prints truncated.
class Recorder : public ui::ScrollViewDelegate {
public:
    std::vector<std::string> calls;
    void scrollViewDidScroll(ui::ScrollView& view) override {
        calls.push_back("scroll " + std::to_string(static_cast<int>(view.contentOffset().x)) + "," +
                        std::to_string(static_cast<int>(view.contentOffset().y)));
    }
    void scrollViewWillBeginDragging(ui::ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
        calls.push_back(std::string("didEndDragging ") + (decelerate ? "decelerate" : "still"));
    }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { calls.push_back("didEndScrollingAnimation"); }
};

// Every test starts with a 320x400 view over 320x1000 content. Without insets the vertical offset
// can run from 0 to 1000 - 400 = 600. The content is no wider than the view, so there is no
// horizontal room.
class ScrollViewTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        recorder = std::make_shared<Recorder>();
        scroll = ui::make<ui::ScrollView>(Rect(0, 0, 320, 400));
        scroll->setContentSize({320, 1000});
        scroll->setDelegate(recorder);
    }
    // The fixture holds the recorder's shared_ptr, so the delegate lives for the whole test
    // whatever setDelegate keeps.
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<ui::ScrollView> scroll;
};

TEST_F(ScrollViewTest, OffsetIsTheBoundsOriginAndMovesSubviews) {
    auto container = ui::make<ui::View>(Rect(0, 0, 320, 480));
    container->addSubview(scroll);
    auto child = ui::make<ui::View>(Rect(10, 500, 50, 50));
    scroll->addSubview(child);
    // The offset is the bounds origin. The child's frame y of 500 therefore shows at 500 - 450 =
    // 50 in container coordinates, because the scroll view's own frame starts at 0,0.
    scroll->setContentOffset({0, 450});
    EXPECT_EQ(scroll->bounds().origin, (Point{0, 450}));
    EXPECT_EQ(child->convertPointTo(Point{0, 0}, container), (Point{10, 50}));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll 0,450"}));
    // Setting the offset it already has makes no delegate call.
    scroll->setContentOffset({0, 450});
    EXPECT_EQ(recorder->calls.size(), 1u) << "no change, no call";
}

TEST_F(ScrollViewTest, AnimatedOffsetIsFinalAtOnceAndEndsAfterItsDurationOnTheClock) {
    // An animated change reports the final offset and one scroll call at once. Only the end report
    // waits on the test clock: nothing has ended at 0.29 s, and the extra 0.01 s reaches the 0.3 s
    // duration.
    scroll->setContentOffset({0, 300}, true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll 0,300"}));
    advance(0.29);
    EXPECT_EQ(recorder->calls.size(), 1u);
    advance(0.01);
    EXPECT_EQ(recorder->calls.back(), "didEndScrollingAnimation");

    // A newer offset change takes over: only its own end is reported.
    recorder->calls.clear();
    scroll->setContentOffset({0, 100}, true);
    advance(0.2);
    // This starts 0.2 s into the animation to 100, whose end would fall at 0.3 s. That end is
    // never reported. The new animation ends 0.3 s after it began, so the following 0.2 + 0.1 s
    // reach it.
    scroll->setContentOffset({0, 200}, true);
    advance(0.2);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll 0,100", "scroll 0,200"}));
    advance(0.1);
    EXPECT_EQ(recorder->calls.back(), "didEndScrollingAnimation");
    // Waiting a further second confirms that the superseded animation does not report a late end.
    advance(1);
    EXPECT_EQ(recorder->calls.size(), 3u);

    // An animated call to the current offset starts no animation, so no didEndScrollingAnimation
    // follows.
    scroll->setContentOffset({0, 200}, true);  // already there: nothing moves, no end
    advance(1);
    EXPECT_EQ(recorder->calls.size(), 3u);
}

TEST_F(ScrollViewTest, ADragFollowsTheFingerAndSettlesInsideTheLimits) {
    ASSERT_TRUE(scroll->beginDragging());
    // dragBy takes the finger's movement, and the offset moves the opposite way. Finger -100 gives
    // offset 100; then finger +150 gives 100 - 150 = -50, above the top, which bouncing allows
    // while the finger is down.
    scroll->dragBy(0, -100);   // finger up: content up
    scroll->dragBy(0, 150);    // finger down past the top: bounces
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -50}));
    EXPECT_TRUE(scroll->isDragging());
    // A release outside the limits puts the offset at the nearest limit (0 here) at once and
    // reports didEndDragging with decelerate. didEndDecelerating comes only when pump runs the
    // queued work.
    scroll->endDragging();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(scroll->isDecelerating());
    pump();
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willBeginDragging", "scroll 0,100", "scroll 0,-50",
                                                         "didEndDragging decelerate", "scroll 0,0",
                                                         "didEndDecelerating"}));

    // Inside the limits a release stays put.
    recorder->calls.clear();
    // An offset of 200 lies inside 0..600, so the release reports "still" and no deceleration end
    // follows.
    scroll->beginDragging();
    scroll->dragBy(0, -200);
    scroll->endDragging();
    pump();
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"willBeginDragging", "scroll 0,200", "didEndDragging still"}));
}

TEST_F(ScrollViewTest, WithoutBouncingTheContentStopsAtItsEnds) {
    scroll->setBounces(false);
    // With a top inset of 10 and a bottom inset of 20, the limits become -10 and 1000 + 20 - 400 =
    // 620. Without bouncing, each drag is clamped to them.
    scroll->setContentInset({10, 0, 20, 0});
    scroll->beginDragging();
    scroll->dragBy(0, 50);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -10}));
    scroll->dragBy(0, -5000);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1000 + 20 - 400}));
    // A content width of 320 against a view width of 320 leaves a horizontal range of just 0.
    scroll->dragBy(30, 0);  // the content is not wider than the view
    EXPECT_EQ(scroll->contentOffset().x, 0);
    scroll->endDragging();
}

TEST_F(ScrollViewTest, ContentThatFitsDoesNotMoveUnlessItAlwaysBounces) {
    // With no content the view has no room on either axis, so the drag changes nothing.
    scroll->setContentSize({0, 0});
    scroll->beginDragging();
    scroll->dragBy(40, 80);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    scroll->endDragging();

    // alwaysBounceVertical lets the vertical drag follow the finger past the limits (finger +80
    // gives offset -80) while x stays 0. The release then returns the offset to 0.
    scroll->setAlwaysBounceVertical(true);
    scroll->beginDragging();
    scroll->dragBy(40, 80);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -80}));
    scroll->endDragging();
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

TEST_F(ScrollViewTest, PagingSnapsAReleasedDragToTheNearestPage) {
    // Three pages of 320 each, so the offset's horizontal limits are 0 and 640.
    scroll->setContentSize({3 * 320, 400});
    scroll->setPagingEnabled(true);
    struct Case {
        double drag;
        double page;
    };
    // From page 0: a drag under half a page snaps back; over half goes on; past the end stays on the last.
    for (auto c : {Case{-100, 0}, Case{-200, 320}, Case{-500, 640}, Case{-900, 640}, Case{80, 0}}) {
        SCOPED_TRACE(c.drag);
        // Each case starts from page 0. The pump below finishes the settle, so the next drag does
        // not start mid-settle.
        scroll->setContentOffset({0, 0});
        scroll->beginDragging();
        scroll->dragBy(c.drag, 0);
        scroll->endDragging();
        EXPECT_EQ(scroll->contentOffset(), (Point{c.page, 0}));
        pump();
    }
}

TEST_F(ScrollViewTest, ScrollingOffRefusesDragsAndAFreshDragStopsSettling) {
    scroll->setScrollEnabled(false);
    // With scrolling off, beginDragging returns false and a later dragBy is ignored.
    EXPECT_FALSE(scroll->beginDragging());
    scroll->dragBy(0, -100);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    scroll->setScrollEnabled(true);

    scroll->beginDragging();
    scroll->dragBy(0, 100);
    scroll->endDragging();
    ASSERT_TRUE(scroll->isDecelerating());
    // A new drag during the settle stops the deceleration at once. The interrupted settle never
    // reports didEndDecelerating, even after pump.
    scroll->beginDragging();  // caught mid-settle
    EXPECT_FALSE(scroll->isDecelerating());
    scroll->endDragging();
    pump();
    int ends = 0;
    for (const auto& call : recorder->calls) ends += call == "didEndDecelerating";
    EXPECT_EQ(ends, 0);
}

}  // namespace
