// The profile locks this process holds. A lockf lock belongs to the
// process, and closing any descriptor of the file drops it: so the process
// opens each lock file once, and its objects that lock the same file share
// that descriptor, counted. A child process inherits the list but none of
// the locks: only entries of its own process count.
#pragma once

#include <functional>

namespace profile_lock {

// Under the registry's lock: the descriptor of this process's lock on the
// file name in the directory open on directory, one more holder counted,
// directory closed; or else take()'s descriptor, registered with directory
// as the lock's one descriptor of its directory, or -1 (directory closed).
int ShareOrTake(int directory, const char* name, const std::function<int()>& take);

// One holder of the lock on fd lets go. The last one's release(fd,
// directory) runs under the registry's lock: true ends the entry (directory
// closed); false keeps the lock held and counted, and so does LetGo's
// result. A lock taken before a fork stayed with the parent: nothing to do.
bool LetGo(int fd, const std::function<bool(int fd, int directory)>& release);

}  // namespace profile_lock
