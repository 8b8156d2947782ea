#pragma once

#include <string_view>

// Writes all of data to fd, going on after a short write or an interrupted
// one: 0, or the error number that stopped it (ENOSPC when the system took
// nothing, as on a full disk).
int WriteAll(int fd, std::string_view data);
