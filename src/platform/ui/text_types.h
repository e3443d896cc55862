#pragma once
// Shared text vocabulary of labels, buttons and text inputs.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/font.h"

namespace platform::ui {

// A range of UTF-16 code units, as the phone counts text.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
const char* textAlignmentName(TextAlignment alignment);

// Attributes over a UTF-16 range; unset attributes fall back to the label's own.
struct TextRun {
    TextRange range;
    std::optional<Color> color;
    std::optional<Font> font;
    std::optional<Color> background;
    bool underline = false;
    bool strikethrough = false;
};

struct AttributedText {
    std::string text;  // UTF-8
    std::vector<TextRun> runs;

    AttributedText() = default;
    explicit AttributedText(std::string plain) : text(std::move(plain)) {}
    // Adds a run; later runs win where they overlap.
    AttributedText& add(TextRange range, std::optional<Color> color, std::optional<Font> font = std::nullopt);
};

// ---- Text input traits ------------------------------------------------------------------------
enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, EmailAddress, DecimalPad };
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };
enum class KeyboardAppearance { Default, Dark, Light };
const char* keyboardTypeName(KeyboardType type);
const char* returnKeyTypeName(ReturnKeyType type);

}  // namespace platform::ui
