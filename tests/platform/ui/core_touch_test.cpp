// Hit-testing, touch delivery, the responder chain and gesture recognisers.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "platform/base/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace coretest {
namespace {

using ui::ControlEvent::TouchDown;
using ui::ControlEvent::TouchUpInside;

// Writes every touch it hears, by phase.
class TouchLog : public ui::View {
public:
    using View::View;
    // Each handler logs its phase and then passes the touches on to the base view, so they still
    // travel up the responder chain.
    void touchesBegan(const ui::Touches& t) override { log.push_back("began"), View::touchesBegan(t); }
    void touchesMoved(const ui::Touches& t) override { log.push_back("moved"), View::touchesMoved(t); }
    void touchesEnded(const ui::Touches& t) override { log.push_back("ended"), View::touchesEnded(t); }
    void touchesCancelled(const ui::Touches& t) override { log.push_back("cancelled"), View::touchesCancelled(t); }
    std::vector<std::string> log;
};

// Stands at the end of the responder chain and counts the touches that begin there.
class AppResponder : public ui::Responder {
public:
    void touchesBegan(const ui::Touches&) override { ++began; }
    int began = 0;
};

using HitTest = CoreTest;

// A button inside an image view cannot be reached while the image view has touches off, because
// its refusal covers the whole subtree.
TEST_F(HitTest, ButtonInsideTouchesOffImageViewIsUnreachableUntilTouchesTurnOn) {
    auto card = add<ui::ImageView>(Rect(20, 100, 300, 200));
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(10, 10, 100, 44));
    card->addSubview(button);
    int taps = 0;
    button->addAction(TouchUpInside, [&](ui::Control&) { ++taps; });

    // An image view starts with touches off, and hitRefusal gives the reason.
    EXPECT_FALSE(card->isUserInteractionEnabled());  // image views start touches-off
    EXPECT_EQ(card->hitRefusal(), "touches off");
    auto touch = tap(button);
    EXPECT_NE(touch->view(), button);
    EXPECT_EQ(taps, 0);

    card->setUserInteractionEnabled(true);
    touch = tap(button);
    EXPECT_EQ(touch->view(), button);
    EXPECT_EQ(taps, 1);
}

// Each case builds a fresh container, sets one refusing state on it and checks the reason given.
// Then it taps the button inside, and removes the container before the next case.
TEST_F(HitTest, HiddenTransparentAndTouchesOffSubtreesGetNothing) {
    struct Case {
        const char* name;
        std::function<void(ui::View&)> apply;
        const char* refusal;
    };
    std::vector<Case> cases = {
        {"hidden", [](ui::View& v) { v.setHidden(true); }, "hidden"},
        {"alpha 0.005", [](ui::View& v) { v.setAlpha(0.005); }, "transparent"},
        {"touches off", [](ui::View& v) { v.setUserInteractionEnabled(false); }, "touches off"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = add<ui::View>(Rect(0, 0, 200, 200));
        auto button = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(50, 50, 100, 100));
        container->addSubview(button);
        c.apply(*container);
        // The reason text names which state refused: hidden, transparent or touches off.
        EXPECT_EQ(container->hitRefusal(), c.refusal);
        auto touch = tap(button);
        EXPECT_NE(touch->view(), button);
        EXPECT_TRUE(button->sentEvents().empty());
        container->removeFromSuperview();
    }
    // alpha 0.01 still counts as visible.
    auto faint = add<ui::Button>(Rect(0, 300, 100, 100), ui::ButtonType::Custom);
    // Alpha 0.005 counts as transparent, but 0.01 is still hit.
    faint->setAlpha(0.01);
    EXPECT_EQ(tap(faint)->view(), faint);
}

// A view added later lies on top and takes the touch even though the button is under the same
// point.
TEST_F(HitTest, CoveringOverlayTakesTheTouch) {
    auto button = add<ui::Button>(Rect(20, 20, 100, 44), ui::ButtonType::Custom);
    auto overlay = add<TouchLog>(Rect(0, 0, 375, 667));
    overlay->setAccessibilityIdentifier("overlay");
    auto touch = tap(button);
    EXPECT_EQ(touch->view(), overlay);
    EXPECT_TRUE(button->sentEvents().empty());
    EXPECT_EQ(overlay->log, (std::vector<std::string>{"began", "ended"}));

    // Behind a touches-off overlay the button is reachable again.
    overlay->setUserInteractionEnabled(false);
    // With the overlay's touches off, hit-testing passes through it to the button beneath.
    EXPECT_EQ(tap(button)->view(), button);
}

