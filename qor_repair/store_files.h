// The store's files as the repair finds them in a terminal's base: qor.db3
// and the files SQLite keeps beside it at its name with an ending after it.
#pragma once

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>

namespace qor_repair {

// The store's own name.
extern const char kStore[];
// The store and the files SQLite keeps beside it: a journal or -wal it plays
// into the store, a -shm it makes anew. In this order their moves are made
// and said.
extern const char* const kStoreFiles[4];
// The files beside the store SQLite plays into it.
extern const char* const kPlayedIn[2];

// The store's files found at their names (what lstat found of each).
using StoreFiles = std::map<std::string, struct stat>;

// What follows the store's name in the name of one of its files: "",
// "-journal", "-wal" or "-shm".
std::string EndingOf(const std::string& name);

// The names files holds.
std::set<std::string> NamesOf(const StoreFiles& files);

// The store's files in the directory open on baseFd.
StoreFiles FoundStoreFiles(int baseFd);

// more added to names.
void Add(std::set<std::string>* names, const std::set<std::string>& more);

}  // namespace qor_repair
