#pragma once
// Exact decimal numbers for money: digits and a scale, never binary floating point.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class Decimal {
public:
    // "12", "-0.5", ".25", "1e3", "+7.10"; anything else gives nothing.
    static std::optional<Decimal> parse(std::string_view text);
    // The shortest decimal text that reads back as the same double.
    static std::optional<Decimal> fromDouble(double value);

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;

    // Rounded towards +infinity to `places` decimal places (places >= 0).
    Decimal roundedUp(int places) const;

    // Plain decimal text: no exponent, no trailing fraction zeros, zero written "0".
    std::string text() const;

private:
    bool negative_ = false;
    std::string digits_ = "0";  // magnitude, most significant first, no leading zeros
    int scale_ = 0;             // value = digits × 10^-scale, scale >= 0

    void normalise();
    static std::string addMagnitudes(const std::string& a, const std::string& b);
    static std::string subtractMagnitudes(const std::string& a, const std::string& b);  // a >= b
    static int compareMagnitudes(const std::string& a, const std::string& b);
    static Decimal withScale(const Decimal& d, int scale);
};

}  // namespace foundation
