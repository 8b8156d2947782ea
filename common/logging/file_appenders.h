#pragma once

// The kit's own file appenders, made in place of log4cplus's four
// (FileAppender, RollingFileAppender, DailyRollingFileAppender,
// TimeBasedRollingFileAppender) with the same settings and the same
// meaning. Log4cplus's open each file by name from "/", at every rollover
// and retry too, truncate the file they roll over to and lose a run's lines
// when a rename fails; a shared log directory lets another user put a
// directory, a link or a file of theirs in their way. The kit's hold the
// directory its walk reached and do everything there through that
// descriptor (walked_log_directory.h): each file is opened for appending
// (Append=false empties the first one, at configuration), a new one is made
// the kit user's alone, and when a rollover or a file cannot be had, the
// lines go on into the current file and one line says why.
//
// Own classes of the Appender base, rather than log4cplus's file appenders
// subclassed: those open by name in their constructors and rollovers, and
// their protected members are not a promise of log4cplus's.

#include <log4cplus/helpers/property.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "common/logging/walked_log_directory.h"

namespace log4cplus {
class Appender;
}

// One of log4cplus's file appender classes and the kit's in its place.
struct FileAppenderClass
{
    const char* log4cplusName;
    const char* ownName;
    // The setting that names the files: "File", or "FilenamePattern" for
    // the time-based one, whose names hold a date (its directory must hold
    // none, and a File it is given lies beside them).
    const char* naming;
    bool namesByDate;
    // Append's default, as log4cplus's: false for a plain file, true for
    // the rolling ones, whose sites' settings rarely name it.
    bool appendByDefault;
    // Makes the kit's appender of this class from its settings.
    log4cplus::Appender* (*make)(const log4cplus::helpers::Properties& settings, const FileAppenderClass& row);
};

// The mode of a log directory made for an appender (its file's, a lock
// file's, each missing one above): only its owner may write it, since
// another user who could would make the names the appender will use first.
// Made inside a directory only its owner may enter, it is 0700 instead.
const mode_t kLogDirectoryMode = 0755;

// The class appenderClass names (log4cplus's name or the kit's), or nullptr
// when it is no file appender.
const FileAppenderClass* FindFileAppenderClass(const std::string& appenderClass);

// Whether an appender's settings (below "appender.<name>.") ask for a lock
// file; *path is then the one they name: LockFile, or File's name with
// ".lock" when LockFile is not set, as log4cplus names it (empty when
// neither is).
bool LockFileOf(const log4cplus::helpers::Properties& settings, std::string* path);

// How many lines of this process have waited for a lock file's lock that
// another process held: a line that finds it free, or tries it once while
// the lock is known to be held, waits none.
unsigned long LockFileWaits();

// Opens the lock file at path as an appender holds it: its directory walked
// to (made as kLogDirectoryMode says when missing) and held in *directory,
// where place says it lies, the file made (0600) when missing and otherwise
// the kit's own. -1, with *problem saying why, when it cannot be had.
int OpenLockFile(const std::string& path, CWalkedLogDirectory* directory, std::string* problem,
                 const LogPlace& place = {});

// What the logging set-up walked to and judged for one appender: its
// directory, held, and, when it has one, its lock file's, with the lock file
// open. The appender log4cplus makes of the same settings takes them over,
// so that nothing is walked or judged twice, and what it writes into is
// what was judged.
struct ReachedAppenderFiles
{
    ReachedAppenderFiles() = default;
    ~ReachedAppenderFiles();
    ReachedAppenderFiles(const ReachedAppenderFiles&) = delete;
    ReachedAppenderFiles& operator=(const ReachedAppenderFiles&) = delete;

    CWalkedLogDirectory directory;
    CWalkedLogDirectory lockDirectory;
    int lockFd = -1;
};

// The appender's setting that names the files handed over for it.
extern const char kReachedFilesSetting[];

// Keeps files for the appender that takes them (TakeAppenderFiles): the
// value its kReachedFilesSetting is to have.
std::string HandOverAppenderFiles(std::unique_ptr<ReachedAppenderFiles> files);

// The files handed over under the name an appender's settings give
// (kReachedFilesSetting), now the caller's; null when none are kept.
std::unique_ptr<ReachedAppenderFiles> TakeAppenderFiles(const log4cplus::helpers::Properties& settings);

// Closes the files handed over under names, where no appender took them.
void DropAppenderFiles(const std::vector<std::string>& names);

// Registers the kit's classes with log4cplus (its file appenders and its
// PatternLayout), once for each of the kit's modules that configures
// logging (the program itself, libkestrin.so.1, liblinqor.so.1): under that
// module's names (ThisModulesName), and under the plain ones, which the
// first such module keeps. The factories and what they make run the code of
// the module that registered them until the process ends, so that module
// stays loaded however often a host unloads it. False, with *problem saying
// why, when it cannot.
bool RegisterOwnFileAppenders(std::string* problem);

// The name this module registers the kit's class called name under (an
// appender's ownName, kOwnPatternLayout), which its logging set-up names:
// the files the set-up reached are handed over in this module's memory
// (HandOverAppenderFiles), so its appenders must run this module's code,
// whichever module registered the plain names first.
std::string ThisModulesName(const char* name);
