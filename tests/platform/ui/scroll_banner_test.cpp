// The image banner: pages by URL through the remote image source, a turn every 3 s on the clock
// only while in a window, a drag holding the timer, and taps reported with the page.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/media/image.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_control.h"
#include "platform/ui/remote_image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;

namespace {

// Delegate that records each reported page index in order, so a test can compare the whole
// sequence of taps.
class Taps : public ui::BannerViewDelegate {
public:
    std::vector<int> taps;
    void bannerDidSelectItem(ui::BannerView&, int index) override { taps.push_back(index); }
};

class BannerTest : public testsupport::EnvironmentTest {
protected:
    // Each test gets a 320 × 284 banner that is in no window yet, and a key 320 × 568 window;
    // tests add the banner themselves when they need the timer.
    void SetUp() override {
        EnvironmentTest::SetUp();
        banner = ui::make<ui::BannerView>(Rect(0, 0, 320, 284));
        window = ui::make<ui::Window>(Rect(0, 0, 320, 568));
        window->makeKeyAndVisible();
    }
    // Both views are released before the base fixture's own teardown runs.
    void TearDown() override {
        banner.reset();
        window.reset();
        EnvironmentTest::TearDown();
    }
    std::shared_ptr<ui::BannerView> banner;
    std::shared_ptr<ui::Window> window;
};

TEST_F(BannerTest, PagesLoadTheirURLsWithThePlaceholder) {
    auto placeholder = platform::Image::fromPixels(platform::Pixels(2, 2));
    banner->setPlaceholderImage(placeholder);
    banner->setImageContentMode(ui::ContentMode::ScaleAspectFill);
    banner->setPageDotColor(platform::Color::white());
    banner->setCurrentPageDotColor(platform::Color::rgb255(0xf7, 0x5b, 0x47));
    banner->setImageURLs({"http://127.0.0.1/a.jpg", "http://127.0.0.1/b.jpg"});

    // The cast relies on the environment providing a RecordingImageSource, which lists the URLs
    // the pages asked for, in page order.
    auto& source = static_cast<ui::RecordingImageSource&>(environment().get<ui::RemoteImageSource>());
    EXPECT_EQ(source.requestedURLs(), (std::vector<std::string>{"http://127.0.0.1/a.jpg", "http://127.0.0.1/b.jpg"}));
    ASSERT_EQ(banner->pageViews().size(), 2u);
    EXPECT_EQ(banner->pageViews()[1]->imageURL(), "http://127.0.0.1/b.jpg");
    EXPECT_EQ(banner->pageViews()[1]->image(), placeholder);
    EXPECT_EQ(banner->pageViews()[1]->contentMode(), ui::ContentMode::ScaleAspectFill);
    // Pages are laid side by side at the banner's width, so page 1 starts at x = 1 × 320.
    EXPECT_EQ(banner->pageViews()[1]->frame(), Rect(320, 0, 320, 284));
    EXPECT_EQ(banner->pageControl()->numberOfPages(), 2);
    EXPECT_EQ(banner->pageControl()->currentPageIndicatorTintColor(), platform::Color::rgb255(0xf7, 0x5b, 0x47));
    EXPECT_EQ(banner->imageURLs().size(), 2u);

    // Switching to named images drops the URL list, and with a single page the page control hides
    // its dots.
    banner->setImageNames({"only"});
    EXPECT_TRUE(banner->imageURLs().empty());
    EXPECT_EQ(banner->pageViews()[0]->imageName(), "only");
    EXPECT_FALSE(banner->pageControl()->showsDots()) << "a single page shows no dots";
}

TEST_F(BannerTest, TurnsEveryThreeSecondsOnlyWhileInAWindow) {
    banner->setImageNames({"one", "two"});
    // Ten seconds would be three turns at one per 3 s, yet nothing moves while the banner has no
    // window.
    advance(10);
    EXPECT_EQ(banner->currentIndex(), 0) << "not in a window: no turning";
    EXPECT_FALSE(banner->isAutoScrolling());

    window->addSubview(banner);
    EXPECT_TRUE(banner->isAutoScrolling());
    // Adding the banner to the window starts the timer at that moment, so the first turn comes at
    // exactly 3.0 s and moves the scroll offset one page width, to 320.
    advance(2.9);
    EXPECT_EQ(banner->currentIndex(), 0);
    advance(0.1);
    EXPECT_EQ(banner->currentIndex(), 1);
    EXPECT_EQ(banner->scrollView()->contentOffset(), (Point{320, 0}));
    EXPECT_EQ(banner->pageControl()->currentPage(), 1);
    // With two pages the next turn wraps from index 1 back to 0.
    advance(3);
    EXPECT_EQ(banner->currentIndex(), 0) << "from the last page back to the first";

    // Leaving the window stops the timer, so nine more seconds change nothing.
    banner->removeFromSuperview();
    EXPECT_FALSE(banner->isAutoScrolling());
    advance(9);
    EXPECT_EQ(banner->currentIndex(), 0);
}

TEST_F(BannerTest, ADragHoldsTheTimerAndItsPageSticks) {
    banner->setImageNames({"one", "two", "three"});
    window->addSubview(banner);
    auto scroll = banner->scrollView();
    // The timer is held for as long as the finger is down.
    scroll->beginDragging();
    EXPECT_FALSE(banner->isAutoScrolling());
    // A 400-point leftward drag puts the offset at 400, which is 1.25 pages, so page 1 is current;
    // on release the offset settles on that page's 320 and the timer restarts, turning to page 2
    // after 3 s.
    scroll->dragBy(-400, 0);
    advance(6);
    EXPECT_EQ(banner->currentIndex(), 1) << "the page under the finger, no timer turns";
    scroll->endDragging();
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
    EXPECT_TRUE(banner->isAutoScrolling());
    advance(3);
    EXPECT_EQ(banner->currentIndex(), 2);
}

TEST_F(BannerTest, ATapReportsTheCurrentPage) {
    auto taps = std::make_shared<Taps>();
    banner->setDelegate(taps);
    banner->setImageNames({"one", "two"});
    window->addSubview(banner);
    // Jumps to page 1 without animation so the tap at (100, 100), inside the banner's visible
    // page, reports index 1.
    banner->scrollToIndex(1, false);
    auto touch = window->beginTouch({100, 100});
    window->endTouch(touch);
    EXPECT_EQ(taps->taps, (std::vector<int>{1}));

    // The banner is expected not to keep its delegate alive, so the second tap must complete
    // without calling into the released object.
    taps.reset();  // a gone delegate is not called
    touch = window->beginTouch({100, 100});
    window->endTouch(touch);
}

}  // namespace
