/*
 * Models a tree of drawable layers whose properties can be read and written by key path, plus
 * timed animations that override the shown value of a key without changing its stored value.
 * modelValue/setModelValue map key paths to typed fields, and anything unknown goes to a generic
 * map; ShapeLayer layers its own keys over these. addAnimation stores a copy stamped with the
 * clock and schedules an end callback, and presentationValue asks the newest matching animation
 * for the value at the current time. Stopping, removing and natural ending all go through two
 * paths that make sure the delegate and completion hear the end once. Transactions are passed on
 * to the environment's Animations service.
 */
#include "platform/ui/layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/base/environment.h"
#include "platform/ui/animation.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/view.h"

namespace platform::ui {

namespace {

// %g drops trailing zeros, so 1.0 prints as 1 and 0.25 as 0.25.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// At t=0 the result is a, and at t=1 it is b.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Blends two values of the same alternative field by field; other kinds switch at the end.
LayerValue interpolate(const LayerValue& from, const LayerValue& to, double t) {
    // A type mismatch jumps straight to the target value.
    if (from.index() != to.index()) return to;
    if (auto* a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), t);
    if (auto* a = std::get_if<Point>(&from)) {
        auto& b = std::get<Point>(to);
        return Point{lerp(a->x, b.x, t), lerp(a->y, b.y, t)};
    }
    if (auto* a = std::get_if<Size>(&from)) {
        auto& b = std::get<Size>(to);
        return Size{lerp(a->width, b.width, t), lerp(a->height, b.height, t)};
    }
    if (auto* a = std::get_if<Rect>(&from)) {
        auto& b = std::get<Rect>(to);
        return Rect(lerp(a->x(), b.x(), t), lerp(a->y(), b.y(), t), lerp(a->width(), b.width(), t),
                    lerp(a->height(), b.height(), t));
    }
    if (auto* a = std::get_if<Color>(&from)) {
        auto& b = std::get<Color>(to);
        return Color{lerp(a->r, b.r, t), lerp(a->g, b.g, t), lerp(a->b, b.b, t), lerp(a->a, b.a, t)};
    }
    if (auto* a = std::get_if<AffineTransform>(&from)) {
        auto& b = std::get<AffineTransform>(to);
        return AffineTransform{lerp(a->a, b.a, t), lerp(a->b, b.b, t),   lerp(a->c, b.c, t),
                               lerp(a->d, b.d, t), lerp(a->tx, b.tx, t), lerp(a->ty, b.ty, t)};
    }
    // Booleans, strings and empty values hold the start value until the very end, then switch to
    // the target.
    return t < 1 ? from : to;
}

// Maps linear progress to eased progress; every curve keeps 0 at 0 and 1 at 1.
double ease(TimingFunction timing, double t) {
    switch (timing) {
        case TimingFunction::Linear:
            return t;
        case TimingFunction::EaseIn:
            return t * t;
        case TimingFunction::EaseOut:
            return 1 - (1 - t) * (1 - t);
        case TimingFunction::Default:
        case TimingFunction::EaseInEaseOut:
            // The smoothstep curve: t=0.25 gives 0.0625 × 2.5 = 0.15625, and t=0.5 gives 0.5.
            return t * t * (3 - 2 * t);
    }
    return t;
}

// Only scale, rotation and translation; any shear in the matrix has no place here.
struct Decomposed {
    double sx, sy, rotation, tx, ty;
};

// Example: scale(2, -3) has a=2, b=0, c=0, d=-3, giving sx=2, rotation 0, det=-6, and sy=-6/2=-3.
Decomposed decompose(const AffineTransform& m) {
    double sx = std::sqrt(m.a * m.a + m.b * m.b);
    double rotation = std::atan2(m.b, m.a);
    // Signed y scale from the determinant, so a mirror shows as a negative scale.
    double det = m.a * m.d - m.b * m.c;
    // With sx zero the determinant cannot be divided, so the y scale falls back to the length of
    // the second column, unsigned.
    double sy = sx != 0 ? det / sx : std::sqrt(m.c * m.c + m.d * m.d);
    return {sx, sy, rotation, m.tx, m.ty};
}

// Rebuilds from the five numbers, so a transform with shear comes back without it after a set
// through transform.*.
AffineTransform compose(const Decomposed& d) {
    AffineTransform t = AffineTransform::scale(d.sx, d.sy).concat(AffineTransform::rotation(d.rotation));
    t.tx = d.tx;
    t.ty = d.ty;
    return t;
}

// Booleans count as 1 or 0, so numeric keys accept them and "hidden" accepts numbers.
std::optional<double> asDouble(const LayerValue& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

// All animation timing uses the environment's clock, in microseconds.
Micros now() { return env().clock().now(); }

}  // namespace

// Text for dumps: an empty value prints nil, strings are quoted, colors use their hex form.
std::string describe(const LayerValue& value) {
    struct V {
        std::string operator()(std::monostate) const { return "nil"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(double d) const { return num(d); }
        std::string operator()(const Point& p) const { return "(" + num(p.x) + ", " + num(p.y) + ")"; }
        std::string operator()(const Size& s) const { return "(" + num(s.width) + " x " + num(s.height) + ")"; }
        std::string operator()(const Rect& r) const {
            return "(" + num(r.x()) + ", " + num(r.y()) + ", " + num(r.width()) + ", " + num(r.height()) + ")";
        }
        std::string operator()(const Color& c) const { return c.hex(); }
        std::string operator()(const AffineTransform& t) const {
            return "[" + num(t.a) + " " + num(t.b) + " " + num(t.c) + " " + num(t.d) + " " + num(t.tx) + " " +
                   num(t.ty) + "]";
        }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    };
    return std::visit(V{}, value);
}

// ---- LayerAnimation ------------------------------------------------------------------------------

std::shared_ptr<LayerAnimation> LayerAnimation::make(std::string keyPath) {
    // A bare animation with the given key path; timing and values are set on the returned object
    // before it is added.
    auto a = std::make_shared<LayerAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

// Wall time from adding to the end, begin delay included.
double LayerAnimation::totalDuration() const {
    if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
    // A repeat count below 1, including 0, still plays one cycle; autoreverse doubles every cycle.
    // Example: duration 0.5, repeatCount 3 with autoreverse gives delay + 3.0 s.
    double cycles = std::max(repeatCount, 1.0) * (autoreverses ? 2 : 1);
    return beginDelay + duration * cycles;
}

// True only inside [beginDelay, totalDuration) and before any stop or recorded end.
bool LayerAnimation::isRunning(Micros at) const {
    if (stopped_ || finished_) return false;
    double elapsed = microsToSeconds(at - addedAt_);
    return elapsed >= beginDelay && elapsed < totalDuration();
}

// Returns the value the animation shows at a time, or an empty value when it adds nothing and the
// stored value should show.
LayerValue LayerAnimation::valueAt(Micros at, const LayerValue& model) const {
    if (stopped_) return {};
    // A missing start or end value stands for the layer's stored value.
    const LayerValue& from = std::holds_alternative<std::monostate>(fromValue) ? model : fromValue;
    const LayerValue& to = std::holds_alternative<std::monostate>(toValue) ? model : toValue;
    double elapsed = microsToSeconds(at - addedAt_);
    bool fillsBack = fillMode == FillMode::Backwards || fillMode == FillMode::Both;
    bool fillsForward = fillMode == FillMode::Forwards || fillMode == FillMode::Both;
    // During the delay only a backwards fill shows the start value.
    if (elapsed < beginDelay) return fillsBack ? from : LayerValue{};
    // After the end, a removed or non-forward-filling animation shows nothing.
    if (finished_ || elapsed >= totalDuration()) {
        if (removedOnCompletion || !fillsForward) return {};
        // An autoreversing animation ends back where it started.
        return autoreverses ? from : to;
    }
    double local = elapsed - beginDelay;
    // A zero duration jumps to the end value. Example: duration 1 with autoreverse at 1.5 s gives
    // fmod(1.5, 2)/1 = 1.5.
    double t = duration > 0 ? std::fmod(local, autoreverses ? 2 * duration : duration) / duration : 1;
    if (t > 1) t = 2 - t;  // the way back of an autoreversing cycle
    // The clamp keeps small rounding outside 0 to 1 from overshooting the ease curve.
    return interpolate(from, to, ease(timing, std::clamp(t, 0.0, 1.0)));
}

// ---- Layer ---------------------------------------------------------------------------------------

std::shared_ptr<Layer> Layer::make() { return std::make_shared<Layer>(); }

Layer::Layer() = default;

// Cancels pending end callbacks; they hold only weak references and would do nothing once the
// layer is gone.
Layer::~Layer() {
    for (auto& [key, animation] : animations_) {
        if (animation->endTimer_) animation->endTimer_->invalidate();
    }
}

// The owning view hears of a change only when the bounds really differ, and it gets the old value.
void Layer::setBounds(Rect bounds) {
    mainThreadOnly("Layer::setBounds");
    Rect old = bounds_;
    bounds_ = bounds;
    // Notifying after assigning means the view can read the new bounds as well.
    if (view_ && !(old == bounds)) view_->layerBoundsChanged(old);
}

void Layer::setPosition(Point position) {
    mainThreadOnly("Layer::setPosition");
    position_ = position;
}

void Layer::setAnchorPoint(Point anchor) {
    mainThreadOnly("Layer::setAnchorPoint");
    anchorPoint_ = anchor;
}

void Layer::setTransform(const AffineTransform& transform) {
    mainThreadOnly("Layer::setTransform");
    transform_ = transform;
}

void Layer::setZPosition(double z) {
    mainThreadOnly("Layer::setZPosition");
    zPosition_ = z;
}

// Transforms the four corners about the anchor point and boxes the result, so a rotated layer gets
// a larger frame.
Rect Layer::frame() const {
    double w = bounds_.width(), h = bounds_.height();
    Point corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (auto c : corners) {
        // Corners are taken relative to the anchor, since the transform pivots there.
        Point rel{c.x - anchorPoint_.x * w, c.y - anchorPoint_.y * h};
        Point p = transform_.apply(rel);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Example: bounds 100×50, anchor (0.5, 0.5), identity transform, position (60, 40) gives frame
    // (10, 15, 100, 50).
    return Rect(position_.x + minX, position_.y + minY, maxX - minX, maxY - minY);
}

void Layer::setFrame(Rect frame) {
    mainThreadOnly("Layer::setFrame");
    // As with an identity transform: the size becomes the bounds, the origin places the anchor.
    setPosition({frame.x() + anchorPoint_.x * frame.width(), frame.y() + anchorPoint_.y * frame.height()});
    // The bounds origin is kept; only the size comes from the frame. Example: frame (10, 15, 100,
    // 50) with anchor 0.5 sets position (60, 40).
    setBounds(Rect(bounds_.origin, frame.size));
}

void Layer::setOpacity(double opacity) {
    mainThreadOnly("Layer::setOpacity");
    // Out-of-range values are clamped into 0 to 1 instead of rejected.
    opacity_ = std::clamp(opacity, 0.0, 1.0);
}

void Layer::setHidden(bool hidden) {
    mainThreadOnly("Layer::setHidden");
    hidden_ = hidden;
}

void Layer::setBackgroundColor(std::optional<Color> color) {
    mainThreadOnly("Layer::setBackgroundColor");
    backgroundColor_ = color;
}

void Layer::setCornerRadius(double radius) {
    mainThreadOnly("Layer::setCornerRadius");
    cornerRadius_ = radius;
}

void Layer::setMasksToBounds(bool masks) {
    mainThreadOnly("Layer::setMasksToBounds");
    masksToBounds_ = masks;
}

void Layer::setBorderWidth(double width) {
    mainThreadOnly("Layer::setBorderWidth");
    borderWidth_ = width;
}

void Layer::setBorderColor(Color color) {
    mainThreadOnly("Layer::setBorderColor");
    borderColor_ = color;
}

void Layer::setShadowColor(Color color) {
    mainThreadOnly("Layer::setShadowColor");
    shadowColor_ = color;
}

void Layer::setShadowOpacity(double opacity) {
    mainThreadOnly("Layer::setShadowOpacity");
    shadowOpacity_ = opacity;
}

void Layer::setShadowOffset(Size offset) {
    mainThreadOnly("Layer::setShadowOffset");
    shadowOffset_ = offset;
}

void Layer::setShadowRadius(double radius) {
    mainThreadOnly("Layer::setShadowRadius");
    shadowRadius_ = radius;
}

void Layer::setContents(std::shared_ptr<const Image> image) {
    mainThreadOnly("Layer::setContents");
    contents_ = std::move(image);
}

void Layer::setName(std::string name) {
    mainThreadOnly("Layer::setName");
    name_ = std::move(name);
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    insertSublayer(layer, sublayers_.size());
}

// Moves the layer under this one at the index given, taking it out of any previous parent first.
void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    mainThreadOnly("Layer::insertSublayer");
    // A null layer, or the layer itself, leaves the tree unchanged.
    if (!layer || layer.get() == this) return;
    // An owning copy keeps the layer alive while removeFromSuperlayer erases it from the old
    // parent, which could be the last owner.
    auto keep = layer;
    keep->removeFromSuperlayer();
    // Computed after the removal, so moving within the same parent uses the shortened list; an
    // index past the end appends.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    // Needs this layer to be owned by a shared_ptr, as make() ensures.
    keep->superlayer_ = weak_from_this();
}

// Detaches from the parent and erases this layer from the parent's list by pointer identity.
void Layer::removeFromSuperlayer() {
    mainThreadOnly("Layer::removeFromSuperlayer");
    auto parent = superlayer_.lock();
    // The link is cleared first, so a layer whose parent is gone still ends up detached.
    superlayer_.reset();
    if (!parent) return;
    std::erase_if(parent->sublayers_, [&](const std::shared_ptr<Layer>& l) { return l.get() == this; });
}

void Layer::setValue(const std::string& key, LayerValue value) {
    mainThreadOnly("Layer::setValue");
    // Known keys with the right kind of value go to the typed setters; everything else is stored
    // in the generic map.
    if (!setModelValue(key, value)) values_[key] = std::move(value);
}

LayerValue Layer::value(const std::string& key) const { return modelValue(key); }

// Maps a key path to the stored value of a property, with sub-paths such as position.x and
// bounds.size derived from their parents.
LayerValue Layer::modelValue(const std::string& keyPath) const {
    const std::string& k = keyPath;
    if (k == "opacity") return opacity_;
    if (k == "hidden") return hidden_;
    if (k == "position") return position_;
    if (k == "position.x") return position_.x;
    if (k == "position.y") return position_.y;
    if (k == "anchorPoint") return anchorPoint_;
    if (k == "bounds") return bounds_;
    if (k == "bounds.size") return bounds_.size;
    if (k == "bounds.size.width") return bounds_.width();
    if (k == "bounds.size.height") return bounds_.height();
    if (k == "bounds.origin") return bounds_.origin;
    if (k == "frame") return frame();
    if (k == "zPosition") return zPosition_;
    if (k == "transform") return transform_;
    // The transform.* keys are read from the decomposed transform, so they report scale, rotation
    // and translation rather than raw matrix entries.
    if (k.rfind("transform.", 0) == 0) {
        Decomposed d = decompose(transform_);
        // Uniform scale reports the x scale only.
        if (k == "transform.scale") return d.sx;
        if (k == "transform.scale.x") return d.sx;
        if (k == "transform.scale.y") return d.sy;
        if (k == "transform.rotation" || k == "transform.rotation.z") return d.rotation;
        if (k == "transform.translation") return Size{d.tx, d.ty};
        if (k == "transform.translation.x") return d.tx;
        if (k == "transform.translation.y") return d.ty;
    }
    if (k == "backgroundColor") return backgroundColor_ ? LayerValue(*backgroundColor_) : LayerValue{};
    if (k == "cornerRadius") return cornerRadius_;
    if (k == "masksToBounds") return masksToBounds_;
    if (k == "borderWidth") return borderWidth_;
    if (k == "borderColor") return borderColor_;
    if (k == "shadowColor") return shadowColor_;
    if (k == "shadowOpacity") return shadowOpacity_;
    if (k == "shadowOffset") return shadowOffset_;
    if (k == "shadowRadius") return shadowRadius_;
    // Unknown keys come from values set earlier through setValue, or come back empty.
    auto it = values_.find(k);
    return it == values_.end() ? LayerValue{} : it->second;
}

// Returns false when the key is unknown or the value is the wrong kind, so setValue can fall back
// to the generic map.
bool Layer::setModelValue(const std::string& k, const LayerValue& v) {
    auto d = asDouble(v);
    // The comma expression runs the setter and then yields true.
    if (k == "opacity" && d) return setOpacity(*d), true;
    if (k == "hidden" && d) return setHidden(*d != 0), true;
    if (k == "position" && std::holds_alternative<Point>(v)) return setPosition(std::get<Point>(v)), true;
    if (k == "position.x" && d) return setPosition({*d, position_.y}), true;
    if (k == "position.y" && d) return setPosition({position_.x, *d}), true;
    if (k == "anchorPoint" && std::holds_alternative<Point>(v)) return setAnchorPoint(std::get<Point>(v)), true;
    if (k == "bounds" && std::holds_alternative<Rect>(v)) return setBounds(std::get<Rect>(v)), true;
    if (k == "bounds.size" && std::holds_alternative<Size>(v)) {
        return setBounds(Rect(bounds_.origin, std::get<Size>(v))), true;
    }
    if (k == "zPosition" && d) return setZPosition(*d), true;
    if (k == "transform" && std::holds_alternative<AffineTransform>(v)) {
        return setTransform(std::get<AffineTransform>(v)), true;
    }
    // A component change decomposes the current transform, replaces one part and composes it back.
    if (k.rfind("transform.", 0) == 0 && d) {
        Decomposed t = decompose(transform_);
        if (k == "transform.scale") t.sx = t.sy = *d;
        else if (k == "transform.scale.x") t.sx = *d;
        else if (k == "transform.scale.y") t.sy = *d;
        else if (k == "transform.rotation" || k == "transform.rotation.z") t.rotation = *d;
        else if (k == "transform.translation.x") t.tx = *d;
        else if (k == "transform.translation.y") t.ty = *d;
        else return false;
        // Only reached when one of the branches above matched; any other transform.* key has
        // already returned false.
        setTransform(compose(t));
        return true;
    }
    // An empty value clears the background color; any other kind of value falls through.
    if (k == "backgroundColor") {
        if (std::holds_alternative<Color>(v)) return setBackgroundColor(std::get<Color>(v)), true;
        if (std::holds_alternative<std::monostate>(v)) return setBackgroundColor(std::nullopt), true;
    }
    if (k == "cornerRadius" && d) return setCornerRadius(*d), true;
    if (k == "masksToBounds" && d) return setMasksToBounds(*d != 0), true;
    if (k == "borderWidth" && d) return setBorderWidth(*d), true;
    if (k == "borderColor" && std::holds_alternative<Color>(v)) return setBorderColor(std::get<Color>(v)), true;
    if (k == "shadowColor" && std::holds_alternative<Color>(v)) return setShadowColor(std::get<Color>(v)), true;
    if (k == "shadowOpacity" && d) return setShadowOpacity(*d), true;
    if (k == "shadowOffset" && std::holds_alternative<Size>(v)) return setShadowOffset(std::get<Size>(v)), true;
    if (k == "shadowRadius" && d) return setShadowRadius(*d), true;
    // Unknown key or unsupported kind of value.
    return false;
}

// Starts from the stored value and lets the newest animation on the key that shows something
// override it.
LayerValue Layer::presentationValue(const std::string& keyPath) const {
    LayerValue model = modelValue(keyPath);
    Micros at = now();
    // Walks backwards so later animations win over earlier ones on the same key.
    for (auto it = animations_.rbegin(); it != animations_.rend(); ++it) {
        if (it->second->keyPath != keyPath) continue;
        LayerValue shown = it->second->valueAt(at, model);
        // An empty result means that animation is idle at this moment, so older ones get a turn.
        if (!std::holds_alternative<std::monostate>(shown)) return shown;
    }
    return model;
}

// Stores a fresh copy under a key, fills in its start value, announces it and schedules its end.
void Layer::addAnimation(const std::shared_ptr<LayerAnimation>& animation, std::string key) {
    mainThreadOnly("Layer::addAnimation");
    if (!animation) return;
    // Generated keys count up per layer: animation-0, animation-1 and so on.
    if (key.empty()) key = "animation-" + std::to_string(nextAnimationKey_++);
    // Reusing a key stops the old animation as unfinished, so its delegate and completion run
    // before the new one starts.
    if (this->animation(key)) stopAnimation(key, false);
    // Added animations are copies, so one description may serve several layers.
    auto added = std::make_shared<LayerAnimation>(*animation);
    // The copy's own state is reset so a description that has already run can be added again.
    added->addedAt_ = now();
    added->finished_ = false;
    added->stopped_ = false;
    added->endTimer_.reset();
    // Read before the copy is stored, so the start is the on-screen value and not the new
    // animation's own.
    if (std::holds_alternative<std::monostate>(added->fromValue)) added->fromValue = presentationValue(added->keyPath);
    animations_.emplace_back(key, added);
    // Announced before the delegate's start callback.
    env().get<Animations>().layerAnimationAdded(key, added);
    if (auto d = added->delegate.lock()) d->animationDidStart(*added);
    // Endless animations get no end timer and stay until removed.
    double total = added->totalDuration();
    if (!std::isinf(total)) {
        std::weak_ptr<Layer> weakSelf = weak_from_this();
        std::weak_ptr<LayerAnimation> weakAnimation = added;
        // Captures weak pointers, so an end after the layer or animation is gone is ignored.
        added->endTimer_ = env().runLoop().postAfter(total, [weakSelf, weakAnimation, key] {
            auto self = weakSelf.lock();
            auto a = weakAnimation.lock();
            if (self && a) self->animationEnded(key, a);
        });
    }
}

// Marks a timed-out animation finished, removes it if asked, then tells the delegate and then the
// completion, each with true.
void Layer::animationEnded(const std::string& key, const std::shared_ptr<LayerAnimation>& animation) {
    // A stopped or already finished animation never reports its end twice.
    if (animation->stopped_ || animation->finished_) return;
    animation->finished_ = true;
    animation->endTimer_.reset();
    // Keeps the animation alive after the erase below drops the layer's reference.
    auto keep = animation;
    // A kept animation stays in the list with finished_ set, so valueAt can hold its final value
    // under a forward fill.
    if (animation->removedOnCompletion) {
        std::erase_if(animations_, [&](auto& entry) { return entry.second == animation; });
    }
    // Delegate first, then completion.
    if (auto d = keep->delegate.lock()) d->animationDidStop(*keep, true);
    if (keep->completion) keep->completion(true);
    (void)key;
}

// Removes the animation under a key, cancels its timer and reports the end with the given flag
// unless it was already reported.
void Layer::stopAnimation(const std::string& key, bool finished) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& e) { return e.first == key; });
    if (it == animations_.end()) return;
    auto animation = it->second;
    // Erased before the callbacks run, so they see the layer without it.
    animations_.erase(it);
    bool wasDone = animation->finished_;
    // Set before any callback, so a late timer or a second stop does nothing.
    animation->stopped_ = true;
    if (animation->endTimer_) {
        animation->endTimer_->invalidate();
        animation->endTimer_.reset();
    }
    if (wasDone) return;  // a kept animation already told its end
    // An unknown key has already returned without any callback.
    if (auto d = animation->delegate.lock()) d->animationDidStop(*animation, finished);
    if (animation->completion) animation->completion(finished);
}

