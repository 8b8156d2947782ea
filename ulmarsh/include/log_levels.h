// The system's log4cplus level numbers. The host registers their names
// ("DUMP", "DBG", ...) before it configures log4cplus; modules use the numbers.
#pragma once

namespace ulmarsh {

constexpr int LOG_DUMP = 100;
constexpr int LOG_DBG = 10000;
constexpr int LOG_INF = 20000;
constexpr int LOG_ENTER = 20200;
constexpr int LOG_LEAVE = 20300;
constexpr int LOG_WAR = 30000;
constexpr int LOG_ERR = 40000;
constexpr int LOG_ASSERT = 40100;

}  // namespace ulmarsh
