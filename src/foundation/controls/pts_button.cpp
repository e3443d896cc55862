/*
 * Gives PTSButton its behaviour once the interface-file factory has built it. awakeFromNib turns
 * the springs on, adds a spinner centred by constraints and moves the layer's anchor to its
 * middle. Each of the three state setters calls the base setter first; only when its state turns
 * on does it paint the stored colour for that state and, if animations are on, play a spring.
 * startLoading saves the title and blanks it while the spinner runs, and stopLoading puts the
 * saved title back.
 */
#include "foundation/controls/pts_button.h"

#include "platform/ui/animation.h"
#include "platform/ui/constraint.h"

namespace ui = platform::ui;

namespace {
// These apply whenever the matching setting is 0. With both settings left at 0, the press spring
// runs with bounciness 8 and speed 5.
constexpr double kDefaultPressBounciness = 8;
constexpr double kDefaultPressSpeed = 5;
}  // namespace

std::shared_ptr<PTSButton> PTSButton::fromInterfaceFile(platform::Rect frame,
                                                        const std::function<void(PTSButton&)>& properties) {
    return makeFromInterfaceFile<PTSButton>(frame, properties);
}

PTSButton::PTSButton(InterfaceFileKey) : Button(ui::ButtonType::Custom) {}

void PTSButton::awakeFromNib() {
    // This is set only here, after `properties` has run, so state changes made by the properties
    // callback play no spring.
    animationSwitch_ = true;
    setupActivity();
    // Springs scale about the middle.
    platform::Rect frame = this->frame();
    // Moving only the anchor would shift the layer, so the position is also set to half the
    // frame's size. For example, a 100×40 frame gives position (50, 20).
    layer()->setAnchorPoint({0.5, 0.5});
    layer()->setPosition({frame.width() * 0.5, frame.height() * 0.5});
}

void PTSButton::setupActivity() {
    auto indicator = ui::make<ui::ActivityIndicator>();
    indicator->setHidesWhenStopped(true);
    indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(indicator);
    // activity_ is weak: the indicator lives only while it stays a subview of the button.
    activity_ = indicator;
    auto self = sharedAs<ui::View>();
    // The spinner's centre X and centre Y equal the button's (multiplier 1, constant 0), so it
    // stays in the middle whatever the frame.
    addConstraint(ui::LayoutConstraint::make(indicator, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal, self,
                                             ui::LayoutAttribute::CenterX, 1, 0));
    addConstraint(ui::LayoutConstraint::make(indicator, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal, self,
                                             ui::LayoutAttribute::CenterY, 1, 0));
}

// In the three state setters a state turning off changes no colour: the last state colour stays.
void PTSButton::setHighlighted(bool highlighted) {
    Button::setHighlighted(highlighted);
    if (!highlighted) return;
    // When no colour is stored, the background is left as it is.
    if (highLightedColor_) setBackgroundColor(highLightedColor_);
    if (animationSwitch_) selectedAnimation();
}

void PTSButton::setSelected(bool selected) {
    Button::setSelected(selected);
    if (!selected) return;
    if (selectededColor_) setBackgroundColor(selectededColor_);
    if (animationSwitch_) selectedAnimation();
}

void PTSButton::setEnabled(bool enabled) {
    Button::setEnabled(enabled);
    if (!enabled) return;
    if (enabledColor_) setBackgroundColor(enabledColor_);
    // Enabling plays the centre spring, whereas highlighting and selecting play the scale spring.
    if (animationSwitch_) enableedAnimation();
}

void PTSButton::setuphighLightedColor(std::optional<platform::Color> highLightedColor,
                                      std::optional<platform::Color> selectededColor,
                                      std::optional<platform::Color> enabledColor) {
    setHighLightedColor(highLightedColor);
    setSelectededColor(selectededColor);
    setEnabledColor(enabledColor);
}

void PTSButton::selectedAnimation() {
    ui::Spring spring;
    spring.property = ui::SpringProperty::LayerScaleXY;
    // The spring goes from half size back to full size on the layer under the key
    // "scaleAnimation".
    spring.fromValue = platform::Point{0.5, 0.5};
    spring.toValue = {1.0, 1.0};
    spring.bounciness = springBounciness_ == 0 ? kDefaultPressBounciness : springBounciness_;
    spring.speed = springSpeed_ == 0 ? kDefaultPressSpeed : springSpeed_;
    ui::addSpring(layer(), std::move(spring), "scaleAnimation");
}

void PTSButton::enableedAnimation() {
    ui::Spring spring;
    spring.property = ui::SpringProperty::ViewCenter;
    platform::Rect bounds = this->bounds();
    // The target is the middle of the bounds. For example, 80×40 bounds give (40, 20), and the
    // spring starts with velocity (200, 10).
    spring.toValue = {bounds.width() * 0.5, bounds.height() * 0.5};
    spring.velocity = {200, 10};
    spring.bounciness = 25;
    spring.speed = 20;
    ui::addSpring(sharedAs<ui::View>(), std::move(spring), "center");
}

void PTSButton::startLoading() {
    // If startLoading is called twice without stopLoading in between, the second call saves the
    // already blank title.
    btnTitle_ = titleLabel()->text();
    setTitle(std::string(), ui::ControlStates::Normal);
    // If the indicator has left the view hierarchy, lock() gives null and nothing spins.
    if (auto spinner = activity_.lock()) spinner->startAnimating();
}

void PTSButton::stopLoading() {
    // Without a saved title (never loading) the title is left as it is.
    if (btnTitle_) setTitle(*btnTitle_, ui::ControlStates::Normal);
    if (auto spinner = activity_.lock()) spinner->stopAnimating();
}
