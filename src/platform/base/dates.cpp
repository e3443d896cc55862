/*
 * Tokenizes a pattern into field runs and literal text, then walks the tokens either to print the
 * date fields or to read them back. Formatting splits the wall time into whole local seconds with
 * floor division and gets the civil date from std::chrono's calendar types. Parsing picks a digit
 * count for each field from its width and its neighbours, then validates the values and subtracts
 * the zone offset. TimeZone covers fixed offsets only, and the device zone comes from the current
 * environment's settings.
 */
#include "platform/base/dates.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base/environment.h"
#include "platform/base/settings.h"

namespace platform::dates {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kSecondsPerDay = 86400;

struct Token {
    char field = 0;        // one of "yMdHms", or 0 for literal text
    std::size_t count = 0;  // letters in the field
    std::string literal;
};

bool isFieldLetter(char c) {
    return c == 'y' || c == 'M' || c == 'd' || c == 'H' || c == 'm' || c == 's';
}

// "yyyy-MM" gives {y,4}, {literal "-"}, {M,2}. Runs of the same letter form one field, and
// neighbouring literal characters merge into one token.
std::vector<Token> tokenize(std::string_view pattern) {
    std::vector<Token> tokens;
    auto literal = [&](char c) {
        // Starts a new literal token only when the last one is a field; otherwise the character
        // joins the previous literal.
        if (tokens.empty() || tokens.back().field != 0) tokens.push_back(Token{});
        tokens.back().literal += c;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (isFieldLetter(c)) {
            std::size_t j = i;
            while (j < pattern.size() && pattern[j] == c) ++j;
            tokens.push_back(Token{c, j - i, {}});
            i = j;
        } else if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {  // '' is a quote
                literal('\'');
                i += 2;
                continue;
            }
            ++i;
            // Inside quotes, "o''clock" yields the single literal "o'clock".
            for (; i < pattern.size(); ++i) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        literal('\'');
                        ++i;
                        continue;
                    }
                    break;
                }
                literal(pattern[i]);
            }
            ++i;  // the closing quote (an unclosed quote runs to the end)
        } else {
            literal(c);
            ++i;
        }
    }
    return tokens;
}

// C++ division truncates toward zero. This rounds toward minus infinity instead, so -1 µs becomes
// second -1 (1969-12-31 23:59:59) rather than second 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

