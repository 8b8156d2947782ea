#pragma once

#include <string>

// Keeps two processes from working on one profile directory at once: a lockf
// lock on the file "this_profile_locked" in that directory. The lock belongs
// to the process and ends with it; objects of one process that lock the same
// directory share it. Failures are logged at ERR through the root logger.
class CProfileLock
{
public:
    CProfileLock();
    // Releases the lock when held.
    ~CProfileLock();
    CProfileLock(const CProfileLock&) = delete;
    CProfileLock& operator=(const CProfileLock&) = delete;

    // Creates (mode 0600, an existing file of the effective user's narrowed to
    // it once locked) and locks the lock file in directory without waiting;
    // when this process holds that file's lock already, shares it (counted).
    // Only a regular file with one link of the effective user's own is used
    // (root's counts as another user's unless root runs the kit). Anything
    // else there holds nobody's rows (the door's Lock row): one that another name
    // links to, another user's entry, a link, is removed while no process
    // holds its lock, and made anew (WAR line); so is a file whose lock a
    // process of another user holds, which can be no kit of this profile,
    // or an open file description, which no kit takes.
    // The kit's processes look at and replace the file in turn, under a lock
    // on the file "turn" in the directory "this_profile_locked.d" beside it,
    // which stays; another user's directory there is set aside whole and made
    // anew, never a block. The directory is opened once for the lock, and
    // that descriptor serves until the lock's last holder lets go. True when
    // this process now holds the lock; false when another process holds it
    // or has its turn (one of the effective user's, or one the system cannot
    // name; the log names that process or says why it cannot), or the file
    // cannot be opened or is refused (the log names its owner and mode). *why
    // (when given) is then the last ERR line's text.
    bool Lock(const char* directory, std::string* why = nullptr);
    // Releases this object's share of the lock; nothing when not held. The
    // process's last holder removes the lock file (only while its path still
    // names the file locked) and releases the lock.
    void Unlock();

private:
    bool TryLock(const char* directory);

    std::string m_path;
    int m_fd;
};
