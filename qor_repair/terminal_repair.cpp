#include "terminal_repair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "common/foreign_entry.h"
#include "common/linux/profile_lock_file.h"
#include "common/linux/profile_lock_holder.h"
#include "entry_aside.h"
#include "store_move.h"

namespace qor_repair {

namespace {

// Root's directories nest no deeper in a terminal the kit made; a deeper one
// is left to root rather than hold a descriptor a level.
const int kDepthLimit = 16;

// The kit's names directly in a terminal, and the kind of entry it takes at
// each.
struct KitName
{
    std::string name;
    mode_t kind;  // S_IFDIR or S_IFREG
};

const std::vector<KitName>& KitNames()
{
    static const std::vector<KitName> names = {{"base", S_IFDIR},
                                               {"log", S_IFDIR},
                                               {profile_lock::kLockFileName, S_IFREG},
                                               {std::string(profile_lock::kLockFileName) + ".d", S_IFDIR}};
    return names;
}

// The kind the kit takes at name directly in a terminal; 0 for a name that
// is none of the kit's.
mode_t KitKindAt(const std::string& name)
{
    for (const KitName& kit : KitNames())
        if (kit.name == name) return kit.kind;
    return 0;
}

// Whether the profile root's entry at name is the shared "log", or what a
// run set aside of it: no partner's.
bool IsSharedLogName(const std::string& name)
{
    return name == "log" || name.compare(0, 10, "log.older-") == 0;
}

bool IsRootsOrUsers(const struct stat& st, uid_t uid)
{
    return st.st_uid == 0 || st.st_uid == uid;
}

// Whether the entry at one of the kit's names in a terminal (st), where it
// takes kind, is what the kit takes there: the user's or root's, of its
// kind, a file with one link.
bool IsKits(mode_t kind, const struct stat& st, uid_t uid)
{
    return IsRootsOrUsers(st, uid) && (st.st_mode & S_IFMT) == kind && (S_ISDIR(st.st_mode) || st.st_nlink == 1);
}

// Why an entry at one of the kit's names is not what the kit takes.
std::string UnlikeKits(const struct stat& st, uid_t uid)
{
    if (!IsRootsOrUsers(st, uid)) return "another user's";
    if (S_ISLNK(st.st_mode)) return "a symbolic link, not followed";
    if (S_ISREG(st.st_mode) && st.st_nlink != 1)
        return std::to_string(st.st_nlink) + " links: a hard link may be another's name for it";
    return "not of the kind the kit makes there";
}

// The directory at name in the one open on fd, at path, opened without
// following a link: -1 when nothing is there, or (said) when it is no
// directory.
int OpenDirectoryOrSay(int fd, const std::string& name, const std::string& path)
{
    const int opened = openat(fd, name.c_str(), kDirectoryFlags);
    if (opened >= 0 || errno == ENOENT) return opened;
    if (errno != ELOOP && errno != ENOTDIR) ThrowErrno(path);
    Say("left as it is: " + path + " (not a directory)");
    return -1;
}

// A directory at name in the one open on fd (at above): made where missing,
// after what else stands at its name (a link, a file) is set aside whole.
void MakeDirectoryWhereMissing(int fd, const std::string& above, const std::string& name, const std::string& stamp)
{
    struct stat st;
    if (LstatAt(fd, name, &st)) {
        if (S_ISDIR(st.st_mode)) return;
        SetAsideSaid(fd, above, name, st, "not a directory, not followed", stamp);
    }
    if (mkdirat(fd, name.c_str(), 0700) != 0) ThrowErrno(above + "/" + name);
    Say(above + "/" + name + ": made");
}

// The terminal's directory, walked to from the profile root through the
// partner's and location's directories (root's, 0755); each made where
// missing.
int OpenTerminal(int rootFd, const std::string& root, const TerminalTarget& terminal, const std::string& stamp)
{
    HeldFd fd(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (fd.Get() < 0) ThrowErrno(root);
    std::string above = root;
    for (size_t depth = 0; depth < terminal.names.size(); ++depth) {
        const std::string& name = terminal.names[depth];
        const std::string path = above + "/" + name;
        MakeDirectoryWhereMissing(fd.Get(), above, name, stamp);
        HeldFd below(openat(fd.Get(), name.c_str(), kDirectoryFlags));
        if (below.Get() < 0) ThrowErrno(path);
        fd = std::move(below);
        if (depth < 2) CloseDirectory(fd.Get(), 0755, path);
        above = path;
    }
    return fd.Release();
}

// The effective user of process pid, by name.
std::string ProcessUser(pid_t pid)
{
    uid_t user = 0;
    return profile_lock::EffectiveUserOf(pid, &user) ? UserNameOf(user) : "its user unknown";
}

// Whether a lock on the file open on fd (at path) keeps a lockf lock out;
// *pid then names its process (0 or less where the system cannot).
bool LockHeld(int fd, const std::string& path, pid_t* pid)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &lock) != 0) ThrowErrno(path);
    *pid = lock.l_pid;
    return lock.l_type != F_UNLCK;
}

