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

// Why the entry info describes is not a file the kit may write into, or pack
// and remove: "" for a regular file with a single link that the effective
// user owns (or root, when rootToo); else "символическая ссылка (владелец
// 65534, права 0777)", "не обычный файл (...)", "у файла несколько жёстких
// ссылок (...)" or "принадлежит другому пользователю (...)".
std::string WhyNotOwnFile(const struct stat& info, bool rootToo);
