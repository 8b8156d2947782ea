// Directories nested deeper than any tree the kit makes, as another user may
// leave one at a name the kit needs.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// Leaves the directory at path as an earlier kit's removal cut short left
// another user's tree: taken over (the calling user's, 0700) and renamed
// in its directory to an aside name (".qor-removed-…"), what it holds still
// whoever's it was, for the sweep to remove. True when done.
inline bool LeaveAsideTakenOver(const std::string& path)
{
    const std::string aside = path.substr(0, path.rfind('/') + 1) + ".qor-removed-takenover";
    return chown(path.c_str(), geteuid(), getegid()) == 0 && chmod(path.c_str(), 0700) == 0 &&
           rename(path.c_str(), aside.c_str()) == 0;
}

}  // namespace test_support
