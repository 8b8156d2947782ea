#include "FaultVfs.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <utility>

namespace test_support {

namespace {

struct State
{
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    std::atomic<int> counts[3]{{0}, {0}, {0}};
    std::atomic<int> armedOp{-1};
    std::atomic<int> nth{0};
    std::atomic<int> action{static_cast<int>(CFaultVfs::Action::Fail)};
    std::atomic<bool> fired{false};
    std::function<void(const std::string& name)> onOpen;
};

State& TheState()
{
    static State state;
    return state;
}

// The real file lies right behind ours, in the space SQLite allocates.
struct FaultFile
{
    sqlite3_file base;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultFile* Of(sqlite3_file* file)
{
    return reinterpret_cast<FaultFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file)
{
    return Of(file)->Real();
}

// What this call of op answers instead of running: SQLITE_OK when it is not
// the armed one, else ioError or SQLITE_FULL (Exit never returns).
int Strikes(CFaultVfs::Op op, int ioError)
{
    State& s = TheState();
    const int index = static_cast<int>(op);
    const int count = ++s.counts[index];
    if (s.armedOp != index || count != s.nth) return SQLITE_OK;
    const auto action = static_cast<CFaultVfs::Action>(s.action.load());
    if (action == CFaultVfs::Action::Exit) _exit(CFaultVfs::kExitCode);
    s.fired = true;
    return action == CFaultVfs::Action::Full ? SQLITE_FULL : ioError;
}

int Close(sqlite3_file* f)
{
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    if (const int rc = Strikes(CFaultVfs::Op::Read, SQLITE_IOERR_READ)) return rc;
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    if (const int rc = Strikes(CFaultVfs::Op::Write, SQLITE_IOERR_WRITE)) return rc;
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags)
{
    if (const int rc = Strikes(CFaultVfs::Op::Sync, SQLITE_IOERR_FSYNC)) return rc;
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
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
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

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* real = TheState().real;
    if (TheState().onOpen && name != nullptr) TheState().onOpen(name);
    sqlite3_file* inner = Of(file)->Real();
    const int rc = real->xOpen(real, name, inner, flags, outFlags);
    // SQLite calls xClose exactly when the methods are set, even after a
    // failed open: ours then close the real file.
    file->pMethods = inner->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir)
{
    return TheState().real->xDelete(TheState().real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return TheState().real->xAccess(TheState().real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return TheState().real->xFullPathname(TheState().real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name)
{
    return TheState().real->xDlOpen(TheState().real, name);
}
void DlError(sqlite3_vfs*, int size, char* out)
{
    TheState().real->xDlError(TheState().real, size, out);
}
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return TheState().real->xDlSym(TheState().real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle)
{
    TheState().real->xDlClose(TheState().real, handle);
}
int Randomness(sqlite3_vfs*, int size, char* out)
{
    return TheState().real->xRandomness(TheState().real, size, out);
}
int Sleep(sqlite3_vfs*, int micro)
{
    return TheState().real->xSleep(TheState().real, micro);
}
int CurrentTime(sqlite3_vfs*, double* out)
{
    return TheState().real->xCurrentTime(TheState().real, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out)
{
    return TheState().real->xGetLastError(TheState().real, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return TheState().real->xCurrentTimeInt64(TheState().real, out);
}

}  // namespace

CFaultVfs::CFaultVfs()
{
    State& s = TheState();
    if (s.real != nullptr) throw std::logic_error("one fault VFS at a time");
    sqlite3_initialize();
    s.real = sqlite3_vfs_find(nullptr);
    if (s.real == nullptr) throw std::runtime_error("SQLite has no default VFS");
    s.vfs = sqlite3_vfs{};
    s.vfs.iVersion = 2;
    s.vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + s.real->szOsFile;
    s.vfs.mxPathname = s.real->mxPathname;
    s.vfs.zName = "qor-fault";
    s.vfs.xOpen = Open;
    s.vfs.xDelete = Delete;
    s.vfs.xAccess = Access;
    s.vfs.xFullPathname = FullPathname;
    s.vfs.xDlOpen = DlOpen;
    s.vfs.xDlError = DlError;
    s.vfs.xDlSym = DlSym;
    s.vfs.xDlClose = DlClose;
    s.vfs.xRandomness = Randomness;
    s.vfs.xSleep = Sleep;
    s.vfs.xCurrentTime = CurrentTime;
    s.vfs.xGetLastError = GetLastError;
    s.vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    Disarm();
    sqlite3_vfs_register(&s.vfs, 1);
}

CFaultVfs::~CFaultVfs()
{
    State& s = TheState();
    sqlite3_vfs_unregister(&s.vfs);
    // The real VFS becomes the default again.
    sqlite3_vfs_register(s.real, 1);
    s.real = nullptr;
    s.onOpen = nullptr;
}

void CFaultVfs::Arm(Op op, int nth, Action action)
{
    State& s = TheState();
    Disarm();
    s.nth = nth;
    s.action = static_cast<int>(action);
    s.armedOp = static_cast<int>(op);
}

void CFaultVfs::Disarm()
{
    State& s = TheState();
    s.armedOp = -1;
    s.fired = false;
    for (std::atomic<int>& count : s.counts) count = 0;
}

int CFaultVfs::Count(Op op) const
{
    return TheState().counts[static_cast<int>(op)];
}

bool CFaultVfs::Fired() const
{
    return TheState().fired;
}

void CFaultVfs::OnOpen(std::function<void(const std::string& name)> hook)
{
    TheState().onOpen = std::move(hook);
}

}  // namespace test_support
