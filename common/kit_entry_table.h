#pragma once

// The door's own judging: only the door (kit_entry.cpp, its removal of a
// tree, and foreign_entry.cpp, which words its lines) includes this. Everyone else names the entry and
// what they want, and the door opens, judges and carries out the row.

#include <sys/stat.h>

#include "common/foreign_entry.h"

namespace kit_door {

// Whether the entry st describes is the kit user's own: the effective
// user's. Root's count as another's unless root runs the kit.
bool IsOwn(const struct stat& st);

// What the entry st describes is (foreign_entry.h's EntryFound).
EntryFound ClassifyEntry(const struct stat& st);

// The table's row for name and found.
EntryAction ActionFor(EntryName name, EntryFound found);

}  // namespace kit_door
