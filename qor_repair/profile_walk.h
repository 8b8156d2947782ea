// The walk to the directories the repair works in: from "/" name by name,
// as the kit walks (OpenOwnDirectory), to a directory of root's that group
// and others cannot write.
#pragma once

#include <string>

namespace qor_repair {

// The directory at the absolute path, walked from "/" as the kit walks to
// its own directories: root's, and writable by no one else. Refused (its
// line) otherwise.
int OpenClosedPath(const std::string& path);

}  // namespace qor_repair
