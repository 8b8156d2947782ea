#pragma once

// The kit's own versions of log4cplus's three rolling appenders
// (RollingFileAppender, DailyRollingFileAppender,
// TimeBasedRollingFileAppender). Log4cplus opens each of their files by
// name, at every rollover too, and in a shared log directory (sticky, as the
// kit makes them) another user may have put a link or a file of their own
// at the next name first. The kit's versions take every file the moment
// before it is opened, as PrepareLogFile does the configured ones, and open
// nothing else: an appender whose file fails writes nothing until its next
// file, and one ERR line names that file and says why (on log4cplus's own
// log at once, on the root logger at the appender's next line).

#include <string>

// The class name of the kit's version of the rolling appender class
// appenderClass (log4cplus's name or the kit's own), or nullptr when it is
// none of them.
const char* OwnRollingClass(const std::string& appenderClass);

// Registers the kit's versions with log4cplus, once for the process. The
// appenders made from them run this module's code until the process ends,
// so the module stays loaded however often the kit is unloaded. False, with
// *problem saying why, when that cannot be.
bool RegisterOwnRollingClasses(std::string* problem);
