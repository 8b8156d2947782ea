// The "-logs" mode: the kit's recent log files packed into one zip archive
// in the current directory.
#pragma once

#include <sys/types.h>

#include <boost/regex.hpp>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

// A directory of the profile tree, open for reading, and its owner; closed
// when it goes.
struct CLogDirectory
{
    CLogDirectory(int fd, uid_t owner) : fd(fd), owner(owner) {}
    ~CLogDirectory();
    CLogDirectory(const CLogDirectory&) = delete;
    CLogDirectory& operator=(const CLogDirectory&) = delete;

    const int fd;
    const uid_t owner;
};

// A file the walk found: the directory it lies in, held open so that the
// file is later opened there and not by a path another user could change
// meanwhile; its name there; its absolute path, which the filter matches and
// the archive names it by.
struct CLogFile
{
    std::shared_ptr<const CLogDirectory> directory;
    std::string name;
    std::string path;
};

// Asks the period and the three filters on the console, finds the files and
// writes "logs-<time stamp>.zip". Failures leave as exceptions.
void ArchiveLogs();

// Prints prompt (no newline) and reads one line; an empty line gives
// defaultValue.
std::string AskWithDefault(const std::string& prompt, const std::string& defaultValue);

// The files under the profile's directory whose path matches
// "<dir>/<partner>/<location>/<terminal>/log/.*" or "<dir>/log/.*" (the
// directory taken literally, the filters as regular expressions) and that
// changed within the last `period` days. Throws boost::regex_error for a bad
// filter before anything is searched.
void FindLogFiles(const std::string& profile, int period, const std::string& partner, const std::string& location,
                  const std::string& terminal, std::vector<CLogFile>& files);

// Appends the files under directory (open, its absolute path text given)
// that match the whole filter and changed after cutoff. Each directory is
// opened on its parent's descriptor and no link is followed, to a directory
// or to a file. Directories of other users are walked too: only what their
// owner could read is taken from them. A file that matches but is no
// regular file with one link of its directory's owner or of the tool's user
// is left out with a line saying so.
void ScanLogDirectory(const std::shared_ptr<const CLogDirectory>& directory, const std::string& path,
                      std::time_t cutoff, const boost::regex& filter, std::vector<CLogFile>& files);

// The deepest directory holding every file of the list; empty for none.
std::string CommonDirectory(const std::vector<CLogFile>& files);

// Writes the files into the archive name (added to when it is the tool
// user's own, as cslib::CZipArchive does), named relative to their common
// directory, in order. Each is opened in its directory without following a
// link and checked there again; one that fails is left out with a line
// saying so.
void PackLogFiles(const std::vector<CLogFile>& files, const std::string& name);
