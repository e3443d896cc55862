/*
 * Implements a pill-shaped on/off switch drawn with three shape layers: a track whose colour shows
 * the state, a white inner fill that shrinks away while on or pressed, and a shadowed thumb. setOn
 * is the one path that changes on_. It notifies observers and sends ValueChanged only on a real
 * change, then brings the thumb, track, fill and images in line. Tap and pan recognizers reach
 * setOn through tapped and toggleDragged, and the touch overrides handle only the pressed look and
 * touch events. The track and fill record what they show as layer values, so their setters skip
 * redundant work.
 */
#include "foundation/controls/labeled_switch.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "foundation/helpers/color_helpers.h"
#include "platform/base/ownership.h"
#include "platform/ui/named_images.h"
#include "platform/ui/touch.h"

namespace ui = platform::ui;
using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

// The switch's colour constants are 32-bit floats on the phone; they are kept exactly as those
// floats read when widened (0.27 reads 0.27000001072883606).
Color floatColor(float r, float g, float b) {
    return {static_cast<double>(r), static_cast<double>(g), static_cast<double>(b), 1.0};
}

// The grey off colour and green on colour for the track; configure copies them into tintColor_ and
// onTintColor_, which the colour setters can later replace.
const Color kDefaultOffColor = floatColor(0.9f, 0.9f, 0.9f);
const Color kDefaultOnColor = floatColor(0.27f, 0.85f, 0.37f);

// Colour and fill-scale animations take 0.22 s, and an animated thumb move takes 0.3 s.
constexpr double kAnimationDuration = 0.22;
constexpr double kThumbMoveDuration = 0.3;

const char* const kSatisfied = "满意";
const char* const kNotSatisfied = "不满意";

// True only when the value holds the bool true; an unset value or one of another type reads as
// false, so a new layer counts as off and hidden.
bool boolValue(const ui::LayerValue& value) {
    const bool* b = std::get_if<bool>(&value);
    return b && *b;
}

}  // namespace

// givenFrame_ keeps the requested frame, and the label is sized from it even if configure later
// shortens the frame.
LabeledSwitch::LabeledSwitch(Rect frame) : Control(frame), givenFrame_(frame) {}

LabeledSwitch::LabeledSwitch(Rect frame, InterfaceFileKey) : Control(frame), fromInterfaceFile_(true), givenFrame_(frame) {}

// The order matters: init builds the layers from the frame, then properties can change colours or
// images, and awakeFromNib runs on the finished switch. Switches made this way get no label, so
// setOn's label writes are skipped for them.
std::shared_ptr<LabeledSwitch> LabeledSwitch::fromInterfaceFile(Rect frame,
                                                                const std::function<void(LabeledSwitch&)>& properties) {
    auto made = std::make_shared<LabeledSwitch>(frame, InterfaceFileKey{});
    made->init();
    if (properties) properties(*made);
    made->awakeFromNib();
    return made;
}

LabeledSwitch::~LabeledSwitch() = default;

void LabeledSwitch::init() {
    Control::init();
    // Switches from an interface file lay out first, so configure reads settled bounds.
    if (fromInterfaceFile_) {
        layoutIfNeeded();
        configure();
        return;
    }
    configure();
    // Above the layers; no text until the state is first set.
    satisfyLabel_ = ui::make<ui::Label>(Rect(5, 0, givenFrame_.width() - 10, givenFrame_.height()));
    satisfyLabel_->setFont(platform::Font::system(14));
    addSubview(satisfyLabel_);
}

