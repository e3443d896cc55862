#pragma once
// The layer behind every view: geometry (bounds, position, anchor point, transform), looks (corner
// radius, border, shadow, contents image), a key-value store and animations by key. Values apply
// at once; an animation only changes what is *shown* (presentationValue) while it runs, or after it
// ends when it is kept (keep-when-done with fill-forwards).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/base/run_loop.h"

namespace platform {
class Image;
}

namespace platform::ui {

class View;
class Layer;

// A value a key path can hold. monostate = nothing.
using LayerValue = std::variant<std::monostate, bool, double, Point, Size, Rect, Color, AffineTransform, std::string>;
std::string describe(const LayerValue& value);

enum class TimingFunction { Default, Linear, EaseIn, EaseOut, EaseInEaseOut };
enum class FillMode { Removed, Forwards, Backwards, Both };

class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(const class LayerAnimation& /*animation*/) {}
    virtual void animationDidStop(const class LayerAnimation& /*animation*/, bool /*finished*/) {}
};

// A basic from/to animation of one key path ("opacity", "position", "position.y", "transform.scale",
// "transform.rotation.z", "strokeEnd", any key of the key-value store, ...).
class LayerAnimation {
public:
    static std::shared_ptr<LayerAnimation> make(std::string keyPath);

    std::string keyPath;
    LayerValue fromValue;  // monostate: the model value when added
    LayerValue toValue;    // monostate: the model value
    double duration = 0.25;
    double beginDelay = 0;  // seconds after being added
    double repeatCount = 1;
    bool autoreverses = false;
    TimingFunction timing = TimingFunction::Default;
    bool removedOnCompletion = true;  // false = keep when done
    FillMode fillMode = FillMode::Removed;
    std::weak_ptr<AnimationDelegate> delegate;
    std::function<void(bool finished)> completion;

    // Set when added to a layer.
    Micros addedAt() const { return addedAt_; }
    double totalDuration() const;
    bool finished() const { return finished_; }
    bool isRunning(Micros now) const;
    // The value shown at `now`, monostate when the animation shows nothing then.
    LayerValue valueAt(Micros now, const LayerValue& model) const;

private:
    friend class Layer;
    Micros addedAt_ = 0;
    bool finished_ = false;
    bool stopped_ = false;
    TimerPtr endTimer_;
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> make();
    Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    virtual ~Layer();
    virtual std::string className() const { return "Layer"; }

    // Geometry. frame() is the bounding box of the transformed bounds placed at position by anchorPoint.
    Rect bounds() const { return bounds_; }
    void setBounds(Rect bounds);
    Point position() const { return position_; }
    void setPosition(Point position);
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point anchor);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);
    double zPosition() const { return zPosition_; }
    void setZPosition(double z);
    Rect frame() const;
    void setFrame(Rect frame);

    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color color);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius);
    std::shared_ptr<const Image> contents() const { return contents_; }
    void setContents(std::shared_ptr<const Image> image);
    std::string name() const { return name_; }
    void setName(std::string name);

    // Sublayers added by code. A view's own subviews are not mirrored here.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void removeFromSuperlayer();
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    // The view this layer backs, if any.
    View* view() const { return view_; }

    // Key-value store for keys that are not properties ("isOn", "isVisible", ...).
    void setValue(const std::string& key, LayerValue value);
    LayerValue value(const std::string& key) const;

    // Model value of a key path: a property, a component of one, or a stored key.
    virtual LayerValue modelValue(const std::string& keyPath) const;
    virtual bool setModelValue(const std::string& keyPath, const LayerValue& value);
    // What is shown: the newest running (or kept, ended) animation of the key path, else the model.
    LayerValue presentationValue(const std::string& keyPath) const;

    // Animations by key; adding under a used key replaces (the old one stops unfinished).
    // An empty key gets a generated one.
    void addAnimation(const std::shared_ptr<LayerAnimation>& animation, std::string key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<LayerAnimation> animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const;

protected:
    friend class View;
    void attachToView(View* view) { view_ = view; }
    void stopAnimation(const std::string& key, bool finished);

private:
    void animationEnded(const std::string& key, const std::shared_ptr<LayerAnimation>& animation);

    Rect bounds_;
    Point position_;
    Point anchorPoint_{0.5, 0.5};
    AffineTransform transform_;
    double zPosition_ = 0;
    double opacity_ = 1;
    bool hidden_ = false;
    std::optional<Color> backgroundColor_;
    double cornerRadius_ = 0;
    bool masksToBounds_ = false;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    Color shadowColor_ = Color::black();
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    std::shared_ptr<const Image> contents_;
    std::string name_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    View* view_ = nullptr;  // cleared by the view's destructor
    std::map<std::string, LayerValue> values_;
    std::vector<std::pair<std::string, std::shared_ptr<LayerAnimation>>> animations_;  // in order added
    std::uint64_t nextAnimationKey_ = 1;
};

// A rounded-rectangle (or plain rectangle) path.
struct ShapePath {
    Rect rect;
    double cornerRadius = 0;
    bool isEmpty() const { return rect.size.width <= 0 && rect.size.height <= 0; }
    friend bool operator==(const ShapePath&, const ShapePath&) = default;
};

class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> make();
    std::string className() const override { return "ShapeLayer"; }

    std::optional<ShapePath> path() const { return path_; }
    void setPath(std::optional<ShapePath> path);
    std::optional<Color> fillColor() const { return fillColor_; }
    void setFillColor(std::optional<Color> color);
    std::optional<Color> strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<Color> color);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);
    double strokeStart() const { return strokeStart_; }
    void setStrokeStart(double value);
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double value);

    LayerValue modelValue(const std::string& keyPath) const override;
    bool setModelValue(const std::string& keyPath, const LayerValue& value) override;

private:
    std::optional<ShapePath> path_;
    std::optional<Color> fillColor_ = Color::black();
    std::optional<Color> strokeColor_;
    double lineWidth_ = 1;
    double strokeStart_ = 0;
    double strokeEnd_ = 1;
};

// Layer transactions: begin/commit with a duration, disabled actions and a completion. Values set
// inside apply at once; the transaction is recorded (Animations::transactions()) and its completion
// runs once every animation added inside it has ended (next main-queue turn when there were none).
class LayerTransaction {
public:
    static void begin();
    static void commit();
    static void setAnimationDuration(double seconds);
    static void setDisableActions(bool disable);
    static void setCompletion(std::function<void()> completion);
};

}  // namespace platform::ui
