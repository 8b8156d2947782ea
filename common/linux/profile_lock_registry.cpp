/*
 * Shares one descriptor among a process's holders of the same lock file. ShareOrTake finds or adds
 * an entry, and LetGo counts it down: two takers get the same descriptor with holders at 2, the
 * first LetGo leaves 1, and the second runs release. Both callbacks run under g_heldMutex, so
 * neither may call back into these functions.
 */
#include "common/linux/profile_lock_registry.h"

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/same_file.h"

namespace profile_lock {
namespace {

struct HeldLock
{
    pid_t process;
    int fd;
    int directory;
    int holders;
};

std::mutex g_heldMutex;
std::vector<HeldLock> g_held;

// The held lock of this process whose file name names in directory, or
// null.
HeldLock* FindHeld(int directory, const char* name)
{
    // Matched by file, not by name: once the name leads to a new file, the old entry no longer
    // fits and take runs.
    struct stat named;
    if (fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return nullptr;
    for (HeldLock& held : g_held) {
        struct stat opened;
        if (held.process == getpid() && fstat(held.fd, &opened) == 0 && SameFile(opened, named)) return &held;
    }
    return nullptr;
}

}  // namespace

int ShareOrTake(int directory, const char* name, const std::function<int()>& take)
{
    std::lock_guard<std::mutex> guard(g_heldMutex);
    if (HeldLock* held = FindHeld(directory, name)) {
        close(directory);
        ++held->holders;
        return held->fd;
    }
    const int fd = take();
    if (fd < 0) {
        close(directory);
        return -1;
    }
    g_held.push_back(HeldLock{getpid(), fd, directory, 1});
    return fd;
}

bool LetGo(int fd, const std::function<bool(int fd, int directory)>& release)
{
    std::lock_guard<std::mutex> guard(g_heldMutex);
    auto held = g_held.begin();
    while (held != g_held.end() && !(held->process == getpid() && held->fd == fd)) ++held;
    if (held == g_held.end()) return true;
    if (held->holders > 1) {
        --held->holders;
        return true;
    }
    // On false the entry stays with one holder, so LetGo can be called again.
    if (!release(held->fd, held->directory)) return false;
    close(held->directory);
    g_held.erase(held);
    return true;
}

}  // namespace profile_lock
