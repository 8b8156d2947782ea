// The store in a terminal's base (qor.db3 with its -journal, -wal and -shm):
// set aside as a group under paired names where SQLite could not read it as
// the user's own, else copied and checked, and the checked copy put in its
// place where others could read or write it.
#pragma once

#include <set>
#include <string>

#include "terminal_repair.h"

namespace qor_repair {

// The store in the terminal's base, open on baseFd (closed already), at
// base. The names judged here (the store's, and those they were set aside
// to), which the rest of the terminal's repair leaves.
std::set<std::string> MoveStore(int baseFd, const std::string& base, TerminalJob& job);

}  // namespace qor_repair
