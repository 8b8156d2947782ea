#pragma once

// The door's removal of directories (RemoveKitEntry): the user's own
// tree judged entry by entry, and the sweep of what removals left aside.
// Whoever made what a tree holds decides how deep and how wide it is, and
// may keep adding to what the kit has not reached yet; so a removal holds
// few descriptors whatever the depth, never follows a link, and stops at
// its deadline.

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "common/kit_entry.h"
#include "common/repair_deadline.h"

enum class TreeRemoval
{
    Removed,  // gone with all it held
    Stays     // still there
};

// The most names one look for what was set aside reads in a directory:
// another user may fill a shared one.
const size_t kNamesLookedAt = 4096;

// Goes on removing what removals set aside in the directory open on parent
// (under the aside names, what the table's SetAside row removes: the
// effective user's own; another's stays), until until,
// among the first kNamesLookedAt names it holds. True when none is left;
// false, with *left saying how many and why the first stays, or that the
// directory was not looked at whole, otherwise.
bool RemoveSetAside(int parent, RemovalDeadline until, std::string* left);

// Removes the directory at aside in parent, one the kit renamed there on its
// way out, with all it holds, when all it holds is the effective user's own
// (IsOwn): each entry is renamed aside in its directory and judged there,
// and nothing of another's is taken over or removed. Removed: gone. Stays:
// it holds another's entry, which *said names, lies deeper than the levels
// a walk holds open, or the time ran out; it stands at aside as it was, less
// the user's own files removed, for the caller to put back.
TreeRemoval RemoveOwnTree(int parent, const std::string& aside, RemovalDeadline until, std::string* said);
