// Date-times as the 14 digits YYYYMMDDhhmmss of local time: the form the
// store's columns, the centre's requests and archive names hold.
#pragma once

#include <cstdint>
#include <string>

#include "common/wall_clock.h"

// seconds after the epoch in local time as 14 digits.
std::string LocalDateTime14(std::int64_t when);

// Now in local time as 14 digits.
inline std::string LocalDateTime14Now()
{
    return LocalDateTime14(wall_clock::NowSeconds());
}
