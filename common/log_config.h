#pragma once

// How the kit hands its log settings (a ".logconf" file and the properties
// it adds) to log4cplus.

#include <log4cplus/helpers/property.h>

#include <string>

// Configures the default log4cplus hierarchy from properties, their values
// filled from the properties before the process environment. The property
// Day is today's local date, yymmdd as the kit's day files and archives are
// named, so that a file appender can name the day's log.
//
// log4cplus opens an appender's File (and LockFile) by name, following links,
// and may truncate it; log directories are shared. So each such file is made
// ready first (PrepareLogFile), and an appender whose file is not safe
// becomes a null appender: the run goes on without that file, and an ERR line
// on the root logger and log4cplus's own log (standard error) name the file
// and why. A rolling appender (RollingFileAppender, DailyRollingFileAppender,
// TimeBasedRollingFileAppender) names or renames files later, at each
// rollover: it is kept only when its directories are walked safely and no
// user but the directory's owner (the effective user or root) can write
// them; a TimeBasedRollingFileAppender's FilenamePattern must have no
// conversion in its directory part. The first call initialises log4cplus
// for the rest of the process and has every appender closed as the process
// ends, while log4cplus still works.
void ApplyLogSettings(const log4cplus::helpers::Properties& properties);

// Makes path safe to hand to log4cplus: its directory is reached (and made,
// sticky, when missing) by MakeOwnDirectory; the file is created there, on
// the directory's descriptor, without following a link (mode 0600, less the
// umask) when missing, and otherwise must be a regular file with a single
// link that the effective user or root owns. False, with *problem saying
// why, when it is not.
bool PrepareLogFile(const std::string& path, std::string* problem);
