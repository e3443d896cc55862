/*
 * Implements Decimal as a sign, a string of decimal digits and a scale, so money is computed digit
 * by digit rather than in binary floating point. parse and fromDouble build values. normalise
 * brings every result back to one canonical form: no leading zeros, no trailing fraction zeros,
 * and zero unsigned with scale 0. The operators align scales with withScale before working on the
 * digit strings, and text writes the digits back out with the point placed scale digits from the
 * right.
 */
#include "service_api/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace foundation {

namespace {
// Keeps at least one digit: "000" becomes "0", "007" becomes "7".
std::string stripLeadingZeros(std::string s) {
    std::size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0') ++i;
    return s.substr(i);
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Guards against texts like "1e999999999" that would ask for absurd amounts of memory.
constexpr long kMaxExponent = 4096;
}  // namespace

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string intPart, fracPart;
    while (i < text.size() && isDigit(text[i])) intPart += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) fracPart += text[i++];
    }
    // A lone sign or a lone "." is rejected, while ".5" and "5." are accepted.
    if (intPart.empty() && fracPart.empty()) return std::nullopt;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        std::string expDigits;
        while (i < text.size() && isDigit(text[i])) expDigits += text[i++];
        // More than six exponent digits are rejected before stol, so stol cannot overflow.
        if (expDigits.empty() || expDigits.size() > 6) return std::nullopt;
        exponent = std::stol(expDigits) * (expNegative ? -1 : 1);
        if (exponent > kMaxExponent || exponent < -kMaxExponent) return std::nullopt;
    }
    // Anything left over, such as a space or a second point, makes the whole text invalid.
    if (i != text.size()) return std::nullopt;

    Decimal d;
    d.negative_ = negative;
    d.digits_ = intPart + fracPart;
    // "1.25e1" gives digits "125" and scale 2 - 1 = 1, that is 12.5; "1e3" gives scale -3, so
    // three zeros are appended to make "1000" at scale 0.
    long scale = static_cast<long>(fracPart.size()) - exponent;
    if (scale < 0) {
        d.digits_.append(static_cast<std::size_t>(-scale), '0');
        scale = 0;
    }
    d.scale_ = static_cast<int>(scale);
    d.normalise();
    return d;
}

std::optional<Decimal> Decimal::fromDouble(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    if (result.ec != std::errc()) return std::nullopt;
    // to_chars without a format writes the shortest round-trip text, possibly with an exponent,
    // which parse accepts.
    return parse(std::string_view(buf, static_cast<std::size_t>(result.ptr - buf)));
}

void Decimal::normalise() {
    digits_ = stripLeadingZeros(digits_.empty() ? "0" : digits_);
    // "1.500" (digits "1500", scale 3) becomes digits "15" at scale 1.
    while (scale_ > 0 && digits_.size() > 1 && digits_.back() == '0') {
        digits_.pop_back();
        --scale_;
    }
    // A negative zero becomes positive zero.
    if (digits_ == "0") {
        scale_ = 0;
        negative_ = false;
    }
}

// Relies on there being no leading zeros, so a longer string is the larger number; strings of
// equal length compare digit by digit.
int Decimal::compareMagnitudes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string Decimal::addMagnitudes(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    // The loop runs on while a carry remains: "95" + "7" gives 2 carry 1, then 0 carry 1, then 1,
    // that is "102".
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int da = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        int db = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        int s = da + db + carry;
        out += static_cast<char>('0' + s % 10);
        carry = s / 10;
    }
    std::reverse(out.begin(), out.end());
    return stripLeadingZeros(out);
}

std::string Decimal::subtractMagnitudes(const std::string& a, const std::string& b) {
    std::string out;
    int borrow = 0;
    // Needs a >= b, so no borrow is left after the top digit: "100" - "1" yields "099", then "99".
    for (std::size_t i = 0; i < a.size(); ++i) {
        int da = a[a.size() - 1 - i] - '0' - borrow;
        int db = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        borrow = da < db ? 1 : 0;
        out += static_cast<char>('0' + da + borrow * 10 - db);
    }
    std::reverse(out.begin(), out.end());
    return stripLeadingZeros(out);
}

