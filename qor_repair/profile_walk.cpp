#include "profile_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/repair_command.h"
#include "common/kit_entry_walk.h"
#include "entry_aside.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

// A directory on the way to one the repair works in, from "/" down.
struct WayDirectory
{
    std::string path;
    struct stat st;
};

// Why path (st, nullptr where not known) does not stand on a way no one but
// root can change, way being the directories above it from "/" down to its
// parent: "" when it does. One root's directory that others may write
// (sticky, /tmp) lets them make names in it, and rename what is theirs:
// what stands in it on the way must then be root's.
std::string WayProblem(const std::vector<WayDirectory>& way, const std::string& path, const struct stat* st)
{
    for (const WayDirectory& above : way) {
        if (above.st.st_uid != 0)
            return RepairWord(path) + ": below " + RepairWord(above.path) + ", which is not root's (" +
                   Described(above.st) + ")";
        if (LetsOthersRename(above.st))
            return RepairWord(path) + ": below " + RepairWord(above.path) +
                   ", which group or others may write and which is not sticky";
    }
    if (st != nullptr && st->st_uid != 0 && !way.empty() && (way.back().st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return RepairWord(path) + " (" + Described(*st) + "): in " + RepairWord(way.back().path) +
               ", which group or others may write: what stands there must be root's";
    return "";
}

// The way to path as its text names it, each directory looked at without
// following a link; *whole false where it stops before path's parent (at
// a link, "." or "..", which the walk follows as the kit does). Said from
// it, a refusal names the directories as root typed them.
std::vector<WayDirectory> NamedWay(const std::string& path, bool* whole)
{
    std::vector<WayDirectory> way;
    *whole = false;
    std::string above = "/";
    size_t start = 1;
    for (;;) {
        struct stat st;
        if (lstat(above.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return way;
        way.push_back({above, st});
        const size_t slash = path.find('/', start);
        if (slash == std::string::npos) break;
        const std::string name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == "..") return way;
        above = path.substr(0, slash);
        start = slash + 1;
    }
    *whole = true;
    return way;
}

// The path of the directory open on fd, as the system has it now.
std::string PathOf(int fd)
{
    char path[PATH_MAX];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : "a directory above";
}

// The directories above the one open on fd, from "/" down, as they stand:
// walked up through "..", whatever links the way down followed.
std::vector<WayDirectory> WalkedWay(int fd, const std::string& path)
{
    struct stat top;
    if (stat("/", &top) != 0) ThrowErrno("/");
    std::vector<WayDirectory> way;
    HeldFd at(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    for (;;) {
        struct stat st;
        if (at.Get() < 0 || fstat(at.Get(), &st) != 0) ThrowErrno(path);
        if (st.st_dev == top.st_dev && st.st_ino == top.st_ino) break;
        // A path holds no more levels than half its bytes.
        if (way.size() > PATH_MAX / 2) throw SystemFailure(ELOOP, path);
        HeldFd up(openat(at.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (up.Get() < 0 || fstat(up.Get(), &st) != 0) ThrowErrno(path);
        way.push_back({PathOf(up.Get()), st});
        at = std::move(up);
    }
    std::reverse(way.begin(), way.end());
    return way;
}

// Where and why the kit's walk stopped, in the repair's words: the entry
// as the lines describe it, or the system's word for what failed.
std::string StopLine(const WalkStop& stop)
{
    switch (stop.kind) {
        case WalkStop::Kind::Refused:
            return RepairWord(stop.path) + " (" + Described(stop.info) + "): " +
                   (S_ISLNK(stop.info.st_mode)   ? "another user could have made or changed it: not followed"
                    : S_ISDIR(stop.info.st_mode) ? "another user's"
                                                 : "not a directory");
        case WalkStop::Kind::Unreachable:
        case WalkStop::Kind::TooManyLinks:
            return RepairWord(stop.path) + ": " + std::strerror(stop.error);
        case WalkStop::Kind::NotMade:
            return RepairWord(stop.path) + ": not made (" + std::strerror(stop.error) + ")";
    }
    return RepairWord(stop.path);
}

// The directory at path walked to as the kit walks (OpenOwnDirectory);
// Refused, in the repair's words, where the walk stops.
int WalkedTo(const std::string& path)
{
    WalkStop stop;
    const int fd = OpenOwnDirectory(path, &stop);
    if (fd < 0) throw Refused(StopLine(stop));
    return fd;
}

// The directory open on fd, at path, refused (fd closed) unless it stands on
// a way no one but root can change, as it stands now.
int Judged(HeldFd fd, const std::string& path)
{
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) ThrowErrno(path);
    const std::string problem = WayProblem(WalkedWay(fd.Get(), path), path, &st);
    if (!problem.empty()) throw Refused(problem);
    return fd.Release();
}

// As many links on one path as the kernel follows.
const int kLinkLimit = 40;

// A directory walked to: open, as it was opened, its path with the links on
// the way resolved, and whether it and every directory above stand on a
// way only root can change.
struct Walked
{
    HeldFd fd;
    struct stat st;
    std::string path;
    bool closed;
};

// The names in path, to walk in turn from the back: its first last.
void AddNames(const std::string& path, std::vector<std::string>* pending)
{
    std::vector<std::string> names;
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(at, end - at);
        if (!name.empty() && name != ".") names.push_back(name);
        at = end + 1;
    }
    pending->insert(pending->end(), names.rbegin(), names.rend());
}

// The directory open on fd, at path (its links resolved), below the way
// walked.
Walked WalkedTo(HeldFd fd, const std::string& path, const std::vector<Walked>& way)
{
    struct stat st;
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0) ThrowErrno(path);
    const bool closed = (way.empty() || way.back().closed) && st.st_uid == 0 && !LetsOthersRename(st);
    return Walked{std::move(fd), st, path, closed};
}

// The target of the link at name in the directory open on fd.
std::string TargetOf(int fd, const std::string& name, const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(fd, name.c_str(), target, sizeof target);
    if (length < 0) ThrowErrno(path);
    if (length == 0 || static_cast<size_t>(length) >= sizeof target) throw SystemFailure(ENAMETOOLONG, path);
    return std::string(target, static_cast<size_t>(length));
}

}  // namespace

int OpenFollowingRootsLinks(const std::string& path)
{
    std::vector<std::string> pending;
    AddNames(path, &pending);
    if (std::find(pending.begin(), pending.end(), "..") != pending.end())
        throw Refused(RepairWord(path) + ": a path with \"..\" is not walked: give it without");
    std::vector<Walked> way;
    way.push_back(WalkedTo(HeldFd(open("/", kDirectoryFlags)), "/", way));
    int links = 0;
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        // Only a link's target holds one: back the way the walk came.
        if (name == "..") {
            if (way.size() > 1) way.pop_back();
            continue;
        }
        const Walked& above = way.back();
        const std::string next = (above.path == "/" ? "" : above.path) + "/" + name;
        struct stat st;
        if (fstatat(above.fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) ThrowErrno(next);
        if (S_ISLNK(st.st_mode)) {
            if (!above.closed || !WalkFollowsLink(st, above.st))
                throw Refused(RepairWord(next) + " (" + Described(st) +
                              "): a link another user could have made, not followed (only root's, in directories of "
                              "root's that no one else may write, is)");
            if (++links > kLinkLimit) throw SystemFailure(ELOOP, next);
            const std::string target = TargetOf(above.fd.Get(), name, next);
            if (target[0] == '/') way.resize(1);
            AddNames(target, &pending);
            continue;
        }
        HeldFd fd(openat(above.fd.Get(), name.c_str(), kDirectoryFlags));
        if (fd.Get() < 0 && (errno == ELOOP || errno == ENOTDIR)) throw Refused(RepairWord(next) + ": not a directory");
        way.push_back(WalkedTo(std::move(fd), next, way));
    }
    return way.back().fd.Release();
}

int OpenOnClosedWay(const std::string& path, bool followLink)
{
    // Said first as root typed the way, where the walk would refuse it in
    // the kit's words.
    bool whole = false;
    const std::vector<WayDirectory> named = NamedWay(path, &whole);
    struct stat st;
    const bool found = whole && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string said = WayProblem(named, path, found ? &st : nullptr);
    if (!said.empty()) throw Refused(said);
    if (followLink) return Judged(HeldFd(WalkedTo(path)), path);
    const size_t slash = path.rfind('/');
    const HeldFd parent(WalkedTo(slash == 0 ? "/" : path.substr(0, slash)));
    HeldFd fd(openat(parent.Get(), path.substr(slash + 1).c_str(), kDirectoryFlags));
    if (fd.Get() < 0 && (errno == ELOOP || errno == ENOTDIR))
        throw Refused(RepairWord(path) + ": not a directory (a link is not followed)");
    if (fd.Get() < 0) throw Refused(RepairWord(path) + ": " + std::strerror(errno));
    return Judged(std::move(fd), path);
}

int OpenClosedPath(const std::string& path)
{
    HeldFd fd(OpenOnClosedWay(path, true));
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) ThrowErrno(path);
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw Refused(RepairWord(path) + " (" + Described(st) +
                      "): it must be root's directory that group and others cannot write");
    return fd.Release();
}

}  // namespace qor_repair