// The terminal's lock, taken as the kit takes it (lockf, never waiting) when
// the lock file is the user's or root's regular file with one link: its
// descriptor, or -1 when there is none to take. Refused while a process
// holds it: a register program runs there.
int TakeLock(int terminalFd, const TerminalTarget& terminal)
{
    const std::string name = profile_lock::kLockFileName;
    struct stat st;
    if (!LstatAt(terminalFd, name, &st) || !IsKits(KitKindAt(name), st, terminal.user.uid)) return -1;
    const std::string path = terminal.path + "/" + name;
    HeldFd fd(OpenJudged(terminalFd, name, st, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, path));
    while (lockf(fd.Get(), F_TLOCK, 0) != 0) {
        if (errno != EACCES && errno != EAGAIN) ThrowErrno(path);
        // A holder that let go meanwhile: lock again.
        pid_t pid = 0;
        if (!LockHeld(fd.Get(), path, &pid)) continue;
        const std::string holder =
            pid > 0 ? "process " + std::to_string(pid) + " (" + ProcessUser(pid) + ")" : "a process not named here";
        throw Refused(path + " is in use by " + holder + ", nothing in " + terminal.path + " changed; stop it");
    }
    return fd.Release();
}

void HandOver(int fd, const std::string& path, int depth, TerminalJob& job);

// The entry (st) at entry named as left as it is, and why.
void NameLeft(TerminalJob& job, const std::string& entry, const struct stat& st, const std::string& why)
{
    job.left.Add(entry + " (" + Described(st) + "): " + why);
}

// A directory of root's or the user's at name (st) in the one open on fd,
// at entry: closed (0700), walked, then root's handed over; one on another
// file system, or too deep, named.
void HandOverDirectory(int fd, const std::string& entry, const std::string& name, const struct stat& st, int depth,
                       TerminalJob& job)
{
    if (st.st_dev != job.device) {
        NameLeft(job, entry, st, "another file system, not entered");
        return;
    }
    if (depth >= kDepthLimit) {
        NameLeft(job, entry, st, "deeper than " + std::to_string(kDepthLimit) + " levels, not entered");
        return;
    }
    const HeldFd below(OpenJudged(fd, name, st, kDirectoryFlags, entry));
    if (fchmod(below.Get(), 0700) != 0) ThrowErrno(entry);
    HandOver(below.Get(), entry, depth + 1, job);
    if (st.st_uid == 0 && fchown(below.Get(), job.terminal.user.uid, static_cast<gid_t>(-1)) != 0) ThrowErrno(entry);
}

// A regular file of root's or the user's at name (st) in the one open on
// fd, at entry: root's with one link handed over through its own
// descriptor; root's with more named, as a hard link may be another's name
// for it.
void HandOverFile(int fd, const std::string& entry, const std::string& name, const struct stat& st, TerminalJob& job)
{
    if (st.st_uid != 0) return;
    if (st.st_nlink != 1) {
        job.left.Add(entry + " (" + Described(st) + ", " + std::to_string(st.st_nlink) +
                     " links): root's; a hard link may be another's name for it");
        return;
    }
    const HeldFd file(OpenJudged(fd, name, st, kFileFlags, entry));
    if (fchown(file.Get(), job.terminal.user.uid, static_cast<gid_t>(-1)) != 0) ThrowErrno(entry);
}

