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
    // The user's own log directory (ending in "/"), below the profile's
    // "log", which the settings name as UserLogPath; empty when the program
    // has none.
    std::string userLog = {};
    // Where UserLogPath leads while root has not made the user's own:
    // another directory of the user's (a terminal's "log"), or, empty, the
    // appenders there write to standard error.
    std::string userLogFallback = {};
    // The directory the profile's terminals' trees lie below (ending in
    // "/"; its "log" is no terminal's), and the terminal's directory whose
    // lock this process holds (ending in "/"), empty when none: in any other
    // terminal's tree another process may be working, and the appenders
    // there change nothing they find (LogRepairs::Held). Empty terminals:
    // no terminal's tree is known, and the appenders repair wherever they
    // write.
    std::string terminals = {};
    std::string lockedTerminal = {};
};

// The log settings of the file at source.file, which every user's kit
// reads: judged through the door (EntryName::SharedSettings: root's, closed
// to writes by group and others) before a byte of it is read, and read from
// the descriptor judged. A file that is not there gives no properties, as
// log4cplus reads one. A refused file is never read: the kit's own defaults
// take its place (the root logger at INFO to source's day log), with a WAR
// line on the root logger and log4cplus's own log giving the door's line
// and the command that puts the file right.
log4cplus::helpers::Properties ReadLogSettings(const LogSettingsSource& source);

// Configures the default log4cplus hierarchy from properties, their values
// filled from the properties before the process environment. The property
// Day is the local date when logging is configured, yymmdd as the kit's day
// files and archives are named: settings made from the kit's earlier
// examples name their log by it. A rolling appender names each day's file
// itself. The property User is the name of the user the process runs as
// (EffectiveUserName), by which each user's files are named.
//
// The property UserLogPath is source's userLog: each user's programs log in
// a directory of that user's own (0700), which root makes for itself here
// and an administrator for any other user, as the user's terminals (no other
// user may write the profile's "log", so names there cannot be taken
// first). Settings that name UserLogPath while it is not made, or not the
// user's alone, log to the fallback instead (the appenders in it write to
// standard error when there is none), with a WAR line on the root logger
// and log4cplus's own log naming why and the repair of the user's log
// directory (RepairRunForUserLog). So does any file appender whose
// directory group or others may write, sticky or not (the kit's names there
// are known in advance, and another user could take one first): its files
// go to the fallback's directory, or it writes to standard error, with a WAR
// line naming the directory, its owner and mode and the command that closes
// it (in the locked terminal's tree that terminal's repair, elsewhere "chmod
// go-w <directory>"; for the profile's shared "log" of an earlier layout,
// UserLogPath in the settings and the repair of the user's log directory).
//
// In a terminal's tree whose lock this process does not hold (source's
// terminals and lockedTerminal), nothing is set aside, removed, renamed or
// emptied: an appender whose file there could be taken only so writes to
// standard error, with a WAR line naming the file and why.
//
// Log4cplus's file appenders become the kit's own (file_appenders.h), which
// open every file through the directory the kit's walk reached, walked and
// judged once: the appender takes over what the set-up reached. An appender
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
