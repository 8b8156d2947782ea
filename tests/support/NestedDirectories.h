// Directories nested deeper than any tree the kit makes, as another user may
// leave one at a name the kit needs.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace test_support {

// Makes the directory path and levels - 1 more, each called "d" inside the
// one before, each holding a file "f"; all made by the calling user and
// given to owner. Walked by descriptor, so that no path grows with the
// depth. True when all are made.
inline bool PlantNestedDirectories(const std::string& path, int levels, uid_t owner)
{
    const gid_t sameGroup = static_cast<gid_t>(-1);
    if (mkdir(path.c_str(), 0755) != 0 || chown(path.c_str(), owner, sameGroup) != 0) return false;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool made = fd >= 0;
    for (int level = 1; made; ++level) {
        const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        made = file >= 0 && fchown(file, owner, sameGroup) == 0;
        if (file >= 0) close(file);
        if (!made || level == levels) break;
        made = mkdirat(fd, "d", 0755) == 0 && fchownat(fd, "d", owner, sameGroup, AT_SYMLINK_NOFOLLOW) == 0;
        const int below = made ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        close(fd);
        fd = below;
        made = made && fd >= 0;
    }
    if (fd >= 0) close(fd);
    return made;
}

}  // namespace test_support
