#pragma once
// A view: a rectangle in a tree under a window, with looks, a backing layer, constraints, gesture
// recognisers and touch handling. Parents own their children; a child knows its parent weakly.
// Every mutating call must run on the main thread (checked). Make views with ui::make<T>().
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/ui/constraint.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/responder.h"

namespace platform::ui {

class GestureRecognizer;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};
const char* contentModeName(ContentMode mode);

// Autoresizing mask bits.
using AutoresizingMask = std::uint32_t;
namespace Autoresizing {
inline constexpr AutoresizingMask None = 0;
inline constexpr AutoresizingMask FlexibleLeftMargin = 1u << 0;
inline constexpr AutoresizingMask FlexibleWidth = 1u << 1;
inline constexpr AutoresizingMask FlexibleRightMargin = 1u << 2;
inline constexpr AutoresizingMask FlexibleTopMargin = 1u << 3;
inline constexpr AutoresizingMask FlexibleHeight = 1u << 4;
inline constexpr AutoresizingMask FlexibleBottomMargin = 1u << 5;
}  // namespace Autoresizing

// How a view holds an associated value.
enum class Association { Strong, Weak };

// Returned by intrinsicContentSize() for an axis without a natural size.
inline constexpr double kNoIntrinsicMetric = -1;

class View : public Responder {
public:
    View();
    explicit View(Rect frame);
    ~View() override;

    void init() override;
    std::string className() const override { return "View"; }
    // One line: class, frame, and what is set (hidden, alpha, tag, id, texts of subclasses).
    std::string description() const;
    // The texts this view shows of its own, in reading order: what a person finds it by (the
    // driver's by::text, the text driver's `tap TEXT`) and what its line in the screen renderer
    // quotes. Toolkit classes list theirs (a label's text, a button's current title, a field's
    // shown text and placeholder, a cell's texts inside it); a view that draws text itself lists
    // it here. A view made of labels needs nothing: its labels are found on their own.
    virtual std::vector<std::string> shownTexts() const { return {}; }
    // The screen renderer's line for this view (platform/testing): nullopt leaves it to the renderer,
    // an empty string shows no line. App classes override it to show their own state.
    virtual std::optional<std::string> renderLine() const { return std::nullopt; }

    // ---- Geometry -------------------------------------------------------------------------------
    // frame = the bounding box of the transformed bounds, in the superview's coordinates.
    Rect frame() const;
    virtual void setFrame(Rect frame);
    Rect bounds() const;
    virtual void setBounds(Rect bounds);
    Point center() const;
    void setCenter(Point center);
    AffineTransform transform() const;
    void setTransform(const AffineTransform& transform);

