// The kit's 64-bit calendar against the C library's own conversions (on a
// 64-bit time_t, also on 32-bit x86): every day from 1970 to 2100, in zones
// with and without daylight saving.

#include "common/civil_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/date_time_text.h"
#include "common/fixed_digits.h"
#include "support/ProcessState.h"

namespace {

const std::int64_t kFirstDay = civil::DaysFromCivil(1970, 1, 1);
const std::int64_t kLastDay = civil::DaysFromCivil(2100, 12, 31);

TEST(CivilTime, DaysRoundTripAndMatchTheLibraryFrom1970To2100)
{
    static_assert(sizeof(time_t) == 8, "the tests are built with a 64-bit time_t");
    ASSERT_EQ(0, kFirstDay);
    for (std::int64_t day = kFirstDay; day <= kLastDay; ++day) {
        const civil::Date date = civil::CivilFromDays(day);
        ASSERT_EQ(day, civil::DaysFromCivil(date.year, date.month, date.day));
        const time_t noon = static_cast<time_t>(day * 86400 + 12 * 3600);
        struct tm utc = {};
        ASSERT_NE(nullptr, gmtime_r(&noon, &utc));
        ASSERT_EQ(utc.tm_year + 1900, date.year) << day;
        ASSERT_EQ(utc.tm_mon + 1, date.month) << day;
        ASSERT_EQ(utc.tm_mday, date.day) << day;
    }
}

struct FieldsCase
{
    int year, month, day, hour, minute, second;
    std::int64_t seconds;  // after the epoch, the fields read as UTC
};

TEST(CivilTime, FieldsPastTheEndOf32BitTimeAndOutOfRangeNormalise)
{
    const FieldsCase cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {2038, 1, 19, 3, 14, 7, 2147483647LL},
        {2038, 1, 19, 3, 14, 8, 2147483648LL},
        {2040, 6, 1, 12, 0, 0, 2222164800LL},
        {2100, 12, 31, 23, 59, 59, 4133980799LL},
        {2040, 13, 1, 0, 0, 0, civil::DaysFromCivil(2041, 1, 1) * 86400},  // month 13: next January
        {2040, 2, 30, 0, 0, 0, civil::DaysFromCivil(2040, 3, 1) * 86400},  // 2040 is a leap year
        {2040, 0, 1, 24, 0, 0, civil::DaysFromCivil(2039, 12, 2) * 86400},
        {1969, 12, 31, 23, 59, 59, -1},
    };
    for (const FieldsCase& c : cases)
        EXPECT_EQ(c.seconds, civil::SecondsFromFields(c.year, c.month, c.day, c.hour, c.minute, c.second))
            << c.year << "-" << c.month << "-" << c.day;
}

// Local noon and the half hour after midnight of every day (neither in an
// hour that daylight saving skips or repeats), through the kit's conversion
// and back through the library's: the same fields, and the same second as
// the library's own mktime.
class CivilLocalTime : public ::testing::TestWithParam<const char*>
{};

TEST_P(CivilLocalTime, EveryDayFrom1970To2100RoundTrips)
{
    const test_support::CTimeZone zone(GetParam());
    for (std::int64_t day = kFirstDay; day <= kLastDay; ++day) {
        const civil::Date date = civil::CivilFromDays(day);
        for (const int hour : {0, 12}) {
            std::int64_t seconds = 0;
            ASSERT_TRUE(civil::LocalSeconds(date.year, date.month, date.day, hour, 30, 15, &seconds));
            struct tm local = {};
            ASSERT_TRUE(civil::LocalFields(seconds, &local));
            ASSERT_EQ(date.year, local.tm_year + 1900) << day;
            ASSERT_EQ(date.month, local.tm_mon + 1) << day;
            ASSERT_EQ(date.day, local.tm_mday) << day;
            ASSERT_EQ(hour, local.tm_hour) << day;
            ASSERT_EQ(30, local.tm_min) << day;
            ASSERT_EQ(15, local.tm_sec) << day;
            local.tm_isdst = -1;
            ASSERT_EQ(seconds, static_cast<std::int64_t>(mktime(&local))) << day;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, CivilLocalTime,
                         ::testing::Values("UTC0", "MSK-3", "EST5EDT,M3.2.0,M11.1.0",
                                           "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"));

TEST(CivilTime, FourteenDigitsOfDatesPast2038)
{
    const test_support::CTimeZone zone("MSK-3");
    EXPECT_EQ("20380119061408", LocalDateTime14(2147483648LL));
    EXPECT_EQ("20400601150000", LocalDateTime14(2222164800LL));
    EXPECT_EQ("21010101025959", LocalDateTime14(4133980799LL));
}

}  // namespace

// Each date-time field is written as "%0Nd" would write it, in range or not.
TEST(CivilTime, FixedDigitsAreWhatTheFormatWrites)
{
    const int widths[] = {2, 3, 4};
    const int values[] = {0, 7, 9, 10, 59, 99, 100, 999, 1000, 2026, 9999, 10000, -1, -42, INT_MAX, INT_MIN};
    for (const int width : widths) {
        for (const int value : values) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%0*d", width, value);
            char written[32];
            char* end = WriteFixedDigits(written, value, width);
            EXPECT_EQ(std::string(expected), std::string(written, end)) << width << " " << value;
        }
    }
}
