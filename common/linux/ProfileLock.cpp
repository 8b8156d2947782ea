#include "common/linux/ProfileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "common/kill_point.h"
#include "common/kit_entry_walk.h"
#include "common/linux/profile_lock_file.h"
#include "common/linux/profile_lock_lines.h"
#include "common/linux/profile_lock_registry.h"
#include "common/linux/profile_lock_turn.h"
#include "common/printable_name.h"
#include "common/system_text.h"

using namespace profile_lock;

namespace {

// Takes the lock file at path, in the directory open on parent (named
// directory), for this process, in its turn: its descriptor, or -1
// (logged).
int TakeLockFile(int parent, const std::string& directory, const std::string& path)
{
    const int turn = TakeTurn(parent, directory, path);
    if (turn < 0) return -1;
    QOR_KILL_POINT("profile lock: in turn");
    const int locked = LockFile(parent, path);
    // Closing the turn file's only descriptor ends the turn.
    close(turn);
    return locked;
}

}  // namespace

CProfileLock::CProfileLock() : m_fd(-1) {}

CProfileLock::~CProfileLock()
{
    Unlock();
}

bool CProfileLock::Lock(const char* directory, std::string* why)
{
    ForgetLastError();
    const bool locked = TryLock(directory);
    if (why != nullptr) *why = locked ? std::string() : LastError();
    return locked;
}

bool CProfileLock::TryLock(const char* directory)
{
    if (m_fd != -1) Unlock();

    std::string path = directory ? directory : "";
    if (path.empty()) {
        LogOpenRefused(kLockFileName, ErrnoText(EINVAL));
        return false;
    }
    if (path.back() != '/') path += '/';
    const std::string lockDirectory = path;
    path += kLockFileName;

    // The lock's one descriptor of its directory, from the look for a lock
    // this process holds to the removal of the lock file at its end.
    std::string problem;
    const int parent = OpenOwnDirectory(lockDirectory, &problem);
    if (parent < 0) {
        LogOpenRefused(path, errno == ENOENT ? ErrnoText(ENOENT) : problem);
        return false;
    }
    const int fd = ShareOrTake(parent, kLockFileName, [&] { return TakeLockFile(parent, lockDirectory, path); });
    if (fd < 0) return false;
    m_fd = fd;
    m_path = path;
    return true;
}

void CProfileLock::Unlock()
{
    if (m_fd == -1) return;
    const bool released = LetGo(m_fd, [this](int fd, int parent) {
        // Removed while still locked, and only the file locked (the door
        // renames the name aside and judges what it renamed): a process
        // that opened this file meanwhile then finds the name no longer
        // naming it and does not count as a holder, and a file another
        // process made at the name since stays.
        RemoveLockFile(parent, fd);
        if (lockf(fd, F_ULOCK, 0) != 0) {
            // Counted as held again: the file stays open and locked.
            LogError("error on unlock file :" + PrintableName(m_path) + " (" + ErrnoText(errno) + ")");
            return false;
        }
        // The descriptor is gone even when close reports an error; keeping
        // its number would later unlock or close whatever reuses it.
        if (close(fd) != 0) LogError("error on close file :" + PrintableName(m_path) + " (" + ErrnoText(errno) + ")");
        return true;
    });
    if (released) m_fd = -1;
}