    // ---- Looks ----------------------------------------------------------------------------------
    double alpha() const;
    virtual void setAlpha(double alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    std::optional<Color> backgroundColor() const;
    virtual void setBackgroundColor(std::optional<Color> color);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    virtual void setUserInteractionEnabled(bool enabled);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    // Inherited from the superview when not set on this view.
    Color tintColor() const;
    std::optional<Color> ownTintColor() const { return tintColor_; }
    virtual void setTintColor(std::optional<Color> color);
    ContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(ContentMode mode);
    int tag() const { return tag_; }
    void setTag(int tag);
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled);
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive);

    const std::shared_ptr<Layer>& layer() const { return layer_; }

    // ---- Hierarchy ------------------------------------------------------------------------------
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // The window this view is in (itself for a window), or null.
    virtual std::shared_ptr<Window> window() const;
    virtual bool isWindow() const { return false; }

    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void exchangeSubviews(std::size_t first, std::size_t second);
    bool isDescendantOf(const View* ancestor) const;
    // Depth first, this view first.
    std::shared_ptr<View> viewWithTag(int tag);

    // Hooks, called around hierarchy changes (defaults do nothing).
    virtual void willMoveToSuperview(const std::shared_ptr<View>& /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<Window>& /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(const std::shared_ptr<View>& /*subview*/) {}
    virtual void willRemoveSubview(const std::shared_ptr<View>& /*subview*/) {}

    // ---- Controller slot ------------------------------------------------------------------------
    // A controller's root view answers its controller as next responder. C is ViewController or a
    // subclass (complete where this is called).
    template <class C>
    void setViewController(const std::shared_ptr<C>& controller) {
        setControllerSlots(std::weak_ptr<ViewController>(controller), std::weak_ptr<Responder>(controller));
    }
    void clearViewController() { setControllerSlots({}, {}); }
    std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }

    // ---- Coordinates ----------------------------------------------------------------------------
    // To or from `view`'s coordinates; nullptr means the window's (or the tree root's).
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(Rect rect, const View* view) const;
    Rect convertRectFrom(Rect rect, const View* view) const;
    Point convertPointTo(Point point, const std::shared_ptr<View>& view) const { return convertPointTo(point, view.get()); }
    Point convertPointFrom(Point point, const std::shared_ptr<View>& view) const {
        return convertPointFrom(point, view.get());
    }
    Rect convertRectTo(Rect rect, const std::shared_ptr<View>& view) const { return convertRectTo(rect, view.get()); }
    Rect convertRectFrom(Rect rect, const std::shared_ptr<View>& view) const { return convertRectFrom(rect, view.get()); }

    // ---- Layout ---------------------------------------------------------------------------------
    AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(AutoresizingMask mask);
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on);
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view if dirty, then its dirty descendants, parents first.
    void layoutIfNeeded();
    // Base: applies constraint frames to the subviews. Overrides call the base first.
    virtual void layoutSubviews();
    virtual Size sizeThatFits(Size size) const;
    virtual void sizeToFit();
    // kNoIntrinsicMetric on an axis without a natural size.
    virtual Size intrinsicContentSize() const;
    void invalidateIntrinsicContentSize();
    void setNeedsDisplay() {}

    // ---- Constraints ----------------------------------------------------------------------------
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool on);
    void addConstraint(const ConstraintPtr& constraint);
    void addConstraints(const std::vector<ConstraintPtr>& constraints);
    void removeConstraint(const ConstraintPtr& constraint);
    void removeConstraints(const std::vector<ConstraintPtr>& constraints);
    const std::vector<ConstraintPtr>& constraints() const { return constraints_; }

    // ---- Touches --------------------------------------------------------------------------------
    // point in this view's coordinates. Hidden, alpha < 0.01, touches-off, or animating without
    // allow-touches: nothing in the subtree is hit; points outside the bounds never reach children.
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;
    // Why hitTest skips this view itself ("hidden", "transparent", "touches off", "animating"),
    // empty when it does not.
    std::string hitRefusal() const;

    std::shared_ptr<Responder> nextResponder() const override;
    bool canBecomeFirstResponder() const override { return false; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;
    // Resigns the first responder in this subtree; force skips its should-end question.
    bool endEditing(bool force);

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Asked before a recogniser of this view or an ancestor begins for a touch on this view.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer);

    // ---- Associated values ----------------------------------------------------------------------
    // Extra values hung on a view by key, released with the view. A weak one reads null once its
    // owner let it go. Setting null removes the key. A value is read back as the type it was set as;
    // any other type reads null. A strong value that holds this view strongly is a cycle.
    template <class T>
    void setAssociated(const std::string& key, const std::shared_ptr<T>& value,
                       Association policy = Association::Strong) {
        setAssociatedValue(key, std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(value)),
                           std::type_index(typeid(std::remove_const_t<T>)), policy);
    }
    template <class T>
    std::shared_ptr<T> associated(const std::string& key) const {
        return std::static_pointer_cast<T>(associatedValue(key, std::type_index(typeid(std::remove_const_t<T>))));
    }
    bool hasAssociated(const std::string& key) const;
    void removeAssociated(const std::string& key);

    // ---- Animations -----------------------------------------------------------------------------
    // True while a view animation that changed this view runs.
    bool isAnimating() const;
    bool isAnimatingWithoutTouches() const;

protected:
    // Extra words for description(), e.g. `text="Hi"`.
    virtual std::string describeContents() const { return {}; }
    // Called after the bounds size changed (autoresizing has run).
    virtual void boundsSizeChanged(Size /*oldSize*/) {}

private:
    friend class Layer;
    friend class LayoutConstraint;
    friend class Animations;
    friend class Window;

    void setControllerSlots(std::weak_ptr<ViewController> controller, std::weak_ptr<Responder> responder);
    void layerBoundsChanged(Rect oldBounds);
    void autoresizeSubviews(Size oldSize);
    void attachSubview(const std::shared_ptr<View>& view, std::size_t index);
    void detachFromSuperview(bool notify);
    void windowChanged(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow);
    void notifyWillMoveToWindow(const std::shared_ptr<Window>& newWindow);
    void notifyDidMoveToWindow();
    void applyConstraintLayout();
    void recordAnimatable(const char* property, const LayerValue& from, const LayerValue& to);
    void scheduleLayoutPass();
    void setAssociatedValue(const std::string& key, std::shared_ptr<void> value, std::type_index type,
                            Association policy);
    std::shared_ptr<void> associatedValue(const std::string& key, std::type_index type) const;

    struct AssociatedValue {
        std::shared_ptr<void> strong;
        std::weak_ptr<void> weak;
        std::type_index type;
    };

    std::shared_ptr<Layer> layer_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<ViewController> controller_;
    std::weak_ptr<Responder> controllerResponder_;
    bool userInteractionEnabled_ = true;
    std::optional<Color> tintColor_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    std::string accessibilityIdentifier_;
    bool opaque_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    AutoresizingMask autoresizingMask_ = Autoresizing::None;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    bool translatesAutoresizing_ = true;
    std::vector<ConstraintPtr> constraints_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    // Running view animations that changed this view: id → allows touches.
    std::vector<std::pair<std::uint64_t, bool>> runningAnimations_;
    std::map<std::string, AssociatedValue> associated_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace platform::ui
