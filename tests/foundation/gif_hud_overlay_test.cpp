// The full-view loading overlay of UIView(GifLoading): sizes, the fade, interruption, and Mend 4
// (no orphaned overlays when adds and hides cross).
#include <memory>
#include <string>

#include "foundation/controls/gif_loading.h"
#include "gif_hud_fixture.h"
#include "platform/media/image.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"

namespace gifhudtest {
namespace {

using UIViewGifLoading::addGifToViewWithGifSize;
using UIViewGifLoading::gifImageView;
using UIViewGifLoading::hideGif;
using UIViewGifLoading::overlayView;

// A 375 × 603 screen placed 64 points down the window, holding a titled button that the overlay
// must cover.
class OverlayTest : public GifHudTest {
protected:
    void SetUp() override {
        GifHudTest::SetUp();
        screen = addView(window, Rect(0, 64, 375, 603));
        button = ui::make<ui::Button>();
        button->setFrame(Rect(100, 100, 100, 40));
        button->setTitle(std::string("提交"));
        screen->addSubview(button);
    }
    void TearDown() override {
        button.reset();
        screen.reset();
        GifHudTest::TearDown();
    }
    // Overlays among the screen's subviews.
    int overlaysOnScreen() const {
        int n = 0;
        for (const auto& v : screen->subviews()) n += v->className() == "Control" ? 1 : 0;
        return n;
    }

    std::shared_ptr<ui::View> screen;
    std::shared_ptr<ui::Button> button;
};

TEST_F(OverlayTest, TheGifTakesTheGivenSizeAndZeroMeansHundred) {
    struct Case {
        Size given;
        Size shown;
    };
    // Zero in either dimension means 100 for that dimension only. The gif is centred in the 375 ×
    // 603 overlay: (80, 0) gives 80 × 100 at ((375 − 80) / 2, (603 − 100) / 2) = (147.5, 251.5).
    // Each pass adds again without hiding, and the count shows the earlier overlay was replaced.
    for (Case c : {Case{{0, 0}, {100, 100}}, Case{{80, 0}, {80, 100}}, Case{{0, 60}, {100, 60}},
                   Case{{50, 40}, {50, 40}}}) {
        addGifToViewWithGifSize(screen, c.given);
        driver->pump();
        auto overlay = overlayView(*screen);
        auto gif = gifImageView(*screen);
        ASSERT_NE(overlay, nullptr);
        ASSERT_NE(gif, nullptr);
        EXPECT_EQ(overlay->superview(), screen);
        EXPECT_EQ(screen->subviews().back(), overlay);
        EXPECT_EQ(overlay->frame(), Rect(0, 0, 375, 603));
        EXPECT_EQ(overlay->backgroundColor(), platform::Color::white());
        EXPECT_EQ(gif->superview(), overlay);
        EXPECT_EQ(gif->frame(), Rect((375 - c.shown.width) / 2, (603 - c.shown.height) / 2, c.shown.width,
                                     c.shown.height));
        ASSERT_NE(gif->image(), nullptr);
        EXPECT_TRUE(gif->isAnimatingImages()) << "default.gif plays";
        EXPECT_EQ(overlaysOnScreen(), 1) << "one overlay, whatever came before";
    }
}

TEST_F(OverlayTest, TheOverlaySwallowsTouchesAndLogsThem) {
    addGifToViewWithGifSize(screen, {0, 0});
    driver->pump();
    // The driver refuses the tap on the button as covered and it sends nothing. A tap on bare
    // overlay at (20, 600) is accepted and writes the log line.
    auto tap = driver->tap(button);
    EXPECT_EQ(tap.refusal(), pt::Refusal::Covered) << tap.reason();
    EXPECT_TRUE(button->sentEvents().empty());
    ASSERT_TRUE(driver->tapAt({20, 600}));
    EXPECT_TRUE(logContains("点击了view"));
}

TEST_F(OverlayTest, HideFadesForThreeTenthsAndThenRemoves) {
    addGifToViewWithGifSize(screen, {0, 0});
    auto overlay = overlayView(*screen);
    hideGif(screen);
    // The fade records 0.3 s ease-out, and alpha reads 0 at once. Removal waits for the end: still
    // attached at 0.29 s, removed after the last 0.01 s, and the button is tappable again.
    auto fade = environment().get<ui::Animations>().lastViewAnimation();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration, 0.3);
    EXPECT_EQ(fade->options.curve, ui::AnimationCurve::EaseOut);
    EXPECT_EQ(overlay->alpha(), 0);

