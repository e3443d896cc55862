// The screen renderer on its own: what gets a line, in which order, at which indentation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/media/codecs.h"
#include "platform/media/image.h"
#include "platform/media/image_sources.h"
#include "platform/testing/renderer.h"
#include "platform/ui/badge_view.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/named_images.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "platform/ui/wheel_picker.h"
#include "support/image_fixtures.h"

namespace drivertest {
namespace {

using ::testing::HasSubstr;

// An app view that shows its own state in the dump.
class StarRating : public ui::View {
public:
    // renderLine reads this field, so the default of 3 prints "StarRating 3/5".
    int stars = 3;
    std::string className() const override { return "StarRating"; }
    // Returning a string gives this view its own line in the dump. In the test below, a plain
    // ui::View container gets no line.
    std::optional<std::string> renderLine() const override { return "StarRating " + std::to_string(stars) + "/5"; }
};

// The fixture gives the root a title; driver->render() prints it quoted after the screen's class
// name.
class DriverRenderTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        screen = showScreen("ShopScreen");
        root->setTitle("店铺");
    }
    std::shared_ptr<ui::View> screen;
};

// Lines are ordered by y, then by x. The avatar and name share y 80, with x 20 before x 100. The
// wrapper's children sit at y 160 + 10 = 170. The two buttons share y 300, so cancel (x 20) comes
// before save (x 200). The wrapper's children stay at two spaces because the wrapper prints
// nothing. The hidden label and the empty label get no line.
TEST_F(DriverRenderTest, LinesFollowTheTreeTopToBottomThenLeftToRight) {
    // Added bottom first: the dump still reads top to bottom, and left to right within a row.
    auto save = add<ui::Button>(screen, {200, 300, 100, 40});
    save->setTitle("保存");
    save->setSelected(true);
    auto avatar = add<ui::ImageView>(screen, {20, 80, 60, 60});
    avatar->setImageURL("https://img.example.test/a.png");
    auto name = add<ui::Label>(screen, {100, 80, 200, 20});
    name->setText("小店");
    auto wrapper = add<ui::View>(screen, {0, 160, 375, 100});  // shows nothing: no line, no extra indent
    auto open = add<ui::Switch>(wrapper, {20, 10, 51, 31});
    open->setOn(true);
    add<StarRating>(wrapper, {100, 10, 100, 20});
    // The attached badge is listed one level under the button it was attached to.
    auto badge = ui::BadgeView::attach(save);
    badge->setText("3");
    auto hidden = add<ui::Label>(screen, {20, 400, 100, 20});
    hidden->setText("隐藏");
    hidden->setHidden(true);
    add<ui::Label>(screen, {20, 420, 100, 20});  // empty: nothing shown
    // Although cancel is added last, it is listed before save because of its smaller x on the same
    // row.
    auto cancel = add<ui::Button>(screen, {20, 300, 100, 40});
    cancel->setImageNamed("icon_close");
    driver->pump();

    // driver->render() starts with a status bar line before the screen. pt::renderView prints only
    // the given view's subtree.
    EXPECT_EQ(driver->render(),
              "status bar: default\n"
              "ShopScreen \"店铺\"\n"
              "  ImageView url=https://img.example.test/a.png loading\n"
              "  Label \"小店\"\n"
              "  Switch on\n"
              "  StarRating 3/5\n"
              "  Button image=icon_close\n"
              "  Button \"保存\" selected\n"
              "    BadgeView \"3\"\n");
}

// The scroller is 200 high and its labels sit every 100 points. Scrolled to y 450, the visible
// band runs from 450 to 650. Only items 5 (at 500) and 6 (at 600) fall inside it. Item 4 ends at
// 430 and item 7 starts at 700.
TEST_F(DriverRenderTest, ScrolledAwayContentIsLeftOutAndFramesAreShownOnRequest) {
    auto scroller = add<ui::ScrollView>(screen, {0, 100, 375, 200});
    scroller->setContentSize({375, 1000});
    for (int i = 0; i < 10; ++i) {
        auto label = add<ui::Label>(scroller, {20, 100.0 * i, 200, 30});
        label->setText("第" + std::to_string(i) + "项");
    }
    ASSERT_TRUE(driver->scrollTo(scroller, {0, 450}));
    // Rendering the scroller itself prints no line for the ScrollView, so its labels start at
    // column zero.
    EXPECT_EQ(pt::renderView(scroller),
              "Label \"第5项\"\n"
              "Label \"第6项\"\n");
    pt::RenderOptions withFrames;
    withFrames.frames = true;
    // The frames include the scroller's own y of 100 and subtract the scroll offset. For item 5
    // that is 100 + 500 − 450 = 150; for item 6 it is 100 + 600 − 450 = 250.
    EXPECT_EQ(pt::renderView(scroller, withFrames),
              "Label \"第5项\" @(20, 150, 200, 30)\n"
              "Label \"第6项\" @(20, 250, 200, 30)\n");
}

