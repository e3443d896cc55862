/*
 * Exercises the first-launch guide controller and its single-page guide view through the tab shell
 * fixture. Each controller test sets the main screen size, installs a fresh guide as the window's
 * root, pumps the driver so layout runs, and then reads frames, image names and page state back
 * from the guide's scroll view, its page control and the join button on the last page. The last
 * test builds the standalone view directly, lays it out once and checks that its join button
 * reaches the delegate.
 */
#include <cmath>
#include <string>

#include "foundation/shell/guide_view_controller.h"
#include "foundation/shell/tab_bar_controller.h"
#include "platform/base/settings.h"
#include "platform/services/device_info.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_control.h"
#include "platform/ui/screen.h"
#include "tab_shell_fixture.h"

namespace tabshelltest {
namespace {

class GuideTest : public TabShellTest {
protected:
    // The guide as the window's root, on a screen of the given size.
    std::shared_ptr<NewGuderViewController> showGuide(double width = 375, double height = 667) {
        // The size is set before the window and the guide are made, so the first layout already
        // uses it.
        ui::Screen::main().setSize({width, height});
        makeWindow();
        auto guide = ui::make<NewGuderViewController>();
        window->setRootViewController(guide);
        // Pumping lets the root controller load and lay out its view before any frame is read.
        driver->pump();
        return guide;
    }
    // Searches only the direct subviews of each page and returns the first Button found, or
    // nullptr so the caller's ASSERT_TRUE fails.
    std::shared_ptr<ui::Button> joinButton(NewGuderViewController& guide) {
        auto pages = guide.scrollView()->subviews();
        for (auto& page : pages) {
            for (auto& v : page->subviews()) {
                if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) return b;
            }
        }
        return nullptr;
    }
};

// Identifiers the guide does not recognise, such as "x86_64", "iPad4,1" and "iPhone9,1", fall back
// to the same class and pictures as the "5" group.
TEST_F(GuideTest, DeviceClassAndPicturesFollowTheMachineIdentifier) {
    struct Case {
        const char* machine;
        const char* deviceClass;
        const char* firstPicture;
    };
    const Case cases[] = {
        {"iPhone3,1", "iPhone 4", "41"},  {"iPhone3,2", "iPhone 4", "41"},  {"iPhone4,1", "iPhone 4", "41"},
        {"iPhone5,1", "iPhone 5", "51"},  {"iPhone5,4", "iPhone 5", "51"},  {"iPhone6,1", "iPhone 5", "51"},
        {"iPhone6,2", "iPhone 5", "51"},  {"iPhone7,2", "iPhone 6", "61"},  {"iPhone8,1", "iPhone 6", "61"},
        {"iPhone7,1", "iPhone 6P", "71"}, {"iPhone8,2", "iPhone 6P", "71"}, {"x86_64", "iPhone 5", "51"},
        {"iPad4,1", "iPhone 5", "51"},    {"iPhone9,1", "iPhone 5", "51"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        // The setting is written before the controller is made, so deviceString already reflects
        // this machine when it is read straight after construction.
        environment().settings().set(platform::services::kDeviceMachineSetting, c.machine);
        auto guide = ui::make<NewGuderViewController>();
        EXPECT_EQ(guide->deviceString(), c.deviceClass);
        guide->loadViewIfNeeded();
        auto pages = guide->scrollView()->subviews();
        ASSERT_EQ(pages.size(), 3u);
        // Only the first character of firstPicture is kept, e.g. "51" gives prefix "5" and pages
        // "51", "52", "53".
        std::string prefix(c.firstPicture, 1);
        for (int i = 0; i < 3; ++i) {
            auto page = std::dynamic_pointer_cast<ui::ImageView>(pages[static_cast<std::size_t>(i)]);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->imageName(), prefix + std::to_string(i + 1));
            // A name alone is not enough: the image itself must load.
            EXPECT_TRUE(page->image()) << page->imageName() << " is in the bundle";
        }
    }
}

TEST_F(GuideTest, PagesAndPageControlOnA375Screen) {
    auto guide = showGuide();
    auto scroll = guide->scrollView();
    // On a 375 × 667 screen the scroll view fills the screen and its content is three screens
    // wide, one per page.
    EXPECT_EQ(scroll->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(scroll->contentSize(), (platform::Size{3 * 375.0, 667}));
    EXPECT_TRUE(scroll->isPagingEnabled());
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(scroll->subviews()[i]->frame(), Rect(i * 375.0, 0, 375, 667));
    auto pager = guide->pageController();
    ASSERT_TRUE(pager);
    // Centred horizontally, (375 - 20) / 2 = 177.5, and 30 points above the bottom edge, 667 - 30
    // = 637.
    EXPECT_EQ(pager->frame(), Rect(177.5, 637, 20, 20));
    EXPECT_EQ(pager->numberOfPages(), 3);
    EXPECT_EQ(pager->currentPage(), 0);
    EXPECT_EQ(pager->superview(), guide->view());
    // The page control must be the last subview so it draws over the full-screen pages.
    EXPECT_EQ(guide->view()->subviews().back(), pager);  // above the pages
}

TEST_F(GuideTest, JoinButtonFrameOnTwoScreenSizes) {
    {
        auto guide = showGuide(375, 667);
        auto b = joinButton(*guide);
        ASSERT_TRUE(b);
        // x = (375 - 138) / 2 = 118.5 and y = 667 - 40 - 50 = 577; nearRect tolerates rounding in
        // the layout.
        EXPECT_TRUE(nearRect(b->frame(), Rect(118.5, 577, 138, 42)));
        EXPECT_EQ(b->imageNameForState(ui::ControlStates::Normal), "newGuder_Normal");
        EXPECT_EQ(b->imageNameForState(ui::ControlStates::Highlighted), "newGuder_Selected");
        // The button sits on the third page, and that page must accept touches or the button could
        // never be tapped.
        EXPECT_EQ(b->superview(), guide->scrollView()->subviews()[2]);
        EXPECT_TRUE(b->superview()->isUserInteractionEnabled());
        // Clearing the root lets the first guide go before the second screen size is tried.
        window->setRootViewController(nullptr);
    }
    auto guide = showGuide(320, 568);
    auto b = joinButton(*guide);
    ASSERT_TRUE(b);
    // x = (320 - 138) / 2 = 91.
    EXPECT_EQ(b->frame().x(), 91);
    // The 50-point gap scales with screen height: 568 - 40 - 50 × 568 / 667 ≈ 485.42.
    EXPECT_NEAR(b->frame().y(), 568 - 40 - 50 * 568.0 / 667, 1e-9);
    EXPECT_NEAR(b->frame().y(), 485.42, 0.01);
    EXPECT_EQ(b->frame().size, (platform::Size{138, 42}));
}

TEST_F(GuideTest, PageIndicatorTruncatesTheOffset) {
    auto guide = showGuide();
    auto scroll = guide->scrollView();
    // The page index is the offset divided by the page width, truncated: 562.5 / 375 = 1.5 gives
    // page 1.
    scroll->setContentOffset({1.5 * 375, 0});
    EXPECT_EQ(guide->pageController()->currentPage(), 1);
    // 749 / 375 ≈ 1.997 still truncates to 1.
    scroll->setContentOffset({2 * 375 - 1, 0});
    EXPECT_EQ(guide->pageController()->currentPage(), 1);
    // Scrolling through the driver reaches page 2 exactly at an offset of 750.
    ASSERT_TRUE(driver->scrollTo(scroll, {2 * 375.0, 0}));
    EXPECT_EQ(guide->pageController()->currentPage(), 2);
}

TEST_F(GuideTest, JoinButtonInstallsTheTabShellAndTheGuideGoes) {
    std::weak_ptr<NewGuderViewController> weak;
    {
        auto guide = showGuide();
        weak = guide;
        ASSERT_TRUE(driver->scrollTo(guide->scrollView(), {2 * 375.0, 0}));
        ASSERT_TRUE(driver->tap(by::image("newGuder_Normal")));
    }
    // The pump lets the root swap that the tap starts complete.
    driver->pump();
    auto root = window->rootViewController();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), "ShopTabBarController");
    EXPECT_TRUE(window->isKeyWindow());
    // Once the tab shell replaces it, nothing else holds the guide.
    EXPECT_TRUE(weak.expired());
}

