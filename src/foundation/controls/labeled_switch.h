#pragma once
// The survey's on/off switch: a rounded track (backLayer), a white inner area shown while off
// (fillLayer) and a round thumb with a shadow (thumbLayer), with "满意" / "不满意" written in the
// track. A tap toggles it, a horizontal drag moves the thumb; it sends the control's touch events,
// value changed on a real change, and tells observers of "on" before and after each change.
//
// The track records the colour it shows as the layer value "isOn", the inner area whether it is
// shown as "isVisible"; both change only when they differ from what is asked.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/ui/control.h"
#include "platform/ui/gesture.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"

class LabeledSwitch : public platform::ui::Control, public platform::ui::GestureRecognizerDelegate {
protected:
    struct InterfaceFileKey {
        explicit InterfaceFileKey() = default;
    };

public:
    enum class KeyValueChange { WillChange, DidChange };
    using OnObserver = std::function<void(LabeledSwitch& sender, KeyValueChange change)>;
    using ObserverId = std::uint64_t;

    // In code (make<LabeledSwitch>(frame)): set up, with the label at (5, 0, w − 10, h) of the given
    // frame. The height is clamped to ceil(0.6 × w) when it is more than 0.65 × w.
    explicit LabeledSwitch(platform::Rect frame);
    // As an interface file makes it: decoded with its frame, set up without a label, its properties
    // set by `properties`, then awakened.
    static std::shared_ptr<LabeledSwitch> fromInterfaceFile(
        platform::Rect frame, const std::function<void(LabeledSwitch&)>& properties = {});
    LabeledSwitch(platform::Rect frame, InterfaceFileKey);
    ~LabeledSwitch() override;

    void init() override;
    std::string className() const override { return "LabeledSwitch"; }
    virtual void awakeFromNib() {}

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    void setBackgroundOn(bool on, bool animated);
    void showFillLayer(bool show, bool animated);
    void setImagesOn(bool on);

    // The off colour of the track (the switch's own tint, not the view's inherited one).
    std::optional<platform::Color> tintColor() const { return tintColor_; }
    void setTintColor(std::optional<platform::Color> color) override;
    std::optional<platform::Color> onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<platform::Color> color);
    // The inner area's and the thumb's fill colours.
    std::optional<platform::Color> offTintColor() const;
    void setOffTintColor(std::optional<platform::Color> color);
    std::optional<platform::Color> thumbTintColor() const;
    void setThumbTintColor(std::optional<platform::Color> color);
    // Named images inside the thumb for each state.
    void setOnImageNamed(const std::string& name);
    void setOffImageNamed(const std::string& name);

    void setEnabled(bool enabled) override;
    bool pressed() const { return pressed_; }
    void setPressed(bool pressed);
    bool dragging() const { return dragging_; }

    // Observers of "on", told of every change of the state; with an owner, dropped once it is gone.
    ObserverId addOnObserver(OnObserver observer, std::weak_ptr<const void> owner = {});
    void removeOnObserver(ObserverId id);

    // Recogniser actions.
    void tapped(platform::ui::GestureRecognizer& recognizer);
    void toggleDragged(platform::ui::GestureRecognizer& recognizer);

    void touchesBegan(const platform::ui::Touches& touches) override;
    void touchesEnded(const platform::ui::Touches& touches) override;
    void touchesCancelled(const platform::ui::Touches& touches) override;

    platform::Rect thumbFrameForState(bool on) const;

    const std::shared_ptr<platform::ui::ShapeLayer>& thumbLayer() const { return thumbLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& fillLayer() const { return fillLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& backLayer() const { return backLayer_; }
    const std::shared_ptr<platform::ui::Layer>& onIMGLayer() const { return onIMGLayer_; }
    const std::shared_ptr<platform::ui::Layer>& offIMGLayer() const { return offIMGLayer_; }
    // Null for a switch from an interface file.
    const std::shared_ptr<platform::ui::Label>& satisfyLabel() const { return satisfyLabel_; }

private:
    void configure();
    bool trackShowsOn() const;
    bool fillVisible() const;
    void setImageNamed(const std::shared_ptr<platform::ui::Layer>& imageLayer, const std::string& name);
    void notifyOnObservers(KeyValueChange change);

    bool fromInterfaceFile_ = false;
    platform::Rect givenFrame_;
    std::shared_ptr<platform::ui::ShapeLayer> thumbLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> fillLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> backLayer_;
    std::shared_ptr<platform::ui::Layer> onIMGLayer_;
    std::shared_ptr<platform::ui::Layer> offIMGLayer_;
    bool dragging_ = false;
    bool on_ = false;
    bool pressed_ = false;
    std::optional<platform::Color> tintColor_;
    std::optional<platform::Color> onTintColor_;
    std::shared_ptr<platform::ui::Label> satisfyLabel_;

    struct Observer {
        ObserverId id;
        std::shared_ptr<OnObserver> handler;
        std::weak_ptr<const void> owner;
        bool hasOwner;
    };
    std::vector<Observer> onObservers_;
    ObserverId nextObserver_ = 1;
};
