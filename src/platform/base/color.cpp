/*
 * Formats a color as upper-case hex, choosing six or eight digits by the rounded alpha.
 */
#include "platform/base/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

std::string Color::hex() const {
    // Out-of-range components are clamped first; 0.5 gives 127.5, which rounds to 128 and prints
    // as "80".
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    char buf[16];
    // The test uses the rounded alpha, so 0.999 (254.7, rounded to 255) still prints six digits.
    if (byte(a) == 255) {
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(r), byte(g), byte(b));
    } else {
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    }
    return buf;
}

}  // namespace platform
