/*
 * Checks the platform date helpers: formatting and parsing microsecond instants through patterns
 * in a given zone, named and offset time zones, and the device zone read from the fixture's
 * settings. For the three built-in patterns, format and parse are expected to undo each other.
 * Parsing must reject any text that is not a real date in the exact shape. A call without a zone
 * uses the device zone, which falls back to UTC.
 */
#include <optional>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/dates.h"
#include "platform/base/settings.h"
#include "support/environment_fixture.h"

namespace {

namespace dates = platform::dates;
using dates::TimeZone;
using platform::Micros;
using testsupport::EnvironmentTest;

// Instants are microsecond counts since the Unix epoch, so seconds are scaled by a million.
constexpr Micros kSecond = 1000000;
// 2026-03-05 01:02:03 UTC (a Thursday; 09:02:03 in Shanghai).
constexpr Micros kInstant = 1772672523LL * kSecond;

class DatesTest : public EnvironmentTest {};

TEST_F(DatesTest, TheThreeFormatsRoundTripInShanghai) {
    struct Case {
        std::string_view pattern;
        std::string text;
    };
    // Shanghai is UTC+8, so kInstant's 01:02:03 UTC is written as 09:02:03 in each pattern. Each
    // text must parse back to exactly kInstant.
    for (const Case& c : {Case{dates::kDateTime, "2026-03-05 09:02:03"}, Case{dates::kCompact, "20260305090203"},
                          Case{dates::kChineseDateTime, "2026年03月05日09:02:03"}}) {
        EXPECT_EQ(dates::format(kInstant, c.pattern, TimeZone::shanghai()), c.text);
        EXPECT_EQ(dates::parse(c.text, c.pattern, TimeZone::shanghai()), kInstant) << c.text;
    }
}

TEST_F(DatesTest, ShanghaiTimeIsRightWhateverTheDeviceZone) {
    // The fixture's wall clock starts at 2026-01-01 00:00:00 UTC.
    environment().settings().set(dates::kDeviceTimeZoneSetting, "-05:00");
    // After 90 s the clock reads 00:01:30 UTC. In the -05:00 device zone that is 19:01:30 on the
    // previous day, and in Shanghai it is 08:01:30.
    advance(90);
    const Micros now = environment().clock().wallNow();
    EXPECT_EQ(dates::format(now, dates::kDateTime), "2025-12-31 19:01:30");
    EXPECT_EQ(dates::format(now, dates::kDateTime, TimeZone::shanghai()), "2026-01-01 08:01:30");
    EXPECT_EQ(dates::format(now, dates::kDateTime, *TimeZone::named("Asia/Shanghai")), "2026-01-01 08:01:30");
    // The same text names different instants in the two zones.
    EXPECT_EQ(*dates::parse("2026-01-01 08:01:30", dates::kDateTime, TimeZone::shanghai()), now);
    // Read in the -05:00 device zone, 08:01:30 is 13:01:30 UTC, which is 13 hours after now
    // (00:01:30 UTC).
    EXPECT_EQ(*dates::parse("2026-01-01 08:01:30", dates::kDateTime) - now, 13 * 3600 * kSecond);

    // A zone name set here is used by the next zone-less call, with no other step needed.
    environment().settings().set(dates::kDeviceTimeZoneSetting, "Asia/Shanghai");
    EXPECT_EQ(dates::format(now, dates::kDateTime), "2026-01-01 08:01:30");
}

TEST_F(DatesTest, DeviceZoneDefaultsToUtcAndIgnoresUnknownNames) {
    // With nothing set, the device zone is UTC.
    EXPECT_EQ(TimeZone::device(), TimeZone::utc());
    // An unknown name leaves the device zone at UTC rather than failing.
    environment().settings().set(dates::kDeviceTimeZoneSetting, "Mars/Olympus");
    EXPECT_EQ(TimeZone::device(), TimeZone::utc());
    environment().settings().set(dates::kDeviceTimeZoneSetting, "+05:30");
    // An offset text is taken as given: +05:30 is 5*3600 + 30*60 = 19800 s.
    EXPECT_EQ(TimeZone::device().offsetSeconds, 5 * 3600 + 30 * 60);
}

TEST(TimeZoneTest, NamesAndOffsets) {
    struct Case {
        const char* name;
        std::optional<int> offset;
    };
    // Names are case-sensitive and must match whole. Offsets need a sign and in-range minutes, and
    // may carry a UTC or GMT prefix. A one-digit hour is accepted alone ("-3") but not before
    // minutes ("+8:00"). For example, +0530 is 5*3600 + 1800 = 19800 s, and -3 is -10800 s.
    for (const Case& c : {Case{"UTC", 0}, Case{"GMT", 0}, Case{"Z", 0}, Case{"Asia/Shanghai", 8 * 3600},
                          Case{"+08:00", 8 * 3600}, Case{"-05:00", -5 * 3600}, Case{"+0530", 5 * 3600 + 1800},
                          Case{"+08", 8 * 3600}, Case{"-3", -3 * 3600}, Case{"GMT+08:00", 8 * 3600},
                          Case{"UTC-07:00", -7 * 3600}, Case{"+15:00", std::nullopt}, Case{"+08:60", std::nullopt},
                          Case{"08:00", std::nullopt}, Case{"+8:00", std::nullopt}, Case{"", std::nullopt},
                          Case{"asia/shanghai", std::nullopt}, Case{"+08:00x", std::nullopt}}) {
        auto zone = TimeZone::named(c.name);
        // Maps a missing zone to nullopt, so accepted and rejected names compare in one
        // expression.
        EXPECT_EQ(zone ? std::optional<int>(zone->offsetSeconds) : std::nullopt, c.offset) << c.name;
    }
    // offsetText writes a sign, two-digit hours, a colon and two-digit minutes, also for a
    // negative half-hour zone: -19800 s becomes -05:30.
    EXPECT_EQ(TimeZone{-(5 * 3600 + 1800)}.offsetText(), "-05:30");
    EXPECT_EQ(TimeZone::shanghai().offsetText(), "+08:00");
}

TEST(DatesFormatTest, GeneralPatternsAndLiterals) {
    const TimeZone utc = TimeZone::utc();
    // Single letters print unpadded fields and doubled letters pad to two digits.
    EXPECT_EQ(dates::format(kInstant, "M月d日 H:m:s", utc), "3月5日 1:2:3");
    // yy keeps only the last two digits of the year, 26.
    EXPECT_EQ(dates::format(kInstant, "dd/MM/yy", utc), "05/03/26");
    // Text in single quotes is copied literally, and two quotes in a row print one quote.
    EXPECT_EQ(dates::format(kInstant, "'Date' yyyy.MM.dd 'at' HH'h' ''mm", utc), "Date 2026.03.05 at 01h '02");
    EXPECT_EQ(dates::format(kInstant, "yyyy-MM", utc), "2026-03");
    // Sub-second parts are dropped, also before 1970.
    EXPECT_EQ(dates::format(kInstant + 999999, dates::kDateTime, utc), "2026-03-05 01:02:03");
    // -1 µs lies in the last second before the epoch, so the seconds are floored toward the past
    // rather than cut toward zero.
    EXPECT_EQ(dates::format(-1, dates::kDateTime, utc), "1969-12-31 23:59:59");
    // Epoch 0 in a zone one hour behind UTC is 23:00 on the day before.
    EXPECT_EQ(dates::format(0, dates::kDateTime, TimeZone{-3600}), "1969-12-31 23:00:00");
}

TEST(DatesParseTest, AcceptsOnlyRealDatesInTheExactShape) {
    const TimeZone utc = TimeZone::utc();
    struct Case {
        std::string text;
        std::string_view pattern;
        std::optional<Micros> expected;
    };
    // Each field must be in range for its month and year, so 29 February parses only in a leap
    // year such as 2024. The whole text must be consumed, and a leading sign is refused. The
    // compact pattern needs exactly 14 digits.
    for (const Case& c : {
             Case{"2026-03-05 01:02:03", dates::kDateTime, kInstant},
             Case{"2026-3-5 1:2:3", dates::kDateTime, kInstant},  // separated fields take fewer digits
             Case{"2024-02-29 00:00:00", dates::kDateTime, 1709164800LL * kSecond},
             Case{"2023-02-29 00:00:00", dates::kDateTime, std::nullopt},
             Case{"2026-04-31 00:00:00", dates::kDateTime, std::nullopt},
             Case{"2026-13-01 00:00:00", dates::kDateTime, std::nullopt},
             Case{"2026-00-10 00:00:00", dates::kDateTime, std::nullopt},
             Case{"2026-01-01 24:00:00", dates::kDateTime, std::nullopt},
             Case{"2026-01-01 23:60:00", dates::kDateTime, std::nullopt},
             Case{"2026-01-01 23:00:60", dates::kDateTime, std::nullopt},
             Case{"2026-03-05 01:02:03 ", dates::kDateTime, std::nullopt},
             Case{"2026-03-05T01:02:03", dates::kDateTime, std::nullopt},
             Case{"2026-03-05", dates::kDateTime, std::nullopt},
             Case{"", dates::kDateTime, std::nullopt},
             Case{"20260305010203", dates::kCompact, kInstant},
             Case{"2026030501020", dates::kCompact, std::nullopt},
             Case{"202603050102031", dates::kCompact, std::nullopt},
             Case{"2026年03月05日01:02:03", dates::kChineseDateTime, kInstant},
             Case{"2026-03-05 01:02:03", dates::kChineseDateTime, std::nullopt},
             Case{"05/03/26", "dd/MM/yy", 1772668800LL * kSecond},
             Case{"at 2026", "'at' yyyy", 1767225600LL * kSecond},  // missing fields: January 1st, midnight
             Case{"-2026-03-05", "yyyy-MM-dd", std::nullopt},
         }) {
        // With dd/MM/yy, 05/03/26 is 5 March 2026 at midnight UTC, which is 3723 s (01:02:03)
        // before kInstant.
        EXPECT_EQ(dates::parse(c.text, c.pattern, utc), c.expected) << c.text << " as " << c.pattern;
    }
}

}  // namespace
