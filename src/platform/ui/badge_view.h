#pragma once
// A count bubble centred on a view's top-right corner. Its size follows the text by the
// Environment's TextMetrics: height = the font's line height + 4, width = max(height, text width
// + 2 × kPadding). It takes no touches, so the view under it still gets its taps.
#include <memory>
#include <string>

#include "platform/base/font.h"
#include "platform/ui/view.h"

namespace platform::ui {

class Label;

class BadgeView : public View {
public:
    static constexpr double kPadding = 5;

    BadgeView();
    void init() override;
    std::string className() const override { return "BadgeView"; }
    std::vector<std::string> shownTexts() const override;

    // The badge on target's top-right corner, made and added on first use.
    static std::shared_ptr<BadgeView> attach(const std::shared_ptr<View>& target);
    // The badge already on target, or null.
    static std::shared_ptr<BadgeView> of(const View& target);

    const std::string& text() const;
    void setText(std::string text);
    const Color& badgeColor() const { return badgeColor_; }
    void setBadgeColor(Color color);
    const Color& textColor() const;
    void setTextColor(Color color);
    Color strokeColor() const;
    void setStrokeColor(Color color);
    double strokeWidth() const;
    void setStrokeWidth(double width);
    const Font& font() const;
    void setFont(Font font);

    const std::shared_ptr<Label>& textLabel() const { return label_; }

    Size sizeThatFits(Size size) const override;
    // Sizes the badge and centres it on its superview's top-right corner.
    void place();
    void didMoveToSuperview() override;
    void layoutSubviews() override;

protected:
    std::string describeContents() const override;

private:
    Color badgeColor_ = Color::rgb255(255, 59, 48);
    std::shared_ptr<Label> label_;
};

}  // namespace platform::ui
