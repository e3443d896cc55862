// Controls, buttons, switches and the per-state looks of buttons.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "platform/base/text_metrics.h"
#include "platform/media/image.h"
#include "platform/ui/button.h"
#include "platform/ui/named_images.h"
#include "platform/ui/page_control.h"
#include "platform/ui/remote_image.h"
#include "platform/ui/switch.h"
#include "support/image_fixtures.h"

namespace coretest {
namespace {

namespace E = ui::ControlEvent;
namespace S = ui::ControlStates;
using platform::Color;
using platform::Image;

// This helper makes a blank w×h image, named only when a name is given; tests compare images by
// pointer or by name.
std::shared_ptr<const Image> tinyImage(int w, int h, const std::string& name = {}) {
    auto image = Image::fromPixels(platform::Pixels(w, h));
    return name.empty() ? image : image->withName(name);
}

using Controls = CoreTest;

// During a tap the control is highlighted while TouchDown actions run and unhighlighted by the
// time TouchUpInside actions run, and sentEvents logs the events in that order.
TEST_F(Controls, TapSendsTouchDownBeforeUpInsideAndHighlightsMeanwhile) {
    auto button = add<ui::Button>(Rect(10, 10, 100, 44), ui::ButtonType::Custom);
    std::vector<std::string> order;
    button->addAction(E::TouchDown, [&](ui::Control& c) {
        order.push_back("down");
        EXPECT_TRUE(c.isHighlighted());
    });
    button->addAction(E::TouchUpInside, [&](ui::Control& c) {
        order.push_back("up");
        EXPECT_FALSE(c.isHighlighted());
    });
    tap(button);
    EXPECT_EQ(order, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(button->sentEvents(), (std::vector<ui::ControlEvents>{E::TouchDown, E::TouchUpInside}));
}

TEST_F(Controls, ATapOnASelectedControlStillFires) {
    auto button = add<ui::Button>(Rect(10, 10, 100, 44), ui::ButtonType::Custom);
    button->setSelected(true);
    int ups = 0;
    button->addAction(E::TouchUpInside, [&](ui::Control&) { ++ups; });
    tap(button);
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(button->isSelected());
}

// The button spans x 10–110 and y 10–54. A move to (60,30) stays inside (DragInside), and the move
// to (200,300) leaves it, giving DragExit and then DragOutside. Ending the touch out there gives
// UpOutside.
TEST_F(Controls, DraggingOutAndReleasingSendsUpOutside) {
    auto button = add<ui::Button>(Rect(10, 10, 100, 44), ui::ButtonType::Custom);
    auto touch = window->beginTouch({50, 30});
    window->moveTouch(touch, {60, 30});
    window->moveTouch(touch, {200, 300});
    EXPECT_FALSE(button->isHighlighted());
    window->endTouch(touch);
    EXPECT_EQ(button->sentEvents(), (std::vector<ui::ControlEvents>{E::TouchDown, E::TouchDragInside, E::TouchDragExit,
                                                                    E::TouchDragOutside, E::TouchUpOutside}));
    button->clearSentEvents();
    touch = window->beginTouch({50, 30});
    // A cancelled touch sends TouchCancel after TouchDown and drops the highlight.
    window->cancelTouch(touch);
    EXPECT_EQ(button->sentEvents(), (std::vector<ui::ControlEvents>{E::TouchDown, E::TouchCancel}));
    EXPECT_FALSE(button->isHighlighted());
}

// A disabled, hidden or non-interactive button gets no events at all, so only the final tap adds
// to ups.
TEST_F(Controls, DisabledHiddenOrTouchesOffButtonsIgnoreTaps) {
    auto button = add<ui::Button>(Rect(10, 10, 100, 44), ui::ButtonType::Custom);
    int ups = 0;
    button->addAction(E::TouchUpInside, [&](ui::Control&) { ++ups; });
    button->setEnabled(false);
    tap(button);
    EXPECT_FALSE(button->isHighlighted());
    button->setEnabled(true);
    button->setHidden(true);
    tap(button);
    button->setHidden(false);
    button->setUserInteractionEnabled(false);
    tap(button);
    EXPECT_TRUE(button->sentEvents().empty());
    button->setUserInteractionEnabled(true);
    tap(button);
    EXPECT_EQ(ups, 1);
}

// The first tap logs events 0 and 1. The second, immediate tap on the same spot logs TouchDown and
// then TouchDownRepeat at 2 and 3. After 1 s of virtual time the count starts again at 1.
TEST_F(Controls, QuickTapsOnOneSpotCountAsRepeats) {
    auto button = add<ui::Button>(Rect(10, 10, 100, 44), ui::ButtonType::Custom);
    tap(button);
    auto second = tap(button);
    EXPECT_EQ(second->tapCount(), 2);
    EXPECT_EQ(button->sentEvents()[2], E::TouchDown);
    EXPECT_EQ(button->sentEvents()[3], E::TouchDownRepeat);
    advance(1);
    EXPECT_EQ(tap(button)->tapCount(), 1);
}

// An action with an owner runs only while that owner is alive, so owned stays at 1 while the
// ownerless action runs twice. An actionCount of 0 shows that the action whose owner died is
// dropped, not just skipped.
TEST_F(Controls, ActionOwnersAreWeakAndActionsMayBeRemoved) {
    auto button = add<ui::Button>(Rect(10, 10, 100, 44), ui::ButtonType::Custom);
    auto owner = std::make_shared<std::string>("screen");
    int owned = 0, free = 0;
    button->addAction(E::TouchUpInside, [&](ui::Control&) { ++owned; }, owner);
    auto id = button->addAction(E::TouchUpInside, [&](ui::Control&) { ++free; });
    tap(button);
    owner.reset();
    tap(button);
    button->removeAction(id);
    tap(button);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(free, 2);
    EXPECT_EQ(button->actionCount(), 0u);
}

// sendActions runs every action whose mask includes the event, in the order they were added, and
// logs the event once. The masks are single bits: TouchDown is bit 0, DragInside bit 2,
// DragOutside bit 3, UpInside bit 6, UpOutside bit 7 and ValueChanged bit 12.
TEST_F(Controls, SendActionsRunsMatchingActionsAndIsLogged) {
    auto control = ui::make<ui::Control>();
    std::vector<int> ran;
    control->addAction(E::ValueChanged, [&](ui::Control&) { ran.push_back(1); });
    control->addAction(E::ValueChanged | E::TouchDown, [&](ui::Control&) { ran.push_back(2); });
    control->addAction(E::TouchUpInside, [&](ui::Control&) { ran.push_back(3); });
    control->sendActions(E::ValueChanged);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(control->sentEvents(), (std::vector<ui::ControlEvents>{E::ValueChanged}));
    EXPECT_EQ(E::TouchDown, 1u);
    EXPECT_EQ(E::TouchDragInside, 4u);
    EXPECT_EQ(E::TouchDragOutside, 8u);
    EXPECT_EQ(E::TouchUpInside, 64u);
    EXPECT_EQ(E::TouchUpOutside, 128u);
    EXPECT_EQ(E::ValueChanged, 4096u);
    EXPECT_EQ(ui::controlEventNames(E::TouchDown | E::ValueChanged), "TouchDown|ValueChanged");
}

// The enabled/selected/highlighted setters are overridable and run for touches too.
class RecordingButton : public ui::Button {
public:
    using Button::Button;
    // The override records the call and then forwards it, so the button's own highlight handling
    // still runs.
    void setHighlighted(bool on) override {
        calls.push_back(on ? "highlight" : "unhighlight");
        Button::setHighlighted(on);
    }
    std::vector<std::string> calls;
};

// Touch handling goes through the virtual setter, calling it with true on touch down and false on
// release.
TEST_F(Controls, StateSettersAreVirtual) {
    auto button = add<RecordingButton>(Rect(10, 10, 100, 44), ui::ButtonType::Custom);
    tap(button);
    EXPECT_EQ(button->calls, (std::vector<std::string>{"highlight", "unhighlight"}));
}

// The switch takes a 51×31 size whatever frame it is given. setOn sends no events, while a tap
// flips the value before ValueChanged actions run.
TEST_F(Controls, SwitchTapTogglesButSetOnSendsNothing) {
    auto toggle = add<ui::Switch>(Rect(300, 10, 10, 10));
    EXPECT_EQ(toggle->frame().size, (Size{51, 31}));
    toggle->setOn(true);
    EXPECT_TRUE(toggle->sentEvents().empty());
    int changes = 0;
    toggle->addAction(E::ValueChanged, [&](ui::Control& c) {
        ++changes;
        EXPECT_FALSE(static_cast<ui::Switch&>(c).isOn());
    });
    tap(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(changes, 1);
}

// Asking for page 7 of 3 clamps to the last page, index 2. A tap at x 50, in the left part of the
// 375-point width, steps back to page 1.
TEST_F(Controls, PageControlClampsAndStepsOnTaps) {
    auto pages = add<ui::PageControl>(Rect(0, 600, 375, 37));
    pages->setNumberOfPages(3);
    pages->setCurrentPage(7);
    EXPECT_EQ(pages->currentPage(), 2);
    tapAt({50, 610});
    EXPECT_EQ(pages->currentPage(), 1);
    pages->setNumberOfPages(1);
    pages->setHidesForSinglePage(true);
    EXPECT_FALSE(pages->showsDots());
}

using Buttons = CoreTest;

// Each look is read for the exact state given, and falls back to the Normal value when that state
// has none. So Disabled|Selected gets the normal title, and Selected|Highlighted gets "On" but the
// normal colour and image, because only plain Highlighted has its own.
TEST_F(Buttons, PerStateLooksUseExactStatesElseNormal) {
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    auto normal = tinyImage(10, 10, "n");
    auto pressed = tinyImage(10, 10, "p");
    button->setTitle("Get code");
    button->setTitle("Wait", S::Disabled);
    button->setTitle("On", S::Selected | S::Highlighted);
    button->setTitleColor(Color::rgb255(255, 0, 0), S::Highlighted);
    button->setImage(normal);
    button->setImage(pressed, S::Highlighted);
    struct Case {
        ui::ControlState state;
        const char* title;
        Color color;
        const char* image;
    };
    const Case cases[] = {
        {S::Normal, "Get code", Color::white(), "n"},
        {S::Highlighted, "Get code", Color::rgb255(255, 0, 0), "p"},
        {S::Disabled, "Wait", Color::white(), "n"},
        {S::Selected, "Get code", Color::white(), "n"},
        {S::Selected | S::Highlighted, "On", Color::white(), "n"},
        {S::Disabled | S::Selected, "Get code", Color::white(), "n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(ui::controlStateName(c.state));
        EXPECT_EQ(button->titleForState(c.state).value_or("-"), c.title);
        EXPECT_EQ(button->titleColorForState(c.state), c.color);
        EXPECT_EQ(button->imageNameForState(c.state), c.image);
    }
    // currentTitle follows the button's live state and is mirrored into the title label's text.
    button->setEnabled(false);
    EXPECT_EQ(button->currentTitle(), "Wait");
    EXPECT_EQ(button->titleLabel()->text(), "Wait");
    button->setEnabled(true);
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Get code");
    // Selected alone has no image of its own, so the normal image is shown.
    EXPECT_EQ(button->currentImage(), normal);
}

// A Custom button's default title colour is white and ignores tint. A System button's default is
// (0,122,255), and its title label follows a new tint colour.
TEST_F(Buttons, DefaultTitleColourIsWhiteForCustomAndBlueForSystem) {
    auto custom = ui::make<ui::Button>(ui::ButtonType::Custom);
    auto system = ui::make<ui::Button>(ui::ButtonType::System);
    custom->setTitle("a");
    system->setTitle("a");
    EXPECT_EQ(custom->currentTitleColor(), Color::white());
    EXPECT_EQ(system->currentTitleColor(), Color::rgb255(0, 122, 255));
    EXPECT_EQ(system->titleLabel()->textColor(), Color::rgb255(0, 122, 255));
    system->setTintColor(Color::rgb255(247, 91, 71));
    EXPECT_EQ(system->titleLabel()->textColor(), Color::rgb255(247, 91, 71));
    custom->setTintColor(Color::rgb255(247, 91, 71));
    EXPECT_EQ(custom->currentTitleColor(), Color::white());
}

// The metrics count wide characters as the font size and narrow ones as 0.55 of it: 5×15 +
// 3×0.55×15 = 75 + 24.75 = 99.75. The title rect is centred in the 200×44 bounds at (100, 22).
TEST_F(Buttons, TitleAndImageRectsFollowTheMetrics) {
    auto& metrics = environment().textMetrics();
    auto button = add<ui::Button>(Rect(0, 0, 200, 44), ui::ButtonType::Custom);
    button->titleLabel()->setFont(platform::Font::system(15));
    button->setTitle("获取验证码 OK");  // 5 wide + 3 narrow characters
    double titleWidth = metrics.width("获取验证码 OK", platform::Font::system(15));
    EXPECT_DOUBLE_EQ(titleWidth, 5 * 15 + 3 * 0.55 * 15);
    Rect content = button->contentRectForBounds(button->bounds());
    Rect title = button->titleRectForContentRect(content);
    EXPECT_DOUBLE_EQ(title.width(), titleWidth);
    EXPECT_DOUBLE_EQ(title.height(), 18);
    EXPECT_DOUBLE_EQ(title.midX(), 100);
    EXPECT_DOUBLE_EQ(title.midY(), 22);

    button->setImage(tinyImage(20, 20));
    button->setContentEdgeInsets({0, 10, 0, 10});
    // sizeToFit adds up the insets, image and title: 10 + 20 + 99.75 + 10 = 139.75 wide. The
    // height of 20 is the image's, which is taller than the 18-point title.
    button->sizeToFit();
    EXPECT_DOUBLE_EQ(button->frame().width(), 20 + titleWidth + 20);
    EXPECT_DOUBLE_EQ(button->frame().height(), 20);

    // The usual swap: title left of the image.
    button->setFrame(Rect(0, 0, 200, 44));
    // The title shifts left by the image width and the image shifts right by the title width, so
    // the image starts where the title ends. The pair stays centred, putting the title at 100 −
    // 119.75/2 = 40.125.
    button->setTitleEdgeInsets({0, -20, 0, 20});
    button->setImageEdgeInsets({0, titleWidth, 0, -titleWidth});
    content = button->contentRectForBounds(button->bounds());
    title = button->titleRectForContentRect(content);
    Rect image = button->imageRectForContentRect(content);
    EXPECT_NEAR(image.minX(), title.maxX(), 1e-9);
    EXPECT_NEAR(title.minX(), 100 - (20 + titleWidth) / 2, 1e-9);

    // Layout places the label and image view exactly at the rects computed above.
    window->layoutDirtyViews();
    EXPECT_EQ(button->titleLabel()->frame(), title);
    EXPECT_EQ(button->imageView()->frame(), image);
}

// 82.5 points do not fit in 60, so the font shrinks to 15×60/82.5 ≈ 10.91. At a width of 20 it
// would need about 3.64, which is below the 0.5 minimum scale, so it stops at 7.5.
TEST_F(Buttons, ShrinkToFitTitleShrinksIntoTheWidth) {
    auto button = add<ui::Button>(Rect(0, 0, 60, 30), ui::ButtonType::Custom);
    button->setTitle("ABCDEFGHIJ");  // 10 × 0.55 × 15 = 82.5 wide
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumScaleFactor(0.5);
    window->layoutDirtyViews();
    EXPECT_DOUBLE_EQ(button->titleLabel()->frame().width(), 60);
    EXPECT_NEAR(button->titleLabel()->displayedFont().size, 15 * 60 / 82.5, 1e-9);
    button->setFrame(Rect(0, 0, 20, 30));
    window->layoutDirtyViews();
    EXPECT_DOUBLE_EQ(button->titleLabel()->displayedFont().size, 7.5);  // not below half
}

// A newer URL for a state abandons the older one, so the late answer for a.png is ignored while
// the placeholder stays. Highlighted has no URL of its own and reads the Normal one, and both URLs
// were requested.
TEST_F(Buttons, ImageURLsPerStateShowThePlaceholderAndDropAbandonedAnswers) {
    auto source = std::make_shared<ui::RecordingImageSource>();
    environment().install<ui::RemoteImageSource>(source);
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    auto placeholder = tinyImage(4, 4, "placeholder");
    button->setImageURL("http://127.0.0.1/a.png", S::Normal, placeholder);
    EXPECT_EQ(button->currentImage(), placeholder);
    EXPECT_EQ(button->imageURLForState(S::Normal), "http://127.0.0.1/a.png");
    button->setImageURL("http://127.0.0.1/b.png", S::Normal, placeholder);
    auto late = tinyImage(8, 8);
    source->answer("http://127.0.0.1/a.png", late);
    EXPECT_EQ(button->currentImage(), placeholder);
    auto fresh = tinyImage(9, 9);
    source->answer("http://127.0.0.1/b.png", fresh);
    EXPECT_EQ(button->currentImage(), fresh);
    EXPECT_EQ(button->imageURLForState(S::Highlighted), "http://127.0.0.1/b.png");
    EXPECT_EQ(source->requestedURLs(), (std::vector<std::string>{"http://127.0.0.1/a.png", "http://127.0.0.1/b.png"}));
}

// A registered name resolves to its image and keeps the name. An unknown name is still stored but
// yields no image.
TEST_F(Buttons, NamedImagesKeepTheirNames) {
    environment().get<ui::NamedImages>().registerImage("icon_ok", tinyImage(3, 3));
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    button->setImageNamed("icon_ok");
    button->setBackgroundImageNamed("missing_bg", S::Highlighted);
    EXPECT_EQ(button->currentImageName(), "icon_ok");
    ASSERT_NE(button->currentImage(), nullptr);
    EXPECT_EQ(button->currentImage()->name(), "icon_ok");
    EXPECT_EQ(button->backgroundImageNameForState(S::Highlighted), "missing_bg");
    EXPECT_EQ(button->backgroundImageForState(S::Highlighted), nullptr);
}

}  // namespace
}  // namespace coretest

namespace coretest {
namespace {

using ImageViews = CoreTest;

// As with buttons, only the latest URL's answer is applied, and pump delivers it. Setting a named
// image abandons a pending URL as well and clears imageURL to an empty string.
TEST_F(ImageViews, URLShowsThePlaceholderAndDropsALateAnswerForAnAbandonedURL) {
    auto source = std::make_shared<ui::RecordingImageSource>();
    environment().install<ui::RemoteImageSource>(source);
    auto view = add<ui::ImageView>(Rect(0, 0, 50, 50));
    auto placeholder = tinyImage(2, 2, "placeholder");
    view->setImageURL("http://127.0.0.1/first.jpg", placeholder);
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(view->imageURL(), "http://127.0.0.1/first.jpg");
    view->setImageURL("http://127.0.0.1/second.jpg", placeholder);
    source->answer("http://127.0.0.1/first.jpg", tinyImage(5, 5));
    pump();
    EXPECT_EQ(view->image(), placeholder);
    auto second = tinyImage(6, 6);
    source->answer("http://127.0.0.1/second.jpg", second);
    pump();
    EXPECT_EQ(view->image(), second);
    EXPECT_EQ(view->imageURL(), "http://127.0.0.1/second.jpg");

    // A plain image abandons the URL too.
    view->setImageURL("http://127.0.0.1/third.jpg");
    view->setImageNamed("local");
    source->answer("http://127.0.0.1/third.jpg", tinyImage(7, 7));
    pump();
    EXPECT_EQ(view->imageName(), "local");
    EXPECT_EQ(view->imageURL(), "");
}

// Bytes that do not decode make setImageData return false and leave the image empty. A decoded 8×6
// PNG sets the intrinsic size that sizeToFit uses, and an image view starts with user interaction
// off.
TEST_F(ImageViews, BytesDecodeAndTheImageSizesTheView) {
    auto view = ui::make<ui::ImageView>();
    EXPECT_FALSE(view->setImageData({1, 2, 3}));
    EXPECT_EQ(view->image(), nullptr);
    ASSERT_TRUE(view->setImageData(testsupport::makePng(8, 6)));
    EXPECT_EQ(view->intrinsicContentSize(), (Size{8, 6}));
    view->sizeToFit();
    EXPECT_EQ(view->frame().size, (Size{8, 6}));
    EXPECT_FALSE(view->isUserInteractionEnabled());
}

}  // namespace
}  // namespace coretest
