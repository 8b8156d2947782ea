// A terminal's tree (its directory, "base", "log" and whatever lies below)
// is its user's alone. Earlier kits made it open to every user (0777), so
// another user may have put entries of their own in it, and may still hold
// descriptors of directories of theirs there, through which they could go
// on making entries after the tree is closed to them.
#pragma once

#include <log4cplus/logger.h>
#include <sys/types.h>

#include <string>

namespace loyalty {

// A terminal's own directory and those below it: only that user's kit (or
// root's, for root's terminal) writes there, and another user who could
// make an entry inside could plant a link or a file where the kit's lock,
// store or logs go.
constexpr mode_t kTerminalDirectoryMode = 0700;

// The directory open on fd, at path, when it is the effective user's and
// open to anyone else, is closed to them (0700) on that descriptor, with an
// INF line naming it and its old mode. Root's directory when another user
// runs stays as it is: that user cannot change it.
void NarrowTerminalDirectory(int fd, const std::string& path, const log4cplus::Logger& logger);

// Clears the terminal's tree open on fd, at path, when it is the effective
// user's: every entry below it that is neither that user's nor root's is
// removed, a directory with what it holds (RemoveDirectoryTree), each with a
// WAR line; as root everything of another user's goes, another user's kit
// removes what it may and names what it could not. Every directory of the
// effective user's in it is narrowed as NarrowTerminalDirectory does. The
// tree is looked at down to a bounded depth, deeper than the kit makes it.
void ClearTerminalTree(int fd, const std::string& path, const log4cplus::Logger& logger);

}  // namespace loyalty
