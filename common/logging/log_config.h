#pragma once

// How the kit hands its log settings (a ".logconf" file and the properties
// it adds) to log4cplus.

#include <log4cplus/helpers/property.h>

#include <string>

// Where a program's log settings come from, and the kit's default day log
// of that program: FilenamePattern of a TimeBasedRollingFileAppender, with
// the properties filled as the settings' own are.
struct LogSettingsSource
{
    std::string file;
    std::string dayLog;
};

// Configures the default log4cplus hierarchy from properties, their values
// filled from the properties before the process environment. The property
// Day is the local date when logging is configured, yymmdd as the kit's day
// files and archives are named: settings made from the kit's earlier
// examples name their log by it. A rolling appender names each day's file
// itself. The property User is the name of the user the process runs as
// (EffectiveUserName): programs of several users log into one shared
// directory, and each names its own file by it.
//
// Log4cplus's file appenders become the kit's own (file_appenders.h), which
// open every file through the directory the kit's walk reached. An appender
// whose settings cannot work (no File, a date in a directory's name, a lock
// file that nothing names) becomes a null appender: the run goes on without
// it, and an ERR line on the root logger and log4cplus's own log (standard
// error) name the file and why; so does an appender whose directory or file
// is refused when it opens it. An appender with UseLockFile and no LockFile
// gets File's name with ".lock", as log4cplus would name it. An appender of
// a class log4cplus does not know (a typo in its name) would be left unmade
// and its lines lost: source's default day log takes its place, with a WAR
// line on the root logger and log4cplus's own log naming the settings file,
// the appender and why (without a day log, the appender is left out with
// that line). The first call initialises log4cplus for the rest of the
// process and has every appender closed as the process ends, while
// log4cplus still works.
void ApplyLogSettings(const log4cplus::helpers::Properties& properties,
                      const LogSettingsSource& source = LogSettingsSource());