// Hit-testing does not look at a child's part that lies outside its parent's bounds.
TEST_F(HitTest, PointsOutsideAParentNeverReachItsChildren) {
    auto parent = add<ui::View>(Rect(0, 0, 100, 100));
    auto child = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(50, 50, 100, 100));  // half outside
    parent->addSubview(child);
    EXPECT_EQ(window->hitTest({75, 75}), child);
    // (125, 125) is inside the child's frame but outside its 100 × 100 parent, so the window
    // itself is hit.
    EXPECT_EQ(window->hitTest({125, 125}), window);
}

// Hit-testing uses where views are drawn, taking the parent's bounds offset and the view's own
// transform into account.
TEST_F(HitTest, TransformedAndOffsetViewsHitWhereTheyShow) {
    auto scroller = add<ui::View>(Rect(0, 100, 375, 300));
    // A bounds origin of y 200 shifts the content up by 200, so a child at y 250 shows 50 below
    // the scroller's top edge.
    scroller->setBounds(Rect(0, 200, 375, 300));  // scrolled 200 down
    auto row = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(0, 250, 375, 44));
    scroller->addSubview(row);
    // The row shows at 100 + 50 = 150 in the window, so y 160 lies in its 150 to 194 band.
    EXPECT_EQ(window->hitTest({10, 160}), row);  // 100 + (250 − 200) + 10
    EXPECT_DOUBLE_EQ(row->convertPointTo(Point{0, 0}, nullptr).y, 150);

    auto scaled = add<ui::Button>(Rect(100, 500, 100, 100), ui::ButtonType::Custom);
    scaled->setTransform(platform::AffineTransform::scale(0.5, 0.5));
    // Scaling by half about the centre (150, 550) turns 100 × 100 into 50 × 50 at (125, 525).
    EXPECT_EQ(scaled->frame(), Rect(125, 525, 50, 50));
    EXPECT_EQ(window->hitTest({130, 530}), scaled);
    // (110, 510) is inside the unscaled square but outside the drawn 50 × 50, so it misses.
    EXPECT_NE(window->hitTest({110, 510}), scaled);
}

// A label starts with touches off, so a tap on it reaches the button behind.
TEST_F(HitTest, LabelsStartTouchesOffAndTouchesPassToTheViewBehind) {
    auto button = add<ui::Button>(Rect(0, 0, 200, 100), ui::ButtonType::Custom);
    auto label = ui::make<ui::Label>(Rect(0, 0, 200, 100));
    label->setText("on top");
    window->addSubview(label);
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_EQ(tap(label)->view(), button);
}

// While an animation runs on a view, touches to it are refused unless that animation was started
// with allowUserInteraction.
TEST_F(HitTest, AnimatingViewsRefuseTouchesUnlessAllowed) {
    auto button = add<ui::Button>(Rect(0, 0, 200, 100), ui::ButtonType::Custom);
    ui::animate(0.3, [&] { button->setAlpha(0.5); });
    EXPECT_EQ(button->hitRefusal(), "animating");
    EXPECT_NE(tap(button)->view(), button);
    // Once the 0.3-second animation ends, the button takes touches again.
    advance(0.3);
    EXPECT_EQ(tap(button)->view(), button);

    ui::AnimationOptions allow;
    allow.allowUserInteraction = true;
    ui::animate(0.3, 0, allow, [&] { button->setAlpha(1); });
    EXPECT_TRUE(button->isAnimating());
    EXPECT_EQ(tap(button)->view(), button);
}

