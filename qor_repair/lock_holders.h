// Who holds a lock or a lease on a file the repair judges, named as its
// lines name the holder, and whether it may be a kit of the terminal's.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace qor_repair {

struct LockHolder
{
    bool held = false;
    // As the kit judges a holder: a process of root's or of the terminal's
    // user's, or one the system cannot name, may be a kit of the terminal's;
    // another user's process is none (every other user's kit refuses the
    // terminal), nor is an open file description's lock (the kit locks with
    // lockf alone).
    bool maybeKit = false;
    std::string text;  // "process N (user)", as a line names it
};

// Who holds a lock on the file open on fd, at path, as a lockf would meet
// it; uid is the terminal's user. Nothing held when no lock is.
LockHolder LockHolderOf(int fd, const std::string& path, uid_t uid);

// Who holds a lock (as LockHolderOf) on the file st describes, as the
// kernel's table of locks (/proc/locks) lists it: for a file the repair does
// not open (another user's: an open waits while its owner holds a lease).
LockHolder ListedHolderOf(const struct stat& st, uid_t uid);

// Who holds a lease on the file st describes that an open with flags would
// wait for (a write lease any open, a read lease one for writing), as the
// kernel's table lists it: looked up before the open, which would tell the
// holder to let go (SIGIO, which ends a process that does not handle it),
// O_NONBLOCK or not.
LockHolder LeaseHolderOf(const struct stat& st, int flags);

}  // namespace qor_repair
