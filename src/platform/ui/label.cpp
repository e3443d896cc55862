/*
 * Holds plain or attributed text and turns it into sizes and wrapped lines through the
 * environment's TextMetrics. Setters that can change size call changed(), which marks the
 * intrinsic size stale and asks for layout; setters that only change drawing, such as color and
 * alignment, do not. displayedFont may shrink the font for a single line, displayedLines wraps
 * with it, and sizeThatFits chooses between per-character measurement of mixed-font runs and
 * whole-string measurement with the base font.
 */
#include "platform/ui/label.h"

#include <algorithm>
#include <limits>

#include "platform/base/environment.h"
#include "platform/base/text.h"
#include "platform/base/text_metrics.h"
#include "platform/ui/diagnostics.h"

namespace platform::ui {

namespace {

// Passed to wrap as a width that never forces a break.
constexpr double kUnlimited = std::numeric_limits<double>::max();

// The font of the character at a UTF-16 offset: the last run covering it, else the base font.
const Font& fontAt(const AttributedText& text, std::size_t offset, const Font& base) {
    // Later runs override earlier ones, so where runs overlap the last one listed decides the
    // font.
    const Font* font = &base;
    // Offsets are in UTF-16 units because run ranges are; a run without a font leaves the current
    // choice as it is.
    for (auto& run : text.runs) {
        if (run.font && offset >= run.range.location && offset < run.range.end()) font = &*run.font;
    }
    return *font;
}

}  // namespace

Label::Label() = default;

Label::Label(Rect frame) : View(frame) {}

void Label::init() {
    View::init();
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::setText(std::string text) {
    mainThreadOnly("Label::setText");
    text_ = std::move(text);
    // Plain text discards any runs, so attributedText() becomes empty.
    attributed_.reset();
    changed();
}

std::vector<std::string> Label::shownTexts() const {
    if (text_.empty()) return {};
    return {text_};
}

void Label::setAttributedText(std::optional<AttributedText> text) {
    mainThreadOnly("Label::setAttributedText");
    attributed_ = std::move(text);
    // Keeps text_ in step with the attributed string, so plain measurement, shownTexts and dumps
    // see the same characters.
    text_ = attributed_ ? attributed_->text : std::string();
    changed();
}

void Label::setFont(Font font) {
    mainThreadOnly("Label::setFont");
    font_ = font;
    changed();
}

// Color, highlight, enabled, alignment, line break and shrink settings do not change the measured
// size, so these setters skip changed().
void Label::setTextColor(Color color) {
    mainThreadOnly("Label::setTextColor");
    textColor_ = color;
}

void Label::setHighlightedTextColor(std::optional<Color> color) {
    mainThreadOnly("Label::setHighlightedTextColor");
    highlightedTextColor_ = color;
}

void Label::setHighlighted(bool highlighted) {
    mainThreadOnly("Label::setHighlighted");
    highlighted_ = highlighted;
}

void Label::setEnabled(bool enabled) {
    mainThreadOnly("Label::setEnabled");
    enabled_ = enabled;
}

void Label::setTextAlignment(TextAlignment alignment) {
    mainThreadOnly("Label::setTextAlignment");
    alignment_ = alignment;
}

void Label::setNumberOfLines(int lines) {
    mainThreadOnly("Label::setNumberOfLines");
    // Negative counts become 0, meaning unlimited lines.
    lines_ = std::max(lines, 0);
    changed();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    mainThreadOnly("Label::setLineBreakMode");
    lineBreak_ = mode;
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
    mainThreadOnly("Label::setAdjustsFontSizeToFitWidth");
    shrinkToFit_ = on;
}

void Label::setMinimumScaleFactor(double scale) {
    mainThreadOnly("Label::setMinimumScaleFactor");
    // Kept within 0 to 1; 0 means no lower limit on shrinking.
    minimumScale_ = std::clamp(scale, 0.0, 1.0);
}

void Label::setPreferredMaxLayoutWidth(double width) {
    mainThreadOnly("Label::setPreferredMaxLayoutWidth");
    preferredMaxWidth_ = width;
    changed();
}

// Both the intrinsic size and the layout depend on text, font, line count and preferred width.
void Label::changed() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

// Picks the font a one-line label draws with, shrinking it only when the text is wider than the
// bounds.
Font Label::displayedFont() const {
    // Shrinking applies only to one-line labels with the flag on and some text.
    if (!shrinkToFit_ || lines_ != 1 || text_.empty()) return font_;
    double available = bounds().width();
    // A view not yet laid out has no width to fit, so the font stays as set.
    if (available <= 0) return font_;
    double width = env().textMetrics().width(text_, font_);
    if (width <= available) return font_;
    // Without a minimum scale the text shrinks as far as it has to.
    double scale = std::max(available / width, minimumScale_);
    // Example: text 200 wide in 100 of bounds with minimumScale 0.7 gives max(0.5, 0.7) = 0.7, so
    // a 17 pt font becomes 11.9 pt and may still overflow.
    Font shrunk = font_;
    shrunk.size = font_.size * scale;
    return shrunk;
}

// Wraps with the displayed font, so a shrunk one-line label is measured at its drawn size.
std::vector<std::string> Label::displayedLines() const {
    if (text_.empty()) return {};
    Font font = displayedFont();
    // One-line labels never wrap; multi-line labels wrap at the bounds width, or nowhere before
    // the first layout.
    double maxWidth = lines_ == 1 ? kUnlimited : (bounds().width() > 0 ? bounds().width() : kUnlimited);
    auto lines = env().textMetrics().wrap(text_, font, maxWidth);
    // Extra lines are cut off here; no ellipsis is added to the last line kept.
    if (lines_ > 0 && static_cast<int>(lines.size()) > lines_) lines.resize(static_cast<std::size_t>(lines_));
    return lines;
}

// Asks the metrics for a bounding size, with a zero in either dimension meaning no limit.
Size Label::measure(const std::string& text, const Font& font, double maxWidth, int lines) {
    if (text.empty()) return {0, 0};
    auto& metrics = env().textMetrics();
    double lineHeight = metrics.lineHeight(font);
    // A one-line label or a missing width measures without any wrap limit.
    double width = lines == 1 || maxWidth <= 0 ? 0 : maxWidth;  // 0: no limit
    double height = lines > 0 ? lineHeight * lines : 0;
    return metrics.boundingSize(text, font, {width, height});
}

// Adds up advances character by character, using each character's own font, and breaks lines only
// at newlines, never by width.
Size Label::measureAttributed(const AttributedText& text, const Font& baseFont) {
    auto& metrics = env().textMetrics();
    std::string_view s = text.text;
    double width = 0, height = 0, lineWidth = 0, lineHeight = 0;
    // Closes a line: widest line wins and heights add; a line with no characters still takes the
    // base font's height.
    auto endLine = [&] {
        width = std::max(width, lineWidth);
        // For example "a\n" ends a line at the newline and again after the loop, so it measures
        // two lines high.
        height += lineHeight > 0 ? lineHeight : metrics.lineHeight(baseFont);
        lineWidth = 0;
        lineHeight = 0;
    };
    if (s.empty()) return {0, 0};
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Steps by whole characters; only the first code point of each is measured.
        std::size_t end = text::nextCharacterEnd(s, pos);
        std::size_t at = pos;
        // decodeNext advances its own copy, so pos is moved only by end.
        char32_t cp = text::decodeNext(s, at);
        if (text::isNewline(cp)) {
            endLine();
        } else {
            // Byte positions are converted to UTF-16 offsets to match the run ranges.
            const Font& font = fontAt(text, text::utf16OffsetOfByte(s, pos), baseFont);
            lineWidth += metrics.advance(cp, font);
            lineHeight = std::max(lineHeight, metrics.lineHeight(font));
        }
        pos = end;
    }
    // Closes the last line, which has no newline after it.
    endLine();
    return {width, height};
}

// Mixed fonts are measured run by run only for one line; multi-line attributed text is measured as
// plain text_ in font_.
Size Label::sizeThatFits(Size size) const {
    bool mixedFonts = attributed_ && std::any_of(attributed_->runs.begin(), attributed_->runs.end(),
                                                 [](const TextRun& r) { return r.font.has_value(); });
    // The per-character path ignores the offered size and any preferred width.
    if (mixedFonts && lines_ == 1) return measureAttributed(*attributed_, font_);
    // A preferred width overrides the width the caller offers.
    double maxWidth = preferredMaxWidth_ > 0 ? preferredMaxWidth_ : size.width;
    return measure(text_, font_, maxWidth, lines_);
}

// One-line labels measure at width 0, which means unbounded; multi-line labels wrap at the current
// bounds unless a preferred width is set.
Size Label::intrinsicContentSize() const {
    double width = preferredMaxWidth_ > 0 ? preferredMaxWidth_ : (lines_ != 1 ? bounds().width() : 0);
    return sizeThatFits({width, 0});
}

std::string Label::describeContents() const { return "text=\"" + text_ + "\""; }

}  // namespace platform::ui
