#include "common/linux/ProfileLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
const char kLockFileName[] = "this_profile_locked";
// Each retry means another process removed the file between our open and our
// lock; a handful of them is already unlikely.
const int kMaxAttempts = 100;

std::string ErrorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof(buffer));
}

void LogError(const std::string& text)
{
    LOG4CPLUS_ERROR(log4cplus::Logger::getRoot(), text);
}

// True when path still names the open file fd.
bool PathNamesFile(int fd, const std::string& path)
{
    struct stat opened, named;
    if (fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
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
        LogError(std::string("error on open lock file : ") + kLockFileName + "(" + ErrorText(EINVAL) + ")");
        return false;
    }
    if (path.back() != '/') path += '/';
    path += kLockFileName;

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // The profile directory may be shared: never follow a planted link.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd == -1) {
            LogError("error on open lock file : " + path + "(" + ErrorText(errno) + ")");
            return false;
        }
        // Writable for every user whatever the umask; set on the file we opened.
        fchmod(fd, 0666);

        if (lockf(fd, F_TLOCK, 0) != 0) {
            LogError("error on lock file : " + path + "(" + ErrorText(errno) + ")");
            if (close(fd) != 0) LogError("error on close file (" + ErrorText(errno) + ")");
            return false;
        }

        if (PathNamesFile(fd, path)) {
            m_fd = fd;
            m_path = path;
            return true;
        }
        // The holder removed the file after we opened it: a process creating it
        // anew would lock that new file too, so lock whatever the path names now.
        lockf(fd, F_ULOCK, 0);
        close(fd);
    }
    LogError("error on lock file : " + path + "(" + ErrorText(EAGAIN) + ")");
    return false;
}

void CProfileLock::Unlock()
{
    if (m_fd == -1) return;
    // Removed while still locked: a process that opened this file meanwhile
    // then finds the path no longer naming it and does not count as a holder.
    remove(m_path.c_str());
    if (lockf(m_fd, F_ULOCK, 0) != 0) {
        LogError("error on unlock file :" + m_path + " (" + ErrorText(errno) + ")");
        return;
    }
    const int result = close(m_fd);
    // The descriptor is gone even when close reports an error; keeping its
    // number would later unlock or close whatever reuses it.
    m_fd = -1;
    if (result != 0) LogError("error on close file :" + m_path + " (" + ErrorText(errno) + ")");
}
