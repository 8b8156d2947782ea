// A database an earlier kit left open to others' reading (SQLite makes its
// files under the process's umask, and older kits' was 022): another user
// may still hold a descriptor opened then, through which they would read
// every row written to that file from now on. No mode change revokes such a
// descriptor, so the rows go to a fresh file of the kit user's alone, which
// then takes the database's name.
#pragma once

#include <log4cplus/logger.h>
#include <sys/stat.h>

#include <functional>
#include <string>

namespace sorbel {

// When the database at path (taken as the store's by CheckDatabaseFiles) or
// a file beside it (its -wal, -shm or journal) is the effective user's and
// group or others may read it, its rows are copied (SQLite's backup, page
// for page) into a new file made 0600 with O_EXCL in its directory, which is
// checked whole (PRAGMA integrity_check), synced and renamed over the
// database's name; the companions of the old
// file then go, and a WAR line on logger says which file was open. Until
// the rename the old file stays whole at its name, so a failure or a crash
// loses nothing. Only while no connection has the file open: inUse says
// whether one of this process has (another process's kit is kept out by the
// profile lock). True when nothing was to be done or it is done; false, with
// *error and the repair, when the copy was not made or not whole (the copy
// goes, the old file stays whole at its name and is not to be used).
bool ReplaceOpenDatabase(const std::string& path, int timeoutMs, const std::function<bool(const struct stat&)>& inUse,
                         const log4cplus::Logger& logger, std::string* error);

}  // namespace sorbel
