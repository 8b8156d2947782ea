// The reading of a store the repair set aside (qor-repair --read PATH):
// every row of every table it holds, those only in its -wal too, printed
// for root, its control characters and stray bytes shown as text. Reading
// changes nothing where the aside lies: its files are copied as bytes into
// a directory of the repair's own, and SQLite reads the copy as the move's
// check does (store_copy.h), with its writer's rights alone.
#pragma once

#include <string>

namespace qor_repair {

// The store at path (absolute, walked as OpenFollowingRootsLinks walks:
// the path the move printed, through the links it followed), with the
// -journal and -wal at path's name with those endings of the store's own
// owner (an aside pairs files of one owner only: another's is named as not
// read), read and printed as SQLite reads it: a line a table, "table "NAME":
// "COLUMN"|...", then a line a row, "row: " and its values between "|" (NULL,
// a number, a text or blob quoted as names are), so that no row another user
// wrote reads as a line of the repair's; a value or name longer than a line
// shows cut, its size after it. 0 when SQLite read it all, every page it
// read whole; 1, saying why, when it cannot read the store, reads it only in
// part, or its file is cut short.
int ReadAside(const std::string& path);

}  // namespace qor_repair
