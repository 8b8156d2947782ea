#include "FaultVfs.h"

#include "forwarding_vfs.h"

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
};

sqlite3_file* Real(sqlite3_file* file)
{
    return sorbel::RealFile<FaultFile>(file);
}
sqlite3_vfs* RealVfs(sqlite3_vfs*)
{
    return TheState().real;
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
int Sync(sqlite3_file* f, int flags)
{
    if (const int rc = Strikes(CFaultVfs::Op::Sync, SQLITE_IOERR_FSYNC)) return rc;
    return Real(f)->pMethods->xSync(Real(f), flags);
}

// The real file's methods, but for the reads, writes and syncs a fault
// may strike.
sqlite3_io_methods FaultMethods()
{
    sqlite3_io_methods methods = sorbel::ForwardingMethods<FaultFile>();
    methods.xRead = Read;
    methods.xWrite = Write;
    methods.xSync = Sync;
    return methods;
}

const sqlite3_io_methods kMethods = FaultMethods();

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* real = TheState().real;
    if (TheState().onOpen && name != nullptr) TheState().onOpen(name);
    sqlite3_file* inner = Real(file);
    const int rc = real->xOpen(real, name, inner, flags, outFlags);
    // SQLite calls xClose exactly when the methods are set, even after a
    // failed open: ours then close the real file.
    file->pMethods = inner->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

}  // namespace

CFaultVfs::CFaultVfs()
{
    State& s = TheState();
    if (s.real != nullptr) throw std::logic_error("one fault VFS at a time");
    sqlite3_initialize();
    s.real = sqlite3_vfs_find(nullptr);
    if (s.real == nullptr) throw std::runtime_error("SQLite has no default VFS");
    s.vfs = sorbel::ForwardingVfs<FaultFile, RealVfs>(*s.real, "qor-fault", nullptr, Open);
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
