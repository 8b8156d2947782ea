#include "common/date_time_text.h"

#include <ctime>

#include "common/civil_time.h"
#include "common/fixed_digits.h"

// Every unit of the kit is built with a 64-bit time_t (_TIME_BITS=64 on
// 32-bit x86): the library's time functions then work past 2038.
static_assert(sizeof(time_t) == 8, "the kit is built with a 64-bit time_t");

std::string LocalDateTime14(std::int64_t when)
{
    struct tm local = {};
    civil::LocalFields(when, &local);  // a year beyond int never comes from a clock
    char text[72];
    char* end = WriteDateTimeDigits(text, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec);
    return std::string(text, end);
}
