#pragma once
// A read-only text view. Sizes come from the Environment's TextMetrics (one line = 1.2 × font size;
// CJK/full-width/emoji advance 1 × size, anything else 0.55 × size). Starts touches-off.
#include <optional>
#include <string>

#include "platform/ui/text_types.h"
#include "platform/ui/view.h"

namespace platform::ui {

class Label : public View {
public:
    Label();
    explicit Label(Rect frame);
    void init() override;
    std::string className() const override { return "Label"; }
    std::vector<std::string> shownTexts() const override;

    const std::string& text() const { return text_; }
    // Plain text drops attributed runs.
    void setText(std::string text);
    // Null when the text is plain.
    const std::optional<AttributedText>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedText> text);

    const Font& font() const { return font_; }
    void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0 = as many as needed.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return shrinkToFit_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumScaleFactor() const { return minimumScale_; }
    void setMinimumScaleFactor(double scale);
    double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
    void setPreferredMaxLayoutWidth(double width);

    // The font actually used: shrunk (not below minimumScaleFactor) to fit a one-line text into
    // the width when adjustsFontSizeToFitWidth is on.
    Font displayedFont() const;
    // The text as wrapped into the current width, with the line limit applied.
    std::vector<std::string> displayedLines() const;

    // One-line labels measure unbounded; others wrap within size.width (unbounded when 0).
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;

    // Width of a text in a font by the Environment's metrics (runs with their own fonts).
    static Size measure(const std::string& text, const Font& font, double maxWidth, int lines);
    static Size measureAttributed(const AttributedText& text, const Font& baseFont);

protected:
    std::string describeContents() const override;

private:
    void changed();

    std::string text_;
    std::optional<AttributedText> attributed_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
    bool shrinkToFit_ = false;
    double minimumScale_ = 0;
    double preferredMaxWidth_ = 0;
};

}  // namespace platform::ui
