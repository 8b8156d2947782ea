// The log periods past 2038-01-19, where a 32-bit time_t ends: each period
// ends at the next one's start (the day appender rolls over once, not at
// every line), and the file names give the period's own date.
#include "common/logging/log_periods.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/civil_time.h"
#include "support/ProcessState.h"

namespace {

std::int64_t Local(int year, int month, int day, int hour)
{
    std::int64_t seconds = 0;
    EXPECT_TRUE(civil::LocalSeconds(year, month, day, hour, 0, 0, &seconds));
    return seconds;
}

TEST(LogPeriods, PeriodsAndNamesPast2038)
{
    const test_support::CTimeZone zone("MSK-3");
    const struct
    {
        const char* what;
        std::int64_t when;
        Period period;
        std::int64_t start;
        std::int64_t next;
        const char* name;  // of the start, "%Y-%m-%d %H"
    } rows[] = {
        {"the last day of 32-bit time", Local(2038, 1, 19, 1), Period::Daily, Local(2038, 1, 19, 0),
         Local(2038, 1, 20, 0), "2038-01-19 00"},
        {"the day after", Local(2038, 1, 20, 12), Period::Daily, Local(2038, 1, 20, 0), Local(2038, 1, 21, 0),
         "2038-01-20 00"},
        {"a 2040 hour", Local(2040, 6, 1, 12), Period::Hourly, Local(2040, 6, 1, 12), Local(2040, 6, 1, 13),
         "2040-06-01 12"},
        {"a 2040 month into the next year", Local(2040, 12, 15, 12), Period::Monthly, Local(2040, 12, 1, 0),
         Local(2041, 1, 1, 0), "2040-12-01 00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.start, static_cast<std::int64_t>(PeriodStart(row.when, row.period)));
        EXPECT_EQ(row.next, static_cast<std::int64_t>(NextPeriod(row.when, row.period)));
        EXPECT_EQ(row.name, FormattedTime("%Y-%m-%d %H", row.start));
    }
    EXPECT_EQ("400601.120000.000%q", FormattedTime("%y%m%d.%H%M%S.%q%%q", Local(2040, 6, 1, 12)));
}

}  // namespace
