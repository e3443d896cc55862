/*
 * Parses hex colour text in two forms on top of one saturating hex scanner. The strict RGB form
 * accepts prefixes and white space but no other length. The loose form drops every '#', expands
 * three-digit shorthand and appends opaque alpha.
 */
#include "foundation/helpers/color_helpers.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "foundation/helpers/string_helpers.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the leading hexadecimal digits and stops at the first other character; no digit reads 0.
// More than eight digits saturate, as a 32-bit scan does.
std::uint32_t scanHex(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        int v = hexValue(c);
        if (v < 0) break;
        value = value * 16 + static_cast<std::uint64_t>(v);
        // The check after each digit keeps the 64-bit accumulator from overflowing: nine 'F's stop
        // at 0xFFFFFFFF.
        if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

namespace UIColorMy {

platform::Color colorFormHexRGB(std::string_view text) {
    std::string s = NSStringMV::trimmingRightAndLeftCharactersWhite(text);
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.size() < 6) return platform::Color::clear();
    // The prefixes are stripped in this order, so "0X#F75B47" becomes "F75B47", while "#0XF75B47"
    // keeps its "0X" and fails the length test.
    if (s.rfind("0X", 0) == 0) s.erase(0, 2);
    if (s.rfind("#", 0) == 0) s.erase(0, 1);
    if (s.size() != 6) return platform::Color::clear();
    // A pair with a non-hex first character scans as 0, so "G0" gives a zero channel, not clear.
    auto channel = [&](std::size_t at) { return scanHex(std::string_view(s).substr(at, 2)) / 255.0; };
    return {channel(0), channel(2), channel(4), 1.0};
}

}  // namespace UIColorMy

namespace UIColorHexString {

platform::Color colorFromHexString(std::string_view text) {
    std::string s;
    for (char c : text) {
        if (c != '#') s += c;
    }
    if (s.size() == 3) s = std::string{s[0], s[0], s[1], s[1], s[2], s[2]};
    // Eight digits are read as RRGGBBAA; any other length goes to the scanner unchanged.
    if (s.size() == 6) s += "ff";
    std::uint32_t n = scanHex(s);
    return {((n >> 24) & 255) / 255.0, ((n >> 16) & 255) / 255.0, ((n >> 8) & 255) / 255.0, (n & 255) / 255.0};
}

}  // namespace UIColorHexString
