/*
 * Turns times into local-time text by formatting 14 digits and cutting the shorter forms out of
 * them, and joins the day files of a run that may have crossed midnight.
 */
#include "DateTimeText.h"

#include "TempDir.h"

namespace test_support {

std::string DateTimeText(time_t when)
{
    struct tm local = {};
    localtime_r(&when, &local);
    char text[32];
    strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

std::string DayText(time_t when)
{
    return DateTimeText(when).substr(2, 6);
}

std::string DashedDayText(time_t when)
{
    const std::string text = DateTimeText(when);
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
}

time_t NoonOfDay(time_t when, int days)
{
    struct tm local = {};
    localtime_r(&when, &local);
    // mktime carries an overflowing day into the next month: 31 January plus 1 is day 32, so 1
    // February.
    local.tm_mday += days;
    local.tm_hour = 12;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime find out whether summer time holds on the new day.
    local.tm_isdst = -1;
    return mktime(&local);
}

std::string DayFilesText(time_t began, const std::function<std::string(time_t when)>& path)
{
    const std::string first = ReadFile(path(began));
    const std::string lastPath = path(time(nullptr));
    if (lastPath == path(began)) return first;
    const std::string last = ReadFile(lastPath);
    if (last == "<missing>") return first;
    return first == "<missing>" ? last : first + last;
}

}  // namespace test_support
