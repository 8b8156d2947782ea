// Calendar arithmetic in 64 bits: days and seconds of a proleptic Gregorian
// date without the C library's mktime, so that a date past 2038 converts on
// 32-bit x86 as on x86-64. Local time takes only the zone's offset from the
// library (localtime_r on a 64-bit time_t).
#pragma once

#include <cstdint>
#include <ctime>

namespace civil {

// Days from 1970-01-01 to year-month-day (negative before it); month 1..12.
constexpr std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Date
{
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

// The date days after 1970-01-01.
constexpr Date CivilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month,
            static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1)};
}

// Seconds from 1970-01-01 00:00:00 to the fields read as UTC. Fields out of
// their usual range normalise, as mktime's do: month 13 is January of the
// next year, day 32 or hour 24 run into the next day.
constexpr std::int64_t SecondsFromFields(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                                         std::int64_t minute, std::int64_t second)
{
    const std::int64_t monthsFromZero = year * 12 + month - 1;
    const std::int64_t wholeYear = (monthsFromZero >= 0 ? monthsFromZero : monthsFromZero - 11) / 12;
    const std::int64_t days = DaysFromCivil(wholeYear, monthsFromZero - wholeYear * 12 + 1, 1) + day - 1;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The local broken-down time of seconds after the epoch; false when the
// library cannot give it (a year beyond int).
inline bool LocalFields(std::int64_t seconds, struct tm* local)
{
    const time_t when = static_cast<time_t>(seconds);
    return static_cast<std::int64_t>(when) == seconds && localtime_r(&when, local) != nullptr;
}

// Seconds after the epoch of a local date and time (fields normalise as in
// SecondsFromFields): the zone's offset at the fields read as UTC, then at
// that first guess, so that a daylight-saving change between the two is
// followed. False when the library cannot give the offset.
inline bool LocalSeconds(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                         std::int64_t minute, std::int64_t second, std::int64_t* seconds)
{
    const std::int64_t wall = SecondsFromFields(year, month, day, hour, minute, second);
    struct tm local = {};
    if (!LocalFields(wall, &local)) return false;
    std::int64_t guess = wall - local.tm_gmtoff;
    if (!LocalFields(guess, &local)) return false;
    *seconds = wall - local.tm_gmtoff;
    return true;
}

}  // namespace civil
