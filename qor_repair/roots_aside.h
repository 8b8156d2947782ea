// Where a run puts what other users had in a directory it gives to one
// user (a terminal, a user's log directory): a directory of root's alone
// (0700) beside it, "<name>.older-<yyyymmddhhmmss>", in a directory of
// root's that no one else may write. Left in the user's directory, another
// user's file would be the user's to rename or remove, and lost to its own
// user; there, no one but root reaches it, and its owner, mode and inode
// stay as they were.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>

#include "entry_aside.h"

namespace qor_repair {

class RootsAside
{
public:
    // Beside the directory name in the one open on aboveFd (at above: root's,
    // that no one else may write), for a run of stamp. Nothing is made until
    // an entry is taken.
    RootsAside(int aboveFd, const std::string& above, const std::string& name, const std::string& stamp);

    // The entry at name (st, no link followed) in the directory open on fd,
    // at directory, below the one this aside is beside (or that one
    // itself), renamed whole into the aside at the same path below it,
    // under its own name, which gathers no ending: said, with why, and its
    // new path returned. The directories on its way there are made, root's,
    // 0700. SystemFailure when a call fails.
    std::string Take(int fd, const std::string& directory, const std::string& name, const struct stat& st,
                     const std::string& why);

    // The aside's path; empty while nothing was taken.
    const std::string& Path() const { return m_path; }

private:
    // The aside's directory for directory (a path at or below the one it is
    // beside), made where missing.
    int Mirror(const std::string& directory);

    HeldFd m_above;
    std::string m_abovePath;
    std::string m_name;
    std::string m_stamp;
    std::string m_path;
    // The aside's directories made so far, by their path below it ("" for
    // the aside itself).
    std::map<std::string, HeldFd> m_made;
};

}  // namespace qor_repair
