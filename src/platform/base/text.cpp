/*
 * Converts, measures, cuts, parses and sanitizes UTF-8 text, with every routine walking the bytes
 * through decodeNext so that an invalid byte is consumed alone and stands for one U+FFFD
 * everywhere. UTF-16 lengths and offsets come from utf16Width: code points from U+10000 upward
 * count two units and all others one. Cuts return byte ranges of the input, so invalid bytes
 * inside a kept range stay as they were. leadingInteger and leadingDouble read a number prefix the
 * same way after skipSpace. printable escapes controls, invalid bytes and invisible characters,
 * and nextCharacterEnd groups a code point with the marks joined to it, which characters() uses to
 * split a text.
 */
#include "platform/base/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include <unicode/uchar.h>

namespace platform::text {

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::size_t utf16Width(char32_t c) { return c >= 0x10000 ? 2 : 1; }

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

constexpr char32_t kZeroWidthJoiner = 0x200D;

}  // namespace

char32_t decodeNext(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // Lead byte → sequence length and the allowed range of the second byte (which excludes overlong
    // forms, surrogates and values above U+10FFFF).
    std::size_t length = 0;
    // The second byte's range depends on the lead: E0 80 80 would encode U+0000 in three bytes, so
    // after E0 it must be A0 or more; ED A0 80 would be U+D800, so after ED it stops at 9F; F0
    // needs 90 or more for U+10000; F4 stops at 8F for U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t value = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    }
    // Length 0 covers a stray continuation byte, C0, C1 and F5 to FF. Only one byte is consumed on
    // failure, so decoding resumes at the next byte and each following stray byte also yields its
    // own U+FFFD.
    if (length == 0 || pos + length > s.size()) {
        ++pos;
        return kReplacementCharacter;
    }
    const unsigned char b1 = byte(pos + 1);
    if (b1 < lo || b1 > hi) {
        ++pos;
        return kReplacementCharacter;
    }
    value = (value << 6) | (b1 & 0x3F);
    // Third and fourth bytes need only be 80 to BF, since the second byte's range already excludes
    // overlong, surrogate and too-large values.
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(pos + i))) {
            ++pos;
            return kReplacementCharacter;
        }
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    return value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isValidUtf8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t before = pos;
        char32_t c = decodeNext(s, pos);
        // A genuine U+FFFD is three bytes; an invalid byte is read as one.
        if (c == kReplacementCharacter && pos - before == 1) return false;
    }
    return true;
}

std::vector<char32_t> codePoints(std::string_view s) {
    std::vector<char32_t> out;
    // Each code point takes at least one byte, so the byte count bounds the result's size.
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) out.push_back(decodeNext(s, pos));
    return out;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        char32_t c = decodeNext(s, pos);
        // U+1F600 gives c = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is
        // 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Only a high surrogate directly followed by a low one is combined: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is skipped.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);  // an unpaired surrogate becomes U+FFFD here
    }
    return out;
}

std::size_t utf16Length(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < s.size();) units += utf16Width(decodeNext(s, pos));
    return units;
}

std::size_t byteOffsetOfUtf16(std::string_view s, std::size_t units) {
    std::size_t pos = 0, counted = 0;
    while (pos < s.size()) {
        std::size_t next = pos;
        std::size_t width = utf16Width(decodeNext(s, next));
        // A code point that would straddle `units` is left out: in "a😀" with units 2, "a" counts
        // 1, the emoji would make 3, so the result is byte 1.
        if (counted + width > units) break;
        counted += width;
        pos = next;
    }
    return pos;
}

std::size_t utf16OffsetOfByte(std::string_view s, std::size_t bytes) {
    std::size_t pos = 0, counted = 0;
    while (pos < s.size()) {
        std::size_t next = pos;
        std::size_t width = utf16Width(decodeNext(s, next));
        // A code point that ends past `bytes` is not counted: in "a😀" with bytes 3, "a" ends at
        // byte 1 and counts, the emoji ends at byte 5, so the result is 1.
        if (next > bytes) break;
        counted += width;
        pos = next;
    }
    return counted;
}

std::string prefixUtf16(std::string_view s, std::size_t units) {
    return std::string(s.substr(0, byteOffsetOfUtf16(s, units)));
}