// The entry at name in the directory open on fd, at path, depth levels
// below the terminal (kits: that directory is the terminal's base or log),
// judged as HandOver says.
void HandOverEntry(int fd, const std::string& path, const std::string& name, int depth, bool kits, TerminalJob& job)
{
    const uid_t uid = job.terminal.user.uid;
    const std::string entry = path + "/" + name;
    struct stat st;
    if (!LstatAt(fd, name, &st)) throw SystemFailure(ENOENT, entry);
    const mode_t kitKind = depth == 0 ? KitKindAt(name) : 0;
    if (IsRepairsAsideName(name))
        NameLeft(job, entry, st, "set aside by an earlier run; root looks at it, then removes it");
    else if (kitKind != 0 && !IsKits(kitKind, st, uid))
        SetAsideSaid(fd, path, name, st, UnlikeKits(st, uid), job.stamp);
    else if (kits && !IsRootsOrUsers(st, uid))
        SetAsideSaid(fd, path, name, st, "another user's, in the kit's directory", job.stamp);
    else if (!IsRootsOrUsers(st, uid))
        NameLeft(job, entry, st, "another user's; root looks at it, then removes or moves it");
    else if (S_ISDIR(st.st_mode))
        HandOverDirectory(fd, entry, name, st, depth, job);
    else if (S_ISREG(st.st_mode))
        HandOverFile(fd, entry, name, st, job);
    else if (st.st_uid == 0)
        NameLeft(job, entry, st, "root's");
}

// What is in the directory open on fd (closed already: root's or the
// user's, 0700), at path, depth levels below the terminal: set aside whole
// what stands at the kit's names in the terminal unlike what the kit takes
// there, and every entry of another user's directly in base and log; each
// other directory of root's or the user's closed, then walked, then root's
// handed over; root's regular files with one link handed over; the rest
// named in job.left. In the terminal's base, the store is judged first
// (MoveStore).
//
// Nothing here is acted on by a path: a name is judged and acted on
// relative to fd, in a directory no one but root may change, and a
// directory or file through the descriptor it was opened on.
//
// Root's files are handed over as the handover hands them over: what others
// could open before may still be open, and the kit's first start puts a new
// inode in its place before writing into it (a log others may read or write
// is set aside whole), so that nothing held from before sees what the kit
// writes. A root's file with more than one link stays root's: a hard link
// may be another's name for it.
void HandOver(int fd, const std::string& path, int depth, TerminalJob& job)
{
    const std::string base = job.terminal.path + "/base";
    const bool kits = depth == 1 && (path == base || path == job.terminal.path + "/log");
    const std::set<std::string> judged = path == base ? MoveStore(fd, path, job) : std::set<std::string>();
    for (const std::string& name : SortedNames(fd, path))
        if (judged.count(name) == 0) HandOverEntry(fd, path, name, depth, kits, job);
}

}  // namespace

void ClosePartners(int rootFd, const std::string& root)
{
    for (const std::string& partner : SortedNames(rootFd, root)) {
        if (IsSharedLogName(partner)) continue;
        const std::string partnerPath = root + "/" + partner;
        const HeldFd partnerFd(OpenDirectoryOrSay(rootFd, partner, partnerPath));
        if (partnerFd.Get() < 0) continue;
        CloseDirectory(partnerFd.Get(), 0755, partnerPath);
        for (const std::string& location : SortedNames(partnerFd.Get(), partnerPath)) {
            const std::string locationPath = partnerPath + "/" + location;
            const HeldFd locationFd(OpenDirectoryOrSay(partnerFd.Get(), location, locationPath));
            if (locationFd.Get() >= 0) CloseDirectory(locationFd.Get(), 0755, locationPath);
        }
    }
}

void RepairTerminal(int rootFd, const std::string& root, const TerminalTarget& terminal, const std::string& stamp)
{
    const HeldFd terminalFd(OpenTerminal(rootFd, root, terminal, stamp));
    HeldFd lock;
    try {
        lock = HeldFd(TakeLock(terminalFd.Get(), terminal));
    } catch (const Refused& refusal) {
        Refuse(refusal.what(), terminal.command);
        return;
    }
    CloseDirectory(terminalFd.Get(), 0700, terminal.path);
    struct stat st;
    if (fstat(terminalFd.Get(), &st) != 0) ThrowErrno(terminal.path);
    TerminalJob job{terminal, stamp, st.st_dev, NamedList("left as it is in " + terminal.path)};
    HandOver(terminalFd.Get(), terminal.path, 0, job);
    job.left.End("ls -laR " + terminal.path);
    if (fchown(terminalFd.Get(), terminal.user.uid, static_cast<gid_t>(-1)) != 0) ThrowErrno(terminal.path);
    Say(terminal.path + ": " + terminal.user.name + "'s, 0700");
}

}  // namespace qor_repair
