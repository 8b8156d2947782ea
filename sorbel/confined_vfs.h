// The VFS the repair's check opens a copy of a store through, run with the
// rights of the user who wrote the store: SQLite reaches only the store's
// own files in the copy's directory, named exactly as it was given them.
// A journal's trailer may name a super-journal anywhere (another terminal's
// store, a root file, a FIFO): SQLite would open it and, once its journal is
// played back, remove it. Here any name but the copy's own is never opened
// nor removed: a super-journal reads as an empty one, so that the journal is
// played back (the store as it was before its unfinished write) and its
// "removal" changes nothing. It also notes where SQLite read the store's own
// file short: SQLite takes what a file lacks as zeros and says nothing, so
// a store cut short mid-page reads as rows of empty values.
#pragma once

#include <sqlite3.h>

#include <string>

namespace sorbel {

class CConfinedVfs
{
public:
    // Over SQLite's default VFS, for the store at path (absolute, its
    // directory as it is to be reached, a /proc/self/fd link say, which is
    // never resolved), registered under a name of its own while it lives.
    // The connections opened through it are closed before it goes.
    explicit CConfinedVfs(const std::string& path);
    ~CConfinedVfs();
    CConfinedVfs(const CConfinedVfs&) = delete;
    CConfinedVfs& operator=(const CConfinedVfs&) = delete;

    const char* Name() const { return m_name; }
    sqlite3_vfs* Real() const { return m_real; }
    // Whether SQLite may open the file at name: the store, its -journal,
    // -wal or -shm.
    bool Opens(const char* name) const;
    // Whether SQLite may remove the file at name: the store's -journal or
    // -wal, once played in.
    bool Removes(const char* name) const;
    // Where SQLite read the store's own file short, past its end: the least
    // offset a read started at (SQLite then takes what the file lacks as
    // zeros), or -1 where every read of it came whole.
    sqlite3_int64 ShortReadAt() const { return m_shortReadAt; }
    // The confined VFS db's main store was opened through, or nullptr.
    static const CConfinedVfs* Of(sqlite3* db);

private:
    sqlite3_vfs m_vfs{};
    sqlite3_vfs* m_real;
    char m_name[48];
    std::string m_store;
    sqlite3_int64 m_shortReadAt = -1;

    // The reads of the store's own file, which note where one came short.
    friend struct StoreReads;
};

}  // namespace sorbel
