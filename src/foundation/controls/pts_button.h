#pragma once
// A button for the screens' interface files: a background colour per state (highlighted, selected,
// enabled), a spring when it is pressed, selected or enabled, and a spinner that stands in for the
// title while work runs. Only the interface-file factory makes one; it is set up in awakeFromNib.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"

class PTSButton : public platform::ui::Button {
protected:
    // Only the factories make one (make_shared needs a public constructor).
    struct InterfaceFileKey {
        explicit InterfaceFileKey() = default;
    };

public:
    // As an interface file makes it: built with its frame, its properties set by `properties`
    // (what the file records), then awakeFromNib.
    static std::shared_ptr<PTSButton> fromInterfaceFile(platform::Rect frame,
                                                        const std::function<void(PTSButton&)>& properties = {});

    explicit PTSButton(InterfaceFileKey);
    std::string className() const override { return "PTSButton"; }

    virtual void awakeFromNib();
    void setupActivity();

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;
    void setuphighLightedColor(std::optional<platform::Color> highLightedColor,
                               std::optional<platform::Color> selectededColor,
                               std::optional<platform::Color> enabledColor);

    // The press spring: scale 0.5 → 1.0 under "scaleAnimation".
    void selectedAnimation();
    // The enable spring: the centre to the middle of the bounds under "center".
    void enableedAnimation();

    void startLoading();
    void stopLoading();

    bool animationSwitch() const { return animationSwitch_; }
    void setAnimationSwitch(bool on) { animationSwitch_ = on; }
    // 0 means the default (8 and 5).
    double springBounciness() const { return springBounciness_; }
    void setSpringBounciness(double value) { springBounciness_ = value; }
    double springSpeed() const { return springSpeed_; }
    void setSpringSpeed(double value) { springSpeed_ = value; }
    std::optional<platform::Color> highLightedColor() const { return highLightedColor_; }
    void setHighLightedColor(std::optional<platform::Color> color) { highLightedColor_ = color; }
    std::optional<platform::Color> selectededColor() const { return selectededColor_; }
    void setSelectededColor(std::optional<platform::Color> color) { selectededColor_ = color; }
    std::optional<platform::Color> enabledColor() const { return enabledColor_; }
    void setEnabledColor(std::optional<platform::Color> color) { enabledColor_ = color; }
    // The spinner; the button's subview owns it.
    std::shared_ptr<platform::ui::ActivityIndicator> activity() const { return activity_.lock(); }
    // The title saved while the spinner shows.
    const std::optional<std::string>& BtnTitle() const { return btnTitle_; }

protected:
    template <class T>
    static std::shared_ptr<T> makeFromInterfaceFile(platform::Rect frame, const std::function<void(T&)>& properties) {
        auto button = std::make_shared<T>(InterfaceFileKey{});
        button->init();
        button->setFrame(frame);
        if (properties) properties(*button);
        button->awakeFromNib();
        return button;
    }

private:
    bool animationSwitch_ = false;
    double springBounciness_ = 0;
    double springSpeed_ = 0;
    std::optional<platform::Color> highLightedColor_;
    std::optional<platform::Color> selectededColor_;
    std::optional<platform::Color> enabledColor_;
    std::weak_ptr<platform::ui::ActivityIndicator> activity_;
    std::optional<std::string> btnTitle_;
};
