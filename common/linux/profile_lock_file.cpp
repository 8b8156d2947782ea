#include "common/linux/profile_lock_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_owner.h"
#include "common/kill_point.h"
#include "common/kit_entry.h"
#include "common/linux/profile_lock_holder.h"
#include "common/linux/profile_lock_lines.h"
#include "common/same_file.h"

namespace profile_lock {

const char kLockFileName[] = "this_profile_locked";

namespace {

// How the lock file's holder is named in the log.
const char kHolding[] = "блокировку держит процесс ";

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
// A holder that let go meanwhile means looking again. A process of another
// user, or an open file description, is no kit (HolderOf): the file's name
// goes, while it still names that file, with a WAR line that gives why
// (then the holder). This process has its turn (TakeTurn) before it looks,
// so no kit can lock that file between the look and the removal. Otherwise
// the ERR line names the holder, or says why it cannot.
Attempt AfterRefusal(int parent, const std::string& path, int fd, const struct stat& entry, int error,
                     const std::string& why)
{
    QOR_KILL_POINT("profile lock: refused");
    std::string holder;
    switch (HolderOf(fd, kHolding, &holder)) {
        case Holder::kGone:
            return Attempt::kAgain;
        case Holder::kNoKit: {
            QOR_KILL_POINT("profile lock: replacing");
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

// Removes the entry at path that the door judged (judged), only while path
// still names it. A regular file may be the lock of a live kit (of the
// terminal's own user, say): it is removed only while this process holds
// its lock as well, so no process holds it before or takes it after (a
// later taker finds the path no longer naming its file), or as
// AfterRefusal says. why (IsOwnRegularFile's) goes to the WAR line, or to
// the ERR line when the entry stays.
Attempt RemoveUnheldEntry(int parent, const std::string& path, const KitEntry& judged, const std::string& why)
{
    const struct stat& entry = judged.st;
    int fd = -1;
    if (S_ISREG(entry.st_mode)) {
        fd = OpenToRemove(parent, kLockFileName, EntryName::Lock, entry, O_RDWR);
        // Another user's file (root's, unless root runs) this user cannot
        // open holds no lock of a kit of this terminal, since every other
        // user's kit refuses the terminal's tree (-593): its name goes
        // unlocked.
        if (fd < 0 && errno == EACCES && judged.IsAnotherUsers()) {
            const Removal removal = RemoveName(parent, entry);
            if (removal == Removal::kRemoved) LogRemoved(path, why);
            if (removal != Removal::kStays) return Attempt::kAgain;
        }
        if (fd < 0) {
            if (!NamesLockFile(parent, entry)) return Attempt::kAgain;
            LogUntaken(path, why);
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
        LogUntaken(path, why);
        return Attempt::kRefused;
    }
    if (removal == Removal::kRemoved) LogRemoved(path, why);
    return Attempt::kAgain;
}

// Locks the file open on fd, the effective user's own with one link, at
// path as info.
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
// the effective user's own regular file with one link, is locked (once
// the terminal's directory is closed to others, 0700 as the kit makes it
// and narrows an earlier kit's once the lock is held, no other user can
// rename it away while it is locked; the fchmod never reaches a file a link
// leads to). What the row removes is removed (RemoveUnheldEntry), with a
// WAR line; otherwise the ERR line says why.
Attempt TryLockFile(int parent, const std::string& path, int* locked)
{
    KitEntry entry;
    std::string problem;
    if (!OpenKitEntry(parent, kLockFileName, EntryName::Lock, O_RDWR, kLockFileMode, &entry, &problem)) {
        // Gone since it was looked at: look again.
        if (errno == ENOENT) return Attempt::kAgain;
        LogUntaken(path, problem);
        return Attempt::kRefused;
    }
    const bool own = IsOwnRegularFile(entry.st, &problem);
    if (entry.fd >= 0 && own) return LockOwnFile(parent, path, entry.Release(), entry.st, locked);
    if (entry.action == EntryAction::Remove) return RemoveUnheldEntry(parent, path, entry, problem);
    LogUntaken(path, problem);
    return Attempt::kRefused;
}

}  // namespace

int LockFile(int parent, const std::string& path)
{
    int locked = -1;
    Attempt attempt = Attempt::kAgain;
    for (int tried = 0; tried < kMaxAttempts && attempt == Attempt::kAgain; ++tried)
        attempt = TryLockFile(parent, path, &locked);
    if (attempt == Attempt::kAgain)
        LogRefused(
            path, EAGAIN,
            "держатель блокировки не назван: файл менялся при каждой из " + std::to_string(kMaxAttempts) + " попыток");
    return attempt == Attempt::kLocked ? locked : -1;
}

bool HeldByAKit(int parent, const std::string& path)
{
    KitEntry entry;
    std::string problem;
    if (!OpenKitEntry(parent, kLockFileName, EntryName::Lock, O_RDONLY, 0, &entry, &problem) || entry.fd < 0)
        return false;
    std::string holder;
    if (HolderOf(entry.fd, kHolding, &holder) != Holder::kMaybeAKit) return false;
    LogRefused(path, EAGAIN, holder);
    return true;
}

void RemoveLockFile(int parent, int fd)
{
    struct stat locked;
    if (fstat(fd, &locked) == 0) RemoveName(parent, locked);
}

}  // namespace profile_lock
