// The VFS a connection opens its database through: each file SQLite opens
// for it (the database, its journal, -wal, -shm and any other beside them) is
// taken at the moment SQLite opens it. So nothing another user put there is
// ever read: above all not a hot journal, which SQLite would otherwise play
// back into the database at the first read, whoever owns it.
#pragma once

#include <sqlite3.h>

#include <string>

namespace sorbel {

class COwnFilesVfs
{
public:
    // Over the VFS that is SQLite's default now (the test's fault VFS in the
    // I/O fault tests), registered under a name of its own while it lives.
    // The connections opened through it are closed before it goes.
    COwnFilesVfs();
    ~COwnFilesVfs();
    COwnFilesVfs(const COwnFilesVfs&) = delete;
    COwnFilesVfs& operator=(const COwnFilesVfs&) = delete;

    const char* Name() const { return m_name; }
    // The VFS it opens through.
    sqlite3_vfs* Real() const { return m_real; }
    // Why the last file refused was refused (naming it, its owner and mode);
    // "" when none was.
    const std::string& Refusal() const { return m_refusal; }

    // SQLITE_OK when SQLite may open the file at path, made first when make
    // is set and it is missing; SQLITE_CANTOPEN otherwise, with the refusal
    // set unless the file is missing.
    int Take(const std::string& path, bool make);

private:
    sqlite3_vfs m_vfs{};
    sqlite3_vfs* m_real;
    char m_name[48];
    std::string m_refusal;
};

}  // namespace sorbel
