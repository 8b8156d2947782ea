#include "confined_vfs.h"

#include <cstdio>
#include <cstring>

#include "forwarding_vfs.h"

namespace sorbel {

namespace {

// The file SQLite sees; the real one lies right behind it, in the space
// SQLite allocates. A stand-in has none. The store's own file knows its VFS,
// to note where it was read short.
struct alignas(8) ConfinedFile
{
    sqlite3_file base;
    CConfinedVfs* vfs;
};

const CConfinedVfs& Of(sqlite3_vfs* vfs)
{
    return *static_cast<const CConfinedVfs*>(vfs->pAppData);
}
sqlite3_vfs* RealVfs(sqlite3_vfs* vfs)
{
    return Of(vfs).Real();
}

// The stand-in for a super-journal: an empty file, read-only. SQLite finds
// no journal listed in it and then "removes" it (Delete, a no-op).
int EmptyClose(sqlite3_file*)
{
    return SQLITE_OK;
}
int EmptyRead(sqlite3_file*, void* buffer, int amount, sqlite3_int64)
{
    if (amount <= 0) return SQLITE_OK;
    std::memset(buffer, 0, static_cast<size_t>(amount));
    return SQLITE_IOERR_SHORT_READ;
}
int EmptyWrite(sqlite3_file*, const void*, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}
int EmptyTruncate(sqlite3_file*, sqlite3_int64)
{
    return SQLITE_READONLY;
}
int EmptySync(sqlite3_file*, int)
{
    return SQLITE_OK;
}
int EmptySize(sqlite3_file*, sqlite3_int64* size)
{
    *size = 0;
    return SQLITE_OK;
}
int EmptyLock(sqlite3_file*, int)
{
    return SQLITE_OK;
}
int EmptyReserved(sqlite3_file*, int* reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}
int EmptyControl(sqlite3_file*, int, void*)
{
    return SQLITE_NOTFOUND;
}
int EmptySectorSize(sqlite3_file*)
{
    return 512;
}
int EmptyCharacteristics(sqlite3_file*)
{
    return 0;
}
sqlite3_io_methods EmptyMethods()
{
    sqlite3_io_methods methods{};
    methods.iVersion = 1;
    methods.xClose = EmptyClose;
    methods.xRead = EmptyRead;
    methods.xWrite = EmptyWrite;
    methods.xTruncate = EmptyTruncate;
    methods.xSync = EmptySync;
    methods.xFileSize = EmptySize;
    methods.xLock = EmptyLock;
    methods.xUnlock = EmptyLock;
    methods.xCheckReservedLock = EmptyReserved;
    methods.xFileControl = EmptyControl;
    methods.xSectorSize = EmptySectorSize;
    methods.xDeviceCharacteristics = EmptyCharacteristics;
    return methods;
}

const sqlite3_io_methods kEmptyMethods = EmptyMethods();
const sqlite3_io_methods kMethods = ForwardingMethods<ConfinedFile>();

}  // namespace

struct StoreReads
{
    // A read of the store's own file, passed on; where it came short (the
    // file ends before what was asked), noted.
    static int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 at)
    {
        const int rc = PassOnToFile<ConfinedFile, &sqlite3_io_methods::xRead>::Call(file, buffer, amount, at);
        CConfinedVfs* vfs = reinterpret_cast<ConfinedFile*>(file)->vfs;
        if (rc == SQLITE_IOERR_SHORT_READ && (vfs->m_shortReadAt < 0 || at < vfs->m_shortReadAt))
            vfs->m_shortReadAt = at;
        return rc;
    }

    static sqlite3_io_methods Methods()
    {
        sqlite3_io_methods methods = ForwardingMethods<ConfinedFile>();
        methods.xRead = Read;
        return methods;
    }
};

namespace {

const sqlite3_io_methods kStoreMethods = StoreReads::Methods();

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    f->pMethods = nullptr;
    reinterpret_cast<ConfinedFile*>(f)->vfs = static_cast<CConfinedVfs*>(vfs->pAppData);
    if ((flags & SQLITE_OPEN_SUPER_JOURNAL) != 0) {
        f->pMethods = &kEmptyMethods;
        if (outFlags != nullptr) *outFlags = SQLITE_OPEN_READONLY;
        return SQLITE_OK;
    }
    // A temporary file has no name: SQLite makes it itself, exclusively.
    if (name != nullptr && !Of(vfs).Opens(name)) return SQLITE_CANTOPEN;
    sqlite3_vfs* real = RealVfs(vfs);
    const int rc = real->xOpen(real, name, RealFile<ConfinedFile>(f), flags, outFlags);
    // SQLite calls xClose exactly when the methods are set, even after a
    // failed open: ours then close the real file.
    const sqlite3_io_methods* methods = (flags & SQLITE_OPEN_MAIN_DB) != 0 ? &kStoreMethods : &kMethods;
    f->pMethods = RealFile<ConfinedFile>(f)->pMethods != nullptr ? methods : nullptr;
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDirectory)
{
    if (!Of(vfs).Removes(name)) return SQLITE_OK;
    sqlite3_vfs* real = RealVfs(vfs);
    return real->xDelete(real, name, syncDirectory);
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    if (Of(vfs).Opens(name)) {
        sqlite3_vfs* real = RealVfs(vfs);
        return real->xAccess(real, name, flags, result);
    }
    // Only a super-journal's name is asked for outside: it stands in.
    *result = flags == SQLITE_ACCESS_EXISTS ? 1 : 0;
    return SQLITE_OK;
}

// The name as given: resolving its links would leave the directory as it is
// reached.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    if (name[0] != '/' || static_cast<int>(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
    std::strcpy(out, name);
    return SQLITE_OK;
}

}  // namespace

CConfinedVfs::CConfinedVfs(const std::string& path) : m_real(sqlite3_vfs_find(nullptr)), m_store(path)
{
    std::snprintf(m_name, sizeof m_name, "qor-confined-%p", static_cast<void*>(this));
    m_vfs = ForwardingVfs<ConfinedFile, RealVfs>(*m_real, m_name, this, Open);
    m_vfs.xDelete = Delete;
    m_vfs.xAccess = Access;
    m_vfs.xFullPathname = FullPathname;
    sqlite3_vfs_register(&m_vfs, 0);
}

CConfinedVfs::~CConfinedVfs()
{
    sqlite3_vfs_unregister(&m_vfs);
}

const CConfinedVfs* CConfinedVfs::Of(sqlite3* db)
{
    sqlite3_vfs* vfs = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || vfs == nullptr ||
        vfs->xOpen != Open)
        return nullptr;
    return static_cast<const CConfinedVfs*>(vfs->pAppData);
}

bool CConfinedVfs::Opens(const char* name) const
{
    if (name == nullptr) return false;
    const std::string given = name;
    if (given.compare(0, m_store.size(), m_store) != 0) return false;
    const std::string ending = given.substr(m_store.size());
    return ending.empty() || ending == "-journal" || ending == "-wal" || ending == "-shm";
}

bool CConfinedVfs::Removes(const char* name) const
{
    if (!Opens(name)) return false;
    const std::string ending = name + m_store.size();
    return ending == "-journal" || ending == "-wal";
}

}  // namespace sorbel
