#pragma once

// The kit's RollingFileAppender: past MaxFileSize, File becomes File.1.

#include <log4cplus/helpers/property.h>

namespace log4cplus {
class Appender;
}
struct FileAppenderClass;

log4cplus::Appender* MakeRollingFileAppender(const log4cplus::helpers::Properties& settings,
                                             const FileAppenderClass& row);
