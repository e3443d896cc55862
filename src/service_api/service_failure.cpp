/*
 * Converts a failure's code text into the integer an error record carries, reading only its
 * leading digits.
 */
#include "service_api/service_failure.h"

#include <cctype>
#include <climits>

namespace foundation {

long integerValueOfCode(std::string_view code) {
    std::size_t i = 0;
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    bool negative = false;
    if (i < code.size() && (code[i] == '+' || code[i] == '-')) negative = code[i++] == '-';
    long value = 0;
    for (; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i) {
        int digit = code[i] - '0';
        // Checked before the multiplication, so value * 10 + digit never passes LONG_MAX; a
        // negative code that overflows clamps to LONG_MIN.
        if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace foundation
