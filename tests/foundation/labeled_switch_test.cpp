// The survey switch on a 375 × 667 screen, tapped and dragged through the driver on the virtual clock.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/controls/labeled_switch.h"
#include "foundation/helpers/color_helpers.h"
#include "platform/base/environment.h"
#include "platform/testing/driver.h"
#include "platform/ui/animation.h"
#include "platform/ui/make.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/geometry.h"
#include "support/screen_fixture.h"

namespace {

namespace ui = platform::ui;
using platform::Color;
using platform::Point;
using platform::Rect;
using Change = LabeledSwitch::KeyValueChange;

using testsupport::expectRect;

// Reads the fill colour the layer is showing now, which can differ from its model value while an
// animation runs or is held at its end. Any value that is not a Color comes back as an empty
// optional.
std::optional<Color> shownFill(const std::shared_ptr<ui::ShapeLayer>& layer) {
    auto value = layer->presentationValue("fillColor");
    if (auto* c = std::get_if<Color>(&value)) return *c;
    return std::nullopt;
}

// Reads the scale the layer is showing now. std::get throws std::bad_variant_access if the shown
// value is not a double, so a missing scale fails the test instead of passing.
double shownScale(const std::shared_ptr<ui::Layer>& layer) {
    return std::get<double>(layer->presentationValue("transform.scale"));
}

// Reads a boolean from the layer's model value, not its presentation. It therefore tells the state
// the switch has set, whatever animation is in flight.
bool layerFlag(const std::shared_ptr<ui::ShapeLayer>& layer, const std::string& key) {
    return std::get<bool>(layer->value(key));
}

// What the survey gives its switches.
const Color kSurveyOn = UIColorMy::colorFormHexRGB("4bd562");
// Both survey colours come from the hex helper, so the tests compare against whatever it yields
// rather than against hand-written channel values.
const Color kSurveyOff = UIColorMy::colorFormHexRGB("eaeaea");

// Each test gets a fresh view controller as the window's root. Switches are placed into its view
// and pumped so that layout and layers are settled before any assertion.
class LabeledSwitchTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen = ui::make<ui::ViewController>();
        window->setRootViewController(screen);
        driver->pump();
    }
    // Drops the fixture's hold on the screen when the base fixture releases what tests keep.
    void releaseHeld() override { screen.reset(); }

    // A survey switch: 77 × 32 at (100, 200), observed for "on".
    std::shared_ptr<LabeledSwitch> placeSwitch(Rect frame = Rect(100, 200, 77, 32)) {
        auto made = ui::make<LabeledSwitch>(frame);
        screen->view()->addSubview(made);
        // The observer records the state at the moment of each call. Turning a switch on from off
        // therefore yields "will off" then "did on", because the will-change call still sees the
        // old state.
        made->addOnObserver([this](LabeledSwitch& s, Change change) {
            observed.push_back((change == Change::WillChange ? "will " : "did ") + std::string(s.isOn() ? "on" : "off"));
        });
        driver->pump();
        return made;
    }

    // Down at the switch's centre, moved by each x offset in turn, then lifted; the thumb's x after
    // each move is recorded.
    std::vector<double> drag(const std::shared_ptr<LabeledSwitch>& target, const std::vector<double>& offsets) {
        std::vector<double> thumbXs;
        // The start is converted to window coordinates (a null target), the space the driver's
        // moves use. Only x changes afterwards, so the finger stays on the switch's centre line.
        Point start = target->convertPointTo(target->bounds().center(), nullptr);
        EXPECT_TRUE(driver->touchDown(target));
        for (double dx : offsets) {
            EXPECT_TRUE(driver->moveTouch({start.x + dx, start.y}));
            // The thumb x is read right after each move, with no clock advance, so it shows where
            // the drag itself put the thumb.
            thumbXs.push_back(target->thumbLayer()->frame().x());
        }
        EXPECT_TRUE(driver->release());
        return thumbXs;
    }

    // Counts one event among all those the control records as sent, for checks where other touch
    // events may come in between.
    static int count(const std::vector<ui::ControlEvents>& events, ui::ControlEvents event) {
        int n = 0;
        for (auto e : events) n += e == event ? 1 : 0;
        return n;
    }

    std::shared_ptr<ui::ViewController> screen;
    // Entries from the observer placeSwitch installs, in call order. Tests clear it before the
    // part they check.
    std::vector<std::string> observed;
};

