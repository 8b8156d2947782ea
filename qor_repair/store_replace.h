// The move's copy of a terminal's store: made and checked in a work
// directory in the profile root (the copy-and-check unit, store_copy.h),
// then put in the store's place where others could read, write or reach
// the store, the old files set aside; the store set aside whole only where
// SQLite says the copy is damaged or its check runs past its bound.
#pragma once

#include <set>
#include <string>

#include "store_files.h"
#include "terminal_repair.h"

namespace qor_repair {

// The user's or root's store, with its files of the same owner beside it
// found (the rest set aside already), in base open on baseFd, copied and
// checked: set aside whole when SQLite says it is damaged or its check
// runs past its bound; replaced by the checked copy, whatever other names
// its files have, when others may hold or reach it; refused as it stands
// where the copy cannot be made, checked (no room, no inode, an I/O error)
// or put there. The names judged added to judged.
void CopyAndCheck(int baseFd, const std::string& base, const StoreFiles& found, const TerminalJob& job,
                  std::set<std::string>* judged);

}  // namespace qor_repair
