#pragma once

#include <string>

// The system's log level names: DUMP 100, DBG 10000, INF 20000, ENTER 20200,
// LEAVE 20300, WAR 30000, ERR 40000, ASSERT 40100. The host registers them
// with log4cplus before configuring it, so that configuration files may name
// them; modules use only the numbers.
class CWYRLogLevels
{
public:
    // Registers both conversions with log4cplus's level manager; only the
    // first call in the process does anything.
    static void Init();
    // The name of level; empty text for any other number.
    static std::string LogLevelToString(int level);
    // The level of name (exact, case-sensitive); -1 for any other name.
    static int StringToLogLevel(const std::string& name);
};