// ---- Making one --------------------------------------------------------------------------------------

TEST_F(LabeledSwitchTest, SizesLayersAndLabelByFrame) {
    struct Case {
        Rect frame;
        double height;  // after the clamp
    };
    // As the cases show, a height up to 0.65 × width is kept and a taller one becomes ceil(0.6 ×
    // width). For 40 × 40, 40 exceeds 26, so the height is 0.6 × 40 = 24. For 50 × 40, 40 exceeds
    // 32.5, giving 30.
    const std::vector<Case> cases = {
        {Rect(100, 200, 77, 32), 32},   // 32 is not more than 0.65 × 77
        {Rect(100, 200, 40, 40), 24},   // ceil(0.6 × 40)
        {Rect(100, 200, 100, 65), 65},  // exactly 0.65 × w stays
        {Rect(100, 200, 50, 40), 30},
        // 0.6 × w is 30.000000000000178 in doubles (ceiling 31), exactly 30 in 32-bit float.
        {Rect(100, 200, 50.0000000000003, 40), 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame.width() << " x " << c.frame.height());
        auto made = ui::make<LabeledSwitch>(c.frame);
        double w = c.frame.width();
        double h = c.height;
        // The track fills the clamped frame with fully rounded ends, the inner area is inset 1.5
        // on each side, and the thumb is a square inset 2. For 77 × 32 that makes the thumb 28 ×
        // 28 at (2, 2).
        expectRect(made->frame(), Rect(100, 200, w, h), "frame");
        expectRect(made->backLayer()->frame(), Rect(0, 0, w, h), "track");
        EXPECT_DOUBLE_EQ(made->backLayer()->cornerRadius(), h / 2);
        expectRect(made->fillLayer()->frame(), Rect(1.5, 1.5, w - 3, h - 3), "inner area");
        expectRect(made->thumbLayer()->frame(), Rect(2, 2, h - 4, h - 4), "thumb");
        EXPECT_DOUBLE_EQ(made->thumbLayer()->shadowOpacity(), 0.3);
        // The label takes the frame as given.
        ASSERT_TRUE(made->satisfyLabel());
        // The label uses the frame's unclamped height. For 40 × 40 it is 30 wide and 40 tall,
        // while the switch itself is only 24 tall.
        expectRect(made->satisfyLabel()->frame(), Rect(5, 0, w - 10, c.frame.height()), "label");
        EXPECT_EQ(made->satisfyLabel()->font(), platform::Font::system(14));
        EXPECT_EQ(made->satisfyLabel()->text(), "");
    }
}

TEST_F(LabeledSwitchTest, StartsOffWithTheFloatColourConstants) {
    auto made = placeSwitch();
    EXPECT_FALSE(made->isOn());
    EXPECT_FALSE(layerFlag(made->backLayer(), "isOn"));
    EXPECT_TRUE(layerFlag(made->fillLayer(), "isVisible"));
    ASSERT_TRUE(made->onTintColor());
    // The default tint channels are compared exactly with single-precision values widened to
    // double, not with decimal literals.
    EXPECT_EQ(made->onTintColor()->r, 0.27000001072883606);
    EXPECT_EQ(made->onTintColor()->g, static_cast<double>(0.85f));
    EXPECT_EQ(made->onTintColor()->b, static_cast<double>(0.37f));
    EXPECT_EQ(made->tintColor(), (Color{0.8999999761581421, 0.8999999761581421, 0.8999999761581421, 1}));
    // While off, the track's model fill is the off tint.
    EXPECT_EQ(made->backLayer()->fillColor(), made->tintColor());
    EXPECT_EQ(made->backgroundColor(), Color::clear());
}

