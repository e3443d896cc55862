// View animations, layer animations, springs and transactions on the virtual clock.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/media/image.h"
#include "platform/ui/layer.h"

namespace coretest {
namespace {

using platform::AffineTransform;
using platform::Color;

using Animations = CoreTest;

// Inside animate the model values take their final values at once, and the completion is timed
// from delay plus duration. Here that is 0.2 + 0.3 = 0.5 s of virtual time, so 0.49 s leaves it
// pending and the further 0.01 s delivers it.
TEST_F(Animations, ChangesAreFinalAtOnceAndTheCompletionComesAtTheDuration) {
    auto view = add<ui::View>(Rect(0, 0, 100, 100));
    std::vector<bool> completions;
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::Linear;
    // The arguments are, in order, duration 0.3, delay 0.2, options, the block of changes and the
    // completion, as the record's duration and delay checks confirm.
    ui::animate(0.3, 0.2, options, [&] {
        view->setAlpha(0);
        view->setFrame(Rect(10, 20, 50, 50));
    }, [&](bool finished) { completions.push_back(finished); });
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    EXPECT_EQ(view->frame(), Rect(10, 20, 50, 50));

    // The Animations service in the environment keeps the last view animation, with the from and
    // to value of each property that each view changed in the block.
    auto record = environment().get<ui::Animations>().lastViewAnimation();
    ASSERT_NE(record, nullptr);
    EXPECT_DOUBLE_EQ(record->duration, 0.3);
    EXPECT_DOUBLE_EQ(record->delay, 0.2);
    EXPECT_EQ(record->options.curve, ui::AnimationCurve::Linear);
    auto* alpha = record->change(view.get(), "alpha");
    ASSERT_NE(alpha, nullptr);
    // The from-value is the property's value before the block ran: 1 for a fresh view's alpha, and
    // the original frame on the next check.
    EXPECT_EQ(alpha->from, ui::LayerValue(1.0));
    EXPECT_EQ(alpha->to, ui::LayerValue(0.0));
    auto* frame = record->change(view.get(), "frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->from, ui::LayerValue(Rect(0, 0, 100, 100)));

    advance(0.49);
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(view->isAnimating());
    // 0.49 + 0.01 reaches the 0.5 s end, so the single completion reports true and the view no
    // longer counts as animating.
    advance(0.01);
    EXPECT_EQ(completions, (std::vector<bool>{true}));
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(record->finished, true);
}

// Each case ends a one-second animation early in a different way, and each must report
// finished=false exactly once while the model value stays at the new center.
TEST_F(Animations, InterruptedAnimationsFinishFalse) {
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<ui::View>&)> interrupt;
    };
    std::vector<Case> cases = {
        {"layer animations removed", [](auto& v) { v->layer()->removeAllAnimations(); }},
        {"view left its window", [](auto& v) { v->removeFromSuperview(); }},
        {"driver interrupts", [this](auto&) { environment().get<ui::Animations>().interruptAll(); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = add<ui::View>(Rect(0, 0, 100, 100));
        std::vector<bool> completions;
        // This overload takes only a duration, the block of changes and the completion.
        ui::animate(1.0, [&] { view->setCenter({200, 200}); }, [&](bool f) { completions.push_back(f); });
        c.interrupt(view);
        EXPECT_FALSE(view->isAnimating());
        // The false completion is checked only after pump runs the pending work, so the interrupt
        // alone need not deliver it synchronously.
        pump();
        EXPECT_EQ(completions, (std::vector<bool>{false}));
        // Going past the one-second duration must not add a second, true, report for an animation
        // already stopped.
        advance(2);
        EXPECT_EQ(completions, (std::vector<bool>{false}));
        EXPECT_EQ(view->center(), (Point{200, 200}));
        // Each case adds its own view, so the view from this case is taken out before the next
        // iteration.
        view->removeFromSuperview();
    }
}

// A change made inside performWithoutAnimation is applied but left out of the surrounding
// animation's record, even though animate still leaves a record.
TEST_F(Animations, WithoutAnimationNothingIsRecorded) {
    auto view = add<ui::View>(Rect(0, 0, 100, 100));
    ui::animate(0.3, [&] {
        ui::performWithoutAnimation([&] { view->setAlpha(0.5); });
    });
    auto record = environment().get<ui::Animations>().lastViewAnimation();
    EXPECT_TRUE(record->changes.empty());
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(Animations, SpringViewAnimationsKeepDampingAndVelocity) {
    auto view = add<ui::View>(Rect(0, 0, 100, 100));
    // The arguments are duration 0.5, delay 0, damping 0.7, initial velocity 0.3, empty options
    // and the changes; the record keeps damping and velocity separately.
    ui::animateWithSpring(0.5, 0, 0.7, 0.3, {}, [&] { view->setTransform(AffineTransform::scale(1.2, 1.2)); });
    auto record = environment().get<ui::Animations>().lastViewAnimation();
    EXPECT_EQ(record->springDamping, 0.7);
    EXPECT_EQ(record->springVelocity, 0.3);
    EXPECT_NE(record->change(view.get(), "transform"), nullptr);
}

// The sweep runs linearly from 0 to 1 over 2 s, so at 0.5 s the shown value is 0.5 / 2 = 0.25. At
// 2 s the animation is removed and the shown value falls back to the model's strokeEnd of 1.
TEST_F(Animations, LayerAnimationShowsItsValueWhileRunningAndWhenKept) {
    auto layer = ui::ShapeLayer::make();
    layer->setStrokeEnd(1);
    auto sweep = ui::LayerAnimation::make("strokeEnd");
    sweep->fromValue = 0.0;
    sweep->toValue = 1.0;
    sweep->duration = 2;
    sweep->timing = ui::TimingFunction::Linear;
    layer->addAnimation(sweep, "sweep");
    // Right after adding, the presentation shows the from-value 0 even though the model holds 1.
    EXPECT_EQ(layer->presentationValue("strokeEnd"), ui::LayerValue(0.0));
    advance(0.5);
    EXPECT_EQ(layer->presentationValue("strokeEnd"), ui::LayerValue(0.25));
    // 0.5 + 1.5 = 2 s, exactly the sweep's duration.
    advance(1.5);
    EXPECT_EQ(layer->animation("sweep"), nullptr);  // removed on completion
    EXPECT_EQ(layer->presentationValue("strokeEnd"), ui::LayerValue(1.0));

    // Kept when done with fill-forwards: the shown value stays the to-value, not the model's.
    std::vector<bool> stops;
    // Only a to-value is given, so the fade starts from the layer's current opacity.
    auto fade = ui::LayerAnimation::make("opacity");
    fade->toValue = 0.0;
    fade->duration = 0.3;
    fade->removedOnCompletion = false;
    fade->fillMode = ui::FillMode::Forwards;
    fade->completion = [&](bool finished) { stops.push_back(finished); };
    layer->addAnimation(fade, "fade");
    advance(0.3);
    EXPECT_EQ(stops, (std::vector<bool>{true}));
    // The model opacity is untouched at 1; only the presentation holds the kept end value.
    EXPECT_DOUBLE_EQ(layer->opacity(), 1);
    EXPECT_EQ(layer->presentationValue("opacity"), ui::LayerValue(0.0));
    EXPECT_NE(layer->animation("fade"), nullptr);
    // Taking the kept animation away shows the model value again.
    layer->removeAllAnimations();
    EXPECT_EQ(layer->presentationValue("opacity"), ui::LayerValue(1.0));
    EXPECT_EQ(stops, (std::vector<bool>{true}));  // no second report for an ended animation

    // Removed while running: stopped unfinished.
    auto pulse = ui::LayerAnimation::make("transform.scale");
    pulse->toValue = 1.5;
    pulse->completion = [&](bool finished) { stops.push_back(finished); };
    layer->addAnimation(pulse, "pulse");
    layer->removeAnimation("pulse");
    EXPECT_EQ(stops, (std::vector<bool>{true, false}));
}

// Arbitrary keys are stored on the layer, a missing key reads as an empty LayerValue, and a key
// that names a property writes that property.
TEST_F(Animations, LayerKeyValuesAndLooks) {
    auto view = add<ui::View>(Rect(0, 0, 51, 31));
    auto layer = view->layer();
    layer->setValue("isOn", true);
    EXPECT_EQ(layer->value("isOn"), ui::LayerValue(true));
    EXPECT_EQ(layer->value("missing"), ui::LayerValue());
    layer->setCornerRadius(15.5);
    layer->setMasksToBounds(true);
    EXPECT_TRUE(view->clipsToBounds());
    layer->setValue("opacity", 0.5);  // a property path goes to the property
    EXPECT_DOUBLE_EQ(view->alpha(), 0.5);
    layer->setAnchorPoint({0, 0});
    // The layer's position is the frame's center under the default anchor, here (25.5, 15.5) for a
    // 51×31 view at the origin. An anchor of (0,0) keeps the position, so the frame's origin moves
    // to it.
    EXPECT_EQ(view->frame(), Rect(25.5, 15.5, 51, 31));  // the position stays, the frame moves
    layer->setPosition({0, 0});
    // With the anchor at (0,0), the position is the frame's origin.
    EXPECT_EQ(view->frame(), Rect(0, 0, 51, 31));

    auto knob = ui::ShapeLayer::make();
    knob->setPath(ui::ShapePath{Rect(0, 0, 27, 27), 13.5});
    knob->setFillColor(Color::white());
    layer->addSublayer(knob);
    EXPECT_EQ(knob->superlayer(), layer);
    knob->removeFromSuperlayer();
    EXPECT_TRUE(layer->sublayers().empty());
}

// The spring keeps every parameter it was given and takes the current scale (1,1) as its start,
// leaving fromValue unset. It lands after 0.5 s of virtual time, whatever its bounciness 18 and
// speed 10.
TEST_F(Animations, SpringsAreRecordedAndLandAfterHalfASecond) {
    auto view = add<ui::View>(Rect(0, 0, 100, 100));
    std::vector<bool> done;
    ui::Spring grow;
    grow.property = ui::SpringProperty::LayerScaleXY;
    grow.toValue = {1.3, 1.3};
    grow.velocity = {2, 2};
    grow.bounciness = 18;
    grow.speed = 10;
    grow.completion = [&](bool f) { done.push_back(f); };
    // addSpring is called on a layer here and on a view further down; both add to the same springs
    // list.
    ui::addSpring(view->layer(), grow, "grow");
    auto& springs = environment().get<ui::Animations>().springs();
    ASSERT_EQ(springs.size(), 1u);
    EXPECT_EQ(springs[0]->key, "grow");
    EXPECT_EQ(springs[0]->toValue, (Point{1.3, 1.3}));
    EXPECT_EQ(springs[0]->velocity, (Point{2, 2}));
    EXPECT_DOUBLE_EQ(springs[0]->bounciness, 18);
    EXPECT_DOUBLE_EQ(springs[0]->speed, 10);
    EXPECT_EQ(springs[0]->from, (Point{1, 1}));
    EXPECT_FALSE(springs[0]->fromValue);
    advance(0.49);
    // Until the spring lands, the model transform keeps its scale of 1.
    EXPECT_DOUBLE_EQ(view->transform().a, 1);
    advance(0.01);
    EXPECT_DOUBLE_EQ(view->transform().a, 1.3);
    EXPECT_DOUBLE_EQ(view->transform().d, 1.3);
    EXPECT_EQ(done, (std::vector<bool>{true}));

    // Another spring under the same key replaces the first, which stops unfinished.
    ui::Spring move;
    move.property = ui::SpringProperty::ViewCenter;
    move.toValue = {100, 300};
    move.completion = [&](bool f) { done.push_back(f); };
    ui::addSpring(view, move, "move");
    // The Spring struct is reused with a new target under the same key. The first move is replaced
    // and reports false, and the second lands on (150, 350).
    move.toValue = {150, 350};
    ui::addSpring(view, move, "move");
    EXPECT_EQ(done, (std::vector<bool>{true, false}));
    advance(0.5);
    EXPECT_EQ(view->center(), (Point{150, 350}));

    // A given from-value is recorded as such and shown at once.
    ui::Spring pop;
    pop.toValue = {1, 1};
    pop.fromValue = Point{0.5, 0.5};
    ui::addSpring(view->layer(), pop, "pop");
    // The list holds four entries (grow, two moves and pop), so replaced and finished springs stay
    // recorded.
    ASSERT_EQ(springs.size(), 4u);
    EXPECT_EQ(springs[3]->fromValue, (Point{0.5, 0.5}));
    EXPECT_EQ(springs[3]->from, (Point{0.5, 0.5}));
    // A given from-value is shown as soon as the spring is added, before any time passes.
    EXPECT_DOUBLE_EQ(view->transform().a, 0.5);
    advance(0.5);
    EXPECT_DOUBLE_EQ(view->transform().a, 1);
}

// Animations added between begin and commit are recorded under the transaction by key, with its
// settings. The transaction's completion fires once they end, at 0.4 s.
TEST_F(Animations, TransactionsAreRecordedAndCompleteAfterTheirAnimations) {
    auto layer = ui::Layer::make();
    int completed = 0;
    ui::LayerTransaction::begin();
    ui::LayerTransaction::setDisableActions(true);
    ui::LayerTransaction::setAnimationDuration(0.4);
    ui::LayerTransaction::setCompletion([&] { ++completed; });
    layer->setOpacity(0.2);
    auto anim = ui::LayerAnimation::make("opacity");
    anim->duration = 0.4;
    layer->addAnimation(anim, "fade");
    ui::LayerTransaction::commit();
    // A property set inside the transaction already holds its model value after commit.
    EXPECT_DOUBLE_EQ(layer->opacity(), 0.2);
    auto& records = environment().get<ui::Animations>().transactions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0]->disableActions);
    EXPECT_EQ(records[0]->duration, 0.4);
    EXPECT_EQ(records[0]->animationKeys, (std::vector<std::string>{"fade"}));
    // 0.39 + 0.01 = 0.4 s, the duration of both the transaction and its single animation.
    advance(0.39);
    EXPECT_EQ(completed, 0);
    advance(0.01);
    EXPECT_EQ(completed, 1);
}

TEST_F(Animations, GifFramesPlayOnTheClock) {
    std::vector<std::shared_ptr<const platform::Image>> frames;
    // The four frames are blank 2×2 images, and they are told apart only by pointer identity,
    // which is what shared_ptr equality compares.
    for (int i = 0; i < 4; ++i) frames.push_back(platform::Image::fromPixels(platform::Pixels(2, 2)));
    auto gif = platform::Image::animated(frames, {0.1, 0.1, 0.1, 0.1});
    ASSERT_NE(gif, nullptr);
    auto view = add<ui::ImageView>(Rect(0, 0, 100, 100));
    view->setImage(gif);
    EXPECT_TRUE(view->isAnimatingImages());
    EXPECT_EQ(view->animationImages().size(), 4u);
    EXPECT_EQ(view->displayedImage(), frames[0]);
    // Each frame lasts 0.1 s, so at 0.25 s the index is 2, the third frame.
    advance(0.25);
    EXPECT_EQ(view->currentFrameIndex(), 2u);
    view->stopAnimating();
    // Once stopped, the view shows the animated image itself rather than one of its frames, and no
    // run-loop timer is left active.
    EXPECT_EQ(view->displayedImage(), gif);
    EXPECT_EQ(environment().runLoop().activeTimerCount(), 0u);
}

}  // namespace
}  // namespace coretest
