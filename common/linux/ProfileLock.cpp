#include "common/linux/ProfileLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "common/file_owner.h"
#include "common/same_file.h"
#include "common/system_text.h"

namespace {
const char kLockFileName[] = "this_profile_locked";
// Each retry means another process removed the file between our open and our
// lock, or root removed another user's file, or a file whose lock another
// user's process held was removed; a handful of them is already unlikely.
const int kMaxAttempts = 100;
// OpenLockFile's answer when it removed an entry and the open is to be tried
// again.
const int kRetry = -2;
// Open to the kit's own user alone: another user who could open it could
// hold its lock, or link it into a directory of the kit's and have the kit
// take it there for a file of its own once the lock's name is gone.
const mode_t kLockFileMode = 0600;

// A lockf lock belongs to the process, and closing any descriptor of the
// file drops it: so the process opens each lock file once, and its objects
// that lock the same file share that descriptor, counted. A child process
// inherits the list but none of the locks: only entries of its own process
// count.
struct HeldLock
{
    pid_t process;
    int fd;
    std::string path;
    int holders;
};

std::mutex g_heldMutex;
std::vector<HeldLock> g_held;

void LogError(const std::string& text)
{
    LOG4CPLUS_ERROR(log4cplus::Logger::getRoot(), text);
}

// Whether path itself (not a link's target) still names the file entry
// describes.
bool PathNames(const std::string& path, const struct stat& entry)
{
    struct stat named;
    return lstat(path.c_str(), &named) == 0 && SameFile(named, entry);
}

// True when path itself still names the open file fd.
bool PathNamesFile(int fd, const std::string& path)
{
    struct stat opened;
    return fstat(fd, &opened) == 0 && PathNames(path, opened);
}

// The process whose lock refused ours, when the system can name it: 0 for
// one of another PID namespace.
pid_t HolderOf(int fd)
{
    struct flock holder = {};
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &holder) != 0 || holder.l_type == F_UNLCK || holder.l_pid <= 0) return 0;
    return holder.l_pid;
}

// ", блокировку держит процесс N", or nothing for an unknown holder.
std::string HolderText(pid_t holder)
{
    return holder > 0 ? ", блокировку держит процесс " + std::to_string(holder) : "";
}

// The effective user of process pid: the second id of its status's "Uid:"
// line. False when that cannot be read (the process has ended) or /proc is
// another PID namespace's, whose numbers name other processes.
bool EffectiveUserOf(pid_t pid, uid_t* user)
{
    char self[32] = {};
    if (readlink("/proc/self", self, sizeof self - 1) <= 0 || std::to_string(getpid()) != self) return false;
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re");
    if (status == nullptr) return false;
    char line[256];
    unsigned real = 0;
    unsigned effective = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
        found = std::sscanf(line, "Uid: %u %u", &real, &effective) == 2;
    std::fclose(status);
    if (found) *user = effective;
    return found;
}

// Whether holder, which holds the lock file's lock, is a process of a user
// other than the kit's own; *text then says so for the log: "блокировку
// держит процесс N другого пользователя (uid U)". Only a kit of the
// terminal's own user opens its profile (another user's kit refuses the
// terminal with -593, and root's kit keeps root's terminals: it closes them
// to others at Init, before it locks), so that process is no kit of this
// terminal and its lock protects nothing: another user opened a lock file
// an earlier kit left open to all, before that kit's tree was closed to
// others. An unknown holder (0: another PID namespace's; or its status
// unreadable) may be a kit: false.
bool IsOfAnotherUser(pid_t holder, std::string* text)
{
    uid_t user = 0;
    if (holder <= 0 || !EffectiveUserOf(holder, &user) || user == geteuid()) return false;
    *text = "блокировку держит процесс " + std::to_string(holder) + " другого пользователя (uid " +
            std::to_string(user) + ")";
    return true;
}

void LogRemoved(const std::string& path, const std::string& why)
{
    LOG4CPLUS_WARN(log4cplus::Logger::getRoot(), "Файл блокировки профиля " + path + " удалён: " + why);
}

