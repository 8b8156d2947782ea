#pragma once

// Small key-and-value configuration files: one "key=value" a line, '#' starts
// a comment. The profile's file is QOR_SYSCONFDIR + "/" + name + "/" + name + ".conf".
// The one reader of such lines: the kit's, and the repair's search for the
// passwords a file others may read holds.

#include <cstdio>
#include <functional>
#include <map>
#include <string>

// Each line of file, from where it stands, as ReadConfigFile reads it, and
// where it starts (ftell): a line longer than 1023 bytes arrives in pieces,
// each taken as a line, and a line ends at a NUL in it.
void ForEachConfigLine(FILE* file, const std::function<void(long at, const std::string& line)>& each);

// The key and value of line as ReadConfigFile reads them: trimmed, its
// comment cut, split at the first '='; key and value keep blanks next to
// the '=' ("export PASS" is a key). false for a line without '='.
bool ReadConfigLine(const std::string& line, std::string* key, std::string* value);

// Clears map and fills it from the file at path: each line read by
// ReadConfigLine, lines without '=' skipped, the first occurrence of a key
// winning. Every user's kit reads the file, so it is judged through the door
// as settings root alone writes (EntryName::SharedSettings) before a byte of
// it is read, and read from the descriptor judged. A file that is not there
// leaves the map empty, and so does one refused: false then, with *refusal
// (when given) the door's line and the command that puts it right.
bool ReadConfigFile(std::map<std::string, std::string>& map, const char* path, std::string* refusal = nullptr);
// out = the profile's VAR value (QOR_LOCALSTATEDIR when the file or key is
// missing) + "/lib/" + name + "/". Returns 0; -1 when the profile's file is
// refused (ReadConfigFile), with *refusal (when given) its line and out the
// default's.
int GetVarLibDirectory(const char* name, std::string& out, std::string* refusal = nullptr);
