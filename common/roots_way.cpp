/*
 * Walks an absolute path down from "/" one component at a time, holding a descriptor on the
 * directory reached, so that a check and the step after it concern the same directory even if a
 * name is replaced meanwhile. Directories on the way must be root's and closed to others' renames;
 * the last component is judged by its owner and by who may write above it.
 */
#include "common/roots_way.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Whether a user but root may rename what stands in the directory of
// status st.
bool OthersMayRename(const struct stat& st)
{
    // The sticky bit leaves renaming to root and the owners of the entry and directory: 1777
    // passes, 0775 does not.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
}

bool OthersMayWrite(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < path.size();) {
        const size_t slash = path.find('/', at);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        // Empty pieces are dropped: "//etc/qor/" gives "etc" and "qor".
        if (end > at) names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

}  // namespace

bool IsOnRootsWay(const std::string& path)
{
    if (path.empty() || path[0] != '/') return false;
    std::vector<std::string> names = Components(path);
    if (names.empty()) return false;
    int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    bool closed = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == 0 && !OthersMayRename(st);
    for (size_t i = 0; closed && i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const std::string& name = names[i];
        if (name == "." || name == "..") {
            closed = false;
            break;
        }
        const bool openAbove = OthersMayWrite(st);
        if (last) {
            // What the command acts on: anyone's where only its owner and
            // root may rename it, root's where others may write there.
            struct stat entry;
            closed = fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && (!openAbove || entry.st_uid == 0);
            break;
        }
        // With O_NOFOLLOW a symbolic link on the way fails to open, which ends the walk with
        // false.
        const int next = openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
        closed = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == 0 && !OthersMayRename(st);
    }
    if (fd >= 0) close(fd);
    return closed;
}