std::string substringUtf16(std::string_view s, std::size_t start, std::size_t length) {
    // The first code point that starts at or after `start`.
    std::size_t begin = 0, counted = 0;
    // If `start` falls between the halves of a surrogate pair, counted overshoots and begin lies
    // past that code point, so half of a pair is never included.
    while (begin < s.size() && counted < start) {
        counted += utf16Width(decodeNext(s, begin));
    }
    // Reached only when `start` lies beyond the text's UTF-16 length.
    if (counted < start) return {};
    // start + length would overflow size_t, so the range runs to the end of the text.
    std::size_t end = std::numeric_limits<std::size_t>::max() - start < length ? s.size()
                                                                                : byteOffsetOfUtf16(s, start + length);
    // Empty when length is 0 or when the end falls before the first whole code point: "😀b" with
    // start 1 and length 1 gives begin 4 and end 4.
    if (end <= begin) return {};
    return std::string(s.substr(begin, end - begin));
}

bool isWhitespace(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::string trim(std::string_view s) {
    // begin holds s.size() until the first non-space code point is found; if none is found, begin
    // stays at or past end and the result is empty.
    std::size_t begin = s.size(), end = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        std::size_t start = pos;
        char32_t c = decodeNext(s, pos);
        if (isWhitespace(c) || isNewline(c)) continue;
        if (begin == s.size()) begin = start;
        end = pos;
    }
    if (begin >= end) return {};
    return std::string(s.substr(begin, end - begin));
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

namespace {

// The byte offset after leading white space and line breaks.
std::size_t skipSpace(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t next = pos;
        char32_t c = decodeNext(s, next);
        if (!isWhitespace(c) && !isNewline(c)) break;
        pos = next;
    }
    return pos;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t leadingInteger(std::string_view s) {
    std::size_t pos = skipSpace(s);
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    // Accumulate as a negative number, whose range is the larger one.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool saturated = false;
    for (; pos < s.size() && isDigit(s[pos]); ++pos) {
        int digit = s[pos] - '0';
        // After saturation the remaining digits are still consumed, so a long number saturates
        // instead of stopping partway.
        if (saturated) continue;
        // Division truncates toward zero, so this is the exact test for value * 10 - digit < kMin:
        // with value -922337203685477580, digit 8 still fits and gives kMin, while digit 9
        // saturates.
        if (value < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
    if (negative) return value;
    // "9223372036854775808" reaches kMin without saturating; its negation would overflow, so it
    // becomes the largest positive value.
    return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

double leadingDouble(std::string_view s) {
    std::size_t pos = skipSpace(s);
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    const std::size_t numberStart = pos;
    // Integer digits after any leading zeros, used only to tell an overflow from an underflow.
    std::size_t intDigits = 0, fracDigits = 0, significantIntDigits = 0;
    for (; pos < s.size() && isDigit(s[pos]); ++pos) {
        ++intDigits;
        if (significantIntDigits > 0 || s[pos] != '0') ++significantIntDigits;
    }
    if (pos < s.size() && s[pos] == '.') {
        std::size_t after = pos + 1;
        while (after < s.size() && isDigit(s[after])) {
            ++after;
            ++fracDigits;
        }
        // The dot is taken only with a digit on either side, so "3." and ".5" are numbers but a
        // lone "." is not.
        if (intDigits + fracDigits > 0) pos = after;
    }
    if (intDigits + fracDigits == 0) return 0.0;
    long exponent = 0;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        std::size_t after = pos + 1;
        bool expNegative = false;
        if (after < s.size() && (s[after] == '+' || s[after] == '-')) expNegative = s[after++] == '-';
        // An "e" without digits after it, or after its sign, is left unread: "2e+" parses as 2.
        if (after < s.size() && isDigit(s[after])) {
            for (; after < s.size() && isDigit(s[after]); ++after) {
                // Digits beyond the cap are consumed without growing the value, so a long exponent
                // cannot overflow long.
                if (exponent < 100000) exponent = exponent * 10 + (s[after] - '0');
            }
            if (expNegative) exponent = -exponent;
            pos = after;
        }
    }
    double value = 0.0;
    // Parsing starts after the sign, since std::from_chars rejects a leading "+"; the sign is
    // applied at the end.
    const char* first = s.data() + numberStart;
    auto [end, ec] = std::from_chars(first, s.data() + pos, value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the magnitude's decimal exponent tells which.
        value = static_cast<long>(significantIntDigits) + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

bool isExtender(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) ||    // combining diacritical marks
           (c >= 0x0483 && c <= 0x0489) ||    // Cyrillic combining marks
           (c >= 0x0591 && c <= 0x05BD) ||    // Hebrew points
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) ||  // Arabic marks
           (c >= 0x0E31 && c <= 0x0E3A && c != 0x0E32 && c != 0x0E33) ||      // Thai vowel signs
           (c >= 0x0E47 && c <= 0x0E4E) ||                                     // Thai tone marks
           (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) ||    // combining marks for symbols, incl. the keycap
           (c >= 0x3099 && c <= 0x309A) ||    // kana voiced sound marks
           (c >= 0xFE00 && c <= 0xFE0F) ||    // variation selectors
           (c >= 0xFE20 && c <= 0xFE2F) ||    // combining half marks
           c == kZeroWidthJoiner ||
           (c >= 0x1F3FB && c <= 0x1F3FF) ||  // emoji skin tones
           (c >= 0xE0020 && c <= 0xE007F) ||  // tags (subdivision flags)
           (c >= 0xE0100 && c <= 0xE01EF);    // variation selectors supplement
}

std::size_t nextCharacterEnd(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return s.size();
    std::size_t next = pos;
    char32_t base = decodeNext(s, next);
    // CR LF is one character.
    if (base == '\r' && next < s.size() && s[next] == '\n') return next + 1;
    // Exactly two regional indicators pair up, so four in a row make two flags and a third one
    // starts a new character.
    if (isRegionalIndicator(base) && next < s.size()) {
        std::size_t after = next;
        if (isRegionalIndicator(decodeNext(s, after))) next = after;
    }
    while (next < s.size()) {
        std::size_t after = next;
        char32_t c = decodeNext(s, after);
        if (!isExtender(c)) break;
        next = after;
        // The code point after a joiner is taken whatever it is, and the loop then goes on to take
        // that code point's own extenders.
        if (c == kZeroWidthJoiner && next < s.size()) decodeNext(s, next);  // the joined code point
    }
    return next;
}

namespace {

void appendEscape(std::string& out, const char* format, unsigned value) {
    // Twelve bytes hold the longest escape, "\U" with eight hex digits, and its terminator.
    char escape[12];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

// Characters that show nothing, or nothing of themselves, yet change what a reader sees. The tag block
// goes whole: its unassigned code points are no format characters, yet shown as nothing all the same
// (default ignorable).
bool isHidden(char32_t c) {
    // The C1 range is listed apart from the ICU category test, which classes those code points as
    // controls, not format characters.
    return (c >= 0x80 && c <= 0x9F) || u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR || c == 0x2028 ||
           c == 0x2029 || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace

std::string printable(std::string_view s, PrintableForm form) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t start = pos;
        const char32_t c = decodeNext(s, pos);
        const std::string_view bytes = s.substr(start, pos - start);
        // An invalid byte is shown as its own value; a genuine U+FFFD decodes from three bytes and
        // is copied unchanged.
        if (c == kReplacementCharacter && bytes.size() == 1) {
            appendEscape(out, "\\x%02x", static_cast<unsigned char>(bytes.front()));
        } else if (c == '\t') {
            out += form == PrintableForm::Screen ? "\\t" : "\t";
        } else if (c == '\n') {
            out += form == PrintableForm::Screen ? "\n" : "\\n";
        } else if (c == '\r') {
            // Carriage return is escaped in both forms, since it moves a terminal's cursor back to
            // the line start.
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            appendEscape(out, "\\x%02x", static_cast<unsigned>(c));
        } else if (c >= 0x80 && isHidden(c)) {
            appendEscape(out, c > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(c));
        } else {
            out += bytes;
        }
    }
    return out;
}

std::vector<std::string> characters(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t pos = 0; pos < s.size();) {
        // pos is below s.size(), so end lies beyond pos and the loop always advances.
        std::size_t end = nextCharacterEnd(s, pos);
        out.emplace_back(s.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

}  // namespace platform::text
