#include "lock_holders.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/linux/profile_lock_holder.h"
#include "common/user_name.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

// The process pid as the holder of a lock; nothing held when it ended
// meanwhile, which let its locks go.
LockHolder ProcessHolder(pid_t pid, uid_t uid)
{
    if (pid == -1) return {true, false, "an open file description (no process)"};
    if (pid <= 0) return {true, true, "a process not named here"};
    const std::string process = "process " + std::to_string(pid);
    uid_t user = 0;
    if (profile_lock::EffectiveUserOf(pid, &user))
        return {true, user == 0 || user == uid, process + " (" + UserName(user) + ")"};
    if (kill(pid, 0) != 0 && errno == ESRCH) return {};
    return {true, true, process + " (its user unknown)"};
}

// The first holder the kernel's table of locks lists for the file st
// describes, of a kind and access ("READ", "WRITE", or "UNLCK" for a lease
// being broken) looked for; uid as LockHolderOf's.
LockHolder ListedHolder(const struct stat& st, uid_t uid,
                        const std::function<bool(const std::string& kind, const std::string& access)>& lookedFor)
{
    // "1: POSIX  ADVISORY  WRITE 1234 fe:00:5537864 0 EOF"; one waiting
    // for a lock has "->" before its kind.
    std::ifstream table("/proc/locks");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::string number, kind, state, access, file;
        long long pid = 0;
        unsigned deviceMajor = 0, deviceMinor = 0;
        unsigned long long inode = 0;
        char colon = 0, second = 0;
        if (!(words >> number >> kind) || kind == "->") continue;
        if (!(words >> state >> access >> pid >> file) || !lookedFor(kind, access)) continue;
        std::istringstream at(file);
        if (!(at >> std::hex >> deviceMajor >> colon >> deviceMinor >> second >> std::dec >> inode)) continue;
        if (deviceMajor != major(st.st_dev) || deviceMinor != minor(st.st_dev) ||
            inode != static_cast<unsigned long long>(st.st_ino))
            continue;
        const LockHolder holder = ProcessHolder(static_cast<pid_t>(pid), uid);
        if (holder.held) return holder;
    }
    return {};
}

}  // namespace

LockHolder LockHolderOf(int fd, const std::string& path, uid_t uid)
{
    for (;;) {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_GETLK, &lock) != 0) ThrowErrno(path);
        if (lock.l_type == F_UNLCK) return {};
        const LockHolder holder = ProcessHolder(lock.l_pid, uid);
        // Ended meanwhile: look again.
        if (holder.held) return holder;
    }
}

LockHolder ListedHolderOf(const struct stat& st, uid_t uid)
{
    // The locks lockf and F_OFD_SETLK take: those F_GETLK reports.
    return ListedHolder(
        st, uid, [](const std::string& kind, const std::string&) { return kind == "POSIX" || kind == "OFDLCK"; });
}

LockHolder LeaseHolderOf(const struct stat& st, int flags)
{
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    // A lease being broken (UNLCK) may have been a write lease.
    return ListedHolder(st, 0, [writes](const std::string& kind, const std::string& access) {
        return kind == "LEASE" && (writes || access != "READ");
    });
}

}  // namespace qor_repair