void LabeledSwitch::configure() {
    Rect frame = this->frame();
    // Keeps the pill shape. A height above 0.65 × width becomes ceil(0.6 × width): for a 51 × 40
    // frame, 40 > 33.15, so the height becomes ceil(30.6) = 31.
    if (frame.height() > frame.width() * 0.65) {
        // Computed in 32-bit float, as on the phone: a product a hair above a whole number rounds to it
        // before the ceiling is taken.
        frame.size.height = std::ceil(static_cast<float>(frame.width() * 0.6));
        setFrame(frame);
    }

    // The fields are reset here, before any setOn, so the switch starts off with the off colour on
    // its track.
    setBackgroundColor(Color::clear());
    onTintColor_ = kDefaultOnColor;
    tintColor_ = kDefaultOffColor;
    on_ = false;
    pressed_ = false;
    dragging_ = false;

    // Bounds are read after the possible setFrame, so the layers use the shortened height.
    Rect bounds = this->bounds();
    backLayer_ = ui::ShapeLayer::make();
    backLayer_->setBackgroundColor(Color::clear());
    backLayer_->setFrame(bounds);
    backLayer_->setCornerRadius(bounds.height() / 2);
    // The layer's corner radius uses the exact half height, while the path uses the floored half.
    backLayer_->setPath(ui::ShapePath{backLayer_->bounds(), std::floor(backLayer_->bounds().height() / 2)});
    backLayer_->setValue("isOn", false);
    backLayer_->setFillColor(tintColor_);
    layer()->addSublayer(backLayer_);

    fillLayer_ = ui::ShapeLayer::make();
    fillLayer_->setBackgroundColor(Color::clear());
    // An inset of 1.5 on every side leaves a thin ring of the track colour around the white fill
    // while the switch is off.
    fillLayer_->setFrame(bounds.inset({1.5, 1.5, 1.5, 1.5}));
    fillLayer_->setPath(ui::ShapePath{fillLayer_->bounds(), std::floor(fillLayer_->bounds().height() / 2)});
    fillLayer_->setValue("isVisible", true);
    fillLayer_->setFillColor(Color::white());
    layer()->addSublayer(fillLayer_);

    thumbLayer_ = ui::ShapeLayer::make();
    thumbLayer_->setBackgroundColor(Color::clear());
    // Starts in the off position, matching on_ = false above.
    thumbLayer_->setFrame(thumbFrameForState(false));
    thumbLayer_->setCornerRadius(thumbLayer_->bounds().height() / 2);
    thumbLayer_->setPath(ui::ShapePath{thumbLayer_->bounds(), std::floor(thumbLayer_->bounds().height() / 2)});
    thumbLayer_->setFillColor(Color::white());
    thumbLayer_->setShadowColor(Color::black());
    thumbLayer_->setShadowOffset({0, 3});
    thumbLayer_->setShadowRadius(3);
    thumbLayer_->setShadowOpacity(0.3);
    layer()->addSublayer(thumbLayer_);

    // The image layers start empty and join the thumb only when setImageNamed gives them contents.
    onIMGLayer_ = ui::Layer::make();
    offIMGLayer_ = ui::Layer::make();

    // sharedAs needs the switch to be owned by a shared_ptr already. The actions capture it
    // weakly, so a recognizer never keeps the switch alive.
    auto self = sharedAs<LabeledSwitch>();
    std::weak_ptr<const void> owner = self;
    std::weak_ptr<LabeledSwitch> weakSelf = self;
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->init();
    tap->addTarget(
        [weakSelf](ui::GestureRecognizer& r) {
            if (auto s = weakSelf.lock()) s->tapped(r);
        },
        owner);
    tap->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
    addGestureRecognizer(tap);

    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->init();
    pan->addTarget(
        [weakSelf](ui::GestureRecognizer& r) {
            if (auto s = weakSelf.lock()) s->toggleDragged(r);
        },
        owner);
    pan->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
    addGestureRecognizer(pan);
}

// The thumb is a square 4 smaller than the height, inset by 2. For a 51 × 31 switch: side 27, at x
// = 2 when off and x = 51 − 31 + 2 = 22 when on.
Rect LabeledSwitch::thumbFrameForState(bool on) const {
    Rect b = bounds();
    double side = b.height() - 4;
    return on ? Rect(b.width() - b.height() + 2, 2, side, side) : Rect(2, 2, side, side);
}

// This is what the track shows, which can differ from on_ during a drag.
bool LabeledSwitch::trackShowsOn() const { return boolValue(backLayer_->value("isOn")); }

bool LabeledSwitch::fillVisible() const { return boolValue(fillLayer_->value("isVisible")); }

