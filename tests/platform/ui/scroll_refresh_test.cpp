// Refresh controls: a pull fires once, pulls while refreshing or without more data do nothing,
// ending returns to idle, the automatic footer fires on a user scroll only, and owners are weak.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_view.h"
#include "support/environment_fixture.h"

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using ui::RefreshState;

namespace {

// Each test works on a 320 × 400 scroll view over 1000 points of content, so the content's end
// meets the bottom edge at offset 600; owner is a token whose lifetime the controls watch.
class RefreshTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        owner = std::make_shared<int>(0);
        scroll = ui::make<ui::ScrollView>(Rect(0, 0, 320, 400));
        scroll->setContentSize({320, 1000});
    }

    // A user drag by dy (positive: finger down), released at the end.
    void pull(double dy, bool release = true) {
        // A fatal assertion here ends only this helper, not the calling test.
        ASSERT_TRUE(scroll->beginDragging());
        // In steps, as a finger moves.
        for (int i = 0; i < 4; ++i) scroll->dragBy(0, dy / 4);
        // Without release the finger stays down and the test ends the drag itself.
        if (release) scroll->endDragging();
    }
    // The action holds count by reference, so the int must outlive every call the control makes.
    ui::RefreshControl::Action counter(int& count) {
        return [&count] { ++count; };
    }

    std::shared_ptr<int> owner;
    std::shared_ptr<ui::ScrollView> scroll;
};

TEST_F(RefreshTest, HeaderPullFiresOnceOnReleaseAndIgnoresPullsWhileRefreshing) {
    int fired = 0;
    auto header = ui::RefreshHeader::withAction(counter(fired), owner);
    scroll->setRefreshHeader(header);
    // The header sits above the content, its full 54-point height at negative y.
    EXPECT_EQ(header->frame(), Rect(0, -54, 320, 54));

    // A 50-point pull stays short of the threshold and ends idle; the 80-point pull below passes
    // it.
    pull(50);  // not far enough
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(header->state(), RefreshState::Idle);

    pull(80, false);
    EXPECT_EQ(header->state(), RefreshState::Pulling);
    EXPECT_EQ(header->stateLabel()->text(), "松开立即刷新");
    EXPECT_EQ(fired, 0) << "fires on release, not while pulling";
    // Releasing while pulling starts the refresh: the action runs once, the top inset grows by the
    // header's 54 points and the offset stays at −54 so the header remains in view.
    scroll->endDragging();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    EXPECT_EQ(scroll->contentInset().top, 54);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -54})) << "the header stays in view while refreshing";

    pull(120);
    EXPECT_EQ(fired, 1) << "a pull while refreshing does nothing";
    // beginRefreshing while already refreshing does not run the action again.
    header->beginRefreshing();
    EXPECT_EQ(fired, 1);

    // Ending takes back the 54-point inset, returns to offset 0 and records a last updated time;
    // after that a pull past the threshold fires again.
    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(header->lastUpdatedTime().has_value());

    pull(80);
    EXPECT_EQ(fired, 2);
}

TEST_F(RefreshTest, PullingBackUnderTheThresholdCancelsThePull) {
    int fired = 0;
    scroll->setRefreshHeader(ui::RefreshHeader::withAction(counter(fired)));
    scroll->beginDragging();
    // 70 points passes the threshold, but pulling 30 back leaves 40, below it, so the state
    // returns to idle and the release fires nothing.
    scroll->dragBy(0, 70);
    EXPECT_EQ(scroll->refreshHeader()->state(), RefreshState::Pulling);
    scroll->dragBy(0, -30);
    EXPECT_EQ(scroll->refreshHeader()->state(), RefreshState::Idle);
    scroll->endDragging();
    EXPECT_EQ(fired, 0);
}

TEST_F(RefreshTest, CustomTitlesFontAndFlagsShowInTheLabels) {
    auto header = ui::make<ui::RefreshHeader>();
    // Titles are kept per state; a state given no title keeps the control's own text.
    header->setTitle("下拉回到商品详情", RefreshState::Idle);
    header->setTitle("释放回到商品详情", RefreshState::Pulling);
    header->setTitle("释放回到商品详情", RefreshState::Refreshing);
    header->setTitleFont(platform::Font::system(13));
    header->setTitleColor(platform::Color::rgb255(0x99, 0x99, 0x99));
    header->setArrowHidden(true);
    header->setLastUpdatedTimeHidden(true);
    scroll->setRefreshHeader(header);

    EXPECT_EQ(header->stateLabel()->text(), "下拉回到商品详情");
    EXPECT_EQ(header->stateLabel()->font(), platform::Font::system(13));
    EXPECT_EQ(header->stateLabel()->textColor(), platform::Color::rgb255(0x99, 0x99, 0x99));
    EXPECT_TRUE(header->arrowView()->isHidden());
    EXPECT_TRUE(header->lastUpdatedTimeLabel()->isHidden());
    // Starting a refresh in code switches the current title to the one set for Refreshing.
    header->beginRefreshing();
    EXPECT_EQ(header->currentTitle(), "释放回到商品详情");
    // Titles not set keep the control's own.
    auto plain = ui::make<ui::RefreshHeader>();
    EXPECT_EQ(plain->title(RefreshState::Refreshing), "正在刷新数据中...");
    EXPECT_FALSE(plain->lastUpdatedTimeLabel()->isHidden());
}

