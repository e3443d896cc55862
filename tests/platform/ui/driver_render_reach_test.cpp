// What the dump tells a person about reaching the controls: which ones ignore a tap, and which ones lie
// on the pages of a paging view that are not showing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/testing/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"

namespace drivertest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts from a freshly shown screen called FormScreen. Every control is added straight
// into it, so the expected dumps begin with that name at column zero.
class DriverRenderReachTest : public DriverTest {
protected:
    // The base SetUp runs first so that everything the base fixture prepares exists before
    // showScreen is called.
    void SetUp() override {
        DriverTest::SetUp();
        screen = showScreen("FormScreen");
    }
    std::shared_ptr<ui::View> screen;
};

// The two flags give two different markers: setEnabled(false) prints "disabled" and
// setUserInteractionEnabled(false) prints "touches off". The Switch line puts its state, "off",
// before the marker. The last button sets neither flag and gets no marker.
TEST_F(DriverRenderReachTest, ControlsThatIgnoreATapSayWhy) {
    auto code = add<ui::Button>(screen, {20, 100, 120, 40});
    code->setTitle("120s后重新获取");
    code->setEnabled(false);
    auto submit = add<ui::Button>(screen, {20, 200, 335, 44});
    submit->setTitle("注册");
    submit->setUserInteractionEnabled(false);
    auto phone = add<ui::TextField>(screen, {20, 300, 335, 40});
    phone->setPlaceholder("请输入手机号码");
    phone->setUserInteractionEnabled(false);
    auto open = add<ui::Switch>(screen, {20, 400, 51, 31});
    open->setEnabled(false);
    auto ok = add<ui::Button>(screen, {20, 500, 100, 40});
    ok->setTitle("确定");
    driver->pump();

    EXPECT_EQ(pt::renderView(screen),
              "FormScreen\n"
              "  Button \"120s后重新获取\" disabled\n"
              "  Button \"注册\" touches off\n"
              "  TextField placeholder \"请输入手机号码\" touches off\n"
              "  Switch off disabled\n"
              "  Button \"确定\"\n");
}

TEST_F(DriverRenderReachTest, APagingViewListsTheControlsOfItsOtherPages) {
    // Three pages of 375 points make a content width of 3 × 375 = 1125. At offset 0 only the first
    // page is showing.
    auto pages = add<ui::ScrollView>(screen, {0, 0, 375, 667});
    pages->setPagingEnabled(true);
    pages->setContentSize({3 * 375, 667});
    for (int i = 0; i < 3; ++i) {
        auto image = add<ui::ImageView>(pages, {375.0 * i, 0, 375, 667});
        image->setImageNamed("guide" + std::to_string(i + 1));
        image->setUserInteractionEnabled(true);
    }
    // Indexes 0 to 2 rely on subviews() keeping the pages in the order the loop added them.
    auto skip = add<ui::Button>(pages->subviews()[0], {300, 20, 60, 30});
    skip->setTitle("跳过");
    auto more = add<ui::Label>(pages->subviews()[1], {20, 20, 200, 30});
    more->setText("第二页");
    auto enter = add<ui::Button>(pages->subviews()[2], {100, 560, 175, 44});
    enter->setImageNamed("enter");
    auto hidden = add<ui::Button>(pages->subviews()[2], {100, 20, 175, 44});
    hidden->setTitle("隐藏");
    hidden->setHidden(true);
    driver->pump();

    // At offset 0, page one's image and button are followed directly by the third page's enter
    // button, at the pages' indentation with a "(page 3)" prefix. The page-two label and the
    // hidden button are left out.
    std::string first = pt::renderView(screen);
    EXPECT_THAT(first, HasSubstr("  ImageView image=guide1\n"
                                 "    Button \"跳过\"\n"
                                 "  (page 3) Button image=enter\n"));
    EXPECT_THAT(first, Not(HasSubstr("第二页")));  // texts stay with their page
    EXPECT_THAT(first, Not(HasSubstr("隐藏")));

    // Offset 750 is 2 × 375, the third page. The first page's button now carries "(page 1)", and
    // the enter button sits under its image with four spaces.
    ASSERT_TRUE(driver->scrollTo(pages, {750, 0}));
    std::string last = pt::renderView(screen);
    EXPECT_THAT(last, HasSubstr("  (page 1) Button \"跳过\"\n"));
    EXPECT_THAT(last, HasSubstr("    Button image=enter\n"));
    EXPECT_THAT(last, Not(HasSubstr("(page 3)")));
}

}  // namespace
}  // namespace drivertest
