#pragma once

// Lines about the kit's own log files: one refused, narrowed, replaced by a
// file beside it, a rollover that did not happen. They arise where an
// appender opens or rolls its file, or where the settings are checked, and
// may come back to the very appender that said them: log4cplus's own log
// (standard error, for a host left with no log at all) has them at once,
// and they are kept for the root logger until it may have them.

#include <log4cplus/loglevel.h>

#include <string>

// "Файл журнала <file> не используется: <problem>": the line that says a log
// file is left out and why; problem is in the locale's character set.
std::string LogFileRefusal(const std::string& file, const std::string& problem);

// Says line on log4cplus's own log (an error from ERROR up, else a warning)
// and keeps it for the root logger.
void SayAboutLogFile(log4cplus::LogLevel level, const std::string& line);

// Keeps line for the root logger only.
void KeepForRootLogger(log4cplus::LogLevel level, const std::string& line);

// Logs the kept lines on the root logger, when anybody hears. The lines
// that arise meanwhile (an appender of the root logger failing again) are
// kept for the next call: none re-enters the appender that said it.
void SayKeptOnRootLogger();