void Layer::removeAnimation(const std::string& key) {
    mainThreadOnly("Layer::removeAnimation");
    stopAnimation(key, false);
}

// Every animation is stopped as unfinished, each with its own callbacks.
void Layer::removeAllAnimations() {
    mainThreadOnly("Layer::removeAllAnimations");
    // A copy of the keys, because each stop changes animations_.
    auto keys = animationKeys();
    for (auto& key : keys) stopAnimation(key, false);
    // Removing a view's layer animations interrupts its view animations too.
    if (view_) env().get<Animations>().interrupt(view_);
}

// Returns the first match; addAnimation stops any earlier animation with the same key, so there is
// at most one.
std::shared_ptr<LayerAnimation> Layer::animation(const std::string& key) const {
    for (auto& [k, a] : animations_) {
        if (k == key) return a;
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& [k, a] : animations_) keys.push_back(k);
    return keys;
}

// ---- ShapeLayer ----------------------------------------------------------------------------------

std::shared_ptr<ShapeLayer> ShapeLayer::make() { return std::make_shared<ShapeLayer>(); }

void ShapeLayer::setPath(std::optional<ShapePath> path) {
    mainThreadOnly("ShapeLayer::setPath");
    path_ = path;
}

void ShapeLayer::setFillColor(std::optional<Color> color) {
    mainThreadOnly("ShapeLayer::setFillColor");
    fillColor_ = color;
}

