#include "common/linux/ProfileLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "common/file_owner.h"
#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/remove_tree.h"
#include "common/printable_name.h"
#include "common/same_file.h"
#include "common/system_text.h"

#ifdef QOR_KILL_POINTS
// Defined only by test programs; weak, so that elsewhere it stays null.
extern "C" void qor_kill_point(const char* name) __attribute__((weak));
#endif

namespace {
const char kLockFileName[] = "this_profile_locked";
// The kit's own processes take turns at the lock file under a lock on the
// file kGuardFileName in this directory (see TakeTurn).
const char kGuardDirectoryName[] = "this_profile_locked.d";
const char kGuardFileName[] = "turn";
// Each retry means another process removed the file between our open and our
// lock, or root removed another user's file, or a file whose lock another
// user's process held was removed, or a holder let go while being looked
// at; a handful of them is already unlikely.
const int kMaxAttempts = 100;
// Open to the kit's own user alone: another user who could open it could
// hold its lock, or link it into a directory of the kit's and have the kit
// take it there for a file of its own once the lock's name is gone.
const mode_t kLockFileMode = 0600;
const mode_t kGuardDirectoryMode = 0700;

// A named point where a test program may stop this process for a while, to
// put another process's steps there; nothing outside the test builds.
void Checkpoint(const char* name)
{
#ifdef QOR_KILL_POINTS
    if (qor_kill_point) qor_kill_point(name);
#else
    (void)name;
#endif
}

// A lockf lock belongs to the process, and closing any descriptor of the
// file drops it: so the process opens each lock file once, and its objects
// that lock the same file share that descriptor, counted. A child process
// inherits the list but none of the locks: only entries of its own process
// count.
struct HeldLock
{
    pid_t process;
    int fd;
    int holders;
};

std::mutex g_heldMutex;
std::vector<HeldLock> g_held;

// The last ERR line of this thread's Lock, for its caller.
thread_local std::string t_lastError;

void LogError(const std::string& text)
{
    LOG4CPLUS_ERROR(log4cplus::Logger::getRoot(), text);
    t_lastError = text;
}

void LogRemoved(const std::string& path, const std::string& why)
{
    LOG4CPLUS_WARN(log4cplus::Logger::getRoot(), "Файл блокировки профиля " + PrintableName(path) + " удалён: " + why);
}

// "error on lock file : <path>(<error>), <who holds it>".
void LogRefused(const std::string& path, int error, const std::string& holder)
{
    LogError("error on lock file : " + PrintableName(path) + "(" + ErrnoText(error) + "), " + holder);
}

// Whether /proc shows this process's own PID namespace, whose numbers the
// lock's holders are given in.
bool ProcIsOurs()
{
    char self[32] = {};
    return readlink("/proc/self", self, sizeof self - 1) > 0 && std::to_string(getpid()) == self;
}

// The effective user of process pid: the second id of its status's "Uid:"
// line. False when that cannot be read (the process has ended).
bool EffectiveUserOf(pid_t pid, uid_t* user)
{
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

// How the lock file's holder is named in the log.
const char kHolding[] = "блокировку держит процесс ";

// Who holds the lock that lockf just refused on fd's file.
enum class Holder
{
    kGone,       // nobody by now: look again
    kNoKit,      // a process of another user
    kMaybeAKit,  // one of the kit's own user, or one the system cannot name
};

// Asks the system who holds fd's lock; *text names that process for the
// log (holding, then its number, and "другого пользователя (uid U)" for
// kNoKit), or says why it cannot be named. Only a kit of the terminal's
// own user opens its profile (every other user's kit refuses the terminal's
// directory with -593, root's among them), so a process of another user is no kit of this
// terminal and its lock protects nothing: another user opened a lock file
// an earlier kit left open to all, before that kit's tree was closed to
// others.
Holder HolderOf(int fd, const std::string& holding, std::string* text)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &lock) != 0) {
        *text = "держатель блокировки не назван: " + ErrnoText(errno);
        return Holder::kMaybeAKit;
    }
    if (lock.l_type == F_UNLCK) return Holder::kGone;
    if (lock.l_pid == 0) {
        *text = "держатель блокировки не назван: он в другом пространстве имён процессов (PID namespace)";
        return Holder::kMaybeAKit;
    }
    if (lock.l_pid < 0) {
        *text = "держатель блокировки не назван: это блокировка открытого файла (OFD), а не процесса";
        return Holder::kMaybeAKit;
    }
    *text = holding + std::to_string(lock.l_pid);
    // Numbers of another PID namespace's /proc name other processes.
    if (!ProcIsOurs()) return Holder::kMaybeAKit;
    uid_t user = 0;
    // Unreadable as well when /proc hides other users' processes.
    if (!EffectiveUserOf(lock.l_pid, &user))
        return kill(lock.l_pid, 0) != 0 && errno == ESRCH ? Holder::kGone : Holder::kMaybeAKit;
    if (user == geteuid()) return Holder::kMaybeAKit;
    *text += " другого пользователя (uid " + std::to_string(user) + ")";
    return Holder::kNoKit;
}