TEST_F(RefreshTest, BackFooterFiresOnReleasePastTheEndAndRefusesPullsWithoutMoreData) {
    int fired = 0;
    auto footer = ui::RefreshBackFooter::withAction(counter(fired), owner);
    scroll->setRefreshFooter(footer);
    // The back footer starts at the content's end, y = 1000, and is 44 high.
    EXPECT_EQ(footer->frame(), Rect(0, 1000, 320, 44));

    scroll->setContentOffset({0, 600});  // the end of the content meets the bottom edge
    // From offset 600 a 30-point upward pull is not enough; 50 passes the threshold.
    pull(-30);
    EXPECT_EQ(fired, 0);
    pull(-50, false);
    EXPECT_EQ(footer->state(), RefreshState::Pulling);
    // Refreshing adds the footer's 44 points to the bottom inset and settles at 600 + 44 = 644.
    scroll->endDragging();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    EXPECT_EQ(scroll->contentInset().bottom, 44);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 644})) << "settles with the footer in view";

    // No more data removes the added inset and makes pulls do nothing until resetNoMoreData or
    // endRefreshing returns the footer to idle.
    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);
    EXPECT_EQ(footer->stateLabel()->text(), "已经全部加载完毕");
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    pull(-100);
    EXPECT_EQ(fired, 1) << "no more data: pulls do nothing";
    EXPECT_EQ(footer->state(), RefreshState::NoMoreData);

    footer->resetNoMoreData();
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    // The offset goes back to the bottom of the content before the next pull.
    scroll->setContentOffset({0, 600});
    pull(-60);
    EXPECT_EQ(fired, 2);

    // Ending also clears the no-more-data state.
    footer->endRefreshingWithNoMoreData();
    footer->endRefreshing();
    EXPECT_EQ(footer->state(), RefreshState::Idle);
}

TEST_F(RefreshTest, AutoFooterFiresWhenAUserScrollShowsTheEndNeverOnReload) {
    int fired = 0;
    auto footer = ui::RefreshAutoFooter::withAction(counter(fired), owner);
    scroll->setRefreshFooter(footer);
    // Unlike the back footer, the auto footer adds its 44-point inset as soon as it is attached.
    EXPECT_EQ(scroll->contentInset().bottom, 44) << "room below the content for the footer";

    // Programmatic moves and content changes never fire it, even at the end.
    scroll->setContentOffset({0, 644});
    // Shrinking the content to 900 moves the end: the furthest offset becomes 900 + 44 − 400 =
    // 544.
    scroll->setContentSize({320, 900});
    scroll->setContentOffset({0, 544});
    EXPECT_EQ(fired, 0);

    scroll->setContentOffset({0, 0});
    // From 0 a 300-point drag reaches 300, short of 544; the next drag from there reaches the end
    // and fires before release.
    pull(-300);  // not yet at the end
    EXPECT_EQ(fired, 0);
    pull(-300, false);  // the whole footer shows while the finger is still down
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    scroll->endDragging();
    // While refreshing, further drags to the end do not fire.
    pull(-50);
    EXPECT_EQ(fired, 1);

    footer->endRefreshingWithNoMoreData();
    scroll->setContentOffset({0, 0});
    // In the no-more-data state even a long drag to the end does nothing.
    pull(-600);
    EXPECT_EQ(fired, 1);
    footer->endRefreshing();  // back to idle, no-more-data cleared
    scroll->setContentOffset({0, 0});
    pull(-600);
    EXPECT_EQ(fired, 2);
}

TEST_F(RefreshTest, AutoFooterOnAShortListFiresOnlyForADragUpwards) {
    int fired = 0;
    // 100 points of content in a 400-point view leave nothing to scroll, so the test turns on
    // vertical bounce to let the short list be dragged.
    scroll->setContentSize({320, 100});
    scroll->setAlwaysBounceVertical(true);
    scroll->setRefreshFooter(ui::RefreshAutoFooter::withAction(counter(fired)));
    pull(60);  // a pull down (refreshing from the top) is not a request for more
    EXPECT_EQ(fired, 0);
    pull(-30);
    EXPECT_EQ(fired, 1);
}

TEST_F(RefreshTest, TheActionMayEndTheRefreshAtOnce) {
    std::shared_ptr<ui::RefreshHeader> header;
    int fired = 0;
    // The action ends the refresh from inside its own call, while the header is still handling the
    // release.
    header = ui::RefreshHeader::withAction([&] {
        ++fired;
        header->endRefreshing();  // a signed-out screen stops at once
    });
    scroll->setRefreshHeader(header);
    pull(100);
    // Runs pending work so that any follow-up of the release has happened before the end state is
    // checked.
    pump();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    header.reset();  // the action holds the test's variable, not the header
}

TEST_F(RefreshTest, AGoneOwnerSilencesTheAction) {
    int fired = 0;
    auto header = ui::RefreshHeader::withAction(counter(fired), owner);
    scroll->setRefreshHeader(header);
    // With the token gone before the pull, the header still enters Refreshing but never calls the
    // action.
    owner.reset();
    pull(100);
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    EXPECT_EQ(fired, 0);
}

TEST_F(RefreshTest, RemovingAControlTakesBackItsInsets) {
    auto footer = ui::make<ui::RefreshAutoFooter>();
    // The auto footer adds 44 to the bottom inset of 10, making 54; removing it subtracts exactly
    // what it added and leaves the other edges as set.
    scroll->setContentInset({64, 0, 10, 0});
    scroll->setRefreshFooter(footer);
    EXPECT_EQ(scroll->contentInset().bottom, 54);
    scroll->setRefreshFooter(nullptr);
    EXPECT_EQ(scroll->contentInset(), (platform::EdgeInsets{64, 0, 10, 0}));
    // Removal detaches the footer both from its superview and from its scroll view.
    EXPECT_EQ(footer->superview(), nullptr);
    EXPECT_EQ(footer->scrollView(), nullptr);
}

}  // namespace