void ShapeLayer::setStrokeColor(std::optional<Color> color) {
    mainThreadOnly("ShapeLayer::setStrokeColor");
    strokeColor_ = color;
}

void ShapeLayer::setLineWidth(double width) {
    mainThreadOnly("ShapeLayer::setLineWidth");
    lineWidth_ = width;
}

void ShapeLayer::setStrokeStart(double value) {
    mainThreadOnly("ShapeLayer::setStrokeStart");
    strokeStart_ = value;
}

void ShapeLayer::setStrokeEnd(double value) {
    mainThreadOnly("ShapeLayer::setStrokeEnd");
    strokeEnd_ = value;
}

// Shape keys are checked first; all others go to the base layer.
LayerValue ShapeLayer::modelValue(const std::string& k) const {
    if (k == "fillColor") return fillColor_ ? LayerValue(*fillColor_) : LayerValue{};
    if (k == "strokeColor") return strokeColor_ ? LayerValue(*strokeColor_) : LayerValue{};
    if (k == "lineWidth") return lineWidth_;
    if (k == "strokeStart") return strokeStart_;
    if (k == "strokeEnd") return strokeEnd_;
    // Only the path's rect is exposed as a value.
    if (k == "path") return path_ ? LayerValue(path_->rect) : LayerValue{};
    return Layer::modelValue(k);
}