TEST_F(LabeledSwitchTest, InterfaceFileSwitchHasNoLabel) {
    bool propertiesSawLayers = false;
    // The callback runs after the layers exist, which propertiesSawLayers confirms, and the switch
    // it makes gets no label.
    auto made = LabeledSwitch::fromInterfaceFile(Rect(10, 10, 40, 40), [&](LabeledSwitch& s) {
        propertiesSawLayers = static_cast<bool>(s.thumbLayer());
    });
    EXPECT_TRUE(propertiesSawLayers);
    EXPECT_FALSE(made->satisfyLabel());
    EXPECT_TRUE(made->subviews().empty());
    // The height clamp still applies without a label: 40 × 40 becomes 40 × 24.
    expectRect(made->frame(), Rect(10, 10, 40, 24), "frame");
    // It works without one.
    screen->view()->addSubview(made);
    driver->pump();
    ASSERT_TRUE(driver->tap(made));
    EXPECT_TRUE(made->isOn());
}

// ---- Setting the state ----------------------------------------------------------------------------

TEST_F(LabeledSwitchTest, SettingTheCurrentStateOnlyRewritesTheLabel) {
    auto made = placeSwitch();
    // Setting the state the switch already has rewrites the label's text, colour and alignment. It
    // sends no event, calls no observer, moves no layer and starts no animation.
    made->setOn(false);
    EXPECT_EQ(made->satisfyLabel()->text(), "不满意");
    EXPECT_EQ(made->satisfyLabel()->textColor(), UIColorMy::colorFormHexRGB("bababa"));
    EXPECT_EQ(made->satisfyLabel()->textAlignment(), ui::TextAlignment::Right);
    EXPECT_TRUE(made->sentEvents().empty());
    EXPECT_TRUE(observed.empty());
    expectRect(made->thumbLayer()->frame(), Rect(2, 2, 28, 28), "thumb stays off");
    EXPECT_TRUE(made->backLayer()->animationKeys().empty());
    EXPECT_TRUE(made->fillLayer()->animationKeys().empty());

    // An unanimated change lands at once: one ValueChanged, both observer calls and the label
    // rewritten. The thumb moves to 47 = 77 − 2 − 28, the track takes the on tint and the inner
    // area is at scale 0 with nothing to wait for.
    made->setOn(true);
    EXPECT_EQ(made->sentEvents(), (std::vector<ui::ControlEvents>{ui::ControlEvent::ValueChanged}));
    EXPECT_EQ(observed, (std::vector<std::string>{"will off", "did on"}));
    EXPECT_EQ(made->satisfyLabel()->text(), "满意");
    EXPECT_EQ(made->satisfyLabel()->textColor(), Color::white());
    EXPECT_EQ(made->satisfyLabel()->textAlignment(), ui::TextAlignment::Left);
    expectRect(made->thumbLayer()->frame(), Rect(47, 2, 28, 28), "thumb on");
    EXPECT_EQ(made->backLayer()->fillColor(), made->onTintColor());
    EXPECT_EQ(shownScale(made->fillLayer()), 0);

    // Again with the same state, animated: the label is written again, nothing else happens.
    made->satisfyLabel()->setText("x");
    made->satisfyLabel()->setTextColor(Color::black());
    made->clearSentEvents();
    observed.clear();
    made->setOn(true, true);
    EXPECT_EQ(made->satisfyLabel()->text(), "满意");
    EXPECT_EQ(made->satisfyLabel()->textColor(), Color::white());
    EXPECT_TRUE(made->sentEvents().empty());
    EXPECT_TRUE(observed.empty());
    expectRect(made->thumbLayer()->frame(), Rect(47, 2, 28, 28), "thumb stays on");
    EXPECT_TRUE(made->backLayer()->animationKeys().empty());
    EXPECT_TRUE(made->fillLayer()->animationKeys().empty());
}