// Whether the entry info describes is removed and the lock file made anew,
// rather than refused, which would stop the kit for as long as it stays:
// another user's, which root may remove; or a file of ours or root's that
// another name links to too, as any user could link the lock file an earlier
// kit left writable by all into a directory of its own. Only the name here goes; the file is
// never written through.
bool IsToBeReplaced(const struct stat& info)
{
    if (!IsOwnUserOrRoot(info.st_uid)) return geteuid() == 0;
    return S_ISREG(info.st_mode) && info.st_nlink > 1;
}

enum class Removal
{
    kRemoved,
    kChanged,  // path names another entry by now: look again
    kHeld,     // a process holds its lock; logged with that process
    kFailed,   // it stays
};

// Removes the entry at path that lstat or fstat described as entry, only
// while path still names it. A regular file may be the lock of a live kit
// (of the terminal's own user, say): it is removed only while this process
// holds its lock as well, so no process holds it before or takes it after
// (a later taker finds the path no longer naming its file), or, for a file
// of the kit's user or root, while another user's process holds it, which
// is then added to *why.
Removal RemoveUnheldEntry(const std::string& path, const struct stat& entry, std::string* why)
{
    int fd = -1;
    if (S_ISREG(entry.st_mode)) {
        // Neither made nor followed; O_NONBLOCK in case it became a FIFO.
        fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened;
        if (fd < 0 || fstat(fd, &opened) != 0 || !SameFile(opened, entry)) {
            if (fd >= 0) close(fd);
            return PathNames(path, entry) ? Removal::kFailed : Removal::kChanged;
        }
        if (lockf(fd, F_TLOCK, 0) != 0) {
            const std::string error = ErrnoText(errno);
            const pid_t holder = HolderOf(fd);
            // Another user's own file goes only unheld, as ever: that user's
            // kit made it, in a tree of root's an earlier kit left open.
            std::string held;
            if (!IsOwnUserOrRoot(entry.st_uid) || !IsOfAnotherUser(holder, &held)) {
                LogError("error on lock file : " + path + "(" + error + ")" + HolderText(holder));
                close(fd);
                return Removal::kHeld;
            }
            *why += ", " + held;
        }
    }
    Removal result = Removal::kChanged;
    if (PathNames(path, entry)) {
        if (unlink(path.c_str()) == 0)
            result = Removal::kRemoved;
        else if (errno != ENOENT)
            result = Removal::kFailed;
    }
    if (fd >= 0) close(fd);
    return result;
}

// Opens the lock file at path, making it when missing: a descriptor only for
// a regular file with one link of the effective user's or root's, so that
// no other user can rename it away while it is locked (the directory is
// sticky) and the fchmod never reaches a file it leads to. Anything else
// that no process (or only another user's) holds is removed when
// IsToBeReplaced says so, with a WAR line, and kRetry says to open again,
// as it does when the entry changed meanwhile; otherwise the ERR line says
// why and the answer is -1.
int OpenLockFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
    const int openError = errno;
    struct stat info = {};
    const bool known = fd >= 0 ? fstat(fd, &info) == 0 : lstat(path.c_str(), &info) == 0;
    std::string problem;
    if (!known) {
        problem = ErrnoText(fd >= 0 ? errno : openError);
    } else if (IsOwnRegularFile(info, &problem)) {
        if (fd >= 0) return fd;
        problem = ErrnoText(openError);  // ours or root's, yet not writable for us
    }
    if (fd >= 0) close(fd);
    if (known && IsToBeReplaced(info)) {
        switch (RemoveUnheldEntry(path, info, &problem)) {
            case Removal::kRemoved:
                LogRemoved(path, problem);
                return kRetry;
            case Removal::kChanged:
                return kRetry;
            case Removal::kHeld:
                return -1;
            case Removal::kFailed:
                break;
        }
    }
    LogError("error on open lock file : " + path + "(" + problem + ")");
    return -1;
}

// The held lock of this process whose file path names, or null.
HeldLock* FindHeld(const std::string& path)
{
    struct stat named;
    if (lstat(path.c_str(), &named) != 0) return nullptr;
    for (HeldLock& held : g_held) {
        struct stat opened;
        if (held.process == getpid() && fstat(held.fd, &opened) == 0 && SameFile(opened, named)) return &held;
    }
    return nullptr;
}

