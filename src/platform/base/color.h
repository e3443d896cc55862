#pragma once
#include <string>

namespace platform {

// RGBA components in 0..1.
struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    static Color rgb255(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color gray(double w, double a = 1.0) { return {w, w, w, a}; }

    // "#RRGGBB", or "#RRGGBBAA" when not opaque; components rounded to 0..255. For tests and dumps.
    std::string hex() const;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform
