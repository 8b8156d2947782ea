// The "-logs" mode: the kit's recent log files packed into one zip archive
// in the current directory.
#pragma once

#include <boost/regex.hpp>

#include <ctime>
#include <string>
#include <vector>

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
                  const std::string& terminal, std::vector<std::string>& files);

// Appends the regular files under directory (absolute paths) that match the
// whole filter and changed after cutoff. Symbolic links are never followed,
// to a directory or to a file.
void ScanLogDirectory(const std::string& directory, std::time_t cutoff, const boost::regex& filter,
                      std::vector<std::string>& files);

// The deepest directory holding every file of the list; empty for none.
std::string CommonDirectory(const std::vector<std::string>& files);
