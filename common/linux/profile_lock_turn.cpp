#include "common/linux/profile_lock_turn.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/linux/profile_lock_file.h"
#include "common/linux/profile_lock_holder.h"
#include "common/linux/profile_lock_lines.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/repair_deadline.h"
#include "common/system_text.h"

namespace profile_lock {
namespace {

const char kGuardDirectoryName[] = "this_profile_locked.d";
const char kGuardFileName[] = "turn";
const mode_t kGuardDirectoryMode = 0700;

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
// renamed aside first. What stays is refused. Nothing is changed while a
// kit holds the terminal (HeldByAKit, lock the lock file at lockPath): *held
// is then true, with the refusal logged, so that a start refused the
// terminal leaves its tree as it was.
int OpenGuardDirectory(int parent, const std::string& path, const std::string& lockPath, bool* again, bool* held,
                       std::string* problem)
{
    *again = false;
    *held = false;
    KitEntry entry;
    if (!MakeKitDirectory(parent, kGuardDirectoryName, EntryName::Turn, kGuardDirectoryMode, &entry, problem)) {
        *again = errno == ENOENT;
        if (*again) problem->clear();
        return -1;
    }
    if (entry.fd >= 0 && entry.action == EntryAction::Use) return entry.Release();
    if (HeldByAKit(parent, lockPath)) {
        *held = true;
        return -1;
    }
    const std::string why = EntryProblem(entry.st, S_IFDIR);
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
    std::string aside;
    struct stat moved;
    std::string failed;
    switch (SetKitEntryAside(parent, kGuardDirectoryName, EntryName::Turn, true, &aside, &moved, &failed)) {
        case KitSetAside::Gone:
            *again = true;
            return -1;
        case KitSetAside::Failed:
            *problem = kGuardDirectoryName + std::string(": ") + why + ", " + failed;
            return -1;
        case KitSetAside::Removed:
            *again = true;
            LogRemoved(path, why);
            return -1;
        case KitSetAside::Aside:
            break;
    }
    *again = true;
    const std::string directory = path.substr(0, path.size() - std::strlen(kGuardDirectoryName));
    LOG4CPLUS_WARN(log4cplus::Logger::getRoot(), "Очередь блокировки профиля " + PrintableName(path) + " (" + why +
                                                     ") перенесена целиком в " + RepairWord(directory + aside) +
                                                     " для проверки администратором");
    return -1;
}

}  // namespace

int TakeTurn(int parent, const std::string& directory, const std::string& path)
{
    const std::string guardPath = directory + kGuardDirectoryName;
    std::string problem;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        bool again = false;
        bool held = false;
        const int guard = OpenGuardDirectory(parent, guardPath, path, &again, &held, &problem);
        if (held) return -1;
        if (again) continue;
        if (guard < 0) break;
        KitEntry turn;
        const bool looked =
            OpenKitEntry(guard, kGuardFileName, EntryName::Turn, O_RDWR, kLockFileMode, &turn, &problem);
        const int openError = errno;
        // The turn of another user's, in a directory of the kit's (the
        // table's Turn row): no kit of this terminal holds it, so it goes.
        if (looked && turn.fd < 0) {
            if (HeldByAKit(parent, path)) {
                close(guard);
                return -1;
            }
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
        if (lockf(fd, F_TLOCK, 0) == 0) return fd;
        const int error = errno;
        std::string holder;
        const Holder who = HolderOf(fd, "блокировку сейчас берёт процесс ", &holder);
        close(fd);
        if (who == Holder::kGone) continue;
        LogRefused(path, error, holder);
        return -1;
    }
    if (problem.empty())
        LogOpenRefused(path, ErrnoText(EAGAIN));
    else
        LogUntaken(path, problem);
    return -1;
}

}  // namespace profile_lock
