#include "profile_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/kit_entry_walk.h"
#include "repair_lines.h"

namespace qor_repair {

int OpenClosedPath(const std::string& path)
{
    std::string problem;
    std::string openAbove;
    // Run by root, the walk takes nothing but root's below a directory
    // others may write: what lies in a sticky one on the way is root's.
    const int fd = OpenOwnDirectory(path, &problem, &openAbove);
    if (fd < 0) throw Refused(problem);
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        close(fd);
        throw Refused(path + ": it must be root's directory that group and others cannot write");
    }
    if (!openAbove.empty()) {
        close(fd);
        throw Refused(path + ": below " + openAbove + ", which group or others may write and which is not sticky");
    }
    return fd;
}

}  // namespace qor_repair
