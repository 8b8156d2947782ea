/*
 * Writes text to a temporary sibling of path, flushes it and renames it into place, with the first
 * error carried past the remaining steps to the unlink.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/path_utils.h"
#include "common/write_all.h"

bool ReplaceFileAtomically(const std::string& path, const std::string& text)
{
    bool madeNone = false;
    const int error = ReplaceFile(path, text, nullptr, &madeNone);
    // errno is set from the returned code because the unlink during cleanup may have overwritten
    // it.
    if (error != 0) errno = error;
    return error == 0;
}

int ReplaceFile(const std::string& path, const std::string& text, const std::function<bool(int fd)>& prepare,
                bool* madeNone)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    *madeNone = fd < 0;
    if (fd < 0) return errno;
    int error = 0;
    if (prepare && !prepare(fd))
        error = errno != 0 ? errno : EIO;
    else
        error = WriteAll(fd, text);
    // The data must be on disk before the rename, or a crash could leave path naming an incomplete
    // file.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename itself must reach the disk too.
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures from here on do not change the result: path already names the new file.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}
