#pragma once
// Formatting and parsing wall times (microseconds since the Unix epoch, as Clock::wallNow gives) in
// fixed-offset time zones.
//
// Patterns are built from the numeric fields y M d H m s and literal text:
//   yyyy  year, at least 4 digits          yy  year % 100, 2 digits (parsed as 20yy)
//   MM dd HH mm ss   2 digits              M d H m s   as few digits as the value needs
//   y     the year, as few digits as it needs
// Any other character is literal; text in single quotes is literal too ('' is a quote).
// Parsing is strict: literals must match exactly, the whole text must be used, values must be a real
// date and time (month 1–12, day within its month, hour 0–23, minute and second 0–59). A field
// next to another field ("yyyyMMddHHmmss") reads exactly its letter count of digits;
// otherwise it reads 1 to max(2, count) digits (up to 4 for the year). Missing fields read as
// 1970-01-01 00:00:00.
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/clock.h"

namespace platform {

class Settings;

namespace dates {

inline constexpr std::string_view kDateTime = "yyyy-MM-dd HH:mm:ss";
inline constexpr std::string_view kCompact = "yyyyMMddHHmmss";
inline constexpr std::string_view kChineseDateTime = "yyyy年MM月dd日HH:mm:ss";

// Setting naming the device's time zone (see TimeZone::named); UTC when absent or not understood.
inline constexpr const char* kDeviceTimeZoneSetting = "device.timeZone";

// A fixed offset from UTC. Zones with daylight saving are not modelled.
struct TimeZone {
    int offsetSeconds = 0;  // east of UTC is positive

    static TimeZone utc() { return {0}; }
    // China Standard Time, UTC+08:00 all year.
    static TimeZone shanghai() { return {8 * 3600}; }
    // "UTC", "GMT", "Z", "Asia/Shanghai", or an offset "+08:00", "-05:00", "+0800", "+08"
    // (optionally after "UTC"/"GMT", e.g. "GMT+08:00"). Anything else gives nothing.
    static std::optional<TimeZone> named(std::string_view name);
    // The device zone from the settings; UTC when unset or not understood.
    static TimeZone device(const Settings& settings);
    // The device zone of the current environment.
    static TimeZone device();

    // "+08:00", "-05:00", "+00:00".
    std::string offsetText() const;
    friend bool operator==(const TimeZone&, const TimeZone&) = default;
};

// The wall time as the pattern in the zone; the seconds are rounded down.
std::string format(Micros wallTime, std::string_view pattern, const TimeZone& zone);
// In the device zone.
std::string format(Micros wallTime, std::string_view pattern);

// The wall time a text names in the zone, or nothing when it does not match the pattern.
std::optional<Micros> parse(std::string_view text, std::string_view pattern, const TimeZone& zone);
// In the device zone.
std::optional<Micros> parse(std::string_view text, std::string_view pattern);

}  // namespace dates
}  // namespace platform
