// The "-logs" mode: the kit's recent log files packed into one zip archive
// in the current directory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <boost/regex.hpp>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "log_directory.h"

// A file the walk found: the directory it lies in, where the file is later
// opened and not by a path another user could change meanwhile; its name
// there; its absolute path, which the archive names it by and the lines
// name it by. A file that a link the kit's walk follows leads to has no
// directory and no name: it is reached again by that walk, along its path,
// which is the link's own.
struct CLogFile
{
    std::shared_ptr<const CLogDirectory> directory;
    std::string name;
    std::string path;
};

// Asks the period and the three filters on the console, finds the files and
// writes "logs-<time stamp>.zip", then names it with the number of files
// packed. A current directory the tool may not write in fails at once,
// before the questions. Failures leave as exceptions.
void ArchiveLogs();

// Prints prompt (no newline) and reads one line; an empty line gives
// defaultValue.
std::string AskWithDefault(const std::string& prompt, const std::string& defaultValue);

// The files in the log directories that the filter takes, and below them,
// that changed within the last `period` days. The filter is
// "<dir>/<partner>/<location>/<terminal>/log/.*|<dir>/log/.*" (the
// directory taken literally, the answers as regular expressions). It is
// matched against the path, followed by "/", of each directory named "log"
// no deeper than a terminal's (<dir>/log, <dir>/*/*/*/log and those
// between), not against each file's: a directory it takes gives every file
// below it, and what the filter costs does not grow with what lies below,
// nor with how long the paths there are. Nothing deeper than a terminal's
// log directory is walked outside one, and nothing of the profile
// directory's "log.older-<yyyymmddhhmmss>" (an older kit's shared log the
// move set aside for root) at all. Throws boost::regex_error for a bad
// filter before anything is searched.
// The files come in the order the walk meets them: each directory's entries
// in the order the file system lists them, a directory walked through where
// it is met. Each directory is listed and closed (see CLogDirectory), so
// that a few descriptors serve at any depth; one that cannot be listed, or
// whose path leaves no room for a name within PATH_MAX, is left out with a
// line. A symbolic link is followed only where the kit's walk follows it
// (WalkFollowsLink), to a directory, not one above it, or to a file, taken
// under the link's own path; any other is left out with a line. Directories
// of other users are walked too: only what their owner could read is taken
// from them. A file that is no regular file with one link of its
// directory's owner or of the tool's user is left out with a line saying
// so. Of one directory's entries left out the first three are named, and
// one line says how many more there were.
void FindLogFiles(const std::string& profile, int period, const std::string& partner, const std::string& location,
                  const std::string& terminal, std::vector<CLogFile>& files);

// The same below directory, the profile's directory.
void FindLogFilesIn(const std::string& directory, int period, const std::string& partner, const std::string& location,
                    const std::string& terminal, std::vector<CLogFile>& files);

// The deepest directory holding every file of the list; empty for none.
std::string CommonDirectory(const std::vector<CLogFile>& files);

// Whether the file of status info, whose first hole begins at firstHole
// (its length when it has none), found in a directory that owner owns, is
// one to pack: a regular file with one link of owner's or of the tool's
// user, and, unless it is the tool user's, without a hole before its end:
// another user's file of holes would keep the tool reading zeros for hours.
// Its block count tells nothing: a compressing file system, or one that
// counts no blocks, holds a dense file in fewer blocks than its length.
// False, with *why, otherwise.
bool IsPackable(const struct stat& info, off_t firstHole, uid_t owner, std::string* why);

// Writes the files into the archive name (added to when it is the tool
// user's own, as cslib::CZipArchive does), named relative to their common
// directory, in order, each up to the length it has as it is opened. Each is
// opened in its directory, reached again as listed, without following a
// link and checked there again as FindLogFiles and IsPackable check it; one
// that cannot be reached or opened, or fails, is left out with a line
// saying so (three of a directory named, one line for the rest). The number
// of files packed.
int PackLogFiles(const std::vector<CLogFile>& files, const std::string& name);