// ---- State -------------------------------------------------------------------------------------------

void LabeledSwitch::setOn(bool on, bool animated) {
    // The label is written at every call, whether the state changes or not.
    if (satisfyLabel_) {
        if (on) {
            satisfyLabel_->setText(kSatisfied);
            satisfyLabel_->setTextColor(Color::white());
            satisfyLabel_->setTextAlignment(ui::TextAlignment::Left);
        } else {
            satisfyLabel_->setText(kNotSatisfied);
            satisfyLabel_->setTextColor(UIColorMy::colorFormHexRGB("bababa"));
            satisfyLabel_->setTextAlignment(ui::TextAlignment::Right);
        }
    }

    // keep holds the switch alive while observers and action targets run, since any of them may
    // drop the last outside reference.
    if (on != on_) {
        auto keep = sharedAs<LabeledSwitch>();
        // Observers see WillChange while on_ is still the old value and DidChange once it is the
        // new one; ValueChanged is sent after both.
        notifyOnObservers(KeyValueChange::WillChange);
        on_ = on;
        notifyOnObservers(KeyValueChange::DidChange);
        sendActions(ui::ControlEvent::ValueChanged);
    }

    // The thumb is positioned even when the state did not change, which is how a cancelled drag,
    // or one released on the same side, snaps back.
    ui::LayerTransaction::begin();
    if (animated) {
        ui::LayerTransaction::setAnimationDuration(kThumbMoveDuration);
        ui::LayerTransaction::setDisableActions(false);
    } else {
        // With actions disabled, the frame change applies at once rather than being implicitly
        // animated.
        ui::LayerTransaction::setDisableActions(true);
    }
    thumbLayer_->setFrame(thumbFrameForState(on_));
    ui::LayerTransaction::commit();

    // The fill is shown only while off; when on, the white inner area gives way so the track
    // colour shows through.
    setBackgroundOn(on_, animated);
    showFillLayer(!on_, animated);
    setImagesOn(on_);
}

void LabeledSwitch::setBackgroundOn(bool on, bool animated) {
    // Skips when the track already shows this state, so a track colour already switched during a
    // drag is not animated again on release.
    if (trackShowsOn() == on) return;
    backLayer_->setValue("isOn", on);
    if (animated) {
        auto animation = ui::LayerAnimation::make("fillColor");
        animation->duration = kAnimationDuration;
        // Animates from the other state's colour to this state's; an unset colour animates as
        // clear, and the finished animation is kept so its end colour stays.
        animation->fromValue = on ? tintColor_.value_or(Color::clear()) : onTintColor_.value_or(Color::clear());
        animation->toValue = on ? onTintColor_.value_or(Color::clear()) : tintColor_.value_or(Color::clear());
        animation->removedOnCompletion = false;
        animation->fillMode = ui::FillMode::Forwards;
        // Committed at once in a transaction of its own.
        ui::LayerTransaction::begin();
        backLayer_->addAnimation(animation, "animateColor");
        ui::LayerTransaction::commit();
    } else {
        // Removing animations drops any kept animated colour, so the colour set next is the one
        // shown.
        backLayer_->removeAllAnimations();
        backLayer_->setFillColor(on ? onTintColor_ : tintColor_);
    }
}

void LabeledSwitch::showFillLayer(bool show, bool animated) {
    if (fillVisible() == show) return;
    fillLayer_->setValue("isVisible", show);
    if (animated) {
        // Scales the fill between 0 and 1; the finished animation is kept so the end scale stays.
        auto animation = ui::LayerAnimation::make("transform.scale");
        animation->duration = kAnimationDuration;
        animation->fromValue = show ? 0.0 : 1.0;
        animation->toValue = show ? 1.0 : 0.0;
        animation->timing = ui::TimingFunction::EaseInEaseOut;
        animation->removedOnCompletion = false;
        animation->fillMode = ui::FillMode::Forwards;
        fillLayer_->addAnimation(animation, "animateScale");
    } else {
        fillLayer_->removeAllAnimations();
        // The scale set directly matches the value an animation would end on.
        fillLayer_->setModelValue("transform.scale", show ? 1.0 : 0.0);
    }
}

