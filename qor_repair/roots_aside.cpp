#include "roots_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/repair_command.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

// The directory at name in the one open on fd, at path, made (root's,
// 0700) where missing and opened. Only root makes names in an aside, so
// what stands there is one made by this run; anything else is a failure.
int MadeDirectory(int fd, const std::string& name, const std::string& path)
{
    if (mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno(path);
    const int opened = openat(fd, name.c_str(), kDirectoryFlags);
    struct stat st;
    if (opened < 0 || fstat(opened, &st) != 0) ThrowErrno(path);
    if (st.st_uid != 0 || (st.st_mode & 077) != 0) {
        close(opened);
        throw SystemFailure(ESTALE, path, "not the directory of root's alone the repair made");
    }
    return opened;
}

}  // namespace

RootsAside::RootsAside(int aboveFd, const std::string& above, const std::string& name, const std::string& stamp)
    : m_above(fcntl(aboveFd, F_DUPFD_CLOEXEC, 0)), m_abovePath(above), m_name(name), m_stamp(stamp)
{
    if (m_above.Get() < 0) ThrowErrno(above);
}

int RootsAside::Mirror(const std::string& directory)
{
    const std::string beside = m_abovePath + "/" + m_name;
    if (directory.compare(0, beside.size(), beside) != 0 ||
        (directory.size() > beside.size() && directory[beside.size()] != '/'))
        throw SystemFailure(EINVAL, directory, "not below " + beside);
    if (m_made.empty()) {
        // Made at the first entry taken: a run that takes none leaves none.
        for (;;) {
            const std::string name = FreeName(m_above.Get(), AsideName(m_name, m_stamp));
            if (mkdirat(m_above.Get(), name.c_str(), 0700) == 0) {
                m_path = m_abovePath + "/" + name;
                m_made.emplace("", HeldFd(MadeDirectory(m_above.Get(), name, m_path)));
                break;
            }
            if (errno != EEXIST) ThrowErrno(m_abovePath + "/" + name);
        }
    }
    // The path below, a name at a time: each name in it is one the walk
    // joined with "/".
    const std::string below = directory.substr(beside.size());
    std::string made;
    int fd = m_made.at("").Get();
    for (size_t at = 1; at <= below.size();) {
        size_t end = below.find('/', at);
        if (end == std::string::npos) end = below.size();
        const std::string name = below.substr(at, end - at);
        made += "/" + name;
        auto found = m_made.find(made);
        if (found == m_made.end()) found = m_made.emplace(made, HeldFd(MadeDirectory(fd, name, m_path + made))).first;
        fd = found->second.Get();
        at = end + 1;
    }
    return fd;
}

std::string RootsAside::Take(int fd, const std::string& directory, const std::string& name, const struct stat& st,
                             const std::string& why)
{
    const int mirror = Mirror(directory);
    const std::string mirrorPath = m_path + directory.substr(m_abovePath.size() + 1 + m_name.size());
    std::string taken;
    for (;;) {
        // Free in a directory this run made: taken only by a name of its own.
        taken = FreeName(mirror, name);
        if (RenameUnlessTaken(fd, name, mirror, taken)) break;
    }
    const std::string path = mirrorPath + "/" + taken;
    Say(RepairWord(directory + "/" + name) + " (" + Described(st) + "): " + why +
        ": set aside whole where only root reaches it: " + RepairWord(path));
    return path;
}

}  // namespace qor_repair
