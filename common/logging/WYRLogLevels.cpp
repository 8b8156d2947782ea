/*
 * Gives log4cplus the kit's level names from one table read both ways: Init registers two lookups
 * with its level manager, and the public conversions search the same table, so they work before
 * Init too.
 */
#include "common/logging/WYRLogLevels.h"

#include <vector>

#include <log4cplus/loglevel.h>

namespace {
struct LevelName
{
    log4cplus::LogLevel level;
    log4cplus::tstring name;
};

// A function-local table: log4cplus keeps references to the names, and
// static initialisers elsewhere may already ask for them.
const std::vector<LevelName>& Levels()
{
    static const std::vector<LevelName> levels = {
        {100, "DUMP"},    {10000, "DBG"}, {20000, "INF"}, {20200, "ENTER"},
        {20300, "LEAVE"}, {30000, "WAR"}, {40000, "ERR"}, {40100, "ASSERT"},
    };
    return levels;
}

const log4cplus::tstring& ManagerLevelToString(log4cplus::LogLevel level)
{
    static const log4cplus::tstring empty;
    for (const LevelName& entry : Levels()) {
        // Only an exact value has a name: 20200 gives ENTER, while 20100 is not rounded down to
        // INF and ends as the empty string.
        if (entry.level == level) return entry.name;
    }
    return empty;
}

log4cplus::LogLevel ManagerStringToLevel(const log4cplus::tstring& name)
{
    return CWYRLogLevels::StringToLogLevel(name);
}
}  // namespace

void CWYRLogLevels::Init()
{
    // The static's initialiser runs once, even when threads call together, so repeated calls don't
    // push the same lookups again.
    static const bool registered = [] {
        log4cplus::LogLevelManager& manager = log4cplus::getLogLevelManager();
        manager.pushToStringMethod(&ManagerLevelToString);
        manager.pushFromStringMethod(&ManagerStringToLevel);
        return true;
    }();
    (void)registered;
}

std::string CWYRLogLevels::LogLevelToString(int level)
{
    return ManagerLevelToString(level);
}

int CWYRLogLevels::StringToLogLevel(const std::string& name)
{
    for (const LevelName& entry : Levels()) {
        if (name == entry.name) return entry.level;
    }
    // Matching is case-sensitive, so "err" ends here, and log4cplus then asks its next registered
    // method.
    return log4cplus::NOT_SET_LOG_LEVEL;
}
