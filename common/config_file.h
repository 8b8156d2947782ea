#pragma once

// Small key-and-value configuration files: one "key=value" a line, '#' starts
// a comment. The profile's file is QOR_SYSCONFDIR + "/" + name + "/" + name + ".conf".

#include <map>
#include <string>

// Clears map and fills it from the file at path. Lines are trimmed, comments
// cut, then split at the first '='; key and value keep blanks next to the
// '='; lines without '=' are skipped; the first occurrence of a key wins.
// A file that does not open leaves the map empty.
void ReadConfigFile(std::map<std::string, std::string>& map, const char* path);
// out = the profile's VAR value (QOR_LOCALSTATEDIR when the file or key is
// missing) + "/lib/" + name + "/". Returns 0.
int GetVarLibDirectory(const char* name, std::string& out);