TEST_F(HitTest, TouchGateBlockersRefuseWithTheirReason) {
    auto button = add<ui::Button>(Rect(0, 0, 200, 100), ui::ButtonType::Custom);
    auto& gate = environment().get<ui::TouchGate>();
    // A blocker that refuses every touch with the same reason. The returned id is what
    // removeBlocker needs.
    auto id = gate.addBlocker([](const std::shared_ptr<ui::View>&, const ui::Window&, Point) {
        return std::optional<std::string>("alert showing");
    });
    auto touch = tap(button);
    // A blocked touch reaches no view and carries the blocker's reason.
    EXPECT_EQ(touch->view(), nullptr);
    EXPECT_EQ(touch->refusal(), "alert showing");
    EXPECT_TRUE(button->sentEvents().empty());
    gate.removeBlocker(id);
    EXPECT_EQ(tap(button)->view(), button);
}

// A touch no view handles climbs the responder chain from the view it hit, through the window, to
// the application responder.
TEST_F(HitTest, UnhandledTouchesTravelUpToTheApplication) {
    auto app = std::make_shared<AppResponder>();
    environment().get<ui::WindowRegistry>().setApplicationResponder(app);
    auto outer = add<TouchLog>(Rect(0, 0, 300, 300));
    auto inner = ui::make<ui::View>(Rect(10, 10, 100, 100));
    outer->addSubview(inner);
    // inner is a plain view and does not handle the touch, so it goes to outer, which logs it and
    // passes it on up.
    tap(inner);
    EXPECT_EQ(outer->log, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(app->began, 1);
    EXPECT_EQ(window->nextResponder(), app);
}

using Gestures = CoreTest;

// A recognised tap calls its target in the Ended state, and by default the view's touch then ends
// as cancelled instead of ended.
TEST_F(Gestures, TapFiresAndTurnsTheViewsEndIntoCancel) {
    auto view = add<TouchLog>(Rect(0, 0, 200, 200));
    auto tapRecognizer = ui::make<ui::TapGestureRecognizer>();
    int fired = 0;
    tapRecognizer->addTarget([&](ui::GestureRecognizer& r) {
        ++fired;
        EXPECT_EQ(r.state(), ui::GestureState::Ended);
        EXPECT_EQ(r.locationIn(view), (Point{100, 100}));
    });
    view->addGestureRecognizer(tapRecognizer);
    tap(view);
    EXPECT_EQ(fired, 1);
    // The view saw the touch begin, but the tap took the end, so the view logged cancelled.
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));

    // With cancelling off, the tap still fires and the view also gets its normal end.
    tapRecognizer->setCancelsTouchesInView(false);
    view->log.clear();
    tap(view);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "ended"}));
}

// A pan stays quiet until the touch moves past a small threshold. It reports its translation from
// the start, and setTranslation rebases later reports.
TEST_F(Gestures, PanReportsTranslationAndResets) {
    auto view = add<ui::View>(Rect(0, 100, 375, 400));
    auto pan = ui::make<ui::PanGestureRecognizer>();
    std::vector<std::pair<ui::GestureState, Point>> seen;
    pan->addTarget([&](ui::GestureRecognizer& r) {
        auto& p = static_cast<ui::PanGestureRecognizer&>(r);
        seen.emplace_back(r.state(), p.translationIn(view));
    });
    view->addGestureRecognizer(pan);
    auto touch = window->beginTouch({100, 200});
    // A 4-point move is under the threshold, so the pan has not begun.
    window->moveTouch(touch, {104, 200});  // under the hysteresis
    EXPECT_TRUE(seen.empty());
    window->moveTouch(touch, {130, 210});
    // Resetting to zero makes (130, 210) the new origin for the reported translation.
    pan->setTranslation({0, 0}, view);
    window->moveTouch(touch, {140, 210});
    window->endTouch(touch);
    ASSERT_EQ(seen.size(), 3u);
    // Began at (130, 210) − (100, 200) = (30, 10). After the reset, the move to (140, 210) gives
    // (10, 0), and the end keeps that value.
    EXPECT_EQ(seen[0], (std::pair{ui::GestureState::Began, Point{30, 10}}));
    EXPECT_EQ(seen[1], (std::pair{ui::GestureState::Changed, Point{10, 0}}));
    EXPECT_EQ(seen[2], (std::pair{ui::GestureState::Ended, Point{10, 0}}));
    // The last touch point (140, 210) in the window is (140, 110) in the view, whose top is at
    // 100.
    EXPECT_EQ(pan->locationIn(view), (Point{140, 110}));
}

