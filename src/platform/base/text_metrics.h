#pragma once
// Deterministic text measuring, so tests can compute expected frames without a font library:
// each CJK, full-width or emoji character advances 1.0 × size, anything else 0.55 × size;
// a line is 1.2 × size high.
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
    // Width of a single line, ignoring line breaks.
    double width(std::string_view text, const Font& font) const;
    double lineHeight(const Font& font) const { return font.size * 1.2; }

    // Wraps within maxSize.width (at spaces and before CJK, breaking overlong words, honouring "\n")
    // and keeps only the whole lines that fit in maxSize.height. The size is of the widest kept line.
    Size boundingSize(std::string_view text, const Font& font,
                      Size maxSize = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}) const;
    // The wrapped lines, before the height limit.
    std::vector<std::string> wrap(std::string_view text, const Font& font, double maxWidth) const;

    static bool isWide(char32_t codePoint);
};

}  // namespace platform
