// Built without _TIME_BITS=64 (CMakeLists.txt): struct stat here is the one
// SQLite's own system calls fill.
#include "stat_calls.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdint>
#include <mutex>

namespace sorbel {

#if __TIMESIZE == 32
namespace {

static_assert(sizeof(time_t) == 4, "built with the libraries' own 32-bit time_t");

std::int32_t Clamped(std::int64_t seconds)
{
    return static_cast<std::int32_t>(seconds < INT32_MIN ? INT32_MIN : seconds > INT32_MAX ? INT32_MAX : seconds);
}

// statx holds times in 64 bits whatever time_t is; the rest as stat gives it.
int FromStatx(int directory, const char* path, int flags, struct stat* out)
{
    struct statx x = {};
    if (statx(directory, path, flags | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &x) != 0) return -1;
    *out = {};
    out->st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    out->st_ino = x.stx_ino;
    out->st_mode = x.stx_mode;
    out->st_nlink = x.stx_nlink;
    out->st_uid = x.stx_uid;
    out->st_gid = x.stx_gid;
    out->st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
    out->st_size = static_cast<off_t>(x.stx_size);
    out->st_blksize = static_cast<blksize_t>(x.stx_blksize);
    out->st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
    out->st_atim = {Clamped(x.stx_atime.tv_sec), static_cast<long>(x.stx_atime.tv_nsec)};
    out->st_mtim = {Clamped(x.stx_mtime.tv_sec), static_cast<long>(x.stx_mtime.tv_nsec)};
    out->st_ctim = {Clamped(x.stx_ctime.tv_sec), static_cast<long>(x.stx_ctime.tv_nsec)};
    return 0;
}

int Stat(const char* path, struct stat* out)
{
    return FromStatx(AT_FDCWD, path, 0, out);
}
int Fstat(int fd, struct stat* out)
{
    return FromStatx(fd, "", AT_EMPTY_PATH, out);
}
int Lstat(const char* path, struct stat* out)
{
    return FromStatx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, out);
}

struct Call
{
    const char* name;
    sqlite3_syscall_ptr ours;
};
const Call kCalls[] = {
    {"stat", reinterpret_cast<sqlite3_syscall_ptr>(&Stat)},
    {"fstat", reinterpret_cast<sqlite3_syscall_ptr>(&Fstat)},
    {"lstat", reinterpret_cast<sqlite3_syscall_ptr>(&Lstat)},
};

// SQLite's table outlives this module when another part of the process
// loaded SQLite too: its own calls go back before this code is unmapped.
class CInstalled
{
public:
    CInstalled() : m_unix(sqlite3_vfs_find("unix"))
    {
        if (m_unix == nullptr) return;
        for (const Call& call : kCalls) m_unix->xSetSystemCall(m_unix, call.name, call.ours);
    }
    ~CInstalled()
    {
        if (m_unix == nullptr) return;
        for (const Call& call : kCalls) m_unix->xSetSystemCall(m_unix, call.name, nullptr);
    }
    CInstalled(const CInstalled&) = delete;
    CInstalled& operator=(const CInstalled&) = delete;

private:
    sqlite3_vfs* m_unix;
};

}  // namespace

void UseStatCallsWith64BitTimes()
{
    static const CInstalled installed;
}
#else
void UseStatCallsWith64BitTimes() {}
#endif

}  // namespace sorbel
