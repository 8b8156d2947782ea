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
