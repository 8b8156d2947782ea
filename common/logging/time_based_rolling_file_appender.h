#pragma once

// The kit's TimeBasedRollingFileAppender: a file a period, named by
// FilenamePattern's date.

#include <log4cplus/helpers/property.h>

namespace log4cplus {
class Appender;
}
struct FileAppenderClass;

log4cplus::Appender* MakeTimeBasedRollingFileAppender(const log4cplus::helpers::Properties& settings,
                                                      const FileAppenderClass& row);