TEST_F(LabeledSwitchTest, ColoursGivenWhileOn) {
    auto made = placeSwitch();
    made->setOn(true);
    // As the survey does: on first, then its colours.
    made->setOnTintColor(kSurveyOn);
    // While on, a new on tint repaints the track at once, both in its model and in what it shows.
    EXPECT_EQ(made->backLayer()->fillColor(), kSurveyOn);
    EXPECT_EQ(shownFill(made->backLayer()), kSurveyOn);
    made->setTintColor(kSurveyOff);
    // An off tint given while on leaves the shown colour as it is.
    EXPECT_EQ(shownFill(made->backLayer()), kSurveyOn);

    made->setOn(false);
    // Turning off shows the off tint given earlier.
    EXPECT_EQ(shownFill(made->backLayer()), kSurveyOff);
    // While off, a new off colour repaints and a new on colour waits.
    made->setTintColor(Color::gray(0.5));
    EXPECT_EQ(shownFill(made->backLayer()), Color::gray(0.5));
    made->setOnTintColor(Color::black());
    EXPECT_EQ(shownFill(made->backLayer()), Color::gray(0.5));
}

TEST_F(LabeledSwitchTest, AnimatedChangesFadeTheTrackAndScaleTheInnerArea) {
    auto made = placeSwitch();
    // The colours are set before the change so that the animation's endpoints are known values.
    made->setOnTintColor(kSurveyOn);
    made->setTintColor(kSurveyOff);
    made->setOn(true, true);
    auto colour = made->backLayer()->animation("animateColor");
    ASSERT_TRUE(colour);
    EXPECT_DOUBLE_EQ(colour->duration, 0.22);
    EXPECT_EQ(colour->fromValue, ui::LayerValue(kSurveyOff));
    EXPECT_EQ(colour->toValue, ui::LayerValue(kSurveyOn));
    // Because it is kept on completion, the end colour stays on screen after the animation
    // finishes, which the checks after advance(0.22) and advance(1) rely on.
    EXPECT_FALSE(colour->removedOnCompletion);
    auto scale = made->fillLayer()->animation("animateScale");
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->fromValue, ui::LayerValue(1.0));
    EXPECT_EQ(scale->toValue, ui::LayerValue(0.0));
    EXPECT_EQ(scale->timing, ui::TimingFunction::EaseInEaseOut);
    // The thumb moved inside a 0.3-s transaction.
    auto& transactions = environment().get<ui::Animations>().transactions();
    ASSERT_FALSE(transactions.empty());
    bool thumbTransaction = false;
    for (auto& t : transactions) thumbTransaction |= t->duration == 0.3;
    EXPECT_TRUE(thumbTransaction);

    // Advancing exactly the colour animation's 0.22 s reaches the end values.
    advance(0.22);
    // Kept once done: the track shows the on colour and the inner area is gone.
    EXPECT_EQ(shownFill(made->backLayer()), kSurveyOn);
    EXPECT_EQ(shownScale(made->fillLayer()), 0);
    advance(1);
    EXPECT_EQ(shownFill(made->backLayer()), kSurveyOn);

    // Off again: the kept animations give way to ones running the other way.
    made->setOn(false, true);
    advance(0.22);
    EXPECT_EQ(shownFill(made->backLayer()), kSurveyOff);
    EXPECT_EQ(shownScale(made->fillLayer()), 1);
}

// ---- Touches ---------------------------------------------------------------------------------------

