#include "common/linux/profile_lock_holder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "common/system_text.h"
#include "common/user_name.h"

namespace profile_lock {
namespace {

// Whether /proc shows this process's own PID namespace, whose numbers the
// lock's holders are given in.
bool ProcIsOurs()
{
    char self[32] = {};
    return readlink("/proc/self", self, sizeof self - 1) > 0 && std::to_string(getpid()) == self;
}

}  // namespace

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
    // The kit takes only lockf's locks, which belong to a process: a lock
    // of an open file description (F_OFD_SETLK), whoever holds it, is none
    // of a kit's. While a kit holds its lock over the whole file no other
    // lock can stand on it, so the one the system names is then the kit's.
    if (lock.l_pid == -1) {
        *text = "блокировку держит открытый файл (OFD), а не процесс: держателя не назвать";
        return Holder::kNoKit;
    }
    // A network file system's lock of a process on another machine, which
    // may be a kit sharing the tree.
    if (lock.l_pid < 0) {
        *text = "держатель блокировки не назван: это процесс другой машины (сетевая файловая система)";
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
    // Named as the kit's other lines name a user ("uid:5000" where it has no
    // name).
    *text += " другого пользователя " + UserName(user);
    return Holder::kNoKit;
}

}  // namespace profile_lock
