#pragma once

// How the kit hands its log settings (a ".logconf" file and the properties
// it adds) to log4cplus.

#include <log4cplus/helpers/property.h>

#include <string>

// Configures the default log4cplus hierarchy from properties, their values
// filled from the properties before the process environment. The property
// Day is the local date when logging is configured, yymmdd as the kit's day
// files and archives are named: settings made from the kit's earlier
// examples name their log by it. A rolling appender names each day's file
// itself. The property User is the name of the user the process runs as
// (EffectiveUserName): programs of several users log into one shared
// directory, and each names its own file by it.
//
// log4cplus opens an appender's File (and LockFile) by name, following links,
// and may truncate it; log directories are shared. So each such file is made
// ready first (PrepareLogFile), and an appender whose file is not safe
// becomes a null appender: the run goes on without that file, and an ERR line
// on the root logger and log4cplus's own log (standard error) name the file
// and why. A rolling appender (RollingFileAppender, DailyRollingFileAppender,
// TimeBasedRollingFileAppender) names or renames files later, at each
// rollover: it becomes the kit's version (rolling_log_files.h), which takes
// each of its files as PrepareLogFile does the moment before it opens it,
// and is kept when its directories are walked safely and are sticky or
// writable by no user but their owner (the effective user or root); a
// TimeBasedRollingFileAppender's FilenamePattern must have no conversion in
// its directory part. An appender with UseLockFile and no LockFile gets
// File's name with ".lock", as log4cplus would name it, checked as LockFile.
// The first call initialises log4cplus for the rest of the process and has
// every appender closed as the process ends, while log4cplus still works.
void ApplyLogSettings(const log4cplus::helpers::Properties& properties);

// Makes path safe to hand to log4cplus: its directory is reached (and made,
// sticky, when missing) by MakeOwnDirectory; the file is created there, on
// the directory's descriptor, without following a link (mode 0600) when
// missing, and otherwise must be a regular file with a single link that the
// effective user or root owns. False, with *problem saying why, when it is
// not.
bool PrepareLogFile(const std::string& path, std::string* problem);

// "Файл журнала <file> не используется: <problem>": the ERR line that says
// a log file is left out and why.
std::string LogFileRefusal(const std::string& file, const std::string& problem);

// Logs line (when not empty) at ERR on the root logger, when anybody hears.
void LogErrOnRoot(const std::string& line);