TEST_F(LabeledSwitchTest, TapTogglesWithOneValueChangedAndTheObservers) {
    auto made = placeSwitch();
    int valueChanges = 0;
    // Action calls are counted apart from sentEvents, so both the target-action path and the
    // control's own record are checked.
    made->addAction(ui::ControlEvent::ValueChanged, [&](ui::Control&) { ++valueChanges; });

    ASSERT_TRUE(driver->tap(made));
    EXPECT_TRUE(made->isOn());
    EXPECT_EQ(valueChanges, 1);
    EXPECT_EQ(count(made->sentEvents(), ui::ControlEvent::ValueChanged), 1);
    EXPECT_EQ(count(made->sentEvents(), ui::ControlEvent::TouchDown), 1);
    EXPECT_EQ(observed, (std::vector<std::string>{"will off", "did on"}));
    EXPECT_EQ(made->satisfyLabel()->text(), "满意");
    // pressed is clear once the tap ends.
    EXPECT_FALSE(made->pressed());
    // 0.3 s covers the thumb's transaction and the 0.22-s colour and scale animations, so every
    // shown value is at its end.
    advance(0.3);
    expectRect(made->thumbLayer()->frame(), Rect(47, 2, 28, 28), "thumb on");
    EXPECT_EQ(shownFill(made->backLayer()), made->onTintColor());
    EXPECT_EQ(shownScale(made->fillLayer()), 0);

    made->clearSentEvents();
    observed.clear();
    ASSERT_TRUE(driver->tap(made));
    EXPECT_FALSE(made->isOn());
    EXPECT_EQ(valueChanges, 2);
    EXPECT_EQ(count(made->sentEvents(), ui::ControlEvent::ValueChanged), 1);
    EXPECT_EQ(observed, (std::vector<std::string>{"will on", "did off"}));
    advance(0.3);
    expectRect(made->thumbLayer()->frame(), Rect(2, 2, 28, 28), "thumb off");
    EXPECT_EQ(shownFill(made->backLayer()), made->tintColor());
    EXPECT_EQ(shownScale(made->fillLayer()), 1);
}

TEST_F(LabeledSwitchTest, ObserversWithAnOwnerLapseAndCanBeRemoved) {
    auto made = placeSwitch();
    // Any shared object can serve as the owner, since only its lifetime matters to the observer.
    auto owner = std::make_shared<int>(0);
    int owned = 0;
    int removable = 0;
    made->addOnObserver([&](LabeledSwitch&, Change) { ++owned; }, owner);
    auto id = made->addOnObserver([&](LabeledSwitch&, Change) { ++removable; });
    made->setOn(true);
    // Each change makes two calls, will and did, so one change counts 2.
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(removable, 2);
    owner.reset();
    made->removeOnObserver(id);
    // After the owner is gone and the other observer is removed by its id, neither runs. The
    // fixture's own observer still records both calls, giving 4 entries over the two changes.
    made->setOn(false);
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(removable, 2);
    EXPECT_EQ(observed.size(), 4u);
}