// With style each line carries what its view looks like; hidden and transparent views show, marked,
// and a plain container gets a line for what it paints; without style nothing of it shows.
TEST_F(DriverRenderTest, StyleIsShownOnRequestWithHiddenViewsAndPaintedContainers) {
    // Without style this plain container prints nothing. With style, its background and border
    // give it a line, and its children indent under it.
    auto card = add<ui::View>(screen, {10, 100, 355, 200});
    card->setBackgroundColor(platform::Color::rgb255(0xF3, 0xF4, 0xF6));
    card->layer()->setBorderWidth(0.5);
    card->layer()->setBorderColor(platform::Color::rgb255(0xE1, 0xE1, 0xE1));
    auto title = add<ui::Label>(card, {0, 0, 355, 30});
    title->setText("标题");
    title->setFont(platform::Font::boldSystem(16));
    title->setTextColor(platform::Color::rgb255(0x33, 0x33, 0x33));
    title->setTextAlignment(ui::TextAlignment::Center);
    auto button = add<ui::Button>(card, {20, 50, 100, 40});
    button->setTitle(std::string("登录"));
    button->setTitleColor(platform::Color::white());
    button->titleLabel()->setFont(platform::Font::system(18));
    button->setBackgroundColor(platform::Color::rgb255(0xF7, 0x5B, 0x47));
    button->layer()->setCornerRadius(4);
    button->setClipsToBounds(true);
    auto note = add<ui::Label>(card, {0, 100, 355, 20});
    note->setText("提示");
    note->setHidden(true);
    auto faded = add<ui::Label>(card, {0, 130, 355, 20});
    faded->setText("淡");
    faded->setAlpha(0.5);
    // An alpha of 0 drops this view's whole subtree from the plain dump, while alpha 0.5 on the
    // label above still leaves it listed.
    auto gone = add<ui::View>(card, {0, 160, 355, 20});
    gone->setAlpha(0);
    add<ui::Label>(gone, {0, 0, 100, 20})->setText("里面");
    auto shaded = add<ui::View>(card, {0, 180, 355, 20});
    // A gray of 0 with alpha 0.5 prints as #00000080: 0.5 × 255 = 127.5 becomes 0x80.
    shaded->setBackgroundColor(platform::Color::gray(0, 0.5));
    // With a clear background, this container gets no line even with style on; the styled dump
    // ends with the half-gray view.
    add<ui::View>(card, {0, 190, 355, 10})->setBackgroundColor(platform::Color::clear());

    // The hidden note and everything under the alpha-0 view are missing, but the half-transparent
    // label is still listed.
    EXPECT_EQ(pt::renderView(card),
              "Label \"标题\"\n"
              "Button \"登录\"\n"
              "Label \"淡\"\n");
    pt::RenderOptions styled;
    styled.style = true;
    // In styled lines, hidden and alpha come first in the braces. Labels show text #000000 and
    // font system 17 even when the test never set them. The button's white title prints as
    // #FFFFFF, and clipsToBounds adds "clipped" after the radius.
    EXPECT_EQ(pt::renderView(card, styled),
              "View {bg #F3F4F6, border 0.5 #E1E1E1}\n"
              "  Label \"标题\" {text #333333, font bold 16, center}\n"
              "  Button \"登录\" {bg #F75B47, text #FFFFFF, font system 18, radius 4 clipped}\n"
              "  Label \"提示\" {hidden, text #000000, font system 17}\n"
              "  Label \"淡\" {alpha 0.5, text #000000, font system 17}\n"
              "  View {alpha 0}\n"
              "    Label \"里面\" {text #000000, font system 17}\n"
              "  View {bg #00000080}\n");
}

// One object serves as both data source and delegate. The component argument is ignored, so every
// wheel has three rows.
class Years : public ui::WheelPickerDataSource, public ui::WheelPickerDelegate {
public:
    int numberOfRows(ui::WheelPicker&, int) override { return 3; }
    // Row 0, 1 and 2 produce the base number plus the row, followed by the suffix. Row 1 yields
    // the title picked below.
    std::optional<std::string> titleForRow(ui::WheelPicker&, int row, int) override {
        return std::to_string(2024 + row) + "年";
    }
};

