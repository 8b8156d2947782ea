// The database and the files SQLite keeps beside it (its journal, -wal and
// -shm): each holds rows, since a journal or a WAL is played back into the
// database when it is next opened, so each must be the kit's own.
#pragma once

#include <string>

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
// umask) when make is set. Only what the one rule for entries the kit did
// not make uses as the store's (ActionFor, Store or StoreCompanion) is
// taken: root takes only its own files too, as any user may put a file in a
// shared directory. Anything else, another user's above all, is left whole
// and refused, *error giving the command that hands it over.
FileState TakeDatabaseFile(int directory, const std::string& path, bool make, std::string* error);

}  // namespace sorbel
