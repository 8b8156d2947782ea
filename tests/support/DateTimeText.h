// Date-times in the kit's text form: 14 digits of local time.
#pragma once

#include <time.h>

#include <functional>
#include <string>

namespace test_support {

// The seconds of a day, as the tests step their clocks.
constexpr time_t kDay = 24 * 60 * 60;

// "YYYYMMDDhhmmss" for when, in local time.
std::string DateTimeText(time_t when);

// "yymmdd" for when's local day, as the kit's day logs are named.
std::string DayText(time_t when);

// "yyyy-MM-dd" for when's local day, as log4cplus fills "%d{yyyy-MM-dd}".
std::string DashedDayText(time_t when);

// Noon of the local day days after when's (before it when negative): a
// clock a host may run on from there and stay in that day however slow the
// machine is.
time_t NoonOfDay(time_t when, int days);

// What a run that began at began wrote to its day files, path(when) naming
// the file of when's day: the file of the day it began and, when that day
// has ended since, today's after it; "<missing>" when neither is there.
std::string DayFilesText(time_t began, const std::function<std::string(time_t when)>& path);

}  // namespace test_support
