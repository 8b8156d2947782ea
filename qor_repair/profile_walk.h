// The walk to the directories the repair works in: from "/" name by name,
// as the kit walks (OpenOwnDirectory), to a directory of root's that group
// and others cannot write, on a way no one else can change.
#pragma once

#include <string>

namespace qor_repair {

// The directory at the absolute path, walked from "/" as the kit walks to
// its own directories: root's, and writable by no one else, below no
// directory that lets others rename what stands in it (LetsOthersRename):
// one others may write must be sticky (/tmp), and what lies in it on the
// way root's. Refused (its line) otherwise.
int OpenClosedPath(const std::string& path);

}  // namespace qor_repair
