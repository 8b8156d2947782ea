// SQLite's own check that a database reads whole (PRAGMA integrity_check):
// every page read, every index matched with its table. The kit's one way of
// asking it: for the private copy a start puts in place of a store others
// could read, and for the copy the repair checks of each store it moves.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <vector>

namespace sorbel {

// The rows "PRAGMA integrity_check(maxErrors)" gives for the database open
// on db, the first kept of them, as SQLite words them: {"ok"} when it finds
// the database whole; SQLite's error message alone when the check cannot
// run to its end (a file that is no database, one it cannot read), its
// extended result code then in *code (SQLITE_OK where it ran to its end):
// SQLITE_CORRUPT and SQLITE_NOTADB speak of the file, the rest of the
// machine around it.
std::vector<std::string> IntegrityFindings(sqlite3* db, int maxErrors, size_t kept, int* code);

// Whether SQLite finds the copy open on db (at path) whole: pages another
// user wrote through a descriptor held from before, or the old file's own
// damage, are copied as they are, and only a whole copy may take the
// store's name. SQLITE_OK, or SQLITE_CORRUPT with *error saying what the
// check found first.
int CheckWhole(sqlite3* db, const std::string& path, std::string* error);

}  // namespace sorbel