TEST_F(GuideTest, SingleGuideViewLaysOutOnce) {
    ui::Screen::main().setSize({375, 667});
    auto v = ui::make<NewGuiderView>(Rect(0, 0, 375, 667));
    struct Listener : NewGuiderViewDelegate {
        void NewGuiderViewJoinUsDidClick() override { ++clicks; }
        int clicks = 0;
    };
    auto listener = std::make_shared<Listener>();
    v->setDelegate(listener);
    // The flag is set before the first layout and cleared by it, as the check after layoutIfNeeded
    // shows.
    EXPECT_TRUE(v->hasSubViews());
    EXPECT_TRUE(v->joinUsButton()->isHidden());
    v->layoutIfNeeded();
    EXPECT_FALSE(v->hasSubViews());
    // The image is inset 30 points on each side (375 - 60 = 315), and its height is 0.99375 of
    // that width.
    EXPECT_EQ(v->imageView()->frame(), Rect(30, 20, 315, 315 * 0.99375));
    // Centred, (375 - 223) / 2 = 76, and placed 50 points below the image.
    EXPECT_EQ(v->subTitleImageView()->frame(), Rect(76, 20 + 315 * 0.99375 + 50, 223, 70));
    EXPECT_EQ(v->joinUsButton()->frame(), Rect(118, 577, 139, 40));
    // A single TouchUpInside must reach the delegate exactly once.
    v->joinUsButton()->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(listener->clicks, 1);
}

}  // namespace
}  // namespace tabshelltest