TEST_F(LabeledSwitchTest, DraggingKeepsTheThumbInTheTrackAndSettlesAtAnEnd) {
    // 77 × 32: the thumb runs from x 1 to x 46 while dragged and rests at 2 (off) or 47 (on).
    // The first move of 12 only begins the drag; the thumb's centre is at the middle (38.5) when x is 24.5.
    struct Case {
        const char* name;
        bool startOn;
        std::vector<double> offsets;
        std::vector<double> thumbXs;
        bool endsOn;
        double settledX;
    };
    // Once the first move has begun the drag, the thumb follows the finger from touch-down, then
    // by each later step, clamped to 1–46. From off, 22.5 gives 2 + 22.5 = 24.5. In the last case
    // −30 gives 47 − 30 = 17, and returning to 0 adds 30, giving 47, held at 46. At the lift the
    // switch is on when the centre, x + 14, passes 38.5.
    const std::vector<Case> cases = {
        {"far right is held at 46", false, {12, 60, 200}, {2, 46, 46}, true, 47},
        {"far left is held at 1", true, {-12, -60, -200}, {47, 1, 1}, false, 2},
        {"ending exactly at the middle switches off", false, {12, 22.5}, {2, 24.5}, false, 2},
        {"ending just past the middle switches on", false, {12, 23.5}, {2, 25.5}, true, 47},
        {"back over the middle from on", true, {-12, -30}, {47, 17}, false, 2},
        {"a drag that comes back stays on", true, {-12, -30, 0}, {47, 17, 46}, true, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = placeSwitch();
        // The state is set before the records are cleared, so only the drag's own events and
        // observer calls are counted.
        made->setOn(c.startOn);
        made->clearSentEvents();
        observed.clear();

        EXPECT_EQ(drag(made, c.offsets), c.thumbXs);
        EXPECT_EQ(made->isOn(), c.endsOn);
        EXPECT_FALSE(made->dragging());
        EXPECT_FALSE(made->pressed());
        EXPECT_EQ(made->thumbLayer()->frame().x(), c.settledX);
        // The track's isOn flag and the inner area's visibility end up matching the final state;
        // the inner area is visible only when off.
        EXPECT_EQ(layerFlag(made->backLayer(), "isOn"), c.endsOn);
        EXPECT_EQ(layerFlag(made->fillLayer(), "isVisible"), !c.endsOn);
        // A drag that ends in its starting state sends no ValueChanged and calls no observer. One
        // that changes the state sends exactly one ValueChanged and makes two observer calls.
        int changes = c.endsOn != c.startOn ? 1 : 0;
        EXPECT_EQ(count(made->sentEvents(), ui::ControlEvent::ValueChanged), changes);
        EXPECT_EQ(observed.size(), static_cast<std::size_t>(2 * changes));
        EXPECT_EQ(made->satisfyLabel()->text(), c.endsOn ? "满意" : "不满意");
        // Each switch is removed and the clock advanced a second before the next case, so no
        // switch or running animation carries over.
        made->removeFromSuperview();
        advance(1);
    }
}

TEST_F(LabeledSwitchTest, DraggingRepaintsTheTrackAtTheMiddleAndReportsWhereTheFingerIs) {
    auto made = placeSwitch();
    Point start = made->convertPointTo(made->bounds().center(), nullptr);
    ASSERT_TRUE(driver->touchDown(made));
    // pressed is set on touch-down, before any move.
    EXPECT_TRUE(made->pressed());
    // The inner area gives way to the finger while off.
    EXPECT_FALSE(layerFlag(made->fillLayer(), "isVisible"));
    ASSERT_TRUE(driver->moveTouch({start.x + 12, start.y}));
    // The 12-point move begins the drag; the thumb does not move on it.
    EXPECT_TRUE(made->dragging());
    ASSERT_TRUE(driver->moveTouch({start.x + 30, start.y}));  // thumb x 32: past the middle
    // Crossing the middle flips the track's isOn flag and starts its colour animation at once,
    // while the switch's own state stays off until the lift.
    EXPECT_TRUE(layerFlag(made->backLayer(), "isOn"));
    EXPECT_TRUE(made->backLayer()->animation("animateColor"));
    EXPECT_FALSE(made->isOn());
    ASSERT_TRUE(driver->moveTouch({start.x - 5, start.y}));  // thumb x 1: back left of it
    EXPECT_FALSE(layerFlag(made->backLayer(), "isOn"));
    made->clearSentEvents();
    ASSERT_TRUE(driver->moveTouch({start.x + 100, start.y}));  // finger outside the switch, thumb held at 46
    // Leaving the switch's bounds sends only TouchDragOutside. The thumb is held at 46, past the
    // middle, so the track reads on.
    EXPECT_EQ(made->sentEvents(), (std::vector<ui::ControlEvents>{ui::ControlEvent::TouchDragOutside}));
    EXPECT_TRUE(layerFlag(made->backLayer(), "isOn"));
    made->clearSentEvents();
    ASSERT_TRUE(driver->moveTouch({start.x + 30, start.y}));  // back inside; the thumb goes 70 left, to 1
    EXPECT_EQ(made->sentEvents(), (std::vector<ui::ControlEvents>{ui::ControlEvent::TouchDragInside}));
    // The step back of −70 takes the thumb from 46 to −24, held at 1.
    EXPECT_EQ(made->thumbLayer()->frame().x(), 1);
    EXPECT_FALSE(layerFlag(made->backLayer(), "isOn"));
    ASSERT_TRUE(driver->release());
    // Lifted with the thumb at 1, its centre at 15 is left of 38.5, so the switch stays off. No
    // ValueChanged is sent, the thumb rests at 2 and the inner area shows again.
    EXPECT_FALSE(made->isOn());
    EXPECT_EQ(count(made->sentEvents(), ui::ControlEvent::ValueChanged), 0);
    EXPECT_EQ(made->thumbLayer()->frame().x(), 2);
    EXPECT_TRUE(layerFlag(made->fillLayer(), "isVisible"));
}

TEST_F(LabeledSwitchTest, CancelledDragGoesBackToTheState) {
    auto made = placeSwitch();
    Point start = made->convertPointTo(made->bounds().center(), nullptr);
    // The touch goes through the window rather than the driver, so it can be cancelled instead of
    // lifted.
    auto touch = window->beginTouch(start);
    window->moveTouch(touch, {start.x + 12, start.y});
    window->moveTouch(touch, {start.x + 40, start.y});
    ASSERT_TRUE(made->dragging());
    // 2 + 40 = 42, because the first move of 12 only began the drag.
    ASSERT_EQ(made->thumbLayer()->frame().x(), 42);
    ASSERT_TRUE(layerFlag(made->backLayer(), "isOn"));
    // Cancelling ends the drag and returns every layer to the off state the switch still has. No
    // ValueChanged or observer call is made, even though the thumb had passed the middle.
    window->cancelTouch(touch);
    EXPECT_FALSE(made->isOn());
    EXPECT_FALSE(made->dragging());
    EXPECT_FALSE(made->pressed());
    EXPECT_EQ(made->thumbLayer()->frame().x(), 2);
    EXPECT_FALSE(layerFlag(made->backLayer(), "isOn"));
    EXPECT_TRUE(layerFlag(made->fillLayer(), "isVisible"));
    EXPECT_EQ(count(made->sentEvents(), ui::ControlEvent::ValueChanged), 0);
    EXPECT_TRUE(observed.empty());
}

TEST_F(LabeledSwitchTest, TouchEventsAreSentOnceEach) {
    auto made = placeSwitch();
    ASSERT_TRUE(driver->touchDown(made));
    EXPECT_EQ(made->sentEvents(), (std::vector<ui::ControlEvents>{ui::ControlEvent::TouchDown}));
    // The lift ends in the tap, which cancels the switch's own touch.
    ASSERT_TRUE(driver->release());
    EXPECT_EQ(made->sentEvents(), (std::vector<ui::ControlEvents>{ui::ControlEvent::TouchDown,
                                                                   ui::ControlEvent::ValueChanged,
                                                                   ui::ControlEvent::TouchUpOutside}));
    // Delivered directly, an ended touch sends touch up inside.
    made->clearSentEvents();
    // Called directly with an empty touch set, touchesEnded still reports TouchUpInside.
    made->touchesEnded({});
    EXPECT_EQ(made->sentEvents(), (std::vector<ui::ControlEvents>{ui::ControlEvent::TouchUpInside}));
}

TEST_F(LabeledSwitchTest, DisabledShowsAtHalfOpacityAndRefusesTaps) {
    auto made = placeSwitch();
    // Disabling dims the switch to half opacity and the driver's tap reports that it did not land.
    // Enabling restores full opacity, and taps work again.
    made->setEnabled(false);
    EXPECT_DOUBLE_EQ(made->alpha(), 0.5);
    EXPECT_FALSE(driver->tap(made));
    EXPECT_FALSE(made->isOn());
    made->setEnabled(true);
    EXPECT_DOUBLE_EQ(made->alpha(), 1.0);
    EXPECT_TRUE(driver->tap(made));
    EXPECT_TRUE(made->isOn());
}

}  // namespace
