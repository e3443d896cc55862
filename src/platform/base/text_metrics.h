#pragma once
// Deterministic text measuring, so tests can compute expected frames without a font library.
//
// The rule (tests of screens compute expected sizes from it):
// - Text is measured by character: a code point together with the marks joined to it (combining
//   marks, variation selectors, skin tones, ZWJ sequences, a flag's two regional indicators; see
//   text::nextCharacterEnd). A character advances as its first code point.
// - A CJK, full-width or emoji code point (isWide) advances 1.0 × font size; any other 0.55 × size
//   (letters, digits, spaces, punctuation, bold or not). Line breaks advance 0.
// - A line is 1.2 × size high.
// - Lines end at "\n", "\r\n", "\r", U+2028 and U+2029; an empty paragraph (e.g. "a\n\nb", or a
//   trailing "\n") is an empty line that still takes its height.
// - Within maxWidth, a line may break after a run of white space and before or after a wide
//   character. The white space at a break stays on the earlier line and, like any trailing white
//   space, counts neither for fitting nor for the width. A word wider than the line breaks between
//   characters, as many as fit (at least one per line).
// - boundingSize keeps only the whole lines that fit in maxSize.height; its width is the widest kept
//   line (a single character wider than maxWidth keeps its own width) and its height the line count
//   × line height. Empty text, or a height below one line, gives 0 × 0. A maxSize.width or
//   maxSize.height of 0 or less means no limit on that axis.
// - Widths are sums of advances, in text order: compare with a tolerance, not exactly.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/font.h"
#include "platform/base/geometry.h"

namespace platform {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;

    // Advance of one code point.
    virtual double advance(char32_t codePoint, const Font& font) const;
    // Width of the text as one line: the sum of its characters' advances, white space included and
    // line breaks ignored.
    double width(std::string_view text, const Font& font) const;
    double lineHeight(const Font& font) const { return font.size * 1.2; }

    // Wraps within maxSize.width (at spaces and around CJK, breaking overlong words, honouring "\n")
    // and keeps only the whole lines that fit in maxSize.height. The size is of the widest kept line.
    Size boundingSize(std::string_view text, const Font& font,
                      Size maxSize = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}) const;
    // The wrapped lines, before the height limit, without the white space at their breaks.
    std::vector<std::string> wrap(std::string_view text, const Font& font, double maxWidth) const;

    static bool isWide(char32_t codePoint);
};

}  // namespace platform
