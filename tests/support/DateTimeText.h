// Date-times in the kit's text form: 14 digits of local time.
#pragma once

#include <time.h>

#include <string>

namespace test_support {

// "YYYYMMDDhhmmss" for when, in local time.
std::string DateTimeText(time_t when);

// "yymmdd" for when's local day, as the kit's day logs are named.
std::string DayText(time_t when);

}  // namespace test_support
