// The profile's shared "log" of an older kit, open to every user, moved to
// the layout of this kit: root's, 0755, with one directory of each user's
// own, 0700, into which go only the files that user could have made alone.
#pragma once

#include <string>
#include <vector>

#include "repair_targets.h"

namespace qor_repair {

// The shared log set aside whole unless it is root's already and no one
// else may write it (a second run); a fresh one with a directory for root,
// each user named and each user whose own directory stands in an old one;
// into those, each one's own files from the old one and from each an
// earlier run set aside (a run for fewer users leaves the others' there).
// What is left in an older log is named, each path a word, then the command
// that lists it all and, where all of it is root's, the one that removes
// it, each last on a line of its own. Refused, nothing changed, where a log
// to set aside is another mount (RefuseOtherMount); SystemFailure when a
// call fails.
void MoveLog(int rootFd, const std::string& root, const std::vector<RepairUser>& users, const std::string& stamp);

}  // namespace qor_repair
