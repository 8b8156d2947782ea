#include "own_files_vfs.h"

#include <unistd.h>

#include <cstdio>

#include "database_files.h"
#include "stat_calls.h"

namespace sorbel {

// SQLite opens its files by name and gives no descriptor back (the one under
// it may be the test's fault VFS, not the unix one), so SQLite's own
// descriptor cannot be checked. Instead each file is taken on its directory's
// descriptor, without following a link, the moment before SQLite opens the
// same name: a missing one is first made 0600 as ours, and one missing when
// SQLite only means to read it is not opened at all. In the kit's shared
// directories (sticky, as the kit makes them) no other user can remove or
// rename an entry of ours, so SQLite opens what was checked.

namespace {

// The file SQLite sees; the real one lies right behind it, in the space
// SQLite allocates.
struct alignas(8) OwnFile
{
    sqlite3_file base;
    COwnFilesVfs* vfs;
    const char* name;  // as SQLite passed it, kept by SQLite until the close
    bool shmTaken;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

OwnFile* Of(sqlite3_file* file)
{
    return reinterpret_cast<OwnFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file)
{
    return Of(file)->Real();
}
sqlite3_vfs* Real(sqlite3_vfs* vfs)
{
    return static_cast<COwnFilesVfs*>(vfs->pAppData)->Real();
}

int Close(sqlite3_file* f)
{
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags)
{
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level)
{
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level)
{
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out)
{
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg)
{
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f)
{
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f)
{
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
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
int ShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f)
{
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag)
{
    Of(f)->shmTaken = false;
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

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
    sqlite3_vfs* real = Real(vfs);
    const int rc = real->xOpen(real, name, file->Real(), flags, outFlags);
    // SQLite calls xClose exactly when the methods are set, even after a
    // failed open: ours then close the real file.
    f->pMethods = file->Real()->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return Real(vfs)->xDelete(Real(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return Real(vfs)->xAccess(Real(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return Real(vfs)->xFullPathname(Real(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name)
{
    return Real(vfs)->xDlOpen(Real(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out)
{
    Real(vfs)->xDlError(Real(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return Real(vfs)->xDlSym(Real(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle)
{
    Real(vfs)->xDlClose(Real(vfs), handle);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out)
{
    return Real(vfs)->xRandomness(Real(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int micro)
{
    return Real(vfs)->xSleep(Real(vfs), micro);
}
int CurrentTime(sqlite3_vfs* vfs, double* out)
{
    return Real(vfs)->xCurrentTime(Real(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return Real(vfs)->xGetLastError(Real(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    return Real(vfs)->xCurrentTimeInt64(Real(vfs), out);
}

}  // namespace

COwnFilesVfs::COwnFilesVfs() : m_real(sqlite3_vfs_find(nullptr))
{
    UseStatCallsWith64BitTimes();
    std::snprintf(m_name, sizeof m_name, "qor-own-files-%p", static_cast<void*>(this));
    m_vfs.iVersion = 2;
    m_vfs.szOsFile = static_cast<int>(sizeof(OwnFile)) + m_real->szOsFile;
    m_vfs.mxPathname = m_real->mxPathname;
    m_vfs.zName = m_name;
    m_vfs.pAppData = this;
    m_vfs.xOpen = Open;
    m_vfs.xDelete = Delete;
    m_vfs.xAccess = Access;
    m_vfs.xFullPathname = FullPathname;
    m_vfs.xDlOpen = DlOpen;
    m_vfs.xDlError = DlError;
    m_vfs.xDlSym = DlSym;
    m_vfs.xDlClose = DlClose;
    m_vfs.xRandomness = Randomness;
    m_vfs.xSleep = Sleep;
    m_vfs.xCurrentTime = CurrentTime;
    m_vfs.xGetLastError = GetLastError;
    m_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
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
