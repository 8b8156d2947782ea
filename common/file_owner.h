#pragma once

// Who may own the files and directories the kit writes into. A directory or
// file that another local user owns can be emptied, swapped for a link or
// read by that user whatever its mode; one of root's or of the process's
// own user cannot.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// Whether owner is the effective user or root.
bool IsOwnUserOrRoot(uid_t owner);

// "владелец 65534, права 0666": the owner's user id and the permission bits,
// for the log lines that refuse a file.
std::string OwnerAndMode(const struct stat& info);

// Whether info, read from an open descriptor or from an entry whose link is
// not followed, is a regular file with one link that the effective user or
// root owns: one that no other user can have put in the kit's way. False,
// with *problem saying why and naming the owner and mode, otherwise.
bool IsOwnRegularFile(const struct stat& info, std::string* problem);

// Whether path names a directory that the effective user or root owns: the
// entry itself (a link is not followed) and, for a link, the directory it
// leads to. False, with *problem saying why, otherwise (also when path
// cannot be read).
bool IsOwnDirectory(const std::string& path, std::string* problem);