// The picker is never added to the screen. Once the field is focused, it shows in the keyboard's
// place, printed as "keyboard: input view" with the picker indented under it. The chosen row is
// marked selected.
TEST_F(DriverRenderTest, AnInputViewShowsInTheKeyboardsPlaceAndCanBePicked) {
    auto years = std::make_shared<Years>();
    auto picker = ui::make<ui::WheelPicker>(Rect{0, 0, 375, 216});
    picker->setDataSource(years);
    picker->setDelegate(years);
    auto field = add<ui::TextField>(screen, {20, 100, 335, 40});
    field->setPlaceholder("选择年份");
    field->setInputView(picker);

    // Focus comes first: the picker has no place on screen until the field's input view is
    // showing.
    ASSERT_TRUE(driver->focus(field));
    ASSERT_TRUE(driver->pickWheel(by::type<ui::WheelPicker>(), 0, "2025年"));
    EXPECT_EQ(driver->render(),
              "status bar: default\n"
              "ShopScreen \"店铺\"\n"
              "  TextField placeholder \"选择年份\" focused\n"
              "keyboard: input view\n"
              "  WheelPicker\n"
              "    wheel 1: \"2024年\" | \"2025年\" selected | \"2026年\"\n");
}

// The dump expects each image to be traced back to the last path segment of the URL it was fetched
// from, with any query dropped. The test expects this even after a JPEG round trip at quality 1.0.
TEST_F(DriverRenderTest, APictureSaysWhereItCameFromEvenAfterAStayInTheDefaults) {
    auto& sources = environment().get<platform::ImageSources>();
    // Downloaded, kept as JPEG bytes, decoded again later: as the QR code and the avatar are.
    auto qr = platform::Image::fromPixels(testsupport::gradientPixels(40, 40));
    auto avatar = platform::Image::fromPixels(testsupport::solidPixels(40, 40, 200, 30, 30));
    sources.fetched("http://img.example.test/images/qrcode.png?v=2", qr);
    sources.fetched("http://img.example.test/upload/UserLogo/7.jpg", avatar);
    auto qrBytes = platform::encodeJpeg(*qr, 1.0);
    auto avatarBytes = platform::encodePng(*avatar);
    ASSERT_TRUE(qrBytes && avatarBytes);
    auto code = add<ui::ImageView>(screen, {0, 100, 100, 100});
    ASSERT_TRUE(code->setImageData(*qrBytes));
    auto icon = add<ui::ImageView>(screen, {0, 200, 100, 100});
    ASSERT_TRUE(icon->setImageData(*avatarBytes));
    auto unknown = add<ui::ImageView>(screen, {0, 300, 100, 100});
    // These pixels were never registered with fetched, so the line says only "image".
    ASSERT_TRUE(unknown->setImageData(testsupport::pngOf(testsupport::solidPixels(8, 8, 1, 2, 3))));
    // Bound to a URL: until the picture shows, on its way or failed.
    auto waiting = add<ui::ImageView>(screen, {0, 400, 100, 100});
    // Until the fetch completes, the placeholder prints as image=333 next to the URL, marked
    // loading.
    waiting->setImageURL("http://img.example.test/images/S1.png", ui::imageNamed("333"));
    auto broken = add<ui::ImageView>(screen, {0, 500, 100, 100});
    broken->setImageURL("http://img.example.test/images/S2.png");
    // Reporting a null image for the URL marks the view failed, and it shows no image.
    sources.fetched("http://img.example.test/images/S2.png", nullptr);

    const std::string dump = driver->render();
    EXPECT_THAT(dump, HasSubstr("  ImageView image from qrcode.png\n"
                                "  ImageView image from 7.jpg\n"
                                "  ImageView image\n"
                                "  ImageView image=333 url=http://img.example.test/images/S1.png loading\n"
                                "  ImageView url=http://img.example.test/images/S2.png failed\n"));
}

// The banner prints its page as position/count with the current URL. Advancing the clock by
// kDefaultInterval moves it from 1/2 to 2/2.
TEST_F(DriverRenderTest, BannerShowsItsPage) {
    auto banner = add<ui::BannerView>(screen, {0, 64, 375, 150});
    banner->setImageURLs({"https://img.example.test/1.jpg", "https://img.example.test/2.jpg"});
    driver->pump();
    EXPECT_THAT(driver->render(), HasSubstr("  BannerView page 1/2 url=https://img.example.test/1.jpg\n"));
    driver->advance(ui::BannerView::kDefaultInterval);
    EXPECT_THAT(driver->render(), HasSubstr("  BannerView page 2/2 url=https://img.example.test/2.jpg\n"));
}

}  // namespace
}  // namespace drivertest
