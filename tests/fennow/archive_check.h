// What the log archiving tests need around real files: file times, day
// names, and zip archives read back by an independent reader.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace fennow_test {

// Sets the file's access and modification times; false when that fails.
bool SetModifyTime(const std::string& path, time_t when);
// The start of when's local day.
time_t LocalMidnight(time_t when);
// "%02d%02d%02d.zip" of when's local day.
std::string DayArchiveName(time_t when);
// The same with "." + user before ".zip": user's own archive of that day in
// a log directory several users share.
std::string UserArchiveName(time_t when, const std::string& user);

// An archive as Python's zipfile reads it: entries in order, name and content.
struct CZipContent
{
    bool readable = false;  // opened and every entry's CRC checked
    std::vector<std::pair<std::string, std::string>> entries;
};
CZipContent ReadZip(const std::string& path);

// Names in the directory (no "." and ".."), sorted.
std::vector<std::string> ListDirectory(const std::string& directory);

}  // namespace fennow_test