void LabeledSwitch::setImagesOn(bool on) {
    // The image for the current state fills the thumb; the other collapses to a zero-size rect at
    // the thumb's centre.
    Rect thumb = thumbLayer_->bounds();
    Rect shown(0, 0, thumb.width(), thumb.height());
    Rect collapsed(thumb.width() / 2, thumb.height() / 2, 0, 0);
    onIMGLayer_->setFrame(on ? shown : collapsed);
    offIMGLayer_->setFrame(on ? collapsed : shown);
}

// ---- Colours and images ------------------------------------------------------------------------------

void LabeledSwitch::setTintColor(std::optional<Color> color) {
    tintColor_ = color;
    // The new colour shows at once only if the track is in the matching state; otherwise it shows
    // at the next change of the track.
    if (!trackShowsOn()) backLayer_->setFillColor(tintColor_);
}

void LabeledSwitch::setOnTintColor(std::optional<Color> color) {
    onTintColor_ = color;
    if (trackShowsOn()) backLayer_->setFillColor(onTintColor_);
}

// The off tint is the inner fill's colour, not the track's; tintColor_ is the track's off colour.
std::optional<Color> LabeledSwitch::offTintColor() const { return fillLayer_->fillColor(); }

void LabeledSwitch::setOffTintColor(std::optional<Color> color) { fillLayer_->setFillColor(color); }

std::optional<Color> LabeledSwitch::thumbTintColor() const { return thumbLayer_->fillColor(); }

void LabeledSwitch::setThumbTintColor(std::optional<Color> color) { thumbLayer_->setFillColor(color); }

void LabeledSwitch::setImageNamed(const std::shared_ptr<ui::Layer>& imageLayer, const std::string& name) {
    imageLayer->setContents(ui::imageNamed(name));
    imageLayer->setBackgroundColor(Color::clear());
    Rect thumb = thumbLayer_->bounds();
    imageLayer->setFrame(Rect(0, 0, thumb.width(), thumb.height()));
    // The layer is added to the thumb only once; a later call with another name replaces only its
    // contents.
    if (imageLayer->superlayer() != thumbLayer_) thumbLayer_->addSublayer(imageLayer);
    setImagesOn(on_);
}

void LabeledSwitch::setOnImageNamed(const std::string& name) { setImageNamed(onIMGLayer_, name); }

void LabeledSwitch::setOffImageNamed(const std::string& name) { setImageNamed(offIMGLayer_, name); }

// ---- Enabled and pressed -----------------------------------------------------------------------------

void LabeledSwitch::setEnabled(bool enabled) {
    // A disabled switch draws at half alpha.
    setAlpha(enabled ? 1.0 : 0.5);
    Control::setEnabled(enabled);
}

void LabeledSwitch::setPressed(bool pressed) {
    // Repeated calls with the same value do nothing, so Began and Changed, which both press,
    // animate the fill only once.
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    // While off, the inner area gives way to the finger.
    if (!on_) showFillLayer(!pressed_, true);
}

// ---- Observers of "on" -------------------------------------------------------------------------------

LabeledSwitch::ObserverId LabeledSwitch::addOnObserver(OnObserver observer, std::weak_ptr<const void> owner) {
    // Ids rise from nextObserver_ and are not reused. hasOwner records whether an owner was given,
    // so only owned observers are dropped when their owner expires.
    ObserverId id = nextObserver_++;
    const bool hasOwner = platform::hasReferent(owner);
    onObservers_.push_back({id, std::make_shared<OnObserver>(std::move(observer)), std::move(owner), hasOwner});
    return id;
}

void LabeledSwitch::removeOnObserver(ObserverId id) {
    std::erase_if(onObservers_, [id](const Observer& o) { return o.id == id; });
}

