#pragma once

// The one way the kit reaches a directory it makes or writes into. Such
// directories are shared between local users, and a path looked up by name
// goes wherever a link or a directory planted on the way leads. So the path
// is walked a component at a time, each opened on its parent's descriptor
// without following a link, and checked before anything is made or opened
// inside it; what the caller then does in the directory it does relative to
// the descriptor returned.

#include <sys/types.h>

#include <string>

// Opens the directory at path, walked from "/" (a relative path is first
// put below the working directory; "." and ".." components are resolved by
// name, which is exact as no link is followed). Refused, with nothing made
// or opened inside the refused directory:
// - a component that is a link, or not a directory;
// - a component below a directory that every user may write (at any depth
//   above it), unless it belongs to the effective user or root: another user
//   could swap it, or what is in it, for their own;
// - the directory itself unless it belongs to the effective user or root.
// Returns a read-only, close-on-exec descriptor of the directory, which the
// caller closes; or -1 with *problem naming the directory refused and why
// ("/var/lib/qor/7 принадлежит другому пользователю (владелец 65534, права
// 0755)"), to follow a word such as "директория " in a log line.
int OpenOwnDirectory(const std::string& path, std::string* problem);

// As OpenOwnDirectory, but each missing directory is made with mode (the
// permission bits and the sticky bit, whatever the umask; existing ones keep
// theirs) before it is opened. A directory that cannot be made gives -1 with
// *problem naming it; the directories made before it stay.
int MakeOwnDirectory(const std::string& path, mode_t mode, std::string* problem);
