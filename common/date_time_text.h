// Date-times as the 14 digits YYYYMMDDhhmmss of local time: the form the
// store's columns, the centre's requests and archive names hold.
#pragma once

#include <ctime>
#include <string>

// when in local time as 14 digits.
std::string LocalDateTime14(time_t when);

// Now in local time as 14 digits.
inline std::string LocalDateTime14Now()
{
    return LocalDateTime14(std::time(nullptr));
}
