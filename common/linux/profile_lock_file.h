// The lock file of a profile directory: looked at, repaired and locked.
#pragma once

#include <sys/types.h>

#include <string>

namespace profile_lock {

extern const char kLockFileName[];
// Open to the kit's own user alone: another user who could open it could
// hold its lock, or link it into a directory of the kit's and have the kit
// take it there for a file of its own once the lock's name is gone.
const mode_t kLockFileMode = 0600;
// Each retry means another process removed the file between our open and
// our lock, or root removed another user's file, or a file whose lock
// another user's process held was removed, or a holder let go while being
// looked at; a handful of them is already unlikely.
const int kMaxAttempts = 100;

// Locks path, the lock file in the directory open on parent, making it when
// missing, and repairing what the door's table removes there (WAR line):
// its descriptor, or -1 (logged). Only this process's turn (TakeTurn) may
// call it.
int LockFile(int parent, const std::string& path);

// Whether a process that may be a kit of the terminal's (HolderOf) holds
// the lock file, path, in the directory open on parent: looked at through
// the door, never made nor changed. Then the ERR line names that process, as
// a refused lock's does. This process must hold no lock on that file (closing
// the look's descriptor would drop it).
bool HeldByAKit(int parent, const std::string& path);

// Removes the lock file's name in the directory open on parent while it
// still names the file open on fd.
void RemoveLockFile(int parent, int fd);

}  // namespace profile_lock