    driver->advance(0.29);
    EXPECT_EQ(overlay->superview(), screen) << "still fading";
    driver->advance(0.01);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(overlayView(*screen), nullptr);
    EXPECT_EQ(gifImageView(*screen), nullptr);
    EXPECT_TRUE(driver->tap(button));
}

TEST_F(OverlayTest, AnInterruptedFadeLeavesTheOverlayAttachedAndInvisible) {
    addGifToViewWithGifSize(screen, {0, 0});
    auto overlay = overlayView(*screen);
    hideGif(screen);
    // After the interrupt, the full 0.3 s passes with the overlay still attached at alpha 0 and
    // still the one overlayView finds.
    environment().get<ui::Animations>().interruptAll();
    driver->advance(0.3);
    EXPECT_EQ(overlay->superview(), screen);
    EXPECT_EQ(overlay->alpha(), 0);
    EXPECT_EQ(overlayView(*screen), overlay);
    // The next add replaces it rather than leaving it behind.
    addGifToViewWithGifSize(screen, {0, 0});
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(overlaysOnScreen(), 1);
}

// Mend 4: the end of the first fade leaves a newer overlay alone.
TEST_F(OverlayTest, AnAddDuringTheFadeKeepsTheNewOverlay) {
    // A second add 0.1 s into the fade removes the fading overlay at once. When the first fade's
    // time runs out, the new overlay keeps its place, alpha and gif, and a later hide removes it
    // in the usual way.
    addGifToViewWithGifSize(screen, {0, 0});
    auto first = overlayView(*screen);
    hideGif(screen);
    driver->advance(0.1);
    addGifToViewWithGifSize(screen, {0, 0});
    auto second = overlayView(*screen);
    auto secondGif = gifImageView(*screen);
    ASSERT_NE(second, first);
    EXPECT_EQ(first->superview(), nullptr) << "the fading one goes at once";

    driver->advance(0.3);
    EXPECT_EQ(second->superview(), screen);
    EXPECT_EQ(second->alpha(), 1);
    EXPECT_EQ(overlayView(*screen), second);
    EXPECT_EQ(gifImageView(*screen), secondGif);
    EXPECT_EQ(overlaysOnScreen(), 1);

    hideGif(screen);
    driver->advance(0.3);
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(overlaysOnScreen(), 0);
    EXPECT_EQ(overlayView(*screen), nullptr);
    EXPECT_TRUE(driver->tap(button));
}

TEST_F(OverlayTest, HideWithoutAnOverlayDoesNothing) {
    // With nothing to hide, no view animation is recorded and nothing is added or removed.
    hideGif(screen);
    EXPECT_EQ(environment().get<ui::Animations>().lastViewAnimation(), nullptr);
    driver->advance(0.3);
    EXPECT_EQ(overlaysOnScreen(), 0);
}

// Once every reference to the screen is dropped mid-fade, the weak pointer expires by the fade's
// end, so nothing else keeps the overlay alive.
TEST_F(OverlayTest, AViewFreedDuringTheFadeTakesItsOverlayWithIt) {
    addGifToViewWithGifSize(screen, {0, 0});
    std::weak_ptr<ui::Control> overlay = overlayView(*screen);
    hideGif(screen);
    screen->removeFromSuperview();
    screen.reset();
    button.reset();
    driver->advance(0.3);
    EXPECT_TRUE(overlay.expired());
}

}  // namespace
}  // namespace gifhudtest
