#include "own_files_vfs.h"

#include <unistd.h>

#include <cstdio>

#include "database_files.h"
#include "forwarding_vfs.h"
#include "stat_calls.h"

namespace sorbel {

// SQLite opens its files by name and gives no descriptor back (the one under
// it may be the test's fault VFS, not the unix one), so SQLite's own
// descriptor cannot be checked. Instead each file is taken on its directory's
// descriptor, without following a link, the moment before SQLite opens the
// same name: a missing one is first made 0600 as ours, and one missing when
// SQLite only means to read it is not opened at all. In the kit's directories
// (the terminal's 0700 and those above it 0755, as the kit makes them) no
// other user can remove or rename an entry of ours, so SQLite opens what was
// checked.

namespace {

// The file SQLite sees; the real one lies right behind it, in the space
// SQLite allocates.
struct alignas(8) OwnFile
{
    sqlite3_file base;
    COwnFilesVfs* vfs;
    const char* name;  // as SQLite passed it, kept by SQLite until the close
    bool shmTaken;
};

OwnFile* Of(sqlite3_file* file)
{
    return reinterpret_cast<OwnFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file)
{
    return RealFile<OwnFile>(file);
}
sqlite3_vfs* RealVfs(sqlite3_vfs* vfs)
{
    return static_cast<COwnFilesVfs*>(vfs->pAppData)->Real();
}

// The unix VFS opens the -shm itself, by name, at a database's first mapping.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    OwnFile* file = Of(f);
    if (!file->shmTaken && file->name != nullptr) {
        const int rc = file->vfs->Take(std::string(file->name) + "-shm", true);
        if (rc != SQLITE_OK) return rc;
        file->shmTaken = true;
    }
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmUnmap(sqlite3_file* f, int deleteFlag)
{
    Of(f)->shmTaken = false;
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// The real file's methods, but for the -shm's, taken at its first mapping.
sqlite3_io_methods OwnMethods()
{
    sqlite3_io_methods methods = ForwardingMethods<OwnFile>();
    methods.xShmMap = ShmMap;
    methods.xShmUnmap = ShmUnmap;
    return methods;
}

const sqlite3_io_methods kMethods = OwnMethods();

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    OwnFile* file = Of(f);
    f->pMethods = nullptr;
    file->vfs = static_cast<COwnFilesVfs*>(vfs->pAppData);
    file->name = name;
    file->shmTaken = false;
    // A temporary file has no name, and one SQLite makes exclusively
    // (O_EXCL) can only be new and its own.
    if (name != nullptr && (flags & SQLITE_OPEN_EXCLUSIVE) == 0) {
        const int rc = file->vfs->Take(name, (flags & SQLITE_OPEN_CREATE) != 0);
        if (rc != SQLITE_OK) return rc;
    }
    sqlite3_vfs* real = RealVfs(vfs);
    const int rc = real->xOpen(real, name, Real(f), flags, outFlags);
    // SQLite calls xClose exactly when the methods are set, even after a
    // failed open: ours then close the real file.
    f->pMethods = Real(f)->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

}  // namespace

COwnFilesVfs::COwnFilesVfs() : m_real(sqlite3_vfs_find(nullptr))
{
    UseStatCallsWith64BitTimes();
    std::snprintf(m_name, sizeof m_name, "qor-own-files-%p", static_cast<void*>(this));
    m_vfs = ForwardingVfs<OwnFile, RealVfs>(*m_real, m_name, this, Open);
    sqlite3_vfs_register(&m_vfs, 0);
}

COwnFilesVfs::~COwnFilesVfs()
{
    sqlite3_vfs_unregister(&m_vfs);
}

int COwnFilesVfs::Take(const std::string& path, bool make)
{
    std::string error;
    const int directory = OpenDirectoryOf(path, &error);
    FileState state = FileState::Refused;
    if (directory >= 0) {
        state = TakeDatabaseFile(directory, path, make, &error);
        close(directory);
    }
    if (state == FileState::Own) return SQLITE_OK;
    // What appeared since the start's own look is set aside at the next.
    if (state == FileState::NotOurs) error += "; он будет отложен целиком при следующем запуске";
    if (state != FileState::Missing) m_refusal = error;
    return SQLITE_CANTOPEN;
}

}  // namespace sorbel
