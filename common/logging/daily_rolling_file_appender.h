#pragma once

// The kit's DailyRollingFileAppender: at a new period, File becomes
// File.<the period's date>.

#include <log4cplus/helpers/property.h>

namespace log4cplus {
class Appender;
}
struct FileAppenderClass;

log4cplus::Appender* MakeDailyRollingFileAppender(const log4cplus::helpers::Properties& settings,
                                                  const FileAppenderClass& row);
