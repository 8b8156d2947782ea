// The database and the files SQLite keeps beside it (its journal, -wal and
// -shm): each holds rows, since a journal or a WAL is played back into the
// database when it is next opened, so each must be the kit's own.
#pragma once

#include <string>

#include "common/remove_tree.h"

namespace sorbel {

enum class FileState
{
    Own,      // a regular file with one link that the effective user owns and neither group nor others may write
    Missing,  // no such entry (and none was to be made)
    Refused   // anything else: *error names the file, and its owner and mode when it has one
};

// Opens the directory the file at path lies in, walked from "/" as the kit
// walks to its own directories (OpenOwnDirectory); -1 with *error naming the
// file and the directory refused.
int OpenDirectoryOf(const std::string& path, std::string* error);

// Looks at the entry of path in the directory open on directory, never
// following a link; a missing one is made with mode 0600 (whatever the
// umask) when make is set. Root takes only its own files too: any user may
// put a file in a shared directory.
FileState TakeDatabaseFile(int directory, const std::string& path, bool make, std::string* error);

// An entry beside the database (its journal, -wal or -shm) that can never
// be the store's: SQLite makes its companions with the database's mode and
// one link, and another user's kit cannot open a database it does not own.
// Left there, such an entry would stop every later start. So in the
// effective user's own directory it is removed, never opened, and *removed
// names it, what it is, its owner and mode:
// - another user's entry other than a directory;
// - another user's directory, with what it holds, when root runs the kit;
// - a regular file of the effective user's that TakeDatabaseFile refuses
//   (more than one link, or writable by group or others).
// Anything else stays, and TakeDatabaseFile refuses it as before (another
// user's directory when the kit runs as that user's neighbour, a link or a
// FIFO of the effective user's); so does everything in a directory that is
// not the effective user's (root's, when another user runs). A directory is
// removed until until; what is left of it then is renamed aside (named in
// *removed) and removed at a later start (RemoveSetAside). False, with
// *error, when an entry to remove could not be removed.
bool RemoveStrayCompanion(int directory, const std::string& path, RemovalDeadline until, std::string* removed,
                          std::string* error);

}  // namespace sorbel
