// Whose a terminal is, told from what stands at the kit's own names in it,
// before the repair changes anything there: the repair never hands one
// register user's terminal to another, whatever command named it.
//
// The terminal's directory tells first, as the kit's start tells it: one of
// another user's is that user's terminal, whatever it holds and whatever
// its mode (that user's kit takes it, and every other user's refuses it).
// One of the user's named is the user's own, and what other users left in
// it (an older kit's tree was open to every user) is theirs, set aside
// where only root reaches it, never the user's. One of root's that group
// or others may write is an older kit's shared tree: the same. One of
// root's closed to others (root made it, or closed it by hand) tells
// nothing itself; there the entries only a user's own kit makes (base and
// log, the store and the -wal and journal that hold its rows, the lock file
// and its turn) tell whose terminal it is: no other user could have put
// them there.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace qor_repair {

// An entry found at one of the kit's names in a terminal, as a line names
// it ("base", "store"), and what lstat found of it.
struct KitEntryFound
{
    std::string what;
    struct stat st;
};

// The users (neither root nor the user named) whose terminal it is.
struct TerminalOwners
{
    // Each once, in the order the entries that tell it were found: empty
    // where the terminal is the user's own, or root's with nothing of
    // another's at the kit's names.
    std::vector<uid_t> users;
    // What tells it, as a line says it: "its directory, base and store are
    // daemon's".
    std::string said;
    // Whether the repair run for users[0] alone would take the terminal:
    // false where the entries that tell it are more than one user's, or
    // include the user's named (that run would find them another's).
    bool theirsAlone = false;
};

// Whose the terminal is (its directory, st) for the user uid, given what
// stands at the kit's names in it (KitEntriesIn).
TerminalOwners OwnersOf(const struct stat& terminal, const std::vector<KitEntryFound>& inside, uid_t uid);

// What stands at the kit's names in the terminal open on fd: base, log,
// the lock file and its turn's directory, and in base the store with its
// -wal and journal; no link followed, nothing opened but base.
std::vector<KitEntryFound> KitEntriesIn(int fd);

}  // namespace qor_repair
