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
    NotOurs,  // at a companion's name, what the kit did not write (another user's, root's while the kit is not
              // root, anything but a regular file): never opened, it is set aside (SetAsideNotOurs)
    Refused   // anything else: *error names the file, and its owner and mode when it has one
};

// "чтобы исправить, выполните: " and the one repair run for the terminal of
// the store whose file (or companion) is at path: the directory above the
// store's own ("<terminal>/base/qor.db3", as the kit's configuration puts
// it). Root runs it as printed; it sets aside, copies and checks the store
// with its companions together, so that the next start comes.
std::string StoreRepairAdvice(const std::string& path);

// Opens the directory the file at path lies in, walked from "/" as the kit
// walks to its own directories (OpenOwnDirectory); -1 with *error naming the
// file and the directory refused.
int OpenDirectoryOf(const std::string& path, std::string* error);

// Looks at the entry of path in the directory open on directory, never
// following a link; a missing one is made with mode 0600 (whatever the
// umask) when make is set. Only what the one rule for entries the kit did
// not make uses as the store's (the door's Store or StoreCompanion row) is
// taken: root takes only its own files too, as any user may put a file in a
// shared directory. A companion the kit did not write is NotOurs, *error
// naming it: it is played into the store if opened, so it is never handed
// to the kit. Anything else is left whole and refused, *error giving the
// repair (StoreRepairAdvice).
FileState TakeDatabaseFile(int directory, const std::string& path, bool make, std::string* error);

// Renames what stands at the companion's name path (NotOurs) whole, never
// over anything, to an aside name in the directory open on directory, where
// the kit leaves what it did not make. True with *said: the line naming
// what it was and where it went, for root to look at (no command: nothing
// is to be done); false with *said: refusal (TakeDatabaseFile's), why it
// stays, and the repair.
bool SetAsideNotOurs(int directory, const std::string& path, const std::string& refusal, std::string* said);

}  // namespace sorbel
