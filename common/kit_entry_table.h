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

// What the kit does with the entry st describes at a name of kind name: the
// table's row for what it is (ClassifyEntry), except that a file the kit
// trusts (IsTrustedOpenToWrites) is refused.
EntryAction ActionFor(EntryName name, const struct stat& st);

// Whether a name of kind name is a file whose content the kit trusts: the
// key file or the CA file.
bool IsTrustedName(EntryName name);

// Whether name is a kind of settings the kit only reads, and whose writer
// steers it: a shared settings file, a user's own, the CA file a shared
// setting names.
bool IsReadSettings(EntryName name);

// Whether the owner of the entry st describes may own one at a name of kind
// name: root alone for shared settings and the CA file, root or the kit
// user for a user's own; anyone for every other kind (the table judges).
bool IsSettingsOwner(EntryName name, const struct stat& st);

// Whether the entry st describes, at a name of kind name, is a file whose
// content the kit trusts (a key, a certificate, a CA file or CRL: whoever
// writes it may speak for the terminal or stand in for the centre) that
// group or others may write, and not another user's (whose key is refused
// as theirs first): closed to their writes, it is taken again.
bool IsTrustedOpenToWrites(EntryName name, const struct stat& st);

}  // namespace kit_door
