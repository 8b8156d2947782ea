#pragma once

// Removing a directory another user left at a name the kit needs. That user
// decides how deep and how wide it is, and may keep adding to what the kit
// has not reached yet; so the kit's name is freed at once, by renaming the
// directory aside, and the removal itself stops at a bound and goes on at a
// later start or file change.

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "common/kit_entry.h"
#include "common/repair_deadline.h"

// About a second from now, for a removal of its own (a test's): the kit's
// repairs share RepairsUntil instead.
RemovalDeadline RemovalBound();

enum class TreeRemoval
{
    Removed,   // gone with all it held
    SetAside,  // renamed aside; the rest is removed later (RemoveSetAside)
    Stays      // still at its name
};

// Removes the directory called name in the directory open on parent, with
// all it holds, never following a link; entry is what lstat said of it.
// Where the kit may (as root, or its own) the directory is first made the
// effective user's and closed to everyone else (0700), so that its former
// owner can neither add to it nor move it, and then renamed in parent to a
// name the kit never gives a file of its own (".qor-removed-" and random
// letters): a directory taken over from another user never stands at a
// name of the kit's. Each directory below is taken over before it is
// listed, and emptied by descriptor; a few descriptors are held whatever
// the depth. The removal stops at until.
// Removed: nothing is at name any more. SetAside: name is free, and *said
// gives the aside name and why something stays there. Stays: *said says
// why (another user's directory the kit may not move, one replaced meanwhile).
TreeRemoval RemoveDirectoryTree(int parent, const std::string& name, const struct stat& entry, RemovalDeadline until,
                                std::string* said);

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