// A gesture delegate whose shouldBegin answer the test controls.
class Refusing : public ui::GestureRecognizerDelegate {
public:
    std::optional<bool> gestureRecognizerShouldBegin(ui::GestureRecognizer&) override { return allow; }
    bool allow = false;
};

// While the delegate refuses, the tap does not fire. The recognizer is held back with the delegate
// only weakly; once the delegate is released the default applies and the tap fires.
TEST_F(Gestures, DelegateMayRefuseAndIsHeldWeakly) {
    auto view = add<TouchLog>(Rect(0, 0, 200, 200));
    auto tapRecognizer = ui::make<ui::TapGestureRecognizer>();
    int fired = 0;
    tapRecognizer->addTarget([&](ui::GestureRecognizer&) { ++fired; });
    view->addGestureRecognizer(tapRecognizer);
    auto delegate = std::make_shared<Refusing>();
    tapRecognizer->setDelegate(delegate);
    tap(view);
    EXPECT_EQ(fired, 0);
    // Refused by the delegate, the tap ends Failed and leaves the view's own touch end untouched.
    EXPECT_EQ(tapRecognizer->state(), ui::GestureState::Failed);
    EXPECT_EQ(view->log.back(), "ended");  // a failed tap leaves the view's touches alone
    delegate.reset();  // gone: the platform default (begin) applies
    tap(view);
    EXPECT_EQ(fired, 1);
}

// A tap that requires the pan to fail fires on a still tap, because the pan fails. On a drag only
// the pan fires.
TEST_F(Gestures, TapWaitsForThePanItRequiresToFail) {
    auto view = add<ui::View>(Rect(0, 0, 375, 400));
    auto pan = ui::make<ui::PanGestureRecognizer>();
    auto tapRecognizer = ui::make<ui::TapGestureRecognizer>();
    std::vector<std::string> fired;
    pan->addTarget([&](ui::GestureRecognizer& r) { fired.push_back(std::string("pan ") + ui::gestureStateName(r.state())); });
    tapRecognizer->addTarget([&](ui::GestureRecognizer&) { fired.push_back("tap"); });
    tapRecognizer->requireGestureRecognizerToFail(pan);
    view->addGestureRecognizer(pan);
    view->addGestureRecognizer(tapRecognizer);

    tap(view);
    EXPECT_EQ(fired, (std::vector<std::string>{"tap"}));

    fired.clear();
    auto touch = window->beginTouch({100, 100});
    // A 60-point move is past the pan's threshold, so the pan begins and the tap never fires.
    window->moveTouch(touch, {100, 160});
    window->endTouch(touch);
    EXPECT_EQ(fired, (std::vector<std::string>{"pan began", "pan ended"}));
}

// A control's own tap is not taken by a tap recognizer on an ancestor; only taps elsewhere in the
// container fire that recognizer.
TEST_F(Gestures, ControlsKeepTheirTapsFromAncestorTapRecognizers) {
    auto container = add<ui::View>(Rect(0, 0, 375, 400));
    auto tapRecognizer = ui::make<ui::TapGestureRecognizer>();
    int containerTaps = 0;
    tapRecognizer->addTarget([&](ui::GestureRecognizer&) { ++containerTaps; });
    container->addGestureRecognizer(tapRecognizer);
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(10, 10, 100, 44));
    container->addSubview(button);
    int buttonTaps = 0;
    button->addAction(TouchUpInside, [&](ui::Control&) { ++buttonTaps; });
    tap(button);
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(containerTaps, 0);
    // (300, 300) is inside the container and away from the button, so the container's recognizer
    // fires.
    tapAt({300, 300});
    EXPECT_EQ(containerTaps, 1);
}

// A target registered with an owner only fires while the owner is alive, and the recognizer does
// not keep that owner alive.
TEST_F(Gestures, TargetOwnersAreWeak) {
    auto view = add<ui::View>(Rect(0, 0, 200, 200));
    auto tapRecognizer = ui::make<ui::TapGestureRecognizer>();
    view->addGestureRecognizer(tapRecognizer);
    int fired = 0;
    auto owner = std::make_shared<int>(0);
    tapRecognizer->addTarget([&](ui::GestureRecognizer&) { ++fired; }, owner);
    tap(view);
    owner.reset();
    // The owner is gone, so this tap does not call the target and the count stays at 1.
    tap(view);
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace coretest
