#include "DateTimeText.h"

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

}  // namespace test_support
