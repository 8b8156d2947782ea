#pragma once

// Who may own the files and directories the kit writes into. A directory or
// file that another local user owns can be emptied, swapped for a link or
// read by that user whatever its mode; one of the process's own user
// cannot (IsOwn: root's counts as another's unless root runs the kit).

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// "владелец nobody, права 0666": the owner's name (UserName: its user id
// where it has no portable name) and the permission bits, for the lines
// that refuse a file.
std::string OwnerAndMode(const struct stat& info);

// Whether info, read from an open descriptor or from an entry whose link is
// not followed, is a regular file with one link that is the kit user's own
// (IsOwn: root's is another's unless root runs the kit): one that no other
// user can have put in the kit's way. False, with *problem saying why and naming the owner and mode
// ("символическая ссылка (владелец nobody, права 0777)", "не обычный файл",
// "у файла несколько жёстких ссылок", "принадлежит другому пользователю"),
// otherwise.
bool IsOwnRegularFile(const struct stat& info, std::string* problem);

// As IsOwnRegularFile, for a file found in the directory of directoryOwner,
// which directoryOwner or the kit user owns: one that directoryOwner could
// have read anyway, so that collecting it (as root) shows no one anything
// new.
bool IsDirectoryOwnersRegularFile(const struct stat& info, uid_t directoryOwner, std::string* problem);