// What one look at the lock file's name came to.
enum class Attempt
{
    kLocked,
    kAgain,    // the name changed, or its entry was removed: look again
    kRefused,  // logged
};

enum class Removal
{
    kRemoved,
    kChanged,  // path names another entry by now
    kStays,
};

// Removes the lock file's name, in the directory open on parent, while it
// still names the file entry describes: through the door, which renames it
// aside first and judges what it renamed.
Removal RemoveName(int parent, const struct stat& entry)
{
    std::string said;
    switch (RemoveKitEntryIfSame(parent, kLockFileName, EntryName::Lock, entry, &said)) {
        case SameRemoval::Removed:
            return Removal::kRemoved;
        case SameRemoval::Changed:
            return Removal::kChanged;
        case SameRemoval::Stays:
            break;
    }
    return Removal::kStays;
}

// Whether the lock file's name, in the directory open on parent, still
// names the file entry describes.
bool NamesLockFile(int parent, const struct stat& entry)
{
    struct stat named;
    return fstatat(parent, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, entry);
}

// lockf refused (error) the lock of the file open on fd, at path as entry.
// A holder that let go meanwhile means looking again. One of another user
// is no kit (HolderOf): the file's name goes, while it still names that
// file, with a WAR line that gives why (then the holder). This process has its turn (TakeTurn) before it looks,
// so no kit can lock that file between the look and the removal.
// Otherwise the ERR line names the holder, or says why it cannot.
Attempt AfterRefusal(int parent, const std::string& path, int fd, const struct stat& entry, int error,
                     const std::string& why)
{
    Checkpoint("profile lock: refused");
    std::string holder;
    switch (HolderOf(fd, kHolding, &holder)) {
        case Holder::kGone:
            return Attempt::kAgain;
        case Holder::kNoKit: {
            Checkpoint("profile lock: replacing");
            const Removal removal = RemoveName(parent, entry);
            if (removal == Removal::kStays) break;
            if (removal == Removal::kRemoved) LogRemoved(path, why.empty() ? holder : why + ", " + holder);
            return Attempt::kAgain;
        }
        case Holder::kMaybeAKit:
            break;
    }
    LogRefused(path, error, holder);
    return Attempt::kRefused;
}

