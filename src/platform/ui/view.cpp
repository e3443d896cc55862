/*
 * Implements the view tree. Each view owns a layer that holds its geometry and looks, and the
 * geometry and look setters forward to that layer, then report the old and new values to any open
 * animation context. Hierarchy methods keep subviews_ ordered back to front, move a view between
 * parents through a fixed sequence of will/did notifications, and drop constraints that name a
 * leaving view. Coordinate conversion goes through the tree's root, and hit testing walks subviews
 * front first. setNeedsLayout only flags a view and asks for a pass; layoutIfNeeded later walks
 * top-down and runs constraint layout.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/environment.h"
#include "platform/ui/animation.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/gesture.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

// Constraints of the old ancestors that name a leaving view go with it.
void dropConstraintsNaming(View& oldSuperview, const std::shared_ptr<View>& leaving) {
    // Walks from the old superview up through every ancestor, because a constraint naming the
    // leaving view may be held at any level. Only constraints that name the leaving view itself
    // are removed, not those naming its descendants. A superview not owned by a shared_ptr has
    // nothing to lock, so the walk ends at once.
    for (auto a = oldSuperview.weak_from_this().lock(); a; ) {
        auto& ancestor = static_cast<View&>(*a);
        std::vector<ConstraintPtr> naming;
        // The matches are collected first and removed afterwards, so constraints() is not changed
        // while it is being iterated.
        for (auto& c : ancestor.constraints()) {
            if (c->firstItem() == leaving || c->secondItem() == leaving) naming.push_back(c);
        }
        ancestor.removeConstraints(naming);
        a = ancestor.superview();
    }
}

// Inverts the 2x2 part through its determinant, then maps the translation back. For example, a
// scale by 2 with tx = 10 gives a = 0.5 and tx = -5. A singular matrix (det == 0) yields identity
// instead of dividing by zero.
AffineTransform inverse(const AffineTransform& m) {
    double det = m.a * m.d - m.b * m.c;
    if (det == 0) return AffineTransform::identity();
    AffineTransform r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
    r.tx = -(m.tx * r.a + m.ty * r.c);
    r.ty = -(m.tx * r.b + m.ty * r.d);
    return r;
}

// Axis-aligned box around four points, so a rotated rectangle's box is larger than the rectangle
// itself.
Rect boundingBox(const Point (&p)[4]) {
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (auto& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

// Any value outside the listed enumerators falls through to "?".
const char* contentModeName(ContentMode mode) {
    switch (mode) {
        case ContentMode::ScaleToFill: return "scaleToFill";
        case ContentMode::ScaleAspectFit: return "aspectFit";
        case ContentMode::ScaleAspectFill: return "aspectFill";
        case ContentMode::Redraw: return "redraw";
        case ContentMode::Center: return "center";
        case ContentMode::Top: return "top";
        case ContentMode::Bottom: return "bottom";
        case ContentMode::Left: return "left";
        case ContentMode::Right: return "right";
        case ContentMode::TopLeft: return "topLeft";
        case ContentMode::TopRight: return "topRight";
        case ContentMode::BottomLeft: return "bottomLeft";
        case ContentMode::BottomRight: return "bottomRight";
    }
    return "?";
}

// The layer keeps a back pointer to its view, and the destructor clears it again.
View::View() : layer_(Layer::make()) { layer_->attachToView(this); }

View::View(Rect frame) : View() {
    // Bounds start at the origin with the frame's size, and the position is the frame's center.
    // The frame therefore comes out as given when the layer's anchor sits at its middle and no
    // transform applies.
    layer_->bounds_ = Rect(0, 0, frame.width(), frame.height());
    layer_->position_ = frame.center();
}

View::~View() {
    // Detaches the layer and clears every recognizer's view, so nothing keeps pointing at a
    // destroyed view.
    layer_->attachToView(nullptr);
    for (auto& r : recognizers_) r->view_.reset();
}

void View::init() { Responder::init(); }

// Builds one line such as "<class> frame=<rect> hidden tag=3". Each optional part appears only
// when it differs from the plain state, and subclasses append their own text through
// describeContents.
std::string View::description() const {
    Rect f = frame();
    std::string out = className() + " frame=" + describe(f);
    if (isHidden()) out += " hidden";
    if (alpha() < 1) out += " alpha=" + describe(alpha());
    if (!userInteractionEnabled_) out += " touchesOff";
    if (tag_ != 0) out += " tag=" + std::to_string(tag_);
    if (!accessibilityIdentifier_.empty()) out += " id=" + accessibilityIdentifier_;
    std::string extra = describeContents();
    if (!extra.empty()) out += " " + extra;
    return out;
}

// ---- Geometry ------------------------------------------------------------------------------------

Rect View::frame() const { return layer_->frame(); }

void View::setFrame(Rect frame) {
    mainThreadOnly("View::setFrame");
    Rect old = this->frame();
    layer_->setFrame(frame);
    // Records the frame read back from the layer after the set, not the argument. setAlpha does
    // the same with opacity.
    recordAnimatable("frame", old, this->frame());
}

Rect View::bounds() const { return layer_->bounds(); }

void View::setBounds(Rect bounds) {
    mainThreadOnly("View::setBounds");
    Rect old = layer_->bounds();
    layer_->setBounds(bounds);
    recordAnimatable("bounds", old, bounds);
}

Point View::center() const { return layer_->position(); }

void View::setCenter(Point center) {
    mainThreadOnly("View::setCenter");
    Point old = layer_->position();
    layer_->setPosition(center);
    recordAnimatable("center", old, center);
}

AffineTransform View::transform() const { return layer_->transform(); }

void View::setTransform(const AffineTransform& transform) {
    mainThreadOnly("View::setTransform");
    AffineTransform old = layer_->transform();
    layer_->setTransform(transform);
    recordAnimatable("transform", old, transform);
}

// ---- Looks ---------------------------------------------------------------------------------------

double View::alpha() const { return layer_->opacity(); }

void View::setAlpha(double alpha) {
    mainThreadOnly("View::setAlpha");
    double old = layer_->opacity();
    layer_->setOpacity(alpha);
    recordAnimatable("alpha", old, layer_->opacity());
}

bool View::isHidden() const { return layer_->isHidden(); }

void View::setHidden(bool hidden) {
    mainThreadOnly("View::setHidden");
    layer_->setHidden(hidden);
}

std::optional<Color> View::backgroundColor() const { return layer_->backgroundColor(); }

void View::setBackgroundColor(std::optional<Color> color) {
    mainThreadOnly("View::setBackgroundColor");
    auto old = layer_->backgroundColor();
    layer_->setBackgroundColor(color);
    // An absent color is recorded as an empty LayerValue, on either side of the change.
    recordAnimatable("backgroundColor", old ? LayerValue(*old) : LayerValue{}, color ? LayerValue(*color) : LayerValue{});
}

void View::setUserInteractionEnabled(bool enabled) {
    mainThreadOnly("View::setUserInteractionEnabled");
    userInteractionEnabled_ = enabled;
}

bool View::clipsToBounds() const { return layer_->masksToBounds(); }

void View::setClipsToBounds(bool clips) {
    mainThreadOnly("View::setClipsToBounds");
    layer_->setMasksToBounds(clips);
}

// Inherited: the nearest view up the superview chain with its own tint wins. If none has one, a
// fixed default color is returned.
Color View::tintColor() const {
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        if (v->tintColor_) return *v->tintColor_;
    }
    return Color::rgb255(0, 122, 255);
}

void View::setTintColor(std::optional<Color> color) {
    mainThreadOnly("View::setTintColor");
    tintColor_ = color;
}

void View::setContentMode(ContentMode mode) {
    mainThreadOnly("View::setContentMode");
    contentMode_ = mode;
}

void View::setTag(int tag) {
    mainThreadOnly("View::setTag");
    tag_ = tag;
}

void View::setAccessibilityIdentifier(std::string identifier) {
    mainThreadOnly("View::setAccessibilityIdentifier");
    accessibilityIdentifier_ = std::move(identifier);
}

// ---- Associated values ---------------------------------------------------------------------------

void View::setAssociatedValue(const std::string& key, std::shared_ptr<void> value, std::type_index type,
                              Association policy) {
    mainThreadOnly("View::setAssociated");
    // The old value is released at the end, with the map already consistent: its destructor may
    // read or change this view's values.
    auto previous = associated_.extract(key);
    // A null value acts as removal: the old entry has already been taken out above.
    if (!value) return;
    AssociatedValue entry{nullptr, {}, type};
    if (policy == Association::Strong)
        entry.strong = std::move(value);
    else
        entry.weak = value;
    associated_.insert_or_assign(key, std::move(entry));
}

std::shared_ptr<void> View::associatedValue(const std::string& key, std::type_index type) const {
    auto it = associated_.find(key);
    // The stored type must match exactly. A lookup under the same key with a different type_index
    // returns null rather than a pointer of the wrong type.
    if (it == associated_.end() || it->second.type != type) return nullptr;
    if (it->second.strong) return it->second.strong;
    return it->second.weak.lock();
}

bool View::hasAssociated(const std::string& key) const {
    auto it = associated_.find(key);
    return it != associated_.end() && (it->second.strong || !it->second.weak.expired());
}

void View::removeAssociated(const std::string& key) {
    mainThreadOnly("View::removeAssociated");
    // The node is destroyed at return, after the map has been updated, as in setAssociatedValue.
    auto previous = associated_.extract(key);
}

void View::setOpaque(bool opaque) {
    mainThreadOnly("View::setOpaque");
    opaque_ = opaque;
}

void View::setMultipleTouchEnabled(bool enabled) {
    mainThreadOnly("View::setMultipleTouchEnabled");
    multipleTouchEnabled_ = enabled;
}

void View::setExclusiveTouch(bool exclusive) {
    mainThreadOnly("View::setExclusiveTouch");
    exclusiveTouch_ = exclusive;
}

// ---- Hierarchy -----------------------------------------------------------------------------------

std::shared_ptr<Window> View::window() const {
    // Raw pointers: parents outlive the walk (each is owned above), and a view under construction
    // has no owner to lock yet.
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        // A window counts as a root even when it has a superview. The walk stops at the first
        // window found going up.
        if (v->isWindow()) {
            // Returns null if the window is not owned by a shared_ptr, since weak_from_this then
            // has nothing to lock.
            auto self = const_cast<View*>(v)->weak_from_this().lock();
            return std::static_pointer_cast<Window>(self);
        }
    }
    return nullptr;
}

bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        if (v == ancestor) return true;
    }
    return false;
}

// Index subviews_.size() means the end of the list, which is the front: hit testing scans from the
// back of subviews_.
void View::addSubview(const std::shared_ptr<View>& view) { attachSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) { attachSubview(view, index); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    mainThreadOnly("View::insertSubviewBelow");
    if (!view || view == sibling) return;
    // A view already under this parent is taken out first, so the sibling's index is looked up in
    // the shortened list and stays correct.
    if (view->superview().get() == this) std::erase(subviews_, view);
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that is not found puts the view at the end, which is the front.
    std::size_t index = it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin());
    // An existing child is only reordered: no move notifications fire, and no constraints are
    // dropped.
    if (view->superview().get() == this) {
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        setNeedsLayout();
        return;
    }
    attachSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    mainThreadOnly("View::insertSubviewAbove");
    if (!view || view == sibling) return;
    if (view->superview().get() == this) std::erase(subviews_, view);
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    std::size_t index =
        it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1;
    if (view->superview().get() == this) {
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        setNeedsLayout();
        return;
    }
    attachSubview(view, index);
}

void View::attachSubview(const std::shared_ptr<View>& view, std::size_t index) {
    mainThreadOnly("View::addSubview");
    if (!view) return;
    // Refuses cycles: a view cannot be placed under itself or under one of its own descendants.
    if (view.get() == this || isDescendantOf(view.get())) {
        reportMisuse("addSubview: " + view->className() + " cannot become a subview of itself or its descendant");
        return;
    }
    auto self = sharedAs<View>();
    auto oldSuper = view->superview();
    // Re-adding a view to its current parent skips every notification and only changes its
    // position. The index is clamped after the removal, since the list is now one shorter.
    if (oldSuper.get() == this) {
        // Adding again moves it (to the front for addSubview).
        std::erase(subviews_, view);
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        setNeedsLayout();
        return;
    }
    // A strong copy keeps the view alive while it is erased from the old parent's list. The
    // caller's reference may point into that very list.
    auto keep = view;
    auto newWindow = window();
    auto oldWindow = view->window();
    // Order matters: will-notifications go out while the view still sits under its old parent. Its
    // superview_ changes only after the insert, so window() on the view reports the new window
    // only from windowChanged onward.
    view->willMoveToSuperview(self);
    // Window notifications run only when the window actually changes. A move between two parents
    // in the same window sends none.
    if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow);
    if (oldSuper) {
        oldSuper->willRemoveSubview(view);
        dropConstraintsNaming(*oldSuper, view);
        std::erase(oldSuper->subviews_, view);
        oldSuper->setNeedsLayout();
    }
    // An index past the end is clamped, so the view goes to the front.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = self;
    if (oldWindow != newWindow) view->windowChanged(oldWindow, newWindow);
    view->didMoveToSuperview();
    didAddSubview(view);
    view->setNeedsLayout();
    setNeedsLayout();
}

void View::removeFromSuperview() {
    mainThreadOnly("View::removeFromSuperview");
    auto oldSuper = superview();
    if (!oldSuper) return;
    // Keeps this view alive, since the old parent's list may hold its only owner.
    auto self = sharedAs<View>();
    auto oldWindow = window();
    willMoveToSuperview(nullptr);
    // Skipped for views that are not in a window, so they get no window notifications on removal.
    if (oldWindow) notifyWillMoveToWindow(nullptr);
    oldSuper->willRemoveSubview(self);
    dropConstraintsNaming(*oldSuper, self);
    std::erase(oldSuper->subviews_, self);
    superview_.reset();
    if (oldWindow) windowChanged(oldWindow, nullptr);
    didMoveToSuperview();
    oldSuper->setNeedsLayout();
}

void View::notifyWillMoveToWindow(const std::shared_ptr<Window>& newWindow) {
    willMoveToWindow(newWindow);
    // Iterates over a copy, so callbacks that add or remove subviews do not disturb the loop.
    // windowChanged does the same below.
    auto children = subviews_;
    for (auto& s : children) s->notifyWillMoveToWindow(newWindow);
}

void View::windowChanged(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow) {
    if (oldWindow) {
        // Leaving a window ends editing there and interrupts the view's animations.
        if (oldWindow->firstResponder().get() == this) {
            oldWindow->setFirstResponder(nullptr);
            if (auto* field = dynamic_cast<TextField*>(this)) {
                field->forceResign();
            } else if (auto* textView = dynamic_cast<TextView*>(this)) {
                textView->forceResign();
            }
        }
        if (!runningAnimations_.empty()) env().get<Animations>().interrupt(this);
    }
    if (newWindow) {
        // Sets the flag and asks the registry for a pass directly, so a view joining a window is
        // laid out on the next pass.
        needsLayout_ = true;
        env().get<WindowRegistry>().requestLayoutPass();
    }
    // Each view gets didMoveToWindow before its subviews do, so the recursion runs top-down.
    didMoveToWindow();
    auto children = subviews_;
    for (auto& s : children) s->windowChanged(oldWindow, newWindow);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    mainThreadOnly("View::bringSubviewToFront");
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Rotating the one element to the end makes it frontmost and keeps the others in their order.
    // A view that is not a subview is ignored.
    std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    mainThreadOnly("View::sendSubviewToBack");
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Rotates the element to index 0, the back, and shifts the views before it one step toward the
    // front.
    std::rotate(subviews_.begin(), it, it + 1);
}

void View::exchangeSubviews(std::size_t first, std::size_t second) {
    mainThreadOnly("View::exchangeSubviews");
    // Out-of-range indices are ignored without any report.
    if (first >= subviews_.size() || second >= subviews_.size()) return;
    std::swap(subviews_[first], subviews_[second]);
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Depth-first, with this view checked before its subviews. Subviews are searched back to
    // front, and the first match wins.
    if (tag_ == tag) return sharedAs<View>();
    for (auto& s : subviews_) {
        if (auto found = s->viewWithTag(tag)) return found;
    }
    return nullptr;
}

void View::setControllerSlots(std::weak_ptr<ViewController> controller, std::weak_ptr<Responder> responder) {
    controller_ = std::move(controller);
    controllerResponder_ = std::move(responder);
}

// ---- Coordinates ---------------------------------------------------------------------------------

namespace {

// Maps a point from the view's bounds into its superview. It makes the point relative to the
// anchor, applies the transform, then adds the position. Example: bounds (0,0,100,50), anchor
// (0.5,0.5), position (200,100) and identity transform map (0,0) to (150,75).
Point toSuperview(const View& v, Point p) {
    const Layer& l = *v.layer();
    Rect b = l.bounds();
    Point rel{p.x - b.x() - l.anchorPoint().x * b.width(), p.y - b.y() - l.anchorPoint().y * b.height()};
    Point t = l.transform().apply(rel);
    return {t.x + l.position().x, t.y + l.position().y};
}

// Exact reverse of toSuperview, using the inverted transform. With a singular transform, inverse
// yields identity, so the result then only undoes the offsets.
Point fromSuperview(const View& v, Point p) {
    const Layer& l = *v.layer();
    Rect b = l.bounds();
    Point rel = inverse(l.transform()).apply({p.x - l.position().x, p.y - l.position().y});
    return {rel.x + b.x() + l.anchorPoint().x * b.width(), rel.y + b.y() + l.anchorPoint().y * b.height()};
}

// Into the coordinates of the tree's root (the window, or the top-most ancestor).
Point toRoot(const View* v, Point p) {
    // The window's own coordinates serve as root coordinates, so a window is never converted. A
    // detached tree stops at its top-most view.
    while (v && !v->isWindow()) {
        auto parent = v->superview();
        if (!parent) break;
        p = toSuperview(*v, p);
        v = parent.get();
    }
    return p;
}

Point fromRoot(const View* v, Point p) {
    std::vector<const View*> chain;
    // Collects the chain from the view up to just below the root, then applies fromSuperview from
    // the top down.
    for (const View* c = v; c && !c->isWindow(); ) {
        auto parent = c->superview();
        if (!parent) break;
        chain.push_back(c);
        c = parent.get();
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuperview(**it, p);
    return p;
}

}  // namespace

Point View::convertPointTo(Point point, const View* view) const {
    if (view == this) return point;
    // A null view means root coordinates. Two views in different trees each map against their own
    // root.
    Point root = toRoot(this, point);
    return view ? fromRoot(view, root) : root;
}

Point View::convertPointFrom(Point point, const View* view) const {
    if (view == this) return point;
    // A null source view means the point is already in root coordinates.
    Point root = view ? toRoot(view, point) : point;
    return fromRoot(this, root);
}

Rect View::convertRectTo(Rect rect, const View* view) const {
    // Converts all four corners, then takes their bounding box, so rotation or skew enlarges the
    // result.
    Point c[4] = {convertPointTo({rect.minX(), rect.minY()}, view), convertPointTo({rect.maxX(), rect.minY()}, view),
                  convertPointTo({rect.minX(), rect.maxY()}, view), convertPointTo({rect.maxX(), rect.maxY()}, view)};
    return boundingBox(c);
}

Rect View::convertRectFrom(Rect rect, const View* view) const {
    Point c[4] = {convertPointFrom({rect.minX(), rect.minY()}, view),
                  convertPointFrom({rect.maxX(), rect.minY()}, view),
                  convertPointFrom({rect.minX(), rect.maxY()}, view),
                  convertPointFrom({rect.maxX(), rect.maxY()}, view)};
    return boundingBox(c);
}

// ---- Layout --------------------------------------------------------------------------------------

void View::setAutoresizingMask(AutoresizingMask mask) {
    mainThreadOnly("View::setAutoresizingMask");
    autoresizingMask_ = mask;
}

void View::setAutoresizesSubviews(bool on) {
    mainThreadOnly("View::setAutoresizesSubviews");
    autoresizesSubviews_ = on;
}

void View::scheduleLayoutPass() {
    // Outside a window only the flag is set. No pass is requested until the view joins a window,
    // and windowChanged then asks for one.
    if (window()) env().get<WindowRegistry>().requestLayoutPass();
}

void View::setNeedsLayout() {
    mainThreadOnly("View::setNeedsLayout");
    needsLayout_ = true;
    scheduleLayoutPass();
}

void View::layoutIfNeeded() {
    mainThreadOnly("View::layoutIfNeeded");
    // Keeps this view alive while layoutSubviews may change the hierarchy.
    auto keep = sharedAs<View>();
    if (needsLayout_) {
        // The flag is cleared before layoutSubviews, so a setNeedsLayout issued during layout
        // marks the view again instead of being lost.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Parents lay out before children, and a copy of the list is iterated in case layout adds or
    // removes subviews.
    auto children = subviews_;
    for (auto& s : children) s->layoutIfNeeded();
}

void View::layoutSubviews() { applyConstraintLayout(); }

Size View::sizeThatFits(Size) const { return bounds().size; }

void View::sizeToFit() {
    mainThreadOnly("View::sizeToFit");
    Rect f = frame();
    // The current bounds size is passed in, and the origin is kept. With the base sizeThatFits,
    // which returns the bounds size, the frame does not change.
    Size s = sizeThatFits(bounds().size);
    setFrame(Rect(f.origin, s));
}

Size View::intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }

void View::invalidateIntrinsicContentSize() {
    // Only the superview is marked, since it is the view that applies layout to this view's frame.
    if (auto s = superview()) s->setNeedsLayout();
}

void View::layerBoundsChanged(Rect oldBounds) {
    // Autoresizing and the size callback run only when the size changes. A pure origin change
    // still marks layout.
    if (!(oldBounds.size == bounds().size)) {
        if (autoresizesSubviews_) autoresizeSubviews(oldBounds.size);
        boundsSizeChanged(oldBounds.size);
    }
    setNeedsLayout();
}

namespace {

// Shares `delta` among the flexible parts of one axis in proportion to their sizes.
void resizeAxis(double& lead, double& size, double& trail, bool flexLead, bool flexSize, bool flexTrail,
                double delta) {
    // Only the trailing margin's flexibility affects the total. The trailing value itself is never
    // written, since it is whatever space remains after lead and size. Example: delta 100,
    // flexible lead 10 and size 50, fixed trail gives total 60, so lead grows by about 16.67 and
    // size by about 83.33.
    double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
    int count = int(flexLead) + int(flexSize) + int(flexTrail);
    if (count == 0) return;
    // If every flexible part is zero, the delta is split evenly among them.
    auto share = [&](double part) { return total > 0 ? delta * part / total : delta / count; };
    double dLead = flexLead ? share(lead) : 0;
    double dSize = flexSize ? share(size) : 0;
    lead += dLead;
    size += dSize;
    (void)trail;
}

}  // namespace

// Works from the old size, so each margin keeps its fixed or proportional share. Views with no
// mask, or that opted out of translating the mask, are left alone.
void View::autoresizeSubviews(Size oldSize) {
    Size newSize = bounds().size;
    auto children = subviews_;
    for (auto& s : children) {
        AutoresizingMask m = s->autoresizingMask_;
        if (m == Autoresizing::None || !s->translatesAutoresizing_) continue;
        Rect f = s->frame();
        // The right and bottom margins are measured against the old size, since the frames have
        // not yet moved.
        double x = f.x(), w = f.width(), right = oldSize.width - f.maxX();
        double y = f.y(), h = f.height(), bottom = oldSize.height - f.maxY();
        resizeAxis(x, w, right, m & Autoresizing::FlexibleLeftMargin, m & Autoresizing::FlexibleWidth,
                   m & Autoresizing::FlexibleRightMargin, newSize.width - oldSize.width);
        resizeAxis(y, h, bottom, m & Autoresizing::FlexibleTopMargin, m & Autoresizing::FlexibleHeight,
                   m & Autoresizing::FlexibleBottomMargin, newSize.height - oldSize.height);
        Rect nf(x, y, w, h);
        // setFrame is called only on a real change, so unchanged subviews get no geometry
        // callbacks.
        if (!(nf == f)) s->setFrame(nf);
    }
}

// ---- Constraints ---------------------------------------------------------------------------------

void View::setTranslatesAutoresizingMaskIntoConstraints(bool on) {
    mainThreadOnly("View::setTranslatesAutoresizingMaskIntoConstraints");
    translatesAutoresizing_ = on;
}

namespace {

// A single counter object is obtained from the environment, so constraints added anywhere in it
// receive increasing order numbers starting at 1.
struct ConstraintCounter {
    static std::shared_ptr<ConstraintCounter> create(Environment&) { return std::make_shared<ConstraintCounter>(); }
    std::uint64_t next = 1;
};

}  // namespace

void View::addConstraint(const ConstraintPtr& constraint) {
    mainThreadOnly("View::addConstraint");
    if (!constraint) return;
    std::string why;
    // Unsupported constraints are reported and never stored.
    if (!constraint->isSupported(&why)) {
        reportMisuse("unsupported constraint " + constraint->description() + ": " + why);
        return;
    }
    // Adding the same constraint twice leaves it in place with its first order number.
    if (std::find(constraints_.begin(), constraints_.end(), constraint) != constraints_.end()) return;
    constraint->owner_ = sharedAs<View>();
    // The order number later sorts constraints in applyConstraintLayout, so among constraints that
    // set the same slot, the one added later wins.
    constraint->order_ = env().get<ConstraintCounter>().next++;
    constraints_.push_back(constraint);
    constraint->markDirty();
}

void View::addConstraints(const std::vector<ConstraintPtr>& constraints) {
    for (auto& c : constraints) addConstraint(c);
}

void View::removeConstraint(const ConstraintPtr& constraint) {
    mainThreadOnly("View::removeConstraint");
    auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
    if (it == constraints_.end()) return;
    constraints_.erase(it);
    // The constraint is marked dirty while it still has its owner, and the owner is cleared
    // afterwards.
    constraint->markDirty();
    constraint->owner_.reset();
}

void View::removeConstraints(const std::vector<ConstraintPtr>& constraints) {
    for (auto& c : constraints) removeConstraint(c);
}

namespace {

enum class Axis { Horizontal, Vertical, None };

// Leading and trailing are treated as left and right throughout this file.
Axis axisOf(LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Right:
        case LayoutAttribute::Leading:
        case LayoutAttribute::Trailing:
        case LayoutAttribute::Width:
        case LayoutAttribute::CenterX:
            return Axis::Horizontal;
        case LayoutAttribute::Top:
        case LayoutAttribute::Bottom:
        case LayoutAttribute::Height:
        case LayoutAttribute::CenterY:
            return Axis::Vertical;
        case LayoutAttribute::NotAnAttribute:
            return Axis::None;
    }
    return Axis::None;
}

// Reads one attribute off a rectangle: edges, size or midpoint. NotAnAttribute reads as 0.
double attributeValue(const Rect& r, LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading:
            return r.minX();
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing:
            return r.maxX();
        case LayoutAttribute::Top: return r.minY();
        case LayoutAttribute::Bottom: return r.maxY();
        case LayoutAttribute::Width: return r.width();
        case LayoutAttribute::Height: return r.height();
        case LayoutAttribute::CenterX: return r.midX();
        case LayoutAttribute::CenterY: return r.midY();
        case LayoutAttribute::NotAnAttribute: return 0;
    }
    return 0;
}

// Per-axis values that constraints have fixed for one view in one pass. Each stays empty until
// some constraint sets it.
struct AxisSlots {
    std::optional<double> lead, trail, center, size;
};

}  // namespace

// Runs on every layoutSubviews. Frames are solved greedily in constraint order rather than by a
// solver, with up to four passes so that frames depending on later ones can settle.
void View::applyConstraintLayout() {
    // The constraints that place this view's subviews: held here or by the subviews themselves.
    std::vector<ConstraintPtr> all;
    for (auto& c : constraints_) all.push_back(c);
    for (auto& s : subviews_) {
        for (auto& c : s->constraints_) all.push_back(c);
    }
    // No constraints means frames are left exactly as they are.
    if (all.empty()) return;
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a->order() < b->order(); });
    // A constraint held both here and by a subview shares one order number, so the sort puts the
    // copies next to each other and unique keeps one.
    all.erase(std::unique(all.begin(), all.end()), all.end());

    auto isChild = [&](const std::shared_ptr<View>& v) { return v && v->superview().get() == this; };
    // The rect of an item in this view's coordinates (this view itself: its bounds at the origin).
    auto rectOf = [&](const std::shared_ptr<View>& v) -> Rect {
        if (v.get() == this) return Rect({0, 0}, bounds().size);
        if (isChild(v)) return v->frame();
        // A non-child, such as a grandchild or a view elsewhere, is converted from its own bounds
        // into this view's coordinates.
        return convertRectFrom(v->bounds(), v.get());
    };

    // Stops early once a pass changes no frame.
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        // Slots are rebuilt each pass, so a frame placed in one pass serves as the input of the
        // next.
        std::vector<std::pair<std::shared_ptr<View>, std::pair<AxisSlots, AxisSlots>>> slots;
        auto slotFor = [&](const std::shared_ptr<View>& v) -> std::pair<AxisSlots, AxisSlots>& {
            for (auto& e : slots) {
                if (e.first == v) return e.second;
            }
            slots.push_back({v, {}});
            return slots.back().second;
        };
        for (auto& c : all) {
            if (!c->isActive()) continue;
            auto first = c->firstItem();
            auto second = c->secondItem();
            std::shared_ptr<View> target;
            LayoutAttribute attr;
            double value;
            // The item a constraint places: the one whose superview the other is (or a sibling's
            // first item, or the only item).
            bool reversed = first && second && second->superview() == first;
            // Forward form: child.attr = other.attr * multiplier + constant. Example: child.left =
            // superview.left + 20 gives lead 20.
            if (!reversed && isChild(first)) {
                target = first;
                attr = c->firstAttribute();
                value = second ? attributeValue(rectOf(second), c->secondAttribute()) * c->multiplier() + c->constant()
                               : c->constant();
            } else if (reversed && isChild(second)) {
                // The reversed form, e.g. superview.bottom = child.bottom + k.
                target = second;
                attr = c->secondAttribute();
                // Solves the equation for the child. Example: superview.bottom = child.bottom + 8
                // with height 100 gives child bottom (100 - 8) / 1 = 92.
                value = (attributeValue(rectOf(first), c->firstAttribute()) - c->constant()) / c->multiplier();
            } else {
                // Constraints that place no direct subview of this view are skipped here, and are
                // left to another view's layout.
                continue;
            }
            auto& [h, v] = slotFor(target);
            // Vertical attributes use the second slot set. An attribute on no axis is filed under
            // vertical and then sets nothing in the switch.
            AxisSlots& s = axisOf(attr) == Axis::Horizontal ? h : v;
            switch (attr) {
                case LayoutAttribute::Left:
                case LayoutAttribute::Leading:
                case LayoutAttribute::Top:
                    s.lead = value;
                    break;
                case LayoutAttribute::Right:
                case LayoutAttribute::Trailing:
                case LayoutAttribute::Bottom:
                    s.trail = value;
                    break;
                case LayoutAttribute::CenterX:
                case LayoutAttribute::CenterY:
                    s.center = value;
                    break;
                case LayoutAttribute::Width:
                case LayoutAttribute::Height:
                    s.size = value;
                    break;
                case LayoutAttribute::NotAnAttribute:
                    break;
            }
            // Later frames depend on earlier ones: place the target now.
            Rect f = target->frame();
            // The frame is re-solved after every constraint, so a sibling's later constraint
            // already reads this target's new frame.
            Size intrinsic = target->intrinsicContentSize();
            auto resolve = [](const AxisSlots& a, double origin, double size, double natural) {
                // Size priority: an explicit size, then trail minus lead, then the intrinsic size
                // when it is not negative, then the current size. Example: lead 20 and trail 220
                // give width 200.
                double sz = a.size ? *a.size
                            : (a.lead && a.trail) ? *a.trail - *a.lead
                            : natural >= 0 ? natural
                                           : size;
                // Origin priority: lead, then trail minus size, then center minus half the size,
                // then the current origin.
                double o = a.lead ? *a.lead : a.trail ? *a.trail - sz : a.center ? *a.center - sz / 2 : origin;
                return std::pair{o, sz};
            };
            auto [x, w] = resolve(h, f.x(), f.width(), intrinsic.width);
            auto [y, hh] = resolve(v, f.y(), f.height(), intrinsic.height);
            Rect nf(x, y, w, hh);
            if (!(nf == f)) {
                target->setFrame(nf);
                changed = true;
            }
        }
        if (!changed) break;
    }
}

// ---- Touches -------------------------------------------------------------------------------------

std::string View::hitRefusal() const {
    // Returns why a view refuses touches, or an empty string if it accepts them. The first
    // matching reason wins.
    if (isHidden()) return "hidden";
    if (alpha() < 0.01) return "transparent";
    if (!userInteractionEnabled_) return "touches off";
    if (isAnimatingWithoutTouches()) return "animating";
    return {};
}

std::shared_ptr<View> View::hitTest(Point point) {
    // A refusing view hides its whole subtree from hits, and so does a point outside the bounds,
    // even if a subview sticks out.
    if (!hitRefusal().empty()) return nullptr;
    if (!pointInside(point)) return nullptr;
    // Scans a copy front to back, so the last subview wins an overlap, and changes to the
    // hierarchy during the test do not break the loop.
    auto children = subviews_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // Converts the point into each child's bounds before recursing.
        Point local = fromSuperview(**it, point);
        if (auto hit = (*it)->hitTest(local)) return hit;
    }
    return sharedAs<View>();
}

bool View::pointInside(Point point) const { return bounds().contains(point); }

std::shared_ptr<Responder> View::nextResponder() const {
    // A view with a live controller responder passes events there first, before its superview.
    if (auto controller = controllerResponder_.lock()) return controller;
    return superview();
}

bool View::becomeFirstResponder() {
    mainThreadOnly("View::becomeFirstResponder");
    if (!canBecomeFirstResponder()) return false;
    auto w = window();
    if (!w) return false;
    auto current = w->firstResponder();
    if (current.get() == this) return true;
    // Fails without any change if the current first responder refuses to resign.
    if (current && !current->resignFirstResponder()) return false;
    w->setFirstResponder(sharedAs<Responder>());
    return true;
}

bool View::resignFirstResponder() {
    mainThreadOnly("View::resignFirstResponder");
    auto w = window();
    if (w && w->firstResponder().get() == this) w->setFirstResponder(nullptr);
    // Always succeeds, including when this view was not the first responder.
    return true;
}

bool View::isFirstResponder() const {
    auto w = window();
    return w && w->firstResponder().get() == this;
}

bool View::endEditing(bool force) {
    mainThreadOnly("View::endEditing");
    auto w = window();
    if (!w) return true;
    auto holder = std::dynamic_pointer_cast<View>(w->firstResponder());
    // Only the first responder inside this view's subtree is affected. In every other case,
    // nothing is done and true is returned.
    if (!holder || !holder->isDescendantOf(this)) return true;
    if (!force) return holder->resignFirstResponder();
    // Forcing bypasses the holder's own resign logic: text controls are made to resign, and any
    // other responder is simply cleared on the window.
    if (auto field = std::dynamic_pointer_cast<TextField>(holder)) {
        field->forceResign();
    } else if (auto textView = std::dynamic_pointer_cast<TextView>(holder)) {
        textView->forceResign();
    } else {
        w->setFirstResponder(nullptr);
    }
    return true;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    mainThreadOnly("View::addGestureRecognizer");
    if (!recognizer) return;
    // A recognizer belongs to one view at a time. Adding it elsewhere detaches it from its old
    // view, and adding it to the same view again does nothing.
    if (auto old = recognizer->view()) {
        if (old.get() == this) return;
        old->removeGestureRecognizer(recognizer);
    }
    recognizers_.push_back(recognizer);
    recognizer->view_ = sharedAs<View>();
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    mainThreadOnly("View::removeGestureRecognizer");
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    recognizers_.erase(it);
    recognizer->view_.reset();
}

bool View::gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

// ---- Animations ----------------------------------------------------------------------------------

bool View::isAnimating() const { return !runningAnimations_.empty(); }

bool View::isAnimatingWithoutTouches() const {
    // True when any running animation's flag is false. hitRefusal uses this to refuse touches
    // while such an animation runs.
    return std::any_of(runningAnimations_.begin(), runningAnimations_.end(), [](auto& a) { return !a.second; });
}

void View::recordAnimatable(const char* property, const LayerValue& from, const LayerValue& to) {
    // Changes are recorded only while an animation context is active. Without an environment, or
    // outside a context, the setters apply their changes immediately with nothing recorded.
    auto* e = Environment::currentOrNull();
    if (!e) return;
    auto& animations = e->get<Animations>();
    if (animations.activeContext()) animations.record(*this, property, from, to);
}

}  // namespace platform::ui
