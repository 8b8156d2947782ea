// Who holds a profile lock this process was refused: the system names the
// holder's process, and /proc, when it shows this process's own PID
// namespace, its user.
#pragma once

#include <sys/types.h>

#include <string>

namespace profile_lock {

// Who holds the lock that lockf just refused on a file.
enum class Holder
{
    kGone,       // nobody by now: look again
    kNoKit,      // a process of another user, or an open file description
    kMaybeAKit,  // one of the kit's own user, or one the system cannot name
};

// The effective user of process pid: the second id of its status's "Uid:"
// line. False when that cannot be read (the process has ended).
bool EffectiveUserOf(pid_t pid, uid_t* user);

// Asks the system who holds fd's lock; *text names that process for the
// log (holding, then its number, and "другого пользователя nobody" for
// kNoKit, named as UserName names it), or says why it cannot be named.
// Only a kit of the terminal's own user opens its profile (every other
// user's kit refuses the terminal's directory with -593, root's among
// them), so a process of
// another user is no kit of this terminal and its lock protects nothing:
// another user opened a lock file an earlier kit left open to all, before
// that kit's tree was closed to others. Nor is a lock of an open file
// description (F_OFD_SETLK) a kit's, whoever took it: the kit locks with
// lockf alone.
Holder HolderOf(int fd, const std::string& holding, std::string* text);

}  // namespace profile_lock