void LabeledSwitch::notifyOnObservers(KeyValueChange change) {
    // Observers whose owner has expired are removed before every notification.
    std::erase_if(onObservers_, [](const Observer& o) { return o.hasOwner && o.owner.expired(); });
    // Observers may add or remove observers: call a snapshot, skipping those removed meanwhile.
    auto snapshot = onObservers_;
    for (auto& o : snapshot) {
        bool still = std::any_of(onObservers_.begin(), onObservers_.end(), [&](const Observer& e) { return e.id == o.id; });
        if (!still) continue;
        // keepOwner keeps the owner alive for the duration of the handler call.
        std::shared_ptr<const void> keepOwner;
        if (o.hasOwner) {
            keepOwner = o.owner.lock();
            if (!keepOwner) continue;
        }
        (*o.handler)(*this, change);
    }
}

// ---- Gestures ----------------------------------------------------------------------------------------

void LabeledSwitch::tapped(ui::GestureRecognizer& recognizer) {
    // Only a completed tap toggles the switch, animated, so it also notifies observers and sends
    // ValueChanged.
    if (recognizer.state() == ui::GestureState::Ended) setOn(!on_, true);
}

void LabeledSwitch::toggleDragged(ui::GestureRecognizer& recognizer) {
    // keep guards against setOn running observers or targets that release the switch.
    auto keep = sharedAs<LabeledSwitch>();
    Rect b = bounds();
    double w = b.width();
    double h = b.height();
    double middle = w / 2;
    switch (recognizer.state()) {
        case ui::GestureState::Began:
            setPressed(true);
            dragging_ = true;
            break;
        case ui::GestureState::Changed: {
            auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&recognizer);
            // The translation is reset after each step, so each Changed adds only the movement
            // since the previous one.
            double translation = pan ? pan->translationIn(this).x : 0;
            ui::LayerTransaction::begin();
            ui::LayerTransaction::setDisableActions(true);
            setPressed(true);
            Rect thumb = thumbLayer_->frame();
            // The thumb's x is clamped to [1, w − h + 1]; for 51 × 31 that is 1 to 21.
            thumb.origin.x = std::min(w - h + 1, std::max(1.0, thumb.x() + translation));
            thumbLayer_->setFrame(thumb);
            // The track colour follows the thumb's centre across the middle during the drag; on_
            // changes only at release.
            if (thumb.midX() > middle && !trackShowsOn()) {
                setBackgroundOn(true, true);
            } else if (thumb.midX() < middle && trackShowsOn()) {
                setBackgroundOn(false, true);
            }
            ui::LayerTransaction::commit();
            if (pan) pan->setTranslation({0, 0}, this);
            break;
        }
        case ui::GestureState::Ended:
            // On release the thumb's centre decides the state: past the middle means on.
            setOn(thumbLayer_->frame().midX() > middle, true);
            dragging_ = false;
            setPressed(false);
            break;
        case ui::GestureState::Cancelled:
            // A drag cut short changes nothing: the thumb and track go back to the state.
            setOn(on_, true);
            dragging_ = false;
            setPressed(false);
            break;
        default:
            break;
    }
    // Every recognizer callback, whatever its state, sends a drag event chosen by whether the
    // finger is inside the bounds.
    Point finger = recognizer.locationIn(this);
    sendActions(pointInside(finger) ? ui::ControlEvent::TouchDragInside : ui::ControlEvent::TouchDragOutside);
}

// ---- Touches -----------------------------------------------------------------------------------------
// The switch sends its touch events itself, each once: the base control's tracking would send them a
// second time, and a cancel event of its own.

void LabeledSwitch::touchesBegan(const ui::Touches&) {
    // Pressing shrinks the inner fill when the switch is off, then TouchDown goes out.
    setPressed(true);
    sendActions(ui::ControlEvent::TouchDown);
}

void LabeledSwitch::touchesEnded(const ui::Touches&) {
    // During a drag, the pan's own end releases the press, so the touch end leaves it alone.
    if (!dragging_) setPressed(false);
    sendActions(ui::ControlEvent::TouchUpInside);
}

void LabeledSwitch::touchesCancelled(const ui::Touches&) {
    if (!dragging_) setPressed(false);
    // A cancelled touch is reported as TouchUpOutside.
    sendActions(ui::ControlEvent::TouchUpOutside);
}
