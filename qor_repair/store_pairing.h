// How the move sets a terminal's store aside: the files of one aside under
// paired names, so that SQLite on its base name reads what they held
// together; a file that joins no store alone, under a name SQLite never
// pairs; and a -wal or journal whose store a run cut short set aside
// without it paired with that store.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>

#include "store_files.h"
#include "terminal_repair.h"

namespace qor_repair {

// Whether the store's file found (st) may be read as the user's own: a
// regular file of root's or the user's, whatever its other names.
bool IsOwnFile(const struct stat& st, uid_t uid);

// The store's files members set aside together under paired names: a base
// name qor.db3.older-<stamp>[-letters] with every ending free, each file at
// it with its own ending; the store's own file taken from storeAt, where it
// stands once its checked copy has its name. Each move said (why), by the
// names they had; the names old and new.
std::set<std::string> SetAsideStore(int baseFd, const std::string& base, const StoreFiles& members,
                                    const std::string& why, const std::string& stamp,
                                    const std::string& storeAt = kStore);

// The file found at name set aside alone, whole, to "<name>.older-<stamp>":
// a name SQLite never takes for a store's -journal, -wal or -shm, so that
// nothing reads it into a store. Said; the names old and new.
std::set<std::string> SetAsideAlone(int baseFd, const std::string& base, const StoreFiles::value_type& file,
                                    const std::string& why, const std::string& stamp);

// How a line begins that says why a file beside no store is set aside.
std::string BesideNoStore(const TerminalJob& job);

// What a -wal, journal or -shm holds without its store, as a line says it.
std::string HeldWithout(const std::string& name);

// The user's or root's journal and -wal among found, beside no store,
// paired with the store of their own owner a run cut short left set aside
// without them, so that SQLite on it reads what they held together; taken
// out of found, each said. The names old and new; none where no store is
// theirs, or a name of the pair was taken meanwhile.
std::set<std::string> PairWithStoreLeft(int baseFd, const std::string& base, StoreFiles* found, const TerminalJob& job);

}  // namespace qor_repair