// Removes the entry at path that lstat described as entry, only while path
// still names it. A regular file may be the lock of a live kit (of the
// terminal's own user, say): it is removed only while this process holds
// its lock as well, so no process holds it before or takes it after (a
// later taker finds the path no longer naming its file), or as
// AfterRefusal says. why (IsOwnRegularFile's) goes to the WAR line, or to
// the ERR line when the entry stays.
Attempt RemoveUnheldEntry(int parent, const std::string& path, const struct stat& entry, const std::string& why)
{
    int fd = -1;
    if (S_ISREG(entry.st_mode)) {
        // Neither made nor followed; O_NONBLOCK in case it became a FIFO.
        fd = openat(parent, kLockFileName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened;
        // Another user's file (root's, unless root runs) this user cannot
        // open holds no lock of a kit of this terminal, since every other
        // user's kit refuses the terminal's tree (-593): its name goes
        // unlocked.
        if (fd < 0 && errno == EACCES && !IsOwn(entry)) {
            const Removal removal = RemoveName(parent, entry);
            if (removal == Removal::kRemoved) LogRemoved(path, why);
            if (removal != Removal::kStays) return Attempt::kAgain;
        }
        if (fd < 0 || fstat(fd, &opened) != 0 || !SameFile(opened, entry)) {
            if (fd >= 0) close(fd);
            if (!NamesLockFile(parent, entry)) return Attempt::kAgain;
            LogError("error on open lock file : " + PrintableName(path) + "(" + why + ")");
            return Attempt::kRefused;
        }
        if (lockf(fd, F_TLOCK, 0) != 0) {
            const Attempt result = AfterRefusal(parent, path, fd, entry, errno, why);
            close(fd);
            return result;
        }
    }
    const Removal removal = RemoveName(parent, entry);
    if (fd >= 0) close(fd);
    if (removal == Removal::kStays) {
        LogError("error on open lock file : " + PrintableName(path) + "(" + why + ")");
        return Attempt::kRefused;
    }
    if (removal == Removal::kRemoved) LogRemoved(path, why);
    return Attempt::kAgain;
}

// Locks the file open on fd, the effective user's or root's, with one link,
// at path as info.
Attempt LockOwnFile(int parent, const std::string& path, int fd, const struct stat& info, int* locked)
{
    if (lockf(fd, F_TLOCK, 0) != 0) {
        const Attempt result = AfterRefusal(parent, path, fd, info, errno, "");
        close(fd);
        return result;
    }
    // The holder removed the file after we opened it: a process creating it
    // anew would lock that new file too, so lock whatever the path names now.
    if (!NamesLockFile(parent, info)) {
        lockf(fd, F_ULOCK, 0);
        close(fd);
        return Attempt::kAgain;
    }
    // Exactly the kit's own mode whatever the umask, and an older kit's
    // file open to all narrowed, once it is ours: a kit refused the lock
    // changes nothing. Set on the file we checked.
    fchmod(fd, kLockFileMode);
    *locked = fd;
    return Attempt::kLocked;
}

// One look at path, the lock file in the directory open on parent, making
// it when missing, through the door: only what the table's Lock row uses,
// the effective user's own regular file (another's cannot rename it away
// while it is locked: the directory is sticky, and the fchmod never
// reaches a file it leads to), is locked. What the row removes is removed
// (RemoveUnheldEntry), with a WAR line; otherwise the ERR line says why.
Attempt TryLockFile(int parent, const std::string& path, int* locked)
{
    KitEntry entry;
    std::string problem;
    if (!OpenKitEntry(parent, kLockFileName, EntryName::Lock, O_RDWR, kLockFileMode, &entry, &problem)) {
        // Gone since it was looked at: look again.
        if (errno == ENOENT) return Attempt::kAgain;
        LogError("error on open lock file : " + PrintableName(path) + "(" + problem + ")");
        return Attempt::kRefused;
    }
    const bool own = IsOwnRegularFile(entry.st, &problem);
    if (entry.fd >= 0 && own) return LockOwnFile(parent, path, entry.Release(), entry.st, locked);
    if (entry.action == EntryAction::Remove) return RemoveUnheldEntry(parent, path, entry.st, problem);
    LogError("error on open lock file : " + PrintableName(path) + "(" + problem + ")");
    return Attempt::kRefused;
}

// Why the entry info describes is no directory of the kit's turn file.
std::string GuardEntryProblem(const struct stat& info)
{
    std::string why = "не директория";
    if (S_ISLNK(info.st_mode))
        why = "символическая ссылка";
    else if (S_ISDIR(info.st_mode))
        why = IsOwn(info) ? "открыта другим пользователям" : "принадлежит другому пользователю";
    return why + " (" + OwnerAndMode(info) + ")";
}

// The directory of the turn file at path, kGuardDirectoryName in the
// directory open on parent, made when missing: a descriptor, or -1 with
// *again (its entry changed or was removed: look again) or with *problem
// saying why it cannot be had. Only a directory of the effective user's
// that no other user may open is used (the table's Turn row): no earlier
// kit made this name, so such a directory is one a kit made, 0700, and
// nothing in it was ever within another user's reach. Anything else goes,
// through the door: an entry other than a directory is removed; a
// directory is set aside whole (another's may hold files this user can
// remove neither one by one nor with it, and the user's own that holds
// anything, after an administrator's chmod -R or a crash, holds what no
// start may take for its own), and removed at once only when it is the
// user's own and empty. Neither step can touch a directory a kit made at
// the name meanwhile, which holds its turn file: each acts on what it
// renamed aside first. What stays is refused.
int OpenGuardDirectory(int parent, const std::string& path, bool* again, std::string* problem)
{
    *again = false;
    if (mkdirat(parent, kGuardDirectoryName, kGuardDirectoryMode) != 0 && errno != EEXIST) {
        *problem = ErrnoText(errno);
        return -1;
    }
    KitEntry entry;
    if (!OpenKitEntry(parent, kGuardDirectoryName, EntryName::Turn, O_RDONLY | O_DIRECTORY, 0, &entry, problem)) {
        *again = errno == ENOENT;
        if (*again) problem->clear();
        return -1;
    }
    if (entry.fd >= 0 && entry.action == EntryAction::Use) {
        // An umask may have taken some of the owner's own bits.
        if ((entry.st.st_mode & 07777) != kGuardDirectoryMode) fchmod(entry.fd, kGuardDirectoryMode);
        return entry.Release();
    }
    const std::string why = GuardEntryProblem(entry.st);
    if (!S_ISDIR(entry.st.st_mode)) {
        std::string aside;
        std::string said;
        switch (RemoveKitEntry(parent, kGuardDirectoryName, EntryName::Turn, RepairsUntil(), &aside, &said)) {
            case KitRemoval::Removed:
                LogRemoved(path, why);
                *again = true;
                return -1;
            case KitRemoval::LeftAside:
                *again = true;
                return -1;
            case KitRemoval::Stays:
                break;
        }
        *problem = kGuardDirectoryName + std::string(": ") + why + ", " + said;
        return -1;
    }
    const std::string aside = RenameAside(parent, kGuardDirectoryName, parent, AsideName::Removal, "");
    if (aside.empty()) {
        *again = errno == ENOENT;
        if (!*again) *problem = kGuardDirectoryName + std::string(": ") + why + ", " + ErrnoText(errno);
        return -1;
    }
    *again = true;
    struct stat moved;
    if (fstatat(parent, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && IsOwn(moved) && S_ISDIR(moved.st_mode) &&
        unlinkat(parent, aside.c_str(), AT_REMOVEDIR) == 0) {
        LogRemoved(path, why);
        return -1;
    }
    const std::string directory = path.substr(0, path.size() - std::strlen(kGuardDirectoryName));
    LOG4CPLUS_WARN(log4cplus::Logger::getRoot(),
                   "Очередь блокировки профиля " + PrintableName(path) + " (" + why + ") перенесена в " +
                       PrintableName(aside) + "; чтобы удалить её, выполните: rm -r " + ShellWord(directory + aside));
    return -1;
}

// Takes this process's turn at the lock file (path) of directory: a
// descriptor of the turn file, locked, or -1 (logged) when another process
// of the kit's has it, naming that process, or when it cannot be had.
//
// Replacing a lock file that another user's process holds takes two steps,
// the look at the holder and the removal, and a kit that locks the old
// file between them (its holder having let go) would hold the terminal
// together with this process, which then locks a file made anew. So every
// lock, and every replacement, is taken in turn, under a lock no other user
// can take or hold: one on a file only the kit's user ever reached (see
// OpenGuardDirectory), never removed, so that its name always leads to the
// one file all the kit's processes lock; not the terminal's directory nor
// the lock file, which another user may hold open from before the tree was
// closed to them. The turn is taken without waiting, as the lock itself is.
int TakeTurn(const std::string& directory, const std::string& path)
{
    const std::string guardPath = directory + kGuardDirectoryName;
    std::string problem;
    const int parent = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        LogError("error on open lock file : " + PrintableName(path) + "(" + ErrnoText(errno) + ")");
        return -1;
    }
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        bool again = false;
        const int guard = OpenGuardDirectory(parent, guardPath, &again, &problem);
        if (again) continue;
        if (guard < 0) break;
        KitEntry turn;
        const bool looked =
            OpenKitEntry(guard, kGuardFileName, EntryName::Turn, O_RDWR, kLockFileMode, &turn, &problem);
        const int openError = errno;
        // The turn of another user's or root's, in a directory of the
        // kit's (the table's Turn row): no kit of this terminal holds it, so
        // it goes.
        if (looked && turn.fd < 0) {
            std::string aside;
            std::string said;
            const KitRemoval removal =
                RemoveKitEntry(guard, kGuardFileName, EntryName::Turn, RepairsUntil(), &aside, &said);
            close(guard);
            if (removal != KitRemoval::Stays) {
                LogRemoved(guardPath + "/" + kGuardFileName, OwnerAndMode(turn.st));
                continue;
            }
            problem = std::string(kGuardDirectoryName) + "/" + kGuardFileName + ": " + said;
            break;
        }
        close(guard);
        // Made in a directory removed while it was empty (another user's
        // left there, it seemed): look again.
        if (!looked && openError == ENOENT) continue;
        if (!looked) {
            problem = std::string(kGuardDirectoryName) + "/" + kGuardFileName + ": " + problem;
            break;
        }
        const int fd = turn.Release();
        if (lockf(fd, F_TLOCK, 0) == 0) {
            close(parent);
            return fd;
        }
        const int error = errno;
        std::string holder;
        const Holder who = HolderOf(fd, "блокировку сейчас берёт процесс ", &holder);
        close(fd);
        if (who == Holder::kGone) continue;
        close(parent);
        LogRefused(path, error, holder);
        return -1;
    }
    close(parent);
    LogError("error on open lock file : " + PrintableName(path) + "(" +
             (problem.empty() ? ErrnoText(EAGAIN) : problem) + ")");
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

// Takes the lock file at path, in directory, for this process: its
// descriptor, or -1 (logged).
int TakeLockFile(const std::string& directory, const std::string& path)
{
    const int turn = TakeTurn(directory, path);
    if (turn < 0) return -1;
    Checkpoint("profile lock: in turn");
    const int parent = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int locked = -1;
    Attempt attempt = parent >= 0 ? Attempt::kAgain : Attempt::kRefused;
    if (parent < 0) LogError("error on open lock file : " + PrintableName(path) + "(" + ErrnoText(errno) + ")");
    for (int tried = 0; tried < kMaxAttempts && attempt == Attempt::kAgain; ++tried)
        attempt = TryLockFile(parent, path, &locked);
    if (parent >= 0) close(parent);
    if (attempt == Attempt::kAgain)
        LogRefused(
            path, EAGAIN,
            "держатель блокировки не назван: файл менялся при каждой из " + std::to_string(kMaxAttempts) + " попыток");
    // Closing the turn file's only descriptor ends the turn.
    close(turn);
    return attempt == Attempt::kLocked ? locked : -1;
}

}  // namespace

