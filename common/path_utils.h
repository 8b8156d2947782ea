#pragma once

// Path helpers. The in-place functions work on NUL-terminated texts in the
// caller's buffer, which must be large enough for the result.

#include <sys/types.h>

#include <string>

// Cuts path at its last '/'; a '/' at index 0 to 2 stays, so a root such as
// "/" survives ("/usr/lib/x" -> "/usr/lib", "/lib" -> "/").
// Returns 1 when the text became shorter, else 0.
int StripLastPathComponent(char* path);
// The last '.' of the whole text (directories included), or its terminating 0.
const char* FindExtension(const char* path);
// Just behind the last '/' that is not the last character ("a/b/" -> "b/"),
// or the whole text when there is none.
const char* GetFileName(const char* path);
// Appends name to path with exactly one '/' at the seam (none when path is
// empty). Returns 1.
int AppendPath(char* path, const char* name);

// The directory path's last component lies in: "." for a bare name, "/" for
// one right below the root.
std::string DirectoryOf(const std::string& path);

// Creates every directory along path (mode 0755, or mode, whatever the
// umask; existing ones keep their mode) by MakeOwnDirectory: only a link no
// other user could have made is followed, and a directory another user could
// change is refused. None is open to another user to write: whoever could
// would make the names the kit will use first. A relative path's first
// component must exist. Returns 0, or -1 when a directory cannot be made or
// is refused; directories made before stay.
int MakeDirectories(const std::string& path, mode_t mode = 0755);
// Makes the profile root at path (GetVarLibDirectory's) by MakeDirectories,
// with the directories missing above it (VAR and VAR/lib of the profile's
// settings), all 0755: the partners' directories in it are root's to make,
// and no user may take another's name there first. Returns as
// MakeDirectories.
int MakeProfileRoot(const std::string& path);