Decimal Decimal::withScale(const Decimal& d, int scale) {
    Decimal out = d;
    if (scale > d.scale_) out.digits_.append(static_cast<std::size_t>(scale - d.scale_), '0');
    out.scale_ = scale;
    return out;
}

Decimal Decimal::operator+(const Decimal& other) const {
    int scale = std::max(scale_, other.scale_);
    Decimal a = withScale(*this, scale), b = withScale(other, scale);
    Decimal out;
    out.scale_ = scale;
    if (a.negative_ == b.negative_) {
        out.digits_ = addMagnitudes(a.digits_, b.digits_);
        out.negative_ = a.negative_;
    } else if (compareMagnitudes(a.digits_, b.digits_) >= 0) {
        out.digits_ = subtractMagnitudes(a.digits_, b.digits_);
        out.negative_ = a.negative_;
    } else {
        out.digits_ = subtractMagnitudes(b.digits_, a.digits_);
        out.negative_ = b.negative_;
    }
    out.normalise();
    return out;
}

Decimal Decimal::operator-(const Decimal& other) const {
    Decimal negated = other;
    negated.negative_ = !other.negative_;
    negated.normalise();
    return *this + negated;
}

Decimal Decimal::operator*(const Decimal& other) const {
    // Schoolbook multiplication: the product of digit i and digit j goes into acc[i + j + 1], and
    // slot 0 takes the final carry. For 12 × 3, acc is [0, 3, 6], which normalises to "36".
    std::vector<int> acc(digits_.size() + other.digits_.size(), 0);
    for (std::size_t i = 0; i < digits_.size(); ++i) {
        for (std::size_t j = 0; j < other.digits_.size(); ++j) {
            acc[i + j + 1] += (digits_[i] - '0') * (other.digits_[j] - '0');
        }
    }
    for (std::size_t k = acc.size() - 1; k > 0; --k) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    Decimal out;
    out.digits_.clear();
    for (int v : acc) out.digits_ += static_cast<char>('0' + v);
    // The scales add: 0.5 × 0.25 has scale 1 + 2 = 3, giving 0.125.
    out.scale_ = scale_ + other.scale_;
    out.negative_ = negative_ != other.negative_;
    out.normalise();
    return out;
}

Decimal Decimal::roundedUp(int places) const {
    if (places < 0) places = 0;
    if (scale_ <= places) return *this;
    // 1.231 to 2 places drops one digit: kept "123", dropped "1", so the result is 1.24, while
    // -1.239 is truncated to -1.23.
    std::size_t drop = static_cast<std::size_t>(scale_ - places);
    Decimal out = *this;
    // When every digit is cut off, kept is "0": 0.001 to 2 places keeps "0", drops "1" and rounds
    // up to 0.01.
    std::string kept = drop >= digits_.size() ? "0" : digits_.substr(0, digits_.size() - drop);
    std::string dropped = drop >= digits_.size() ? digits_ : digits_.substr(digits_.size() - drop);
    bool anyDropped = dropped.find_first_not_of('0') != std::string::npos;
    out.digits_ = stripLeadingZeros(kept.empty() ? "0" : kept);
    out.scale_ = places;
    // Towards +infinity: a positive value with anything cut off goes up; a negative one is truncated.
    if (anyDropped && !negative_) out.digits_ = addMagnitudes(out.digits_, "1");
    out.normalise();
    return out;
}

std::string Decimal::text() const {
    std::string digits = digits_;
    std::string out = negative_ ? "-" : "";
    if (scale_ == 0) return out + digits;
    // Values below 1 get leading zeros so that a digit precedes the point: digits "5" at scale 2
    // become "005", written "0.05".
    if (digits.size() <= static_cast<std::size_t>(scale_)) {
        digits.insert(0, static_cast<std::size_t>(scale_) - digits.size() + 1, '0');
    }
    out += digits.substr(0, digits.size() - static_cast<std::size_t>(scale_));
    out += '.';
    out += digits.substr(digits.size() - static_cast<std::size_t>(scale_));
    return out;
}

}  // namespace foundation
