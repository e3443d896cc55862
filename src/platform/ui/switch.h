/*
 * Declares the switch control. Its size constants feed both constructors, setFrame, sizeThatFits
 * and intrinsicContentSize, so every path yields the same 51×31 size. The on state changes only
 * through setOn or a finished tap. The two tint colours are stored values, and no shown code reads
 * them for drawing.
 */
#pragma once
// An on/off switch: a tap toggles it and sends ValueChanged; setOn sends nothing.
#include <optional>
#include <string>

#include "platform/ui/diagnostics.h"
#include "platform/ui/control.h"

namespace platform::ui {

class Switch : public Control {
public:
    // The phone's switch size; the frame's size is ignored.
    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;

    Switch();
    explicit Switch(Rect frame);
    std::string className() const override { return "Switch"; }

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    std::optional<Color> onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<Color> color) {
        mainThreadOnly("Switch::setOnTintColor");
        onTint_ = color;
    }
    std::optional<Color> thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(std::optional<Color> color) {
        mainThreadOnly("Switch::setThumbTintColor");
        thumbTint_ = color;
    }

    void setFrame(Rect frame) override;
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return {kWidth, kHeight}; }
    void endTracking(const Touch& touch) override;

protected:
    std::string describeContents() const override;

private:
    // Starts off. Only setOn and endTracking write it.
    bool on_ = false;
    // An empty optional means no tint was set. The same holds for thumbTint_.
    std::optional<Color> onTint_;
    std::optional<Color> thumbTint_;
};

}  // namespace platform::ui