// Takes the lock file at path for this process: its descriptor, or -1.
int TakeLockFile(const std::string& path)
{
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const int fd = OpenLockFile(path);
        if (fd == kRetry) continue;
        if (fd < 0) return -1;
        // Exactly the kit's own mode whatever the umask, and an older kit's
        // file open to all narrowed; set on the file we checked (root's file,
        // when another user runs, keeps its mode).
        fchmod(fd, kLockFileMode);

        if (lockf(fd, F_TLOCK, 0) != 0) {
            const std::string error = ErrnoText(errno);
            const pid_t holder = HolderOf(fd);
            // Held by no kit of this terminal: its name goes, only while it
            // still names this file, and a file of our own is made. A name
            // another kit removed meanwhile is looked at again.
            std::string held;
            if (IsOfAnotherUser(holder, &held)) {
                const bool named = PathNamesFile(fd, path);
                const bool removed = named && unlink(path.c_str()) == 0;
                if (removed) LogRemoved(path, held);
                if (removed || !named) {
                    close(fd);
                    continue;
                }
            }
            LogError("error on lock file : " + path + "(" + error + ")" + HolderText(holder));
            if (close(fd) != 0) LogError("error on close file (" + ErrnoText(errno) + ")");
            return -1;
        }

        if (PathNamesFile(fd, path)) return fd;
        // The holder removed the file after we opened it: a process creating it
        // anew would lock that new file too, so lock whatever the path names now.
        lockf(fd, F_ULOCK, 0);
        close(fd);
    }
    LogError("error on lock file : " + path + "(" + ErrnoText(EAGAIN) + ")");
    return -1;
}

}  // namespace

CProfileLock::CProfileLock() : m_fd(-1) {}

CProfileLock::~CProfileLock()
{
    Unlock();
}

bool CProfileLock::Lock(const char* directory)
{
    if (m_fd != -1) Unlock();

    std::string path = directory ? directory : "";
    if (path.empty()) {
        LogError(std::string("error on open lock file : ") + kLockFileName + "(" + ErrnoText(EINVAL) + ")");
        return false;
    }
    if (path.back() != '/') path += '/';
    path += kLockFileName;

    std::lock_guard<std::mutex> guard(g_heldMutex);
    if (HeldLock* held = FindHeld(path)) {
        ++held->holders;
        m_fd = held->fd;
        m_path = path;
        return true;
    }
    const int fd = TakeLockFile(path);
    if (fd < 0) return false;
    g_held.push_back(HeldLock{getpid(), fd, path, 1});
    m_fd = fd;
    m_path = path;
    return true;
}

void CProfileLock::Unlock()
{
    if (m_fd == -1) return;
    std::lock_guard<std::mutex> guard(g_heldMutex);
    auto held = g_held.begin();
    while (held != g_held.end() && !(held->process == getpid() && held->fd == m_fd)) ++held;
    if (held == g_held.end()) {
        // Taken before a fork: the lock stayed with the parent.
        m_fd = -1;
        return;
    }
    if (--held->holders > 0) {
        m_fd = -1;
        return;
    }
    // Removed while still locked, and only while the path names the file
    // locked: a process that opened this file meanwhile then finds the path
    // no longer naming it and does not count as a holder, and a file another
    // process made at the path since stays.
    if (PathNamesFile(m_fd, m_path)) unlink(m_path.c_str());
    if (lockf(m_fd, F_ULOCK, 0) != 0) {
        // Counted as held again: the file stays open and locked.
        ++held->holders;
        LogError("error on unlock file :" + m_path + " (" + ErrnoText(errno) + ")");
        return;
    }
    const int result = close(m_fd);
    g_held.erase(held);
    // The descriptor is gone even when close reports an error; keeping its
    // number would later unlock or close whatever reuses it.
    m_fd = -1;
    if (result != 0) LogError("error on close file :" + m_path + " (" + ErrnoText(errno) + ")");
}
