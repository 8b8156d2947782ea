#include "common/logging/log_periods.h"

#include <log4cplus/helpers/timehelper.h>

#include <algorithm>

const PeriodName kPeriods[6] = {
    {"MONTHLY", "%Y-%m", 31 * 24 * 3600},      {"WEEKLY", "%Y-%W", 7 * 24 * 3600}, {"DAILY", "%Y-%m-%d", 24 * 3600},
    {"TWICE_DAILY", "%Y-%m-%d-%p", 12 * 3600}, {"HOURLY", "%Y-%m-%d-%H", 3600},    {"MINUTELY", "%Y-%m-%d-%H-%M", 60},
};

const PeriodName& PeriodNameOf(Period period)
{
    return kPeriods[static_cast<int>(period)];
}

std::time_t PeriodStart(std::time_t when, Period period)
{
    struct tm local;
    localtime_r(&when, &local);
    local.tm_sec = 0;
    if (period != Period::Minutely) local.tm_min = 0;
    if (period == Period::TwiceDaily) local.tm_hour = local.tm_hour >= 12 ? 12 : 0;
    if (period <= Period::Daily) local.tm_hour = 0;
    if (period == Period::Weekly) local.tm_mday -= local.tm_wday;
    if (period == Period::Monthly) local.tm_mday = 1;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::time_t NextPeriod(std::time_t when, Period period)
{
    const std::time_t start = PeriodStart(when, period);
    struct tm local;
    localtime_r(&start, &local);
    switch (period) {
        case Period::Monthly:
            ++local.tm_mon;
            break;
        case Period::Weekly:
            local.tm_mday += 7;
            break;
        case Period::Daily:
            ++local.tm_mday;
            break;
        case Period::TwiceDaily:
            local.tm_hour += 12;
            break;
        case Period::Hourly:
            ++local.tm_hour;
            break;
        case Period::Minutely:
            ++local.tm_min;
            break;
    }
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::string FormattedTime(const std::string& pattern, std::time_t when)
{
    return log4cplus::helpers::getFormattedTime(pattern, log4cplus::helpers::from_time_t(when), false);
}

std::string TimeFormatOf(const std::string& pattern, Period* period)
{
    std::string format;
    bool minute = false, hour = false, day = false, week = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%d") != 0) {
            format += pattern[i];
            continue;
        }
        if (pattern.compare(i, 3, "%d{") != 0) {
            format += "%Y-%m-%d";
            day = true;
            ++i;
            continue;
        }
        const size_t end = pattern.find('}', i + 3);
        if (end == std::string::npos) break;
        const std::string date = pattern.substr(i + 3, end - i - 3);
        for (size_t at = 0; at < date.size();) {
            const char letter = date[at];
            const size_t run = std::min(date.find_first_not_of(letter, at), date.size()) - at;
            at += run;
            switch (letter) {
                case 'y':
                    format += run == 2 ? "%y" : "%Y";
                    break;
                case 'M':
                    format += run <= 2 ? "%m" : run == 3 ? "%b" : "%B";
                    break;
                case 'w':
                    format += "%W";
                    week = true;
                    break;
                case 'd':
                    format += "%d";
                    day = true;
                    break;
                case 'H':
                    format += "%H";
                    hour = true;
                    break;
                case 'm':
                    format += "%M";
                    minute = true;
                    break;
                case 's':
                    format += "%S";
                    break;
                default:
                    format.append(run, letter);
            }
        }
        i = end;
    }
    *period = minute ? Period::Minutely
              : hour ? Period::Hourly
              : day  ? Period::Daily
              : week ? Period::Weekly
                     : Period::Monthly;
    return format;
}
