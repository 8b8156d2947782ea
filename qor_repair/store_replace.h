// The move's copy of a terminal's store: made and checked in a work
// directory in the profile root (the copy-and-check unit, store_copy.h),
// then put in the store's place where others could read, write or reach
// the store, the old files set aside; the store set aside whole where
// SQLite cannot read the copy whole in time.
#pragma once

#include <set>
#include <string>

#include "store_files.h"
#include "terminal_repair.h"

namespace qor_repair {

// The user's or root's store, with its files of the same owner beside it
// found (the rest set aside already), in base open on baseFd, copied and
// checked: set aside whole when SQLite cannot read it whole in time;
// replaced by the checked copy, whatever other names its files have, when
// others may hold or reach it; a copy that cannot be made or put there
// refused. The names judged added to judged.
void CopyAndCheck(int baseFd, const std::string& base, const StoreFiles& found, const TerminalJob& job,
                  std::set<std::string>* judged);

}  // namespace qor_repair
