// The store in a terminal's base (qor.db3 with its -journal, -wal and
// -shm): another user's file, one beside a store of another owner's, or
// one beside no store of the user's or root's, set aside alone, but for a
// journal or -wal whose store a run cut short set aside, which joins it
// (store_pairing.h); the user's or root's store copied and checked in the
// profile root, set aside as a group under paired names where SQLite says
// the copy is damaged or its check runs past its bound, else the checked
// copy put in its place where others could read, write or reach it
// (store_replace.h).
#pragma once

#include <set>
#include <string>

#include "terminal_repair.h"

namespace qor_repair {

// The store in the terminal's base, open on baseFd (closed already), at
// base, on the profile root's file system (job.rootFd). The names judged
// here (the store's, and those they were set aside to), which the rest of
// the terminal's repair leaves.
std::set<std::string> MoveStore(int baseFd, const std::string& base, TerminalJob& job);

// Whether name, in the profile root or in base, is one of a copy's work
// directories (".qor-move-…"): the store's own, never a partner's
// (store_replace.cpp).
bool IsStoreWorkName(const std::string& name);

}  // namespace qor_repair
