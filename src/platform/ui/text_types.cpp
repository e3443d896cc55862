/*
 * Builds attributed-text runs and turns the alignment, keyboard and return-key enums into short
 * lowercase names.
 */
#include "platform/ui/text_types.h"

namespace platform::ui {

// Appends without merging or clipping, so overlapping runs all stay in order; the header's rule
// that later runs win depends on that order.
AttributedText& AttributedText::add(TextRange range, std::optional<Color> color, std::optional<Font> font) {
    TextRun run;
    run.range = range;
    run.color = color;
    run.font = font;
    runs.push_back(run);
    return *this;
}

const char* textAlignmentName(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::Left: return "left";
        case TextAlignment::Center: return "center";
        case TextAlignment::Right: return "right";
        case TextAlignment::Justified: return "justified";
        case TextAlignment::Natural: return "natural";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer,
    // since every named case returns.
    return "?";
}

// The names are short forms rather than the enumerator spellings: NumberPad gives "number",
// ASCIICapable "ascii", EmailAddress "email".
const char* keyboardTypeName(KeyboardType type) {
    switch (type) {
        case KeyboardType::Default: return "default";
        case KeyboardType::ASCIICapable: return "ascii";
        case KeyboardType::NumbersAndPunctuation: return "numbersAndPunctuation";
        case KeyboardType::URL: return "url";
        case KeyboardType::NumberPad: return "number";
        case KeyboardType::PhonePad: return "phone";
        case KeyboardType::EmailAddress: return "email";
        case KeyboardType::DecimalPad: return "decimal";
    }
    return "?";
}

const char* returnKeyTypeName(ReturnKeyType type) {
    switch (type) {
        case ReturnKeyType::Default: return "default";
        case ReturnKeyType::Go: return "go";
        case ReturnKeyType::Next: return "next";
        case ReturnKeyType::Search: return "search";
        case ReturnKeyType::Send: return "send";
        case ReturnKeyType::Done: return "done";
    }
    return "?";
}

}  // namespace platform::ui
