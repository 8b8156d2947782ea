// The walk to the directories the repair works in: from "/" name by name,
// as the kit walks (OpenOwnDirectory), on a way no one but root can change.
#pragma once

#include <string>

namespace qor_repair {

// The directory at the absolute path, walked from "/" as the kit walks to
// its own directories, on a way no one but root can change: every directory
// above it root's, none that group or others may write unless it is sticky
// (/tmp), and then what lies in it on the way root's too (the directory
// itself among them). A link at its own name is followed as the kit would
// only with followLink. Refused (its line) otherwise.
int OpenOnClosedWay(const std::string& path, bool followLink);

// As OpenOnClosedWay (following a link as the kit would), and the directory itself root's, writable by no one
// else.
int OpenClosedPath(const std::string& path);

// The directory at the absolute path, walked from "/" name by name, nothing
// in the tree changed, below any directory: a link followed only where no
// other user could have made it, as the walk to a profile root follows one
// (root's, in a directory of root's that no one else may write, every
// directory above it root's and none letting others rename what stands in
// it), its target walked the same way, ".." in it going back the way the
// walk came. Refused (its line) at any other link, at a name that is no
// directory, and at a ".." in path itself.
int OpenFollowingRootsLinks(const std::string& path);

}  // namespace qor_repair
