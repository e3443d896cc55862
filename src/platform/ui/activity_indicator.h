/*
 * Declares the spinner view: a style that fixes its fitting size, an optional colour, and a
 * running flag that start and stop flip. Hiding follows hidesWhenStopped_ while the spinner is
 * stopped, so a newly initialised spinner stays hidden until startAnimating is called.
 */
#pragma once
// A spinner: start/stop; hidden while stopped when hidesWhenStopped (the default).
#include <optional>
#include <string>

#include "platform/ui/diagnostics.h"
#include "platform/ui/view.h"

namespace platform::ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicator : public View {
public:
    // The default White style gives a 20 × 20 spinner.
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    void init() override;
    std::string className() const override { return "ActivityIndicator"; }

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style);
    std::optional<Color> color() const { return color_; }
    // Only stores the colour; nothing else about the view changes here.
    void setColor(std::optional<Color> color) {
        mainThreadOnly("ActivityIndicator::setColor");
        color_ = color;
    }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // 37 × 37 for the large style, 20 × 20 otherwise.
    Size sizeThatFits(Size size) const override;
    // Any proposed size is ignored, so layout always gets the style's fixed square.
    Size intrinsicContentSize() const override { return sizeThatFits({}); }

protected:
    std::string describeContents() const override;

private:
    ActivityIndicatorStyle style_;
    std::optional<Color> color_;
    // True by default, so init hides a spinner that has not been started.
    bool hidesWhenStopped_ = true;
    // Starts false; only startAnimating sets it and only stopAnimating clears it.
    bool animating_ = false;
};

}  // namespace platform::ui