CProfileLock::CProfileLock() : m_fd(-1) {}

CProfileLock::~CProfileLock()
{
    Unlock();
}

bool CProfileLock::Lock(const char* directory, std::string* why)
{
    t_lastError.clear();
    const bool locked = TryLock(directory);
    if (why != nullptr) *why = locked ? std::string() : t_lastError;
    return locked;
}

bool CProfileLock::TryLock(const char* directory)
{
    if (m_fd != -1) Unlock();

    std::string path = directory ? directory : "";
    if (path.empty()) {
        LogError(std::string("error on open lock file : ") + kLockFileName + "(" + ErrnoText(EINVAL) + ")");
        return false;
    }
    if (path.back() != '/') path += '/';
    const std::string lockDirectory = path;
    path += kLockFileName;

    std::lock_guard<std::mutex> guard(g_heldMutex);
    if (HeldLock* held = FindHeld(path)) {
        ++held->holders;
        m_fd = held->fd;
        m_path = path;
        return true;
    }
    const int fd = TakeLockFile(lockDirectory, path);
    if (fd < 0) return false;
    g_held.push_back(HeldLock{getpid(), fd, 1});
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
    // Removed while still locked, and only the file locked (the door renames
    // the name aside and judges what it renamed): a process that opened this
    // file meanwhile then finds the name no longer naming it and does not
    // count as a holder, and a file another process made at the name since
    // stays.
    struct stat locked;
    const int parent =
        open(m_path.substr(0, m_path.size() - std::strlen(kLockFileName)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string said;
    if (parent >= 0 && fstat(m_fd, &locked) == 0)
        RemoveKitEntryIfSame(parent, kLockFileName, EntryName::Lock, locked, &said);
    if (parent >= 0) close(parent);
    if (lockf(m_fd, F_ULOCK, 0) != 0) {
        // Counted as held again: the file stays open and locked.
        ++held->holders;
        LogError("error on unlock file :" + PrintableName(m_path) + " (" + ErrnoText(errno) + ")");
        return;
    }
    const int result = close(m_fd);
    g_held.erase(held);
    // The descriptor is gone even when close reports an error; keeping its
    // number would later unlock or close whatever reuses it.
    m_fd = -1;
    if (result != 0) LogError("error on close file :" + PrintableName(m_path) + " (" + ErrnoText(errno) + ")");
}
