#include "common/kit_entry_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/printable_name.h"
#include "common/system_text.h"

namespace {

const int kNoMaking = -1;
// Or'ed into a making walk's mode: a directory made inside one that no one
// but its owner may enter is made 0700 too, whatever the mode asked.
const int kPrivateBelowPrivate = 0x10000;
// As many links on one path as the kernel follows.
const int kLinkLimit = 40;

struct Walked
{
    int fd;
    struct stat info;
    bool shared;       // it, or a directory above it, is open to its group or every user to write
    std::string path;  // as walked, links resolved
};

// The directories walked to, from "/" down, each held open: ".." goes back
// to the directory the walk came from, which after a link is not the parent
// the path's text suggests.
class CWalkedDirectories
{
public:
    CWalkedDirectories() = default;
    CWalkedDirectories(const CWalkedDirectories&) = delete;
    CWalkedDirectories& operator=(const CWalkedDirectories&) = delete;
    ~CWalkedDirectories()
    {
        for (const Walked& directory : m_walked) close(directory.fd);
    }

    const Walked& Top() const { return m_walked.back(); }

    // Takes fd of the directory at path, below the top (the first is "/").
    void Push(int fd, const struct stat& info, const std::string& path)
    {
        const bool shared = (!m_walked.empty() && Top().shared) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        m_walked.push_back(Walked{fd, info, shared, path});
    }

    // "/" stays: its ".." is itself.
    void Up()
    {
        if (m_walked.size() < 2) return;
        close(m_walked.back().fd);
        m_walked.pop_back();
    }

    void BackToRoot()
    {
        while (m_walked.size() > 1) Up();
    }

    // The path of the nearest directory above the top that lets others
    // rename what stands in it; empty when none does.
    std::string OpenAbove() const
    {
        for (size_t above = m_walked.size() - 1; above-- > 0;)
            if (LetsOthersRename(m_walked[above].info)) return m_walked[above].path;
        return "";
    }

private:
    std::vector<Walked> m_walked;
};

// Puts the components of path on top of pending, its first one on top;
// empty and "." components go.
void PushComponents(const std::string& path, std::vector<std::string>* pending)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = slash + 1;
    }
    pending->insert(pending->end(), parts.rbegin(), parts.rend());
}

std::string Below(const std::string& directory, const std::string& name)
{
    return directory + (directory == "/" ? "" : "/") + name;
}