void appendNumber(std::string& out, long long value, std::size_t width) {
    char buf[32];
    if (value < 0) {
        out += '-';
        value = -value;
    }
    // The sign is written before the zero padding, so -5 at width 4 gives "-0005".
    std::snprintf(buf, sizeof buf, "%0*lld", static_cast<int>(width), value);
    out += buf;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<TimeZone> TimeZone::named(std::string_view name) {
    if (name == "UTC" || name == "GMT" || name == "Z") return utc();
    if (name == "Asia/Shanghai") return shanghai();
    std::string_view rest = name;
    // The prefix is optional, so "GMT+08:00" and "+08:00" read alike.
    if (rest.substr(0, 3) == "UTC" || rest.substr(0, 3) == "GMT") rest.remove_prefix(3);
    if (rest.size() < 2 || (rest[0] != '+' && rest[0] != '-')) return std::nullopt;
    const int sign = rest[0] == '-' ? -1 : 1;
    rest.remove_prefix(1);
    std::string digits;
    bool colon = false;
    for (char c : rest) {
        if (isDigit(c)) {
            digits += c;
        } else if (c == ':' && !colon && digits.size() == 2) {
            colon = true;
        } else {
            return std::nullopt;
        }
    }
    int hours = 0, minutes = 0;
    // "+8" and "+08" give hours only, while "+0800" and "+08:00" both give four digits. "+08:"
    // keeps just two digits after its colon and is rejected.
    if (!colon && (digits.size() == 1 || digits.size() == 2)) {
        hours = std::atoi(digits.c_str());
    } else if (digits.size() == 4) {
        hours = std::atoi(digits.substr(0, 2).c_str());
        minutes = std::atoi(digits.substr(2).c_str());
    } else {
        return std::nullopt;
    }
    // "+15" is rejected; minutes above 59 are rejected too.
    if (hours > 14 || minutes > 59) return std::nullopt;
    return TimeZone{sign * (hours * 3600 + minutes * 60)};
}

TimeZone TimeZone::device(const Settings& settings) {
    if (auto name = settings.get(kDeviceTimeZoneSetting)) {
        // A name that named() cannot read falls back to UTC, just like a missing one.
        if (auto zone = named(*name)) return *zone;
    }
    return utc();
}

TimeZone TimeZone::device() {
    Environment* environment = Environment::currentOrNull();
    // With no environment, UTC is used.
    return environment ? device(environment->settings()) : utc();
}

std::string TimeZone::offsetText() const {
    int total = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char buf[16];
    // An offset of -19800 seconds gives "-05:30".
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', total / 3600, (total % 3600) / 60);
    return buf;
}

std::string format(Micros wallTime, std::string_view pattern, const TimeZone& zone) {
    using namespace std::chrono;
    // The wall time is truncated to whole seconds before the offset is added; for example wall
    // time 0 in Shanghai gives local second 28800.
    const std::int64_t local = floorDiv(wallTime, kMicrosPerSecond) + zone.offsetSeconds;
    const std::int64_t dayNumber = floorDiv(local, kSecondsPerDay);
    // This is always in 0..86399, even before 1970, because dayNumber is floored; 28800 gives
    // 08:00:00 on day 0, 1970-01-01.
    const std::int64_t secondOfDay = local - dayNumber * kSecondsPerDay;
    const year_month_day date{sys_days{days{dayNumber}}};
    const long long values[] = {
        static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        secondOfDay / 3600, (secondOfDay / 60) % 60, secondOfDay % 60};

    std::string out;
    for (const Token& token : tokenize(pattern)) {
        switch (token.field) {
            case 0: out += token.literal; break;
            case 'y':
                if (token.count == 2) {
                    // The double modulo keeps the result in 0..99 for negative years too; year
                    // 1969 gives "69".
                    appendNumber(out, ((values[0] % 100) + 100) % 100, 2);
                } else {
                    // Other year counts pad to their letter count, so "y" prints 2024 unpadded.
                    appendNumber(out, values[0], token.count);
                }
                break;
            case 'M': appendNumber(out, values[1], token.count); break;
            case 'd': appendNumber(out, values[2], token.count); break;
            case 'H': appendNumber(out, values[3], token.count); break;
            case 'm': appendNumber(out, values[4], token.count); break;
            case 's': appendNumber(out, values[5], token.count); break;
        }
    }
    return out;
}

std::string format(Micros wallTime, std::string_view pattern) {
    return format(wallTime, pattern, TimeZone::device());
}

std::optional<Micros> parse(std::string_view text, std::string_view pattern, const TimeZone& zone) {
    using namespace std::chrono;
    const std::vector<Token> tokens = tokenize(pattern);
    // Fields the pattern lacks keep these values.
    long long yearValue = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::size_t pos = 0;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const Token& token = tokens[t];
        if (token.field == 0) {
            // A literal must match exactly at the current position; substr past the end just
            // returns less text, which then fails the comparison.
            if (text.substr(pos, token.literal.size()) != token.literal) return std::nullopt;
            pos += token.literal.size();
            continue;
        }
        // A field run together with another one has no separator to stop at: it takes its exact width.
        const bool adjacent =
            (t + 1 < tokens.size() && tokens[t + 1].field != 0) || (t > 0 && tokens[t - 1].field != 0);
        const bool twoDigitYear = token.field == 'y' && token.count == 2;
        std::size_t minDigits = 1, maxDigits;
        if (twoDigitYear) {
            minDigits = maxDigits = 2;
        } else if (adjacent) {
            // In "yyyyMMdd" each field is adjacent to another, so the fields read exactly 4, 2 and
            // 2 digits. A lone adjacent "y" reads 4.
            minDigits = maxDigits = (token.field == 'y' && token.count == 1) ? 4 : token.count;
        } else {
            // Separated fields read greedily; "M/d" takes 1–2 digits each and "yyyy" up to 4, so
            // "20245-01" fails at the "-" literal.
            maxDigits = std::max<std::size_t>(token.count, token.field == 'y' ? 4 : 2);
        }
        // Nine digits keep the value well inside a long long.
        if (maxDigits > 9) return std::nullopt;  // no field of ours is that long; keeps values in range
        long long value = 0;
        std::size_t digits = 0;
        while (digits < maxDigits && pos < text.size() && isDigit(text[pos])) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits < minDigits) return std::nullopt;
        switch (token.field) {
            // Two-digit years always land in 2000–2099; "99" gives 2099.
            case 'y': yearValue = twoDigitYear ? 2000 + value : value; break;
            case 'M': month = value; break;
            case 'd': day = value; break;
            case 'H': hour = value; break;
            case 'm': minute = value; break;
            case 's': second = value; break;
        }
    }
    // Trailing text that no token consumed rejects the parse.
    if (pos != text.size()) return std::nullopt;
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const year_month_day date{year{static_cast<int>(yearValue)}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // Day and month combinations are checked here; for example 2023-02-29 fails ok().
    if (!date.ok()) return std::nullopt;
    const std::int64_t dayNumber = sys_days{date}.time_since_epoch().count();
    const std::int64_t seconds =
        dayNumber * kSecondsPerDay + hour * 3600 + minute * 60 + second - zone.offsetSeconds;
    return seconds * kMicrosPerSecond;
}

std::optional<Micros> parse(std::string_view text, std::string_view pattern) {
    return parse(text, pattern, TimeZone::device());
}

}  // namespace platform::dates
