// The core's log lines of the connection settings (connection_settings.def):
// a setter's line, and the lines "name = value" of the settings listed at
// Init.
#pragma once

#include <log4cplus/logger.h>

#include <string>

namespace loyalty {

// A row's setter line: NULL for a secret, otherwise a text that marks the
// value's place once with "{}".
constexpr bool IsSecret(const char* line)
{
    return line == nullptr;
}

constexpr bool IsSettingLine(const char* line)
{
    int places = 0;
    for (const char* at = line; at != nullptr && *at != '\0'; ++at)
        if (at[0] == '{' && at[1] == '}') ++places;
    return IsSecret(line) || places == 1;
}

// line at INF, shown in the place of its "{}".
void WriteSettingLine(const log4cplus::Logger& logger, const char* line, const std::string& shown);
// "name = shown" at INF.
void WriteListedSetting(const log4cplus::Logger& logger, const char* name, const std::string& shown);

}  // namespace loyalty