// Whether owner is root or the kit user: a link or directory either made,
// in a directory no one else may write, is one the walk may follow or walk
// through, as the kernel would for it. A different question from IsOwn's
// (whether the kit may take an entry as its own), so asked here only.
bool IsRootsOrKitUsers(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

// Whether the link (its own status, not its target's) in directory is one
// no other user could have made or changed. A sticky directory others may
// write is no closed one: they may make a link at a name first.
bool IsTrustedLink(const struct stat& link, const struct stat& directory)
{
    const bool closed = (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    return IsRootsOrKitUsers(link.st_uid) && IsRootsOrKitUsers(directory.st_uid) && closed;
}

// The target of the link open (O_PATH, not followed) on fd: that very link,
// whatever its name now leads to.
bool ReadTarget(int fd, std::string* target)
{
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = readlinkat(fd, "", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
        if (length >= 0) errno = length == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    target->assign(buffer.data(), static_cast<size_t>(length));
    return true;
}

// The walk's refusal of the entry at path (info): errno EACCES (ENOTDIR for
// a file on the way), so that a caller never takes a refusal for a missing
// name.
WalkStop Refused(const std::string& path, const struct stat& info)
{
    errno = S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode) ? EACCES : ENOTDIR;
    return WalkStop{WalkStop::Kind::Refused, path, info, errno, ""};
}

// A stop of kind at path for errno's cause.
WalkStop Stopped(WalkStop::Kind kind, const std::string& path, const std::string& why = "")
{
    return WalkStop{kind, path, {}, errno, why};
}

// The door's one wording of where and why the walk stopped.
std::string KitWords(const WalkStop& stop)
{
    const std::string path = PrintableName(stop.path);
    switch (stop.kind) {
        case WalkStop::Kind::Refused:
            return path + " " + EntryProblem(stop.info, S_IFDIR);
        case WalkStop::Kind::Unreachable:
            return path + " недоступна (" + ErrnoText(stop.error) + ")";
        case WalkStop::Kind::TooManyLinks:
            return path + " ведёт через слишком много символических ссылок (больше " + std::to_string(kLinkLimit) + ")";
        case WalkStop::Kind::NotMade:
            return path + " не удалось создать (" + stop.why + ")";
    }
    return path;
}

// Walks to the directory at path: -1, with *stop saying where and why, when
// it stops short of it; *walkedPath, when given, becomes its path
// with the links followed resolved, and *openAbove the nearest directory
// above it that lets others rename what stands in it. With fileName given,
// path may end in an entry that is no directory: the walk then ends in the
// directory holding it and *fileName becomes its name there.
int Walk(const std::string& path, int mode, WalkStop* stop, std::string* walkedPath = nullptr,
         std::string* fileName = nullptr, std::string* openAbove = nullptr)
{
    std::string full = path;
    if (path.empty() || path[0] != '/') {
        std::vector<char> buffer(PATH_MAX);
        if (getcwd(buffer.data(), buffer.size()) == nullptr) {
            *stop = Stopped(WalkStop::Kind::Unreachable, path);
            return -1;
        }
        full = std::string(buffer.data()) + "/" + path;
    }
    std::vector<std::string> pending;
    PushComponents(full, &pending);

    CWalkedDirectories walked;
    struct stat info;
    int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &info) != 0) {
        *stop = Stopped(WalkStop::Kind::Unreachable, "/");
        if (fd >= 0) close(fd);
        return -1;
    }
    walked.Push(fd, info, "/");
    int links = 0;
    while (true) {
        // Another user's directory below a shared one, or at the end, is
        // theirs to change: nothing is made or opened inside it.
        if ((walked.Top().shared || pending.empty()) && !IsRootsOrKitUsers(walked.Top().info.st_uid)) {
            *stop = Refused(walked.Top().path, walked.Top().info);
            return -1;
        }
        if (pending.empty()) break;
        const std::string name = pending.back();
        pending.pop_back();
        if (name == "..") {
            walked.Up();
            continue;
        }
        const int parent = walked.Top().fd;
        const std::string next = Below(walked.Top().path, name);
        // O_PATH takes the entry as it is (a link, a file of any mode) and
        // needs only search permission on its parent.
        fd = openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && mode != kNoMaking) {
            // Made through the door, with exactly its mode whatever the
            // umask; whatever stood there first is walked as found.
            const bool privateParent = (mode & kPrivateBelowPrivate) != 0 && (walked.Top().info.st_mode & 077) == 0;
            KitEntry made;
            std::string why;
            if (!MakeKitDirectory(parent, name, EntryName::PathDirectory,
                                  privateParent ? 0700 : static_cast<mode_t>(mode & 07777), &made, &why)) {
                *stop = Stopped(WalkStop::Kind::NotMade, next, why);
                return -1;
            }
            fd = made.made ? made.Release() : openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0 || fstat(fd, &info) != 0) {
            *stop = Stopped(WalkStop::Kind::Unreachable, next);
            if (fd >= 0) close(fd);
            return -1;
        }
        if (S_ISLNK(info.st_mode)) {
            std::string target;
            if (!IsTrustedLink(info, walked.Top().info)) {
                *stop = Refused(next, info);
            } else if (++links > kLinkLimit) {
                errno = ELOOP;
                *stop = Stopped(WalkStop::Kind::TooManyLinks, next);
            } else if (!ReadTarget(fd, &target))
                *stop = Stopped(WalkStop::Kind::Unreachable, next);
            close(fd);
            // No link has an empty target: only a refused one leaves it so.
            if (target.empty()) return -1;
            if (target[0] == '/') walked.BackToRoot();
            PushComponents(target, &pending);
            continue;
        }
        if (!S_ISDIR(info.st_mode) && fileName != nullptr && pending.empty()) {
            *fileName = name;
            close(fd);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            *stop = Refused(next, info);
            close(fd);
            return -1;
        }
        walked.Push(fd, info, next);
    }
    // The caller reads, locks and syncs what it was walked to.
    const int directory = openat(walked.Top().fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) *stop = Stopped(WalkStop::Kind::Unreachable, walked.Top().path);
    if (walkedPath != nullptr) *walkedPath = walked.Top().path;
    if (openAbove != nullptr) *openAbove = walked.OpenAbove();
    return directory;
}

// Walk, where it stops *problem saying so in the door's words, errno kept.
int WalkSaid(const std::string& path, int mode, std::string* problem, std::string* walkedPath = nullptr,
             std::string* fileName = nullptr, std::string* openAbove = nullptr)
{
    WalkStop stop;
    const int fd = Walk(path, mode, &stop, walkedPath, fileName, openAbove);
    if (fd >= 0) return fd;
    // Naming an owner looks the user up, which may set errno.
    const int error = errno;
    *problem = KitWords(stop);
    errno = error;
    return fd;
}

}  // namespace

int OpenOwnDirectory(const std::string& path, std::string* problem)
{
    return WalkSaid(path, kNoMaking, problem);
}

int OpenOwnDirectory(const std::string& path, WalkStop* stop)
{
    return Walk(path, kNoMaking, stop);
}

int MakeOwnDirectory(const std::string& path, mode_t mode, std::string* problem, bool privateBelowPrivate)
{
    return WalkSaid(path, static_cast<int>(mode & 07777) | (privateBelowPrivate ? kPrivateBelowPrivate : 0), problem);
}

std::string PathWithoutLinks(const std::string& path, std::string* problem)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string walked;
    const int fd = WalkSaid(directory, kNoMaking, problem, &walked);
    if (fd < 0) return "";
    close(fd);
    return Below(walked, path.substr(slash + 1));
}

int OpenOwnEntryDirectory(const std::string& path, std::string* fileName, std::string* problem)
{
    fileName->clear();
    return WalkSaid(path, kNoMaking, problem, nullptr, fileName);
}

int OpenOwnDirectory(const std::string& path, std::string* problem, std::string* openAbove)
{
    return WalkSaid(path, kNoMaking, problem, nullptr, nullptr, openAbove);
}

bool LetsOthersRename(const struct stat& directory)
{
    return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (directory.st_mode & S_ISVTX) == 0;
}

bool WalkFollowsLink(const struct stat& link, const struct stat& directory)
{
    return IsTrustedLink(link, directory);
}