// Color keys take a Color or an empty value to clear; numbers go to line width and stroke range.
bool ShapeLayer::setModelValue(const std::string& k, const LayerValue& v) {
    auto d = asDouble(v);
    if (k == "fillColor") {
        if (std::holds_alternative<Color>(v)) return setFillColor(std::get<Color>(v)), true;
        if (std::holds_alternative<std::monostate>(v)) return setFillColor(std::nullopt), true;
    }
    if (k == "strokeColor") {
        if (std::holds_alternative<Color>(v)) return setStrokeColor(std::get<Color>(v)), true;
        if (std::holds_alternative<std::monostate>(v)) return setStrokeColor(std::nullopt), true;
    }
    if (k == "lineWidth" && d) return setLineWidth(*d), true;
    if (k == "strokeStart" && d) return setStrokeStart(*d), true;
    if (k == "strokeEnd" && d) return setStrokeEnd(*d), true;
    // Anything not handled here, including a color key with another kind of value, is tried by the
    // base layer.
    return Layer::setModelValue(k, v);
}

// ---- LayerTransaction ----------------------------------------------------------------------------

void LayerTransaction::begin() { env().get<Animations>().transactionBegin(); }
// Each of these calls is forwarded as it stands to the environment's Animations service.
void LayerTransaction::commit() { env().get<Animations>().transactionCommit(); }
void LayerTransaction::setAnimationDuration(double seconds) { env().get<Animations>().transactionSetDuration(seconds); }
void LayerTransaction::setDisableActions(bool disable) { env().get<Animations>().transactionSetDisableActions(disable); }
void LayerTransaction::setCompletion(std::function<void()> completion) {
    env().get<Animations>().transactionSetCompletion(std::move(completion));
}

}  // namespace platform::ui
