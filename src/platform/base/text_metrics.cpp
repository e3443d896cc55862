#include "platform/base/text_metrics.h"

#include <algorithm>
#include <cmath>

#include "platform/base/text.h"

namespace platform {

namespace {

// Absorbs the rounding of summed advances, so a line exactly as wide as the limit fits.
constexpr double kFitTolerance = 1e-6;

struct Character {
    std::size_t begin, end;  // bytes
    double advance;
    bool space;
    bool wide;
};

bool isLineBreak(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// A paragraph's characters with their advances.
std::vector<Character> measure(const TextMetrics& metrics, std::string_view text, const Font& font) {
    std::vector<Character> out;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text::nextCharacterEnd(text, pos);
        std::size_t probe = pos;
        char32_t base = text::decodeNext(text, probe);
        out.push_back({pos, end, metrics.advance(base, font), text::isWhitespace(base), TextMetrics::isWide(base)});
        pos = end;
    }
    return out;
}

// Greedy line filling of one paragraph (no line breaks inside).
void wrapParagraph(const TextMetrics& metrics, std::string_view paragraph, const Font& font, double maxWidth,
                   std::vector<std::string>& lines) {
    std::vector<Character> chars = measure(metrics, paragraph, font);
    const std::size_t n = chars.size();
    if (n == 0) {
        lines.emplace_back();
        return;
    }
    auto emit = [&](std::size_t from, std::size_t to) {  // characters [from, to)
        lines.emplace_back(to > from ? paragraph.substr(chars[from].begin, chars[to - 1].end - chars[from].begin)
                                     : std::string_view());
    };
    std::size_t start = 0;
    while (start < n) {
        double used = 0;                           // with the white space so far (it hangs at a break)
        std::size_t contentEnd = start;            // after the last non-space character on the line
        std::size_t breakAt = n, breakContentEnd = start;
        std::size_t i = start;
        bool broke = false;
        for (; i < n; ++i) {
            const Character& c = chars[i];
            if (c.space) {
                used += c.advance;
                continue;
            }
            // A break before c: after white space, or next to a wide character; never one that would
            // leave the line with nothing but white space.
            if (i > start && contentEnd > start && (chars[i - 1].space || c.wide || chars[i - 1].wide)) {
                breakAt = i;
                breakContentEnd = contentEnd;
            }
            if (i > start && used + c.advance > maxWidth + kFitTolerance) {
                if (breakAt < n) {
                    emit(start, breakContentEnd);
                    start = breakAt;
                } else {
                    emit(start, contentEnd);  // an overlong word: break between characters
                    start = contentEnd;
                    // The white space before the cut character (only leading white space can be there).
                    while (start < n && chars[start].space) ++start;
                }
                broke = true;
                break;
            }
            used += c.advance;
            contentEnd = i + 1;
        }
        if (!broke) {
            emit(start, contentEnd);
            start = n;
        }
    }
}

}  // namespace

bool TextMetrics::isWide(char32_t c) {
    // East Asian wide and full-width characters (Hangul, CJK, kana, CJK punctuation incl. U+3000,
    // full-width forms) and emoji (the pictographic blocks plus the older symbols shown as emoji).
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F000 && c <= 0x1F02F) || (c >= 0x1F0A0 && c <= 0x1F0FF) ||
           (c >= 0x1F18E && c <= 0x1F1AD) || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F200 && c <= 0x1F2FF) ||
           (c >= 0x1F300 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFD) || c == 0x231A || c == 0x231B || (c >= 0x23E9 && c <= 0x23EC) ||
           c == 0x23F0 || c == 0x23F3 || c == 0x25FD || c == 0x25FE || c == 0x2614 || c == 0x2615 ||
           (c >= 0x2648 && c <= 0x2653) || c == 0x267F || c == 0x2693 || c == 0x26A1 || c == 0x26AA ||
           c == 0x26AB || c == 0x26BD || c == 0x26BE || c == 0x26C4 || c == 0x26C5 || c == 0x26CE || c == 0x26D4 ||
           c == 0x26EA || c == 0x26F2 || c == 0x26F3 || c == 0x26F5 || c == 0x26FA || c == 0x26FD || c == 0x2705 ||
           c == 0x270A || c == 0x270B || c == 0x2728 || c == 0x274C || c == 0x274E || (c >= 0x2753 && c <= 0x2755) ||
           c == 0x2757 || (c >= 0x2795 && c <= 0x2797) || c == 0x27B0 || c == 0x27BF || c == 0x2B1B ||
           c == 0x2B1C || c == 0x2B50 || c == 0x2B55;
}

double TextMetrics::advance(char32_t codePoint, const Font& font) const {
    if (isLineBreak(codePoint)) return 0;
    return (isWide(codePoint) ? 1.0 : 0.55) * font.size;
}

double TextMetrics::width(std::string_view text, const Font& font) const {
    double total = 0;
    for (const Character& c : measure(*this, text, font)) total += c.advance;
    return total;
}

std::vector<std::string> TextMetrics::wrap(std::string_view text, const Font& font, double maxWidth) const {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    if (!(maxWidth > 0) || std::isinf(maxWidth)) maxWidth = std::numeric_limits<double>::max();
    std::size_t paragraphStart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t breakStart = pos;
        char32_t c = text::decodeNext(text, pos);
        if (!isLineBreak(c)) continue;
        if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        wrapParagraph(*this, text.substr(paragraphStart, breakStart - paragraphStart), font, maxWidth, lines);
        paragraphStart = pos;
    }
    wrapParagraph(*this, text.substr(paragraphStart), font, maxWidth, lines);
    return lines;
}

Size TextMetrics::boundingSize(std::string_view text, const Font& font, Size maxSize) const {
    const std::vector<std::string> lines = wrap(text, font, maxSize.width);
    const double lineH = lineHeight(font);
    const double maxHeight = maxSize.height > 0 ? maxSize.height : std::numeric_limits<double>::max();
    std::size_t kept = 0;
    double widest = 0;
    for (const std::string& line : lines) {
        if (static_cast<double>(kept + 1) * lineH > maxHeight + kFitTolerance) break;
        ++kept;
        widest = std::max(widest, width(line, font));
    }
    if (kept == 0) return {0, 0};
    return {widest, static_cast<double>(kept) * lineH};
}

}  // namespace platform
