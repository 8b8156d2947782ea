/*
 * Writes the INF lines for connection settings, either by filling a template's placeholder or as a
 * plain name and value.
 */
#include "setting_log.h"

#include <cstring>

#include "log_levels.h"
#include "log_message.h"

namespace loyalty {

void WriteSettingLine(const log4cplus::Logger& logger, const char* line, const std::string& shown)
{
    // line must hold "{}"; "Host {} set" splits into "Host " and " set".
    const char* place = std::strstr(line, "{}");
    ulmarsh::CLogMessage(logger, ulmarsh::LOG_INF, __FILE__, __LINE__)
        .Write("%.*s%s%s", static_cast<int>(place - line), line, shown.c_str(), place + 2);
}

void WriteListedSetting(const log4cplus::Logger& logger, const char* name, const std::string& shown)
{
    ulmarsh::CLogMessage(logger, ulmarsh::LOG_INF, __FILE__, __LINE__).Write("%s = %s", name, shown.c_str());
}

}  // namespace loyalty
